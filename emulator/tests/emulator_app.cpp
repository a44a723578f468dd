// An application for the emulator's tests: NxAccountSdk on the kit, which
// NXTESTKIT_EMULATOR points at a running nxaccount-emulator. It reads one
// command a line from standard input and writes one line for each thing that
// happens, so that a test can drive several of them at once:
//   in:  signIn APPID | openAccountCenter | openRealName | verifyPassword N
//        | openChildGrowUp | setClientId HEX (the kit's GetClientId text, in hex) | quit
//   out: ready PROCESS SESSION        once initialised, with the ids the kit sends
//        result COMMAND CODE          what the call returned
//        notify TYPE DATA DATA2       a notification, tab between the three
//                                     ("-" for a null text)
// --own-session first starts a session of its own (Linux), so that two apps
// of one test live in two sessions.
#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

#include "NxAccountSdk.h"
#include "nx_testkit.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

std::mutex g_output;

void Say(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_output);
    std::cout << line << std::endl;
}

void OnNotify(int type, const char* data, const char* data2) {
    Say("notify\t" + std::to_string(type) + "\t" + (data != nullptr ? data : "-") + "\t" +
        (data2 != nullptr ? data2 : "-"));
}

std::string OwnIds() {
#if defined(_WIN32)
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return std::to_string(GetCurrentProcessId()) + " " + std::to_string(session);
#else
    return std::to_string(getpid()) + " " + std::to_string(getsid(0));
#endif
}

// "6964ff": the bytes 0x69 0x64 0xff, which need not be UTF-8.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    }
    return bytes;
}

int Run(const std::string& command, std::istringstream& args) {
    if (command == "signIn") {
        std::string appId;
        args >> appId;
        return SignIn(appId.c_str(), "openid", nullptr);
    }
    if (command == "openAccountCenter") return OpenAccountCenter();
    if (command == "openRealName") return OpenRealNameInfo("10086", "emulator-app");
    if (command == "verifyPassword") {
        int type = 0;
        args >> type;
        return VerifyPassword(type);
    }
    if (command == "openChildGrowUp") return OpenChildGrowUp();
    if (command == "setClientId") {
        std::string hex;
        args >> hex;
        return nx_testkit_set_client_id(FromHex(hex).c_str());
    }
    return -100;
}

}  // namespace

int main(int argc, char** argv) {
#if !defined(_WIN32)
    if (argc > 1 && std::string(argv[1]) == "--own-session") setsid();
#else
    (void)argc;
    (void)argv;
#endif
    // The kit keeps every log line and request for a test in this process to
    // read back; this program reads none, and over a soak they would pile up.
    nxtestkit::SetKeepLogs(false);
    nxtestkit::SetRecordRequests(false);
    RegisterNotifyFunction(OnNotify);
    const int init = Init();
    if (init != SDK_OK) {
        Say("result Init " + std::to_string(init));
        return 1;
    }
    Say("ready " + OwnIds());
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream args(line);
        std::string command;
        args >> command;
        if (command == "quit") break;
        if (command.empty()) continue;
        const int result = Run(command, args);
        Say("result " + command + " " + std::to_string(result));
    }
    Uninit();
    return 0;
}
