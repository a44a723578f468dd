// Broadcasts of the sign-in flow: login status, access code, page closed.
#include "broadcast/handlers.h"

void DealLoginMsg(const std::string&) {}

void DealSystemAccountLoginMsg(const std::string&) {}

void DealSetAuthCode(const std::string&) {}

void DealUserCloseLogin(const std::string&) {}
