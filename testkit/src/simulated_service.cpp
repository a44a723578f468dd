// The simulated account service: answers from a small state, and the
// broadcasts that the user's actions cause, delivered in order by one worker.
#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>

#include "builders.h"
#include "nx_simulated_service.h"
#include "platform.h"

namespace nxtestkit {

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using detail::BroadcastText;
using detail::OwnProcessId;
using detail::OwnSessionId;

// Broadcast message ids.
constexpr int kLoginStatus = NXTESTKIT_MSG_LOGIN_STATUS;
constexpr int kAccessCode = NXTESTKIT_MSG_ACCESS_CODE;
constexpr int kSignInPageClosed = NXTESTKIT_MSG_SIGN_IN_PAGE_CLOSED;
constexpr int kRealNameClosed = NXTESTKIT_MSG_REAL_NAME_CLOSED;
constexpr int kPasswordCheckDone = NXTESTKIT_MSG_PASSWORD_CHECK_DONE;
constexpr int kAccountCenterClosed = NXTESTKIT_MSG_ACCOUNT_CENTER_CLOSED;
constexpr int kChildGrowthDone = NXTESTKIT_MSG_CHILD_GROWTH_DONE;

// What the service answers to a request it does not know: a base-library failure.
constexpr int kUnknownRequestError = 907135002;

// A JSON text from the state as a value; an empty or broken text gives nothing.
std::optional<Json> JsonValueOf(const std::string& text) {
    if (text.empty()) return std::nullopt;
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

bool SameLetters(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

std::string TextMember(const Json& body, const char* name) {
    const auto member = body.find(name);
    return member != body.end() && member->is_string() ? member->get<std::string>() : std::string();
}

template <typename Integer>
Integer IntegerMember(const Json& body, const char* name, Integer fallback) {
    const auto member = body.find(name);
    return member != body.end() && member->is_number_integer() ? member->get<Integer>() : fallback;
}

}  // namespace

class SimulatedService::Core {
public:
    explicit Core(ServiceState state) : state_(std::move(state)) {}

    Response Answer(const Request& request);
    void Start() {
        worker_ = std::thread([this] { RunFollowUps(); });
    }
    // Drops the broadcasts not yet sent and waits for one being delivered.
    void Stop();

    ServiceState CurrentState() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return state_;
    }
    void SetState(const ServiceState& state) {
        std::lock_guard<std::mutex> lock(mutex_);
        state_ = state;
    }
    void SetProcessId(std::uint32_t id) {
        std::lock_guard<std::mutex> lock(mutex_);
        processId_ = id;
    }
    void SetSessionId(std::uint32_t id) {
        std::lock_guard<std::mutex> lock(mutex_);
        sessionId_ = id;
    }
    bool WaitForFollowUps(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [this] { return followUps_.empty() && !delivering_; });
    }

private:
    using Effect = std::function<void(Core&)>;
    using Handler = Json (Core::*)(const Json& request);
    struct RequestKind {
        int messageId;
        Handler answer;
    };
    struct FollowUp {
        std::string text;
        Effect effect;  // changes the state just before the broadcast goes out
    };

    static const RequestKind kRequestKinds[];

    // The answers, by request kind; they run under the lock.
    Json SignIn(const Json& request);
    Json CheckAccount(const Json& request);
    Json AccountCenter(const Json& request);
    Json IsSupportAccount(const Json& request);
    Json OAuthDomain(const Json& request);
    Json RealNameInfo(const Json& request);
    Json OobeLogin(const Json& request);
    Json LogoutRegistration(const Json& request);
    Json PasswordCheck(const Json& request);
    Json ChildGrowth(const Json& request);

    void RunFollowUps();
    void OpenSignInPage(const Json& request);
    Json MessageBody(const std::string& message, const Json& request) const;
    std::uint32_t ProcessIdOf(const Json& request) const;
    void Schedule(Json body, int messageId, Effect effect = {});
    void Schedule(Json body, int messageId, int delayMs, Effect effect);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    ServiceState state_;
    std::uint32_t processId_ = OwnProcessId();
    std::uint32_t sessionId_ = OwnSessionId();
    bool signInPageOpen_ = false;  // a sign-in waits for the user on the sign-in page
    std::multimap<Clock::time_point, FollowUp> followUps_;  // equal times keep their order
    bool delivering_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

const SimulatedService::Core::RequestKind SimulatedService::Core::kRequestKinds[] = {
    {524330, &Core::SignIn},           {524332, &Core::CheckAccount},       {524338, &Core::AccountCenter},
    {524342, &Core::IsSupportAccount}, {524343, &Core::OAuthDomain},        {524362, &Core::RealNameInfo},
    {524368, &Core::OobeLogin},        {524370, &Core::LogoutRegistration}, {524373, &Core::PasswordCheck},
    {524383, &Core::ChildGrowth},
};

Response SimulatedService::Core::Answer(const Request& request) {
    const Json body = Json::parse(request.body, nullptr, false);
    const int id = IntegerMember(body, "messageId", 0);
    const auto kind = std::find_if(std::begin(kRequestKinds), std::end(kRequestKinds),
                                   [id](const RequestKind& known) { return known.messageId == id; });
    if (kind == std::end(kRequestKinds)) {
        return Response::Error(kUnknownRequestError);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return Response::Ok((this->*(kind->answer))(body).dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Account state 0 hands out the access code; 1 asks the user to log in first.
Json SimulatedService::Core::SignIn(const Json& request) {
    if (!state_.signedIn || state_.loginNeeded) {
        OpenSignInPage(request);
        return detail::SignInStateBody(1);
    }
    return detail::SignInCodeBody(state_.accessCode, state_.accountInfo);
}

void SimulatedService::Core::OpenSignInPage(const Json& request) {
    if (signInPageOpen_) return;  // the page is already open: the user acts on it once
    signInPageOpen_ = true;
    SignInPageStep step{state_.signInPage, state_.followUpDelayMs};
    if (!state_.signInPageSteps.empty()) {
        step = state_.signInPageSteps.front();
        state_.signInPageSteps.erase(state_.signInPageSteps.begin());
    }
    const int loginType = IntegerMember(request, "accountLoginType", 1);
    const Json who{{"accountLoginType", loginType}, {"sdkProcessId", ProcessIdOf(request)}};
    switch (step.action) {
        case SignInPageAction::LogIn: {
            Json login = who;
            login.update({{"errorCode", 0}, {"status", 1}, {"winSessionId", sessionId_}});
            Schedule(std::move(login), kLoginStatus, step.afterMs, [](Core& core) {
                core.state_.signedIn = true;
                core.state_.loginNeeded = false;
                core.signInPageOpen_ = false;
            });
            if (state_.accessCodeBroadcast) {
                Json code = who;
                code.update({{"errorCode", 0}, {"accessCode", state_.accessCode}});
                if (!state_.accountInfo.empty()) code["exMsg"] = state_.accountInfo;
                Schedule(std::move(code), kAccessCode, step.afterMs, {});
            }
            break;
        }
        case SignInPageAction::Close:
            Schedule(who, kSignInPageClosed, step.afterMs, [](Core& core) { core.signInPageOpen_ = false; });
            break;
        case SignInPageAction::Ignore:
            break;
    }
}

// Flags: no account signed in, the account fits the user id, a sign-in is under way.
Json SimulatedService::Core::CheckAccount(const Json& request) {
    const bool fits = state_.signedIn && TextMember(request, "userId") == state_.userId;
    std::string flags = "000";
    flags[0] = state_.signedIn ? '0' : '1';
    flags[1] = fits ? '1' : '0';
    flags[2] = signInPageOpen_ ? '1' : '0';
    return {{"checkResult", flags}};
}

Json SimulatedService::Core::AccountCenter(const Json& request) {
    if (state_.accountCenterClosed) Schedule({{"sdkProcessId", ProcessIdOf(request)}}, kAccountCenterClosed);
    return {{"status", state_.accountCenterStatus}};
}

Json SimulatedService::Core::IsSupportAccount(const Json& request) {
    const std::string code = TextMember(request, "countryCode");
    const bool supported =
        std::any_of(state_.supportedCountries.begin(), state_.supportedCountries.end(),
                    [&code](const std::string& country) { return SameLetters(country, code); });
    return {{"isSupport", supported ? "Y" : "N"}};
}

Json SimulatedService::Core::OAuthDomain(const Json&) { return {{"oauthDomain", state_.oauthDomain}}; }

Json SimulatedService::Core::RealNameInfo(const Json& request) {
    if (state_.realNameAuthStatus >= 0) {
        Schedule({{"sdkProcessId", ProcessIdOf(request)}, {"authStatus", state_.realNameAuthStatus}},
                 kRealNameClosed);
    }
    return {{"status", state_.realNameStatus}};
}

Json SimulatedService::Core::OobeLogin(const Json&) { return {{"status", state_.oobeStatus}}; }

Json SimulatedService::Core::LogoutRegistration(const Json&) {
    return {{"regResult", state_.signedIn ? state_.logoutRegistration : "LOGOUT_REG_NOTLOGIN"}};
}

// A refused page (non-zero error type) is never shown, so nothing follows it.
Json SimulatedService::Core::PasswordCheck(const Json& request) {
    if (state_.vemiErrType == 0)
        Schedule(MessageBody(state_.passwordCheckMessage, request), kPasswordCheckDone);
    return {{"result", {{"vemiErrType", state_.vemiErrType}}}};
}

Json SimulatedService::Core::ChildGrowth(const Json& request) {
    if (state_.vemiErrType == 0) Schedule(MessageBody(state_.childGrowthMessage, request), kChildGrowthDone);
    return {{"result", {{"vemiErrType", state_.vemiErrType}}}};
}

Json SimulatedService::Core::MessageBody(const std::string& message, const Json& request) const {
    Json body{{"sdkProcessId", ProcessIdOf(request)}};
    if (std::optional<Json> value = JsonValueOf(message)) body["message"] = std::move(*value);
    return body;
}

std::uint32_t SimulatedService::Core::ProcessIdOf(const Json& request) const {
    return IntegerMember(request, "sdkProcessId", processId_);
}

void SimulatedService::Core::Schedule(Json body, int messageId, Effect effect) {
    Schedule(std::move(body), messageId, state_.followUpDelayMs, std::move(effect));
}

void SimulatedService::Core::Schedule(Json body, int messageId, int delayMs, Effect effect) {
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(std::max(0, delayMs));
    followUps_.emplace(due, FollowUp{BroadcastText(std::move(body), messageId), std::move(effect)});
    changed_.notify_all();
}

// The worker: each broadcast in turn when it is due, delivered and waited
// for, so that a login is handled before the access code that follows it.
void SimulatedService::Core::RunFollowUps() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (followUps_.empty()) {
            changed_.wait(lock);
            continue;
        }
        const auto next = followUps_.begin();
        const Clock::time_point due = next->first;  // a copy: Stop() may drop the entry while waiting
        if (Clock::now() < due) {
            changed_.wait_until(lock, due);
            continue;
        }
        FollowUp followUp = std::move(next->second);
        followUps_.erase(next);
        if (followUp.effect) followUp.effect(*this);
        delivering_ = true;
        lock.unlock();
        try {
            DeliverBroadcast(followUp.text);
        } catch (...) {
            // No thread for the delivery: the broadcast is lost, as a real one can be.
        }
        lock.lock();
        delivering_ = false;
        changed_.notify_all();
    }
}

void SimulatedService::Core::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        followUps_.clear();
    }
    changed_.notify_all();
    worker_.join();
}

// The responder shares the core, so that a request still being answered
// when the service goes keeps it alive; the worker is joined before that.
SimulatedService::SimulatedService(ServiceState state) : core_(std::make_shared<Core>(std::move(state))) {
    core_->Start();
    std::shared_ptr<Core> core = core_;
    SetResponder([core](const Request& request) { return core->Answer(request); });
}

SimulatedService::~SimulatedService() {
    SetResponder(nullptr);
    core_->Stop();
}

ServiceState SimulatedService::CurrentState() const { return core_->CurrentState(); }

void SimulatedService::SetState(const ServiceState& state) { core_->SetState(state); }

void SimulatedService::SetProcessId(std::uint32_t processId) { core_->SetProcessId(processId); }

void SimulatedService::SetSessionId(std::uint32_t sessionId) { core_->SetSessionId(sessionId); }

bool SimulatedService::WaitForFollowUps(std::chrono::milliseconds timeout) {
    return core_->WaitForFollowUps(timeout);
}

}  // namespace nxtestkit
