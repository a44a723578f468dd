// The broadcast handlers. Each takes the body as the receiver parsed it, so
// that a body is parsed once.
#ifndef NX_BROADCAST_HANDLERS_H
#define NX_BROADCAST_HANDLERS_H

#include "frame/json_read.h"

// Sign-in broadcasts.
void DealLoginMsg(const nx::JsonObject& body);
void DealSetAuthCode(const nx::JsonObject& body);
void DealUserCloseLogin(const nx::JsonObject& body);
void DealSystemAccountLoginMsg(const nx::JsonObject& body);

// Real-name page broadcasts.
void DealUserCloseRealName(const nx::JsonObject& body);
void DealRealNameVerifying(const nx::JsonObject& body);

// Verification, account centre and guardianship broadcasts.
void DealPwdVerifyResult(const nx::JsonObject& body);
void OnCloseAccountCenter(const nx::JsonObject& body);
void DealOpenGrowUpResult(const nx::JsonObject& body);

#endif  // NX_BROADCAST_HANDLERS_H
