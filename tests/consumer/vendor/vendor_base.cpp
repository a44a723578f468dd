// The stand-in vendor library: every symbol of qvscore_base.h, doing nothing
// but saying what it is. Only linked against in the tests, never run by them.
#include <cstdio>
#include <string>

#include "qvscore_base.h"

namespace {

int Say(const char* what) {
    std::fprintf(stderr, "vendor stand-in: %s\n", what);
    return 0;
}

}  // namespace

BaseSDKCallBack::BaseSDKCallBack() = default;
BaseSDKBroadcastCallBack::BaseSDKBroadcastCallBack() = default;

int SendRequest(const char*, const char*, BaseSDKCallBack*) { return Say("SendRequest"); }
int GetClientId(char*, int) { return Say("GetClientId"); }
int BaseSDKInitWithSerStatus() { return Say("BaseSDKInitWithSerStatus"); }
int BaseSDKUnInit() { return Say("BaseSDKUnInit"); }
int RegistBroadcastCallBack(BaseSDKBroadcastCallBack*) { return Say("RegistBroadcastCallBack"); }

void initQvsLog(int, int) { Say("initQvsLog"); }
void QVSLOGI(std::string, std::string) { Say("QVSLOGI"); }
void QVSLOGW(std::string, std::string) { Say("QVSLOGW"); }
void QVSLOGE(std::string, std::string) { Say("QVSLOGE"); }
