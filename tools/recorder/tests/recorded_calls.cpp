// An application that calls every export that sends a request, with the
// arguments a replay must find again in the requests (the sign-in's
// extendedParams, the logout parameter, an account page's exParam), and
// prints each result. It links only the library. The notifications that
// come on the base library's threads, whenever they come, are not printed:
// its output is the same in every run.
#include <cstdio>
#include <thread>

#include "NxAccountSdk.h"

namespace {

const std::thread::id g_appThread = std::this_thread::get_id();

void OnNotify(int type, const char*, const char*) {
    if (std::this_thread::get_id() == g_appThread)
        std::printf("notify %d %s\n", type, NxAccountNotifyName(type));
}

void Show(const char* call, int result) {
    std::printf("%s -> %d %s\n", call, result, NxAccountResultName(result));
}

}  // namespace

int main() {
    char domain[8] = {};
    Show("RegisterNotifyFunction", RegisterNotifyFunction(OnNotify));
    Show("Init", Init());
    Show("IsAccountLoggedIn", IsAccountLoggedIn());
    Show("HasAccountChanged", HasAccountChanged("7310245"));
    Show("HasAccountChanged (not a user id)", HasAccountChanged("7310-245"));
    Show("GetOAuthDomain", GetOAuthDomain(domain, sizeof domain));
    Show("IsSupportAccount", IsSupportAccount("DE"));
    Show("SilentSignIn", SilentSignIn("10086", "openid", R"({"display":"page","lang":"de"})"));
    Show("AccountPickerSignIn", AccountPickerSignIn("10086", "openid profile", nullptr));
    Show("OpenAccountCenter", OpenAccountCenter());
    Show("OpenAccountCenterEx", OpenAccountCenterEx(R"({"page":"security"})"));
    Show("OpenRealNameInfo", OpenRealNameInfo("10086", "demo"));
    Show("OpenOOBELogin", OpenOOBELogin());
    Show("VerifyPassword", VerifyPassword(1));
    Show("VerifyPassword (no such check)", VerifyPassword(7));
    Show("OpenChildGrowUp", OpenChildGrowUp());
    Show("SetLogoutEnable", SetLogoutEnable(R"({"description":"Saving your game","name":"Demo"})"));
    Show("SetLogoutEnable (own app id)",
         SetLogoutEnable(R"({"appID":"55501","useDebugAppID":"true","description":"Test","name":"Debug"})"));
    Show("Uninit", Uninit());
    return 0;
}
