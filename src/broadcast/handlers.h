// Broadcast handlers that take the body as JSON text.
#ifndef NX_BROADCAST_HANDLERS_H
#define NX_BROADCAST_HANDLERS_H

#include <string>

// Sign-in broadcasts.
void DealLoginMsg(const std::string& body);
void DealSetAuthCode(const std::string& body);
void DealUserCloseLogin(const std::string& body);
void DealSystemAccountLoginMsg(const std::string& body);

// Real-name page broadcasts.
void DealUserCloseRealName(const std::string& body);
void DealRealNameVerifying(const std::string& body);

#endif  // NX_BROADCAST_HANDLERS_H
