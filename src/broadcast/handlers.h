// Broadcast handlers that are not members of the receiver. Each takes the
// body as the receiver parsed it, so that a body is parsed once.
#ifndef NX_BROADCAST_HANDLERS_H
#define NX_BROADCAST_HANDLERS_H

#include "frame/json_text.h"

// Sign-in broadcasts.
void DealLoginMsg(const nx::Json& body);
void DealSetAuthCode(const nx::Json& body);
void DealUserCloseLogin(const nx::Json& body);
void DealSystemAccountLoginMsg(const nx::Json& body);

// Real-name page broadcasts.
void DealUserCloseRealName(const nx::Json& body);
void DealRealNameVerifying(const nx::Json& body);

#endif  // NX_BROADCAST_HANDLERS_H
