// The broadcast handlers. Each takes the body as the receiver parsed it, so
// that a body is parsed once.
#ifndef NX_BROADCAST_HANDLERS_H
#define NX_BROADCAST_HANDLERS_H

#include "frame/json_read.h"

// Sign-in broadcasts.
void OnLoginStatus(const nx::JsonObject& body);
void OnAccessCode(const nx::JsonObject& body);
void OnSignInClosed(const nx::JsonObject& body);
void OnSystemAccountLogin(const nx::JsonObject& body);

// Real-name page broadcasts.
void OnRealNameClosed(const nx::JsonObject& body);
void OnRealNameVerifying(const nx::JsonObject& body);

// Verification, account centre and guardianship broadcasts.
void OnPasswordVerified(const nx::JsonObject& body);
void OnAccountCenterClosed(const nx::JsonObject& body);
void OnChildGrowUpResult(const nx::JsonObject& body);

#endif  // NX_BROADCAST_HANDLERS_H
