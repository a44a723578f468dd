// Scenario files: parsed and checked member by member, so that a malformed
// one is refused with the file's name and the first problem found.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "NxAccountSdk.h"
#include "nx_simulated_service.h"
#include "scenario_reader.h"

#if defined(_WIN32)
#include <filesystem>
#endif

namespace nxtestkit {

namespace {

using Json = nlohmann::json;

// Every result code and notification type of the public header, which also names them.
constexpr int kResultCodes[] = {SDK_ERR_RESPONSE,
                                SDK_OK,
                                SDK_ERR_INTERNAL,
                                SDK_NOT_SUPPORTED,
                                SDK_ERR_INIT,
                                SDK_ERR_INVALID_PARAM,
                                SDK_PENDING,
                                SDK_ACCT_STATE_2,
                                SDK_ACCT_STATE_UNKNOWN,
                                SDK_ERR_FAILED,
                                SDK_ACCT_STATE_4,
                                SDK_ACCT_NOT_FIT,
                                SDK_ERR_BASE_INIT,
                                SDK_ERR_BASE_13,
                                SDK_ERR_BASE_16,
                                SDK_ERR_BASE_17,
                                SDK_ACCT_STATE_6,
                                SDK_ACCT_NOT_LOGIN,
                                SDK_ACCT_LOGGING_IN_FIT,
                                SDK_ACCT_LOGGING_IN_NOT_FIT};
// Also the list of what a "waitFor" may hold: a type that is not listed here is refused both by
// name and by number.
constexpr int kNotifyTypes[] = {
    NOTIFY_SIGN_IN_ERROR,         NOTIFY_LOGIN_STATUS_3,      NOTIFY_SIGNED_IN,
    NOTIFY_SIGN_IN_CLOSED,        NOTIFY_LOGIN_STATUS_0,      NOTIFY_AUTH_CODE_ERROR_7,
    NOTIFY_AUTH_CODE_ERROR_8,     NOTIFY_REAL_NAME_AUTH,      NOTIFY_REAL_NAME_CLOSED,
    NOTIFY_REAL_NAME_STATUS_2,    NOTIFY_OOBE_LOGIN_STATUS_1, NOTIFY_PWD_VERIFY_RESULT,
    NOTIFY_ACCOUNT_CENTER_CLOSED, NOTIFY_GROW_UP_RESULT,      NOTIFY_AUTH_CODE_STATE_4};

// A range of codes together with the function that names them. It owns nothing; begin and end
// point into the static arrays above.
struct NamedValues {
    const int* begin;
    const int* end;
    const char* (*nameOf)(int);
};
const NamedValues kResultCodeNames{std::begin(kResultCodes), std::end(kResultCodes), NxAccountResultName};
const NamedValues kNotifyTypeNames{std::begin(kNotifyTypes), std::end(kNotifyTypes), NxAccountNotifyName};

bool IsNamed(const NamedValues& values, int value) {
    return std::find(values.begin, values.end, value) != values.end;
}

// Asks nameOf for the name of each listed code until one equals the text, letter case included.
// The names are not stored a second time here, so nameOf must return a string for every code in
// the range.
std::optional<int> ValueNamed(const NamedValues& values, const std::string& name) {
    const int* found =
        std::find_if(values.begin, values.end, [&](int value) { return name == values.nameOf(value); });
    return found != values.end ? std::optional<int>(*found) : std::nullopt;
}

// What is wrong with a scenario, starting with where it is ("service: ...").
struct Problem {
    // Each level puts its own place in front as the problem travels up: ReadSteps adds "steps[2]:
    // ", and Parse adds the file's name.
    std::string text;
};

std::string Quoted(const std::string& name) { return '"' + name + '"'; }

// True for whole numbers that get<int>() returns unchanged: 2147483647 passes, while 2147483648
// and 1.0 do not.
bool IsInt32(const Json& value) {
    // The parser stores non-negative integers as unsigned. They are compared as such first,
    // because 18446744073709551615 read as a signed 64-bit number would be -1 and pass the check
    // below.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= INT32_MAX;
    return value.is_number_integer() && value.get<std::int64_t>() >= INT32_MIN &&
           value.get<std::int64_t>() <= INT32_MAX;
}

// Used in both directions, from text to action when a scenario is read and back when the state is
// written. Expected() spells out the same names for its messages, so a new action must be added
// there too.
const std::pair<const char*, SignInPageAction> kSignInPageActions[] = {
    {"logIn", SignInPageAction::LogIn},
    {"close", SignInPageAction::Close},
    {"ignore", SignInPageAction::Ignore},
};

const char* SignInPageActionName(SignInPageAction action) {
    for (const auto& [name, named] : kSignInPageActions) {
        if (named == action) return name;
    }
    return "";
}

// Null when the value names no action. A number, null or object simply compares unequal to each
// name, so callers need not check the type first. The result points into the static table and
// stays valid.
const SignInPageAction* SignInPageActionOf(const Json& value) {
    for (const auto& [name, action] : kSignInPageActions) {
        if (value == name) return &action;
    }
    return nullptr;
}

// {"action": "close", "afterMs": 200}; "afterMs" may be left out.
bool IsSignInPageStep(const Json& step) {
    // The order matters: operator[] on a constant object requires that the member exists, so
    // contains() comes before it, and is_object() before both.
    if (!step.is_object() || !step.contains("action") || SignInPageActionOf(step["action"]) == nullptr) {
        return false;
    }
    for (const auto& [name, value] : step.items()) {
        // "afterMs" fails unless it is an integer of at least 0, and every other name fails unless
        // it is "action". So {"action": "close", "afterMs": -1} and {"action": "close", "delay":
        // 5} are both refused.
        if (name == "afterMs" ? !IsInt32(value) || value.get<int>() < 0 : name != "action") return false;
    }
    return true;
}

// What a member of "service" must hold.
enum class Kind { Boolean, Integer, Text, Texts, Object, AnyJson, SignInPage, SignInPageSteps };

// Ends the sentence that ReadService begins, as in: service: "userId" must be a string.
const char* Expected(Kind kind) {
    switch (kind) {
        case Kind::Boolean:
            return "a boolean";
        case Kind::Integer:
            return "an integer";
        case Kind::Text:
            return "a string";
        case Kind::Texts:
            return "an array of strings";
        case Kind::Object:
            return "an object";
        case Kind::AnyJson:
            return "a JSON value";
        case Kind::SignInPage:
            return "\"logIn\", \"close\" or \"ignore\"";
        case Kind::SignInPageSteps:
            return "an array of objects with \"action\" (\"logIn\", \"close\" or \"ignore\") and "
                   "optionally \"afterMs\" (a non-negative integer)";
    }
    return "";
}

// The gate in front of ServiceMember::read. Those functions convert and dereference without checks
// of their own, so a kind may accept only what the read functions of its members can take.
bool Holds(const Json& value, Kind kind) {
    switch (kind) {
        case Kind::Boolean:
            return value.is_boolean();
        case Kind::Integer:
            return IsInt32(value);
        case Kind::Text:
            return value.is_string();
        case Kind::Texts:
            // An empty array passes, since all_of is true for no items.
            return value.is_array() &&
                   std::all_of(value.begin(), value.end(), [](const Json& item) { return item.is_string(); });
        case Kind::Object:
            return value.is_object();
        case Kind::AnyJson:
            return true;
        case Kind::SignInPage:
            return SignInPageActionOf(value) != nullptr;
        case Kind::SignInPageSteps:
            return value.is_array() && std::all_of(value.begin(), value.end(), IsSignInPageStep);
    }
    return false;
}

// The steps must have passed IsSignInPageStep, because the action is dereferenced unchecked. With
// a default of 200, [{"action": "close"}, {"action": "logIn", "afterMs": 0}] gives delays of 200
// and 0.
std::vector<SignInPageStep> SignInPageStepsOf(const Json& value, int defaultDelayMs) {
    std::vector<SignInPageStep> steps;
    for (const Json& step : value) {
        steps.push_back({*SignInPageActionOf(step["action"]), step.value("afterMs", defaultDelayMs)});
    }
    return steps;
}

// JSON text of the state as a value: null when it is empty or broken.
Json ValueOf(const std::string& text) {
    if (text.empty()) return nullptr;
    // With exceptions turned off, broken text comes back as a discarded value, which the next line
    // turns into null.
    Json value = Json::parse(text, nullptr, false);
    return value.is_discarded() ? Json(nullptr) : value;
}

// One member of "service": its name, what it holds, how it is read into the
// state once it is known to hold that, and its value in the state (discarded:
// the member is left out).
struct ServiceMember {
    const char* name;
    Kind kind;
    // A plain function pointer, so the lambdas in the table cannot capture anything; all they work
    // on comes in as arguments.
    void (*read)(const Json& value, ServiceState& state);
    Json (*write)(const ServiceState& state);
};

// Drives both directions: ReadService looks a row up by name, checks its kind and calls read,
// while ServiceObjectOf calls write on each row. A new member of "service" therefore takes one
// row, whose kind must fit the type that read asks for, since get() throws on a mismatch.
const ServiceMember kServiceMembers[] = {
    {"signedIn", Kind::Boolean, [](const Json& v, ServiceState& s) { s.signedIn = v.get<bool>(); },
     [](const ServiceState& s) -> Json { return s.signedIn; }},
    {"userId", Kind::Text, [](const Json& v, ServiceState& s) { s.userId = v.get<std::string>(); },
     [](const ServiceState& s) -> Json { return s.userId; }},
    {"loginNeeded", Kind::Boolean, [](const Json& v, ServiceState& s) { s.loginNeeded = v.get<bool>(); },
     [](const ServiceState& s) -> Json { return s.loginNeeded; }},
    {"signInPage", Kind::SignInPage,
     [](const Json& v, ServiceState& s) { s.signInPage = *SignInPageActionOf(v); },
     [](const ServiceState& s) -> Json { return SignInPageActionName(s.signInPage); }},
    {"accessCodeBroadcast", Kind::Boolean,
     [](const Json& v, ServiceState& s) { s.accessCodeBroadcast = v.get<bool>(); },
     [](const ServiceState& s) -> Json { return s.accessCodeBroadcast; }},
    {"accessCode", Kind::Text, [](const Json& v, ServiceState& s) { s.accessCode = v.get<std::string>(); },
     [](const ServiceState& s) -> Json { return s.accessCode; }},
    {"accountInfo", Kind::Object, [](const Json& v, ServiceState& s) { s.accountInfo = v.dump(); },
     [](const ServiceState& s) {
         // Empty text stands for no account information. It is left out rather than written as
         // null, because Kind::Object refuses null when the member is read.
         return s.accountInfo.empty() ? Json(Json::value_t::discarded) : ValueOf(s.accountInfo);
     }},
    {"supportedCountries", Kind::Texts,
     [](const Json& v, ServiceState& s) { s.supportedCountries = v.get<std::vector<std::string>>(); },
     [](const ServiceState& s) -> Json { return s.supportedCountries; }},
    {"oauthDomain", Kind::Text, [](const Json& v, ServiceState& s) { s.oauthDomain = v.get<std::string>(); },
     [](const ServiceState& s) -> Json { return s.oauthDomain; }},
    {"logoutRegistration", Kind::Text,
     [](const Json& v, ServiceState& s) { s.logoutRegistration = v.get<std::string>(); },
     [](const ServiceState& s) -> Json { return s.logoutRegistration; }},
    {"accountCenterStatus", Kind::Integer,
     [](const Json& v, ServiceState& s) { s.accountCenterStatus = v.get<int>(); },
     [](const ServiceState& s) -> Json { return s.accountCenterStatus; }},
    {"accountCenterClosed", Kind::Boolean,
     [](const Json& v, ServiceState& s) { s.accountCenterClosed = v.get<bool>(); },
     [](const ServiceState& s) -> Json { return s.accountCenterClosed; }},
    {"realNameStatus", Kind::Integer, [](const Json& v, ServiceState& s) { s.realNameStatus = v.get<int>(); },
     [](const ServiceState& s) -> Json { return s.realNameStatus; }},
    {"realNameAuthStatus", Kind::Integer,
     [](const Json& v, ServiceState& s) { s.realNameAuthStatus = v.get<int>(); },
     [](const ServiceState& s) -> Json { return s.realNameAuthStatus; }},
    {"oobeStatus", Kind::Integer, [](const Json& v, ServiceState& s) { s.oobeStatus = v.get<int>(); },
     [](const ServiceState& s) -> Json { return s.oobeStatus; }},
    {"vemiErrType", Kind::Integer, [](const Json& v, ServiceState& s) { s.vemiErrType = v.get<int>(); },
     [](const ServiceState& s) -> Json { return s.vemiErrType; }},
    {"passwordCheckFinished", Kind::Boolean,
     [](const Json& v, ServiceState& s) { s.passwordCheckFinished = v.get<bool>(); },
     [](const ServiceState& s) -> Json { return s.passwordCheckFinished; }},
    {"childGrowthFinished", Kind::Boolean,
     [](const Json& v, ServiceState& s) { s.childGrowthFinished = v.get<bool>(); },
     [](const ServiceState& s) -> Json { return s.childGrowthFinished; }},
    {"passwordCheckMessage", Kind::AnyJson,
     [](const Json& v, ServiceState& s) { s.passwordCheckMessage = v.dump(); },
     [](const ServiceState& s) { return ValueOf(s.passwordCheckMessage); }},
    {"childGrowthMessage", Kind::AnyJson,
     [](const Json& v, ServiceState& s) { s.childGrowthMessage = v.dump(); },
     [](const ServiceState& s) { return ValueOf(s.childGrowthMessage); }},
    {"followUpDelayMs", Kind::Integer,
     [](const Json& v, ServiceState& s) { s.followUpDelayMs = v.get<int>(); },
     [](const ServiceState& s) -> Json { return s.followUpDelayMs; }},
    // Read after the loop, once "followUpDelayMs" is known: the steps' default delay.
    {"signInPageSteps", Kind::SignInPageSteps, [](const Json&, ServiceState&) {},
     [](const ServiceState& s) {
         // Made an array from the start, so that a state without steps is written as [] and not as
         // null, which Kind::SignInPageSteps would refuse.
         Json steps = Json::array();
         for (const SignInPageStep& step : s.signInPageSteps) {
             // The delay is written even where it came from the default, so the steps keep their
             // timing when they are read again beside another "followUpDelayMs".
             steps.push_back({{"action", SignInPageActionName(step.action)}, {"afterMs", step.afterMs}});
         }
         return steps;
     }},
};

// Members that the JSON does not mention keep the value that the state came with. Fields are
// written as the loop goes, so after a problem the state may be half changed: callers pass one
// that they can throw away.
std::optional<Problem> ReadService(const Json& service, ServiceState& state) {
    if (!service.is_object()) return Problem{"\"service\" must be an object"};
    for (const auto& item : service.items()) {
        // Named references, not a structured binding: C++17 lambdas cannot capture one.
        const std::string& name = item.key();
        const Json& value = item.value();
        const auto member = std::find_if(std::begin(kServiceMembers), std::end(kServiceMembers),
                                         [&name](const ServiceMember& known) { return name == known.name; });
        if (member == std::end(kServiceMembers)) return Problem{"service: unknown member " + Quoted(name)};
        // Must come before read, which relies on the kind having been checked.
        if (!Holds(value, member->kind)) {
            return Problem{"service: " + Quoted(name) + " must be " + Expected(member->kind)};
        }
        member->read(value, state);
    }
    // Kind::Integer lets negative numbers through, so the sign is checked here, and before the
    // steps below take the value as their default delay.
    if (state.followUpDelayMs < 0) return Problem{"service: \"followUpDelayMs\" must not be negative"};
    if (service.contains("signInPageSteps")) {
        // Replaces the whole list, so an empty array clears it. When the JSON gives no
        // "followUpDelayMs", the steps without "afterMs" take the delay that the state already
        // had.
        state.signInPageSteps = SignInPageStepsOf(service["signInPageSteps"], state.followUpDelayMs);
    }
    return std::nullopt;
}

// The exports that a step may call. The second text has one letter for each argument, read by
// ReadArgs: 'i' takes an integer, 't' a string or null. "ttt" thus asks for exactly three
// arguments, and "" for none.
const std::vector<ScenarioExport> kExports = {
    {"Init", ""},
    {"Uninit", ""},
    {"GetServiceStatus", ""},
    {"SignIn", "ttt"},
    {"AccountPickerSignIn", "ttt"},
    {"SilentSignIn", "ttt"},
    {"IsAccountLoggedIn", ""},
    {"HasAccountChanged", "t"},
    {"GetOAuthDomain", "i"},
    {"IsSupportAccount", "t"},
    {"OpenAccountCenter", ""},
    {"OpenAccountCenterEx", "t"},
    {"OpenRealNameInfo", "tt"},
    {"OpenOOBELogin", ""},
    {"VerifyPassword", "i"},
    {"OpenChildGrowUp", ""},
    {"SetLogoutEnable", "t"},
};

// The largest "timeoutMs" accepted: 60000 passes, 60001 is refused.
constexpr int kMaxTimeoutMs = 60000;

// A result code or notification type: a name of the public header or a number.
std::optional<int> ReadNamed(const Json& value, const NamedValues& values, bool anyNumber) {
    // A string is only ever looked up as a name: "0" in quotes is not taken as the number 0.
    if (value.is_string()) return ValueNamed(values, value.get<std::string>());
    if (!IsInt32(value)) return std::nullopt;
    const int number = value.get<int>();
    // With anyNumber, as for "expect", a code without a name is accepted too. "waitFor" passes
    // false, so waiting for an unlisted type is refused when the scenario is read and not left to
    // run into its timeout.
    if (anyNumber || IsNamed(values, number)) return number;
    return std::nullopt;
}

std::optional<Problem> ReadArgs(const Json& step, const ScenarioExport& known, ScenarioStep& out) {
    // A missing "args" counts as an empty array, so exports without parameters need none. An
    // explicit null is not replaced by the default and is refused below.
    const Json args = step.value("args", Json::array());
    const std::string params = known.params;
    if (!args.is_array()) return Problem{"\"args\" must be an array"};
    // The count must match exactly, and is checked before the loop, which indexes args by the
    // position in params.
    if (args.size() != params.size()) {
        return Problem{Quoted(known.name) + " takes " + std::to_string(params.size()) + " argument(s), not " +
                       std::to_string(args.size())};
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Json& arg = args[i];
        // Arguments are counted from 1 in messages, although steps are counted from 0: steps[0]:
        // argument 2 of "OpenRealNameInfo" must be a string or null.
        const std::string where = "argument " + std::to_string(i + 1) + " of " + Quoted(known.name);
        if (params[i] == 'i') {
            if (!IsInt32(arg)) return Problem{where + " must be an integer"};
            out.args.emplace_back(arg.get<int>());
        } else if (arg.is_string()) {
            out.args.emplace_back(arg.get<std::string>());
        } else if (arg.is_null()) {
            // Null is handed on as nullptr and not turned into an empty string, so a scenario can
            // pass either.
            out.args.emplace_back(nullptr);
        } else {
            return Problem{where + " must be a string or null"};
        }
    }
    return std::nullopt;
}

// Called only once ReadStep has seen that "call" is there, which operator[] on a constant object
// needs. The name is stored before the lookup because the search compares against out.call.
std::optional<Problem> ReadCall(const Json& step, ScenarioStep& out) {
    if (!step["call"].is_string()) return Problem{"\"call\" must be a string"};
    out.call = step["call"].get<std::string>();
    const auto known = std::find_if(kExports.begin(), kExports.end(),
                                    [&out](const ScenarioExport& e) { return out.call == e.name; });
    if (known == kExports.end()) return Problem{"unknown export " + Quoted(out.call)};
    if (std::optional<Problem> problem = ReadArgs(step, *known, out)) return problem;
    if (step.contains("expect")) {
        // Without "expect" this stays as the step was created. With it, an empty result can only
        // mean that the value was not readable, hence the check that follows.
        out.expect = ReadNamed(step["expect"], kResultCodeNames, true);
        if (!out.expect) return Problem{"\"expect\" must be a result code's name or an integer"};
    }
    return std::nullopt;
}

// Like ReadCall, relies on ReadStep having found its member. Without "timeoutMs" the step keeps
// the timeout it was created with.
std::optional<Problem> ReadWait(const Json& step, ScenarioStep& out) {
    out.waitFor = ReadNamed(step["waitFor"], kNotifyTypeNames, false);
    if (!out.waitFor) return Problem{"\"waitFor\" must be a notification type's name or number"};
    if (step.contains("timeoutMs")) {
        const Json& timeout = step["timeoutMs"];
        // IsInt32 comes first because get<int>() throws on a string and would cut a larger number
        // down to some other value.
        if (!IsInt32(timeout) || timeout.get<int>() < 1 || timeout.get<int>() > kMaxTimeoutMs) {
            return Problem{"\"timeoutMs\" must be an integer from 1 to " + std::to_string(kMaxTimeoutMs)};
        }
        out.timeoutMs = timeout.get<int>();
    }
    return std::nullopt;
}

// Checks the names first, then which members go together, and only then reads the call or the
// wait. A step does one thing: it calls, it waits, or it is just a note; a note may also accompany
// a call or a wait.
std::optional<Problem> ReadStep(const Json& step, ScenarioStep& out) {
    static const char* const kMembers[] = {"note", "call", "args", "expect", "waitFor", "timeoutMs"};
    if (!step.is_object()) return Problem{"a step must be an object"};
    for (const auto& [name, value] : step.items()) {
        if (std::find(std::begin(kMembers), std::end(kMembers), name) == std::end(kMembers)) {
            return Problem{"unknown member " + Quoted(name)};
        }
    }
    if (step.contains("note")) {
        if (!step["note"].is_string()) return Problem{"\"note\" must be a string"};
        out.note = step["note"].get<std::string>();
    }
    const bool calls = step.contains("call");
    const bool waits = step.contains("waitFor");
    if (calls && waits) return Problem{"a step either calls or waits, not both"};
    // Members of the other sort are refused, not ignored: {"waitFor": "NOTIFY_SIGNED_IN",
    // "expect": 0} is a problem, since nothing would ever compare the 0.
    if (!calls && (step.contains("args") || step.contains("expect"))) {
        return Problem{"\"args\" and \"expect\" belong to a \"call\""};
    }
    if (!waits && step.contains("timeoutMs")) return Problem{"\"timeoutMs\" belongs to a \"waitFor\""};
    if (calls) return ReadCall(step, out);
    if (waits) return ReadWait(step, out);
    // Reached by steps that neither call nor wait. An empty note counts as none, so {"note": ""}
    // is refused just as {} is.
    if (out.note.empty()) return Problem{"a step needs \"call\", \"waitFor\" or \"note\""};
    return std::nullopt;
}

// Stops at the first bad step and puts its index in front: a misspelt member in the third step
// gives steps[2]: unknown member "expcet". The steps before it are already in out by then.
std::optional<Problem> ReadSteps(const Json& steps, std::vector<ScenarioStep>& out) {
    if (!steps.is_array() || steps.empty()) return Problem{"\"steps\" must be a non-empty array"};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        ScenarioStep step;
        if (std::optional<Problem> problem = ReadStep(steps[i], step)) {
            return Problem{"steps[" + std::to_string(i) + "]: " + problem->text};
        }
        out.push_back(std::move(step));
    }
    return std::nullopt;
}

// A scenario that only sets up the service may leave out its description
// and its steps; the steps it has are checked all the same.
std::optional<Problem> ReadScenario(const Json& root, Scenario& out, detail::ScenarioUse use) {
    const bool played = use == detail::ScenarioUse::Play;
    if (!root.is_object()) return Problem{"a scenario must be a JSON object"};
    // Comes before the checks for missing members, so that a misspelt "step" is reported by that
    // name and not as a missing "steps".
    for (const auto& [name, value] : root.items()) {
        if (name != "description" && name != "service" && name != "steps") {
            return Problem{"unknown member " + Quoted(name)};
        }
    }
    if (played && !root.contains("description")) return Problem{"missing \"description\""};
    if (root.contains("description")) {
        if (!root["description"].is_string()) return Problem{"\"description\" must be a string"};
        out.description = root["description"].get<std::string>();
    }
    // Without "service" the scenario runs on the values that a new ServiceState has.
    if (root.contains("service")) {
        if (std::optional<Problem> problem = ReadService(root["service"], out.service)) return problem;
    }
    if (played && !root.contains("steps")) return Problem{"missing \"steps\""};
    // Only a scenario that is not played gets past the line above without steps. One that has
    // "steps" goes on to ReadSteps whatever its use, so an empty array is refused there too.
    if (!root.contains("steps")) return std::nullopt;
    return ReadSteps(root["steps"], out.steps);
}

std::string BaseName(const std::string& path) {
    // Both separators count on every platform: "a/b\c.json" gives "c.json". A path without either
    // is returned whole.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ScenarioName(const std::string& fileName) {
    std::string name = BaseName(fileName);
    const std::string suffix = ".json";
    // Strictly longer, so that a file called just ".json" keeps its name instead of ending up with
    // an empty one. "dir/signed_in.json" becomes "signed_in".
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        name.resize(name.size() - suffix.size());
    }
    return name;
}

bool ReadWholeFile(const std::string& path, std::string& text) {
#if defined(_WIN32)
    // The path is UTF-8, as everywhere in the kit. Given as a plain string, Windows would read it
    // in the process's code page and miss files with other characters in their names.
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
#else
    std::ifstream file(path, std::ios::binary);
#endif
    if (!file) return false;
    std::ostringstream content;
    // An empty file still counts as read: copying nothing sets the fail state of content, not of
    // file. Parse then reports the empty text as not JSON.
    content << file.rdbuf();
    text = content.str();
    return !file.bad();
}

// Returns either a scenario or an error and lets no standard exception out. The inner try exists
// only to word syntax errors as "not JSON"; whatever else is thrown while the members are read
// ends in the outer catch, with the file's name in front as well.
ScenarioLoad Parse(const std::string& text, const std::string& fileName, detail::ScenarioUse use) {
    ScenarioLoad load;
    const std::string where = BaseName(fileName) + ": ";
    try {
        Json root;
        try {
            root = Json::parse(text);
        } catch (const Json::parse_error& error) {
            load.error = where + "not JSON: " + error.what();
            return load;
        }
        // Filled apart from the result and moved into it only on success, so a caller never sees a
        // scenario that was read halfway.
        Scenario scenario;
        scenario.name = ScenarioName(fileName);
        if (std::optional<Problem> problem = ReadScenario(root, scenario, use)) {
            load.error = where + problem->text;
        } else {
            load.scenario = std::move(scenario);
        }
    } catch (const std::exception& error) {
        load.error = where + error.what();
    }
    return load;
}

// Parse reports its own failures, so the catch here is for what reading the file may throw, such
// as a path that cannot be converted.
ScenarioLoad Load(const std::string& path, detail::ScenarioUse use) {
    try {
        std::string text;
        if (!ReadWholeFile(path, text)) return {std::nullopt, BaseName(path) + ": cannot be read"};
        return Parse(text, path, use);
    } catch (const std::exception& error) {
        return {std::nullopt, BaseName(path) + ": " + error.what()};
    }
}

}  // namespace

// Opens nothing: fileName only gives the scenario its name and the error its beginning.
ScenarioLoad ParseScenario(const std::string& text, const std::string& fileName) {
    return Parse(text, fileName, detail::ScenarioUse::Play);
}

ScenarioLoad LoadScenarioFile(const std::string& path) { return Load(path, detail::ScenarioUse::Play); }

namespace model {

ScenarioLoad LoadScenarioFileFor(const std::string& path, ScenarioUse use) { return Load(path, use); }

// Returns what is wrong, or nothing when the state was updated. The text is the "service" object
// alone, without a scenario around it.
std::optional<std::string> ReadServiceText(const std::string& text, ServiceState& state) {
    try {
        const Json service = Json::parse(text, nullptr, false);
        if (service.is_discarded()) return std::string("service: not JSON");
        // Works on a copy, so that a refused text leaves the caller's state untouched. As the copy
        // starts from the current values, {"signedIn": true} changes that one field and keeps the
        // rest.
        ServiceState read = state;
        if (std::optional<Problem> problem = ReadService(service, read)) return problem->text;
        state = std::move(read);
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string("service: ") + error.what();
    }
}

Json ServiceObjectOf(const ServiceState& state) {
    Json service = Json::object();
    for (const ServiceMember& member : kServiceMembers) {
        Json value = member.write(state);
        // A discarded value is how a row says that its member should be left out; null is a real
        // value and is written.
        if (!value.is_discarded()) service[member.name] = std::move(value);
    }
    return service;
}

}  // namespace model

// Refers to the table that ReadCall checks against, so what is listed to callers is exactly what a
// step may call.
const std::vector<ScenarioExport>& ScenarioExports() { return kExports; }

}  // namespace nxtestkit
