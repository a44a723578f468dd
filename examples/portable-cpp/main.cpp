// portable-sample: NxAccountSdk from C++17 with an event queue of its own.
//
// The notify handler only copies each notification into the queue; the
// program's main thread takes them out and acts on them. So no thread of the
// library runs the application's code, and no lock of the application is
// ever held across an export (docs/threading.md).
//
// It signs in silently first and interactively when that gives nothing,
// waits for the access code, and asks for the account service's OAuth
// domain, where the application's backend exchanges the code.
//
// Exit code 0 when the access code came, 1 otherwise. Against the test kit:
//   NXTESTKIT_SCENARIO=testkit/scenarios/sign-in-after-login.json portable-sample
#include <chrono>
#include <iostream>
#include <optional>
#include <string>

#include "NxAccountSdk.hpp"
#include "event_queue.h"

namespace {

using nxaccount::NotifyType;
using nxaccount::Result;

constexpr const char* kAppId = "10086";
constexpr const char* kScope = "openid";
constexpr auto kTimeout = std::chrono::seconds(30);

std::optional<std::string> Copy(const char* text) {
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

void Report(const char* call, Result result) {
    std::cout << call << ": " << result << ": " << NxAccountResultText(static_cast<int>(result)) << "\n";
}

bool Started(Result result) { return result == Result::Ok || result == Result::Pending; }

// Takes events until the sign-in ends: the access code, or nothing.
std::optional<std::string> WaitForAccessCode(sample::EventQueue& queue) {
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (std::optional<sample::Event> event = queue.Pop(deadline)) {
        std::cout << "notification " << event->type << ": "
                  << NxAccountNotificationText(static_cast<int>(event->type)) << "\n";
        switch (event->type) {
            case NotifyType::SignedIn:
                if (event->data) return event->data;  // else: the user logged in, the code follows
                break;
            case NotifyType::SignInClosed:
            case NotifyType::SignInError:
            case NotifyType::AuthCodeState4:
            case NotifyType::AuthCodeError7:
            case NotifyType::AuthCodeError8:
                return std::nullopt;
            default:
                break;
        }
    }
    std::cout << "no access code within " << kTimeout.count() << " s\n";
    return std::nullopt;
}

}  // namespace

int main() {
    // Declared first, so that it outlives sdk: the handler may push into it
    // until sdk's destructor has run Uninit.
    sample::EventQueue queue;
    // The handler is set before Init.
    nxaccount::Sdk sdk([&queue](NotifyType type, const char* data, const char* data2) {
        queue.Push({type, Copy(data), Copy(data2)});
    });
    Report("Init", sdk.InitResult());
    if (!sdk) return 1;

    // Silently first: no page when the account service can do without.
    Result result = sdk.SilentSignIn(kAppId, kScope);
    Report("SilentSignIn", result);
    if (!Started(result)) {
        result = sdk.SignIn(kAppId, kScope);  // the user may see the sign-in page
        Report("SignIn", result);
    }
    if (!Started(result)) return 1;

    const std::optional<std::string> accessCode = WaitForAccessCode(queue);
    if (!accessCode) return 1;
    // A secret: it goes to the application's backend, never into a log.
    std::cout << "access code received (" << accessCode->size() << " characters)\n";

    std::string domain;
    result = sdk.GetOAuthDomain(domain);
    Report("GetOAuthDomain", result);
    if (result == Result::Ok) std::cout << "the backend exchanges the code at " << domain << "\n";
    return 0;
}
