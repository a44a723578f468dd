#include "request_call.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "nx_export_call.h"

namespace nxtestkit::exports {

namespace {

using Json = nlohmann::json;
using nx::base_link::RequestKind;
using Text = std::optional<std::string>;

// An export as the export list declares it: its parameters' text
// ("(const char* userId)"), the kinds of its scenario arguments (nullptr: a
// scenario cannot call it) and the request it sends.
struct DeclaredExport {
    const char* name;
    const char* declared;
    const char* kinds;
    std::optional<RequestKind> sends;
};

#define NX_SENDS(kind) RequestKind::kind
#define NX_SENDS_NOTHING std::nullopt
#define NXTESTKIT_DECLARED(name, declared, request, ...) \
    DeclaredExport{#name, #declared, Signature<decltype(::name)>::params, request},
const DeclaredExport kExports[] = {NX_EXPORT_LIST(NXTESTKIT_DECLARED)};
#undef NXTESTKIT_DECLARED
#undef NX_SENDS_NOTHING
#undef NX_SENDS

bool IsIdentifierChar(char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// "(const char* appID, const char* sourceApp)": {"appID", "sourceApp"}; "(void)": none.
std::vector<std::string> ParamNames(const char* declared) {
    const std::string text(declared + 1, std::strlen(declared) - 2);
    std::vector<std::string> names;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        std::size_t end = comma;
        while (end > start && !IsIdentifierChar(text[end - 1])) --end;
        std::size_t begin = end;
        while (begin > start && IsIdentifierChar(text[begin - 1])) --begin;
        const std::string name = text.substr(begin, end - begin);
        if (!name.empty() && name != "void") names.push_back(name);
        start = comma + 1;
    }
    return names;
}

Text TextOf(const Json& body, const std::string& name) {
    if (!body.is_object()) return std::nullopt;
    const auto member = body.find(name);
    if (member == body.end() || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

struct Reading {
    const Json& body;  // an object, or null when no request was sent
    const std::vector<std::string>& params;
    const Text& clientId;
};

using Read = std::optional<ScenarioArg> (*)(const Reading& reading);

// The members a sign-in request has of its own beside the parameters it
// names: every other one came from extendedParams.
const char* const kSignInOwnMembers[] = {"accountLoginType", "accountSignInType", "api",
                                         "fromModuleId",     "messageId",         "replyMessageId",
                                         "sdkProcessId",     "toModuleId"};

std::optional<ScenarioArg> AddedMembers(const Reading& reading) {
    if (!reading.body.is_object()) return ScenarioArg(nullptr);
    Json added = reading.body;
    for (const char* member : kSignInOwnMembers) added.erase(member);
    for (const std::string& param : reading.params) added.erase(param);
    if (added.empty()) return ScenarioArg(nullptr);
    return ScenarioArg(added.dump());
}

// The request carries no size: a sent one had a buffer that any domain fits;
// without a request the call was refused before one, whatever its buffer.
std::optional<ScenarioArg> BufferSize(const Reading& reading) {
    return ScenarioArg(reading.body.is_object() ? kBufferLimit : 0);
}

// The length is the buffer's size, the one argument a scenario gives both.
std::optional<ScenarioArg> NoArgument(const Reading&) { return std::nullopt; }

// The parameter text whose "description" and "name" the request carries,
// with its own "appID" when the request sent another than the client id.
std::optional<ScenarioArg> LogoutParam(const Reading& reading) {
    if (!reading.body.is_object()) return ScenarioArg(nullptr);
    Json param = Json::object();
    for (const char* member : {"description", "name"}) {
        if (reading.body.contains(member)) param[member] = reading.body[member];
    }
    const Text appId = TextOf(reading.body, "appID");
    if (appId && appId != reading.clientId) {
        param["appID"] = *appId;
        param["useDebugAppID"] = "true";
    }
    return ScenarioArg(param.dump());
}

// Without a type the check was refused before a request; -1 is refused as well.
std::optional<ScenarioArg> CheckType(const Reading& reading) {
    const auto member = reading.body.is_object() ? reading.body.find("chkPwdType") : reading.body.end();
    const bool sent = reading.body.is_object() && member != reading.body.end() && member->is_number_integer();
    return ScenarioArg(sent ? member->get<int>() : -1);
}

// The parameters that a request does not carry as a member of their own
// name and form; every other one is read from the member named as it.
struct ParamRule {
    const char* param;
    Read read;
    const char* note;
};

const ParamRule kParamRules[] = {
    {"extendedParams", AddedMembers, ""},
    {"buffer", BufferSize,
     "The buffer's size is not in the request: this one takes any domain the service keeps."},
    {"length", NoArgument, ""},
    {"param", LogoutParam, ""},
    {"chkPwdType", CheckType, ""},
};

const ParamRule* RuleOf(const std::string& param) {
    const auto found = std::find_if(std::begin(kParamRules), std::end(kParamRules),
                                    [&param](const ParamRule& rule) { return param == rule.param; });
    return found != std::end(kParamRules) ? found : nullptr;
}

ScenarioArg MemberArg(const Json& body, const std::string& name, char kind) {
    if (kind == 'i') {
        const auto member = body.is_object() ? body.find(name) : body.end();
        const bool sent = body.is_object() && member != body.end() && member->is_number_integer();
        return sent ? member->get<int>() : 0;
    }
    const Text text = TextOf(body, name);
    return text ? ScenarioArg(*text) : ScenarioArg(nullptr);
}

// Whether the request tells the parameter: one of its own form, or a member
// of its name that is neither empty nor missing.
bool Tells(const Json& body, const std::string& param) {
    if (RuleOf(param) != nullptr) return true;
    if (!body.is_object() || !body.contains(param)) return false;
    const Json& member = body[param];
    return member.is_number_integer() || (member.is_string() && !member.get<std::string>().empty());
}

const DeclaredExport* Named(const std::string& name) {
    const auto found = std::find_if(std::begin(kExports), std::end(kExports),
                                    [&name](const DeclaredExport& known) { return name == known.name; });
    return found != std::end(kExports) ? found : nullptr;
}

// Of the exports that send the request's kind, the one whose parameters it
// tells the most of; of two that it tells as much of, the one with fewer.
const DeclaredExport* Sending(const std::string& api, const Json& body) {
    const DeclaredExport* best = nullptr;
    std::size_t bestTold = 0;
    std::size_t bestCount = 0;
    for (const DeclaredExport& known : kExports) {
        if (!known.sends || api != nx::base_link::RowOf(*known.sends).apiName) continue;
        const std::vector<std::string> params = ParamNames(known.declared);
        const auto told = static_cast<std::size_t>(std::count_if(
            params.begin(), params.end(), [&body](const std::string& p) { return Tells(body, p); }));
        if (best == nullptr || told > bestTold || (told == bestTold && params.size() < bestCount)) {
            best = &known;
            bestTold = told;
            bestCount = params.size();
        }
    }
    return best;
}

RequestCall CallOf(const DeclaredExport& known, const SentRequest& request) {
    RequestCall call{known.name, {}, known.sends, ""};
    if (known.kinds == nullptr) return call;
    const std::vector<std::string> params = ParamNames(known.declared);
    const Reading reading{request.body, params, request.clientId};
    for (const std::string& param : params) {
        const ParamRule* rule = RuleOf(param);
        if (rule == nullptr) {
            const bool hasKind = call.args.size() < std::strlen(known.kinds);
            call.args.push_back(
                MemberArg(request.body, param, hasKind ? known.kinds[call.args.size()] : 't'));
            continue;
        }
        if (std::optional<ScenarioArg> arg = rule->read(reading)) call.args.push_back(std::move(*arg));
        if (*rule->note != '\0') call.note = rule->note;
    }
    return call;
}

}  // namespace

std::optional<RequestCall> RequestCallOf(const SentRequest& request) {
    const DeclaredExport* known =
        request.entered ? Named(*request.entered) : Sending(request.api, request.body);
    if (known == nullptr) return std::nullopt;
    return CallOf(*known, request);
}

std::optional<RequestKind> RequestSentBy(const std::string& name) {
    const DeclaredExport* known = Named(name);
    return known != nullptr ? known->sends : std::nullopt;
}

bool IsExport(const std::string& name) { return Named(name) != nullptr; }

}  // namespace nxtestkit::exports
