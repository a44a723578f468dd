// The "service" member of a scenario, read into the kit's state and written
// back from it, member by member.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "scenario_parts.h"

namespace nxtestkit::scenario {

namespace {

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

const SignInPageAction* SignInPageActionOf(const Json& value) {
    for (const auto& [name, action] : kSignInPageActions) {
        if (value == name) return &action;
    }
    return nullptr;
}

// {"action": "close", "afterMs": 200}; "afterMs" may be left out.
bool IsSignInPageStep(const Json& step) {
    if (!step.is_object() || !step.contains("action") || SignInPageActionOf(step["action"]) == nullptr) {
        return false;
    }
    for (const auto& [name, value] : step.items()) {
        if (name == "afterMs" ? !IsInt32(value) || value.get<int>() < 0 : name != "action") return false;
    }
    return true;
}

// What a member of "service" must hold.
enum class Kind { Boolean, Integer, Text, Texts, Object, AnyJson, SignInPage, SignInPageSteps };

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

bool Holds(const Json& value, Kind kind) {
    switch (kind) {
        case Kind::Boolean:
            return value.is_boolean();
        case Kind::Integer:
            return IsInt32(value);
        case Kind::Text:
            return value.is_string();
        case Kind::Texts:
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
    Json value = Json::parse(text, nullptr, false);
    return value.is_discarded() ? Json(nullptr) : value;
}

// One member of "service": its name, what it holds, how it is read into the
// state once it is known to hold that, and its value in the state (discarded:
// the member is left out).
struct ServiceMember {
    const char* name;
    Kind kind;
    void (*read)(const Json& value, ServiceState& state);
    Json (*write)(const ServiceState& state);
};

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
         Json steps = Json::array();
         for (const SignInPageStep& step : s.signInPageSteps) {
             steps.push_back({{"action", SignInPageActionName(step.action)}, {"afterMs", step.afterMs}});
         }
         return steps;
     }},
};

}  // namespace

std::string Quoted(const std::string& name) { return '"' + name + '"'; }

bool IsInt32(const Json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= INT32_MAX;
    return value.is_number_integer() && value.get<std::int64_t>() >= INT32_MIN &&
           value.get<std::int64_t>() <= INT32_MAX;
}

std::optional<Problem> ReadService(const Json& service, ServiceState& state) {
    if (!service.is_object()) return Problem{"\"service\" must be an object"};
    for (const auto& item : service.items()) {
        // Named references, not a structured binding: C++17 lambdas cannot capture one.
        const std::string& name = item.key();
        const Json& value = item.value();
        const auto member = std::find_if(std::begin(kServiceMembers), std::end(kServiceMembers),
                                         [&name](const ServiceMember& known) { return name == known.name; });
        if (member == std::end(kServiceMembers)) return Problem{"service: unknown member " + Quoted(name)};
        if (!Holds(value, member->kind)) {
            return Problem{"service: " + Quoted(name) + " must be " + Expected(member->kind)};
        }
        member->read(value, state);
    }
    if (state.followUpDelayMs < 0) return Problem{"service: \"followUpDelayMs\" must not be negative"};
    if (service.contains("signInPageSteps")) {
        state.signInPageSteps = SignInPageStepsOf(service["signInPageSteps"], state.followUpDelayMs);
    }
    return std::nullopt;
}

}  // namespace nxtestkit::scenario

namespace nxtestkit::model {

using scenario::Json;
using scenario::Problem;
using scenario::ReadService;

std::optional<std::string> ReadServiceText(const std::string& text, ServiceState& state) {
    try {
        const Json service = Json::parse(text, nullptr, false);
        if (service.is_discarded()) return std::string("service: not JSON");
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
    for (const scenario::ServiceMember& member : scenario::kServiceMembers) {
        Json value = member.write(state);
        if (!value.is_discarded()) service[member.name] = std::move(value);
    }
    return service;
}

}  // namespace nxtestkit::model
