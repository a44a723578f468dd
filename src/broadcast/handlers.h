// The broadcast handlers. Each takes the body as the receiver parsed it, so
// that a body is parsed once.
#ifndef NX_BROADCAST_HANDLERS_H
#define NX_BROADCAST_HANDLERS_H

#include "json/json_read.h"

namespace nx::broadcast {

// Sign-in broadcasts.
void OnLoginStatus(const json::JsonObject& body);
void OnAccessCode(const json::JsonObject& body);
void OnSignInPageClosed(const json::JsonObject& body);
void OnSystemAccountLogin(const json::JsonObject& body);

// Real-name page broadcasts.
void OnRealNameClosed(const json::JsonObject& body);
void OnRealNameVerifying(const json::JsonObject& body);

// Verification, account centre and guardianship broadcasts.
void OnPasswordCheckDone(const json::JsonObject& body);
void OnAccountCenterClosed(const json::JsonObject& body);
void OnChildGrowthDone(const json::JsonObject& body);

}  // namespace nx::broadcast

#endif  // NX_BROADCAST_HANDLERS_H
