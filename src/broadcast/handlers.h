// Broadcast handlers that take the body as JSON text, or as the value parsed
// from it. The receiver has parsed every body before it routes it, so it
// passes the value: a body is parsed once.
#ifndef NX_BROADCAST_HANDLERS_H
#define NX_BROADCAST_HANDLERS_H

#include <string>

#include "frame/json_text.h"

// Sign-in broadcasts.
void DealLoginMsg(const std::string& body);
void DealLoginMsg(const nx::Json& body);
void DealSetAuthCode(const std::string& body);
void DealSetAuthCode(const nx::Json& body);
void DealUserCloseLogin(const std::string& body);
void DealUserCloseLogin(const nx::Json& body);
void DealSystemAccountLoginMsg(const std::string& body);
void DealSystemAccountLoginMsg(const nx::Json& body);

// Real-name page broadcasts.
void DealUserCloseRealName(const std::string& body);
void DealUserCloseRealName(const nx::Json& body);
void DealRealNameVerifying(const std::string& body);
void DealRealNameVerifying(const nx::Json& body);

#endif  // NX_BROADCAST_HANDLERS_H
