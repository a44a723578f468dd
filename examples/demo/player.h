// Plays a scenario's steps against the library: calls the exports, shows
// every notification as it arrives, and checks the scenario's expectations.
#ifndef NXACCOUNT_DEMO_PLAYER_H
#define NXACCOUNT_DEMO_PLAYER_H

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "nx_simulated_service.h"
#include "timeline.h"

namespace demo {

class Player {
public:
    explicit Player(Timeline& timeline) : timeline_(timeline) {}

    // Registers the notify callback (one player per process). False when
    // the library refused it.
    bool Register();
    // Plays every step; the number of expectations not met.
    int Play(const std::vector<nxtestkit::ScenarioStep>& steps);

    // The one notify callback: shows the notification and keeps it for the waits.
    static void OnNotify(int type, const char* data, const char* data2);

private:
    struct Notification {
        int type;
        bool onAppThread;
        bool waitedFor = false;
    };

    bool Call(const nxtestkit::ScenarioStep& step);
    bool Wait(const nxtestkit::ScenarioStep& step);
    void Record(int type, const char* data, const char* data2);

    Timeline& timeline_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Notification> notifications_;
    std::string callInProgress_;  // read and written on the app thread only
};

// "6 SDK_PENDING"; "42 unknown" for a code without a name.
std::string ResultText(int code);
std::string NotifyText(int type);

}  // namespace demo

#endif  // NXACCOUNT_DEMO_PLAYER_H
