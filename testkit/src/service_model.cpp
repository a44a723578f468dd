#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>

#include "account_protocol.h"
#include "builders.h"
#include "nx_service_model.h"

namespace nxtestkit::model {

namespace {

using Json = nlohmann::json;
using detail::BroadcastText;
using detail::SignInCodeBody;
using detail::SignInStateBody;

// Whether the service sends a broadcast of the id to every process, by the
// protocol table's audience of it.
bool ForEveryProcess(int messageId) {
    const nx::base_link::BroadcastRow* row = nx::base_link::BroadcastRowOf(messageId);
    return row != nullptr && row->audience == nx::base_link::Audience::EveryProcess;
}

// What the user's failed password check says, unless the action brings its own.
const char* const kFailedPasswordCheck = R"({"verifyResult":"failed"})";

// A JSON text from the state as a value; an empty or broken text gives nothing.
std::optional<Json> JsonValueOf(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // The last argument turns exceptions off, so broken text comes back as a discarded value
    // instead of a throw.
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

// Compares without regard to case, so "cn" equals "CN". The sizes are compared first because
// std::equal reads as many characters of b as a has; the casts are needed because toupper is
// undefined for negative char values.
bool SameLetters(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// A missing member, one that is not a string, or a body that is no object gives an empty string;
// find on a non-object returns end(), so even a request that failed to parse can be passed in.
std::string TextMember(const Json& body, const char* name) {
    const auto member = body.find(name);
    return member != body.end() && member->is_string() ? member->get<std::string>() : std::string();
}

// The type of the fallback decides the type of the result. Text such as "3" or a fraction such as
// 3.0 is not an integer to the JSON library and gives the fallback.
template <typename Integer>
Integer IntegerMember(const Json& body, const char* name, Integer fallback) {
    const auto member = body.find(name);
    return member != body.end() && member->is_number_integer() ? member->get<Integer>() : fallback;
}

// The page each action belongs to; LogIn and LogOut act on a session.
struct ActionRow {
    UserAction action;
    const char* name;
    // Act compares this with the kind of the open page. An empty value equals no kind, so an
    // action without a page is refused there unless it is handled earlier, as LeaveOpen is.
    std::optional<PageKind> page;
};

// The one place that ties an action to its name and page. A new UserAction needs a row here, since
// RowOf has no answer for a missing one.
const ActionRow kActions[] = {
    {UserAction::LogIn, "logIn", PageKind::SignIn},
    {UserAction::CloseSignInPage, "closeSignInPage", PageKind::SignIn},
    {UserAction::LeaveOpen, "leaveOpen", std::nullopt},
    {UserAction::CloseAccountCenter, "closeAccountCenter", PageKind::AccountCenter},
    {UserAction::FinishRealName, "finishRealName", PageKind::RealName},
    {UserAction::CloseRealName, "closeRealName", PageKind::RealName},
    {UserAction::PassPasswordCheck, "passPasswordCheck", PageKind::PasswordCheck},
    {UserAction::FailPasswordCheck, "failPasswordCheck", PageKind::PasswordCheck},
    {UserAction::FinishChildGrowth, "finishChildGrowth", PageKind::ChildGrowth},
    {UserAction::LogOut, "logOut", std::nullopt},
};

// Precondition: the action has a row in kActions, because the search result is dereferenced
// without a test for the end.
const ActionRow& RowOf(UserAction action) {
    return *std::find_if(std::begin(kActions), std::end(kActions),
                         [action](const ActionRow& row) { return row.action == action; });
}

// Whether the handlers list every request kind of the protocol table at its
// index, and the kinds that share a message id share a handler.
template <typename Row, std::size_t Count>
constexpr bool HandlersFollowTheKinds(const Row (&rows)[Count]) {
    if (Count != std::size(nx::base_link::REQUEST_ROWS)) return false;
    for (std::size_t index = 0; index < Count; ++index) {
        if (static_cast<std::size_t>(rows[index].kind) != index) return false;
        for (std::size_t other = 0; other < index; ++other) {
            const bool sameId =
                nx::base_link::REQUEST_ROWS[other].messageId == nx::base_link::REQUEST_ROWS[index].messageId;
            if (sameId && rows[other].answer != rows[index].answer) return false;
        }
    }
    return true;
}

}  // namespace

constexpr ServiceModel::HandlerRow ServiceModel::kHandlers[] = {
    {nx::base_link::RequestKind::SignIn, &ServiceModel::SignIn},
    {nx::base_link::RequestKind::AccountPickerSignIn, &ServiceModel::SignIn},
    {nx::base_link::RequestKind::SilentSignIn, &ServiceModel::SignIn},
    {nx::base_link::RequestKind::HasAccountChanged, &ServiceModel::CheckAccount},
    {nx::base_link::RequestKind::AccountCenter, &ServiceModel::AccountCenter},
    {nx::base_link::RequestKind::IsSupportAccount, &ServiceModel::SupportCheck},
    {nx::base_link::RequestKind::GetOAuthDomain, &ServiceModel::OAuthDomain},
    {nx::base_link::RequestKind::OpenRealNameInfo, &ServiceModel::RealNameInfo},
    {nx::base_link::RequestKind::OpenOOBELogin, &ServiceModel::OobeLogin},
    {nx::base_link::RequestKind::SetLogoutEnable, &ServiceModel::LogoutRegistration},
    {nx::base_link::RequestKind::VerifyPassword, &ServiceModel::PasswordCheck},
    {nx::base_link::RequestKind::OpenChildGrowUp, &ServiceModel::ChildGrowth},
};

ServiceModel::ServiceModel(ServiceState state, ModelOptions options)
    : state_(std::move(state)), options_(options) {}

// A request is known by its message id; the kinds that share one (the
// three sign-ins) share its handler, so the first row of the id answers.
std::optional<Json> ServiceModel::Answer(const Json& request, const Caller& caller) {
    static_assert(HandlersFollowTheKinds(kHandlers),
                  "kHandlers: one row per request kind, in order; the kinds of a message id share a handler");
    const int id = IntegerMember(request, "messageId", 0);
    const auto row =
        std::find_if(std::begin(nx::base_link::REQUEST_ROWS), std::end(nx::base_link::REQUEST_ROWS),
                     [id](const nx::base_link::RequestRow& known) { return known.messageId == id; });
    if (row == std::end(nx::base_link::REQUEST_ROWS)) return std::nullopt;
    Caller named = caller;
    named.processId = IntegerMember(request, "sdkProcessId", caller.processId);
    return (this->*(kHandlers[static_cast<std::size_t>(row->kind)].answer))(request, named);
}

// Account state 0 hands out the access code; 1 asks the user to log in first.
Json ServiceModel::SignIn(const Json& request, const Caller& caller) {
    // Both conditions must hold: a signed-in account with loginNeeded set still gets state 1 and a
    // page.
    if (state_.signedIn && !state_.loginNeeded) {
        return SignInCodeBody(AccessCodeFor(caller.processId), state_.accountInfo);
    }
    // A process that asks again while its page is open gets the same answer but no second page or
    // step. The owner is compared too, so the same process id under another owner gets a page of
    // its own.
    const bool open = std::any_of(pages_.begin(), pages_.end(), [&caller](const Page& page) {
        return page.kind == PageKind::SignIn && page.caller.processId == caller.processId &&
               page.caller.owner == caller.owner;
    });
    if (!open) {  // an open page: the user acts on it once
        // The state's standing action and delay apply unless scripted steps are left; each newly
        // opened page uses up the first of those. With two steps listed, the first two pages take
        // them in order and the third falls back to the standing action.
        SignInPageStep step{state_.signInPage, state_.followUpDelayMs};
        if (!state_.signInPageSteps.empty()) {
            step = state_.signInPageSteps.front();
            state_.signInPageSteps.erase(state_.signInPageSteps.begin());
        }
        Page& page = OpenPage(PageKind::SignIn, request, caller);
        // With any other action nothing is queued, and the page waits for Act or for a login in
        // its session.
        if (step.action == SignInPageAction::LogIn) Schedule(page, UserAction::LogIn, step.afterMs);
        if (step.action == SignInPageAction::Close) Schedule(page, UserAction::CloseSignInPage, step.afterMs);
    }
    return SignInStateBody(1);
}

// Flags: no account signed in, the account fits the user id, a sign-in is under way.
Json ServiceModel::CheckAccount(const Json& request, const Caller& caller) {
    const bool fits = state_.signedIn && TextMember(request, "userId") == state_.userId;
    // Signed in with a matching user id and no sign-in page gives "010"; signed out with a page
    // open in the session gives "101".
    std::string flags = "000";
    flags[0] = state_.signedIn ? '0' : '1';
    flags[1] = fits ? '1' : '0';
    // Looks at the session, not the process, so a page opened by another process in the same
    // session sets the flag too.
    flags[2] = SignInPageOpen(caller.sessionId) ? '1' : '0';
    return {{"checkResult", flags}};
}

Json ServiceModel::AccountCenter(const Json& request, const Caller& caller) {
    // Unlike sign-in, there is no search for an open page: each request opens another. The page
    // opens whatever status the state makes the answer carry.
    Page& page = OpenPage(PageKind::AccountCenter, request, caller);
    if (state_.accountCenterClosed) Schedule(page, UserAction::CloseAccountCenter, state_.followUpDelayMs);
    return {{"status", state_.accountCenterStatus}};
}

Json ServiceModel::SupportCheck(const Json& request, const Caller&) {
    const std::string code = TextMember(request, "countryCode");
    const bool supported =
        std::any_of(state_.supportedCountries.begin(), state_.supportedCountries.end(),
                    [&code](const std::string& country) { return SameLetters(country, code); });
    return {{"isSupport", supported ? "Y" : "N"}};
}

Json ServiceModel::OAuthDomain(const Json&, const Caller&) { return {{"oauthDomain", state_.oauthDomain}}; }

// The user closes the page with the state's "authStatus"; a negative one leaves it open.
Json ServiceModel::RealNameInfo(const Json& request, const Caller& caller) {
    Page& page = OpenPage(PageKind::RealName, request, caller);
    if (state_.realNameAuthStatus >= 0) Schedule(page, UserAction::FinishRealName, state_.followUpDelayMs);
    return {{"status", state_.realNameStatus}};
}

Json ServiceModel::OobeLogin(const Json&, const Caller&) { return {{"status", state_.oobeStatus}}; }

Json ServiceModel::LogoutRegistration(const Json&, const Caller&) {
    // While signed out, the state's own registration text is ignored in favour of the fixed one.
    return {{"regResult", state_.signedIn ? state_.logoutRegistration : "LOGOUT_REG_NOTLOGIN"}};
}

// A refused page (non-zero error type) is never shown, so nothing follows it.
Json ServiceModel::PasswordCheck(const Json& request, const Caller& caller) {
    if (state_.vemiErrType == 0) {
        Page& page = OpenPage(PageKind::PasswordCheck, request, caller);
        if (state_.passwordCheckFinished) {
            Schedule(page, UserAction::PassPasswordCheck, state_.followUpDelayMs);
        }
    }
    return {{"result", {{"vemiErrType", state_.vemiErrType}}}};
}

// Follows the same rule as the password check: the error type decides whether a page opens, and
// the finished flag whether the user acts on it.
Json ServiceModel::ChildGrowth(const Json& request, const Caller& caller) {
    if (state_.vemiErrType == 0) {
        Page& page = OpenPage(PageKind::ChildGrowth, request, caller);
        if (state_.childGrowthFinished) Schedule(page, UserAction::FinishChildGrowth, state_.followUpDelayMs);
    }
    return {{"result", {{"vemiErrType", state_.vemiErrType}}}};
}

// With a code per process, code "abc" and process 42 give "abc-42". The result depends only on
// state and process id, so the sign-in answer and the later broadcast carry the same code while
// the state is unchanged.
std::string ServiceModel::AccessCodeFor(std::uint32_t processId) const {
    if (!options_.codePerProcess) return state_.accessCode;
    return state_.accessCode + "-" + std::to_string(processId);
}

bool ServiceModel::SignInPageOpen(std::uint32_t sessionId) const {
    return std::any_of(pages_.begin(), pages_.end(), [sessionId](const Page& page) {
        return page.kind == PageKind::SignIn && page.caller.sessionId == sessionId;
    });
}

// The returned reference points into pages_ and goes stale at the next insertion or removal, so
// use it at once, as the handlers do for Schedule. A request without an integer login type counts
// as type 1.
Page& ServiceModel::OpenPage(PageKind kind, const Json& request, const Caller& caller) {
    Page page;
    page.id = ++lastPageId_;
    page.kind = kind;
    page.caller = caller;
    page.loginType = IntegerMember(request, "accountLoginType", 1);
    pages_.push_back(page);
    return pages_.back();
}

// The page remembers only its latest step, so scheduling again voids an earlier one, which stays
// queued but is skipped when due. The step stores the page's id rather than its address, because
// pages_ moves its elements. A negative delay means due now.
void ServiceModel::Schedule(Page& page, UserAction action, int delayMs) {
    page.scheduledStep = ++lastStepId_;
    const ModelClock::time_point due = ModelClock::now() + std::chrono::milliseconds(std::max(0, delayMs));
    steps_.emplace(due, Step{page.scheduledStep, page.id, action});
}

std::vector<Page>::iterator ServiceModel::FindPage(int pageId) {
    return std::find_if(pages_.begin(), pages_.end(),
                        [pageId](const Page& page) { return page.id == pageId; });
}

// Returns false, changing nothing, when the page is gone or the action belongs to another kind of
// page. LeaveOpen fits any kind.
bool ServiceModel::Act(int pageId, UserAction action, const std::optional<Json>& message,
                       std::vector<OutgoingBroadcast>& out) {
    const auto page = FindPage(pageId);
    if (page == pages_.end()) return false;
    if (action == UserAction::LeaveOpen) {
        // The queued step stays in steps_, but its id no longer matches the page's, so RunDueStep
        // passes over it.
        page->scheduledStep = 0;
        return true;
    }
    if (RowOf(action).page != page->kind) return false;
    Perform(page, action, message, false, out);
    return true;
}

void ServiceModel::Perform(std::vector<Page>::iterator page, UserAction action,
                           const std::optional<Json>& message, bool scripted,
                           std::vector<OutgoingBroadcast>& out) {
    const Page acted = *page;
    const std::uint32_t pid = acted.caller.processId;
    if (action == UserAction::LogIn) {
        LogIn(acted.caller, acted.loginType, out);  // closes every sign-in page of the session
        return;
    }
    pages_.erase(page);
    Json body{{"sdkProcessId", pid}};
    switch (action) {
        case UserAction::CloseSignInPage:
            body["accountLoginType"] = acted.loginType;
            SendToProcess(std::move(body), nx::base_link::kSignInPageClosedBroadcastId, pid, out);
            break;
        case UserAction::CloseAccountCenter:
            SendToProcess(std::move(body), nx::base_link::kAccountCenterClosedBroadcastId, pid, out);
            break;
        case UserAction::FinishRealName:
            // By script with the state's "authStatus"; by hand, finished is verified.
            body["authStatus"] = scripted ? state_.realNameAuthStatus : 1;
            SendToProcess(std::move(body), nx::base_link::kRealNameClosedBroadcastId, pid, out);
            break;
        case UserAction::CloseRealName:
            body["authStatus"] = 0;
            SendToProcess(std::move(body), nx::base_link::kRealNameClosedBroadcastId, pid, out);
            break;
        case UserAction::PassPasswordCheck:
            SendResult(std::move(body), message, state_.passwordCheckMessage,
                       nx::base_link::kPasswordCheckDoneBroadcastId, out);
            break;
        case UserAction::FailPasswordCheck:
            SendResult(std::move(body), message, kFailedPasswordCheck,
                       nx::base_link::kPasswordCheckDoneBroadcastId, out);
            break;
        case UserAction::FinishChildGrowth:
            SendResult(std::move(body), message, state_.childGrowthMessage,
                       nx::base_link::kChildGrowthDoneBroadcastId, out);
            break;
        default:
            break;
    }
}

void ServiceModel::LogIn(const Caller& who, int loginType, std::vector<OutgoingBroadcast>& out) {
    state_.signedIn = true;
    state_.loginNeeded = false;
    std::vector<Page> resumed;
    for (auto page = pages_.begin(); page != pages_.end();) {
        const bool ends = page->kind == PageKind::SignIn && page->caller.sessionId == who.sessionId;
        if (ends) resumed.push_back(*page);
        page = ends ? pages_.erase(page) : std::next(page);
    }
    const Json login{{"accountLoginType", loginType},
                     {"sdkProcessId", who.processId},
                     {"errorCode", 0},
                     {"status", 1},
                     {"winSessionId", who.sessionId}};
    out.push_back({BroadcastText(login, nx::base_link::kLoginStatusBroadcastId),
                   nx::base_link::kLoginStatusBroadcastId, who.processId, who.sessionId,
                   ForEveryProcess(nx::base_link::kLoginStatusBroadcastId)});
    if (!state_.accessCodeBroadcast) return;
    for (const Page& page : resumed) {
        const std::uint32_t pid = page.caller.processId;
        Json code{{"accountLoginType", page.loginType},
                  {"sdkProcessId", pid},
                  {"errorCode", 0},
                  {"accessCode", AccessCodeFor(pid)}};
        if (!state_.accountInfo.empty()) code["exMsg"] = state_.accountInfo;
        SendToProcess(std::move(code), nx::base_link::kAccessCodeBroadcastId, pid, out);
    }
}

void ServiceModel::LogOut(std::uint32_t sessionId, std::vector<OutgoingBroadcast>& out) {
    state_.signedIn = false;
    const Json logout{{"accountLoginType", 1},
                      {"sdkProcessId", 0},
                      {"errorCode", 0},
                      {"status", 0},
                      {"winSessionId", sessionId}};
    out.push_back({BroadcastText(logout, nx::base_link::kLoginStatusBroadcastId),
                   nx::base_link::kLoginStatusBroadcastId, 0, sessionId,
                   ForEveryProcess(nx::base_link::kLoginStatusBroadcastId)});
}

// Tells whether the owner had pages open. Their steps stay queued and run out without effect,
// since FindPage no longer finds the page.
bool ServiceModel::DropPagesOf(int owner) {
    const auto dropped = std::remove_if(pages_.begin(), pages_.end(),
                                        [owner](const Page& page) { return page.caller.owner == owner; });
    // Must be read before the erase, which invalidates the iterator.
    const bool any = dropped != pages_.end();
    pages_.erase(dropped, pages_.end());
    return any;
}

// Passes 0 as the session; only the login status broadcasts carry a real one.
void ServiceModel::SendToProcess(Json body, int messageId, std::uint32_t processId,
                                 std::vector<OutgoingBroadcast>& out) const {
    out.push_back(
        {BroadcastText(std::move(body), messageId), messageId, processId, 0, ForEveryProcess(messageId)});
}

// A result page's broadcast: the action's message, else the standing one (JSON
// text; none when it is empty or broken).
void ServiceModel::SendResult(Json body, const std::optional<Json>& message, const std::string& standing,
                              int messageId, std::vector<OutgoingBroadcast>& out) const {
    // The body must already hold "sdkProcessId", as Perform sets it; it is read here because the
    // body is moved away below.
    const std::uint32_t pid = body["sdkProcessId"].get<std::uint32_t>();
    // A message given with the action wins over the standing text, even if it is a JSON null. With
    // neither, the broadcast goes out without a "message" member.
    if (std::optional<Json> value = message ? message : JsonValueOf(standing))
        body["message"] = std::move(*value);
    SendToProcess(std::move(body), messageId, pid, out);
}

// Empty means nothing is queued. The time may belong to a step that has lost its page, so a
// wake-up does not promise a broadcast.
std::optional<ModelClock::time_point> ServiceModel::NextDue() const {
    if (steps_.empty()) return std::nullopt;
    return steps_.begin()->first;
}

// Runs at most one step per call. True means a step was taken off the queue, even if it had no
// effect, so a caller can repeat until false.
bool ServiceModel::RunDueStep(ModelClock::time_point now, std::vector<OutgoingBroadcast>& out) {
    if (steps_.empty() || steps_.begin()->first > now) return false;
    // Copied and taken off the queue before it is performed, so the same step cannot run twice.
    const Step step = steps_.begin()->second;
    steps_.erase(steps_.begin());
    const auto page = FindPage(step.pageId);
    // A page closed by hand, or left open, has lost its step.
    if (page != pages_.end() && page->scheduledStep == step.id)
        Perform(page, step.action, std::nullopt, true, out);
    return true;
}

// Pages stay open and can still be acted on by hand; only the timed actions are gone.
void ServiceModel::DropScheduledSteps() { steps_.clear(); }

const char* ActionName(UserAction action) { return RowOf(action).name; }

std::optional<PageKind> PageOfAction(UserAction action) { return RowOf(action).page; }

// The match is exact, case included: "logIn" is found, "login" is not and gives nothing.
std::optional<UserAction> ActionNamed(const std::string& name) {
    for (const ActionRow& row : kActions) {
        if (name == row.name) return row.action;
    }
    return std::nullopt;
}

const char* PageKindName(PageKind kind) {
    switch (kind) {
        case PageKind::SignIn:
            return "signIn";
        case PageKind::AccountCenter:
            return "accountCenter";
        case PageKind::RealName:
            return "realName";
        case PageKind::PasswordCheck:
            return "passwordCheck";
        case PageKind::ChildGrowth:
            return "childGrowth";
    }
    // Reached only by a value outside the listed kinds; the caller gets an empty name rather than
    // a null pointer.
    return "";
}

}  // namespace nxtestkit::model
