// Broadcasts that complete the page and verification flows.
#include "broadcast/callback4broadcast.h"
#include "broadcast/handlers.h"

void DealUserCloseRealName(const std::string&) {}

void DealRealNameVerifying(const std::string&) {}

void CallBack4Broadcast::DealPwdVerifyResult(const nx::Json&) const {}

void CallBack4Broadcast::OnCloseAccountCenter(const nx::Json&) const {}

void CallBack4Broadcast::DealOpenGrowUpResult(const nx::Json&) const {}
