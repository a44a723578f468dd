// The steps of a scenario: the calls with their arguments and expected
// results, the waits for notifications, and the notes.
#include <algorithm>
#include <iterator>

#include "header_values.h"
#include "scenario_parts.h"

namespace nxtestkit::scenario {

namespace {

constexpr int kMaxTimeoutMs = 60000;

// A result code or notification type: a name of the public header or a number.
std::optional<int> ReadNamed(const Json& value, const NamedValues& values, bool anyNumber) {
    if (value.is_string()) return ValueNamed(values, value.get<std::string>());
    if (!IsInt32(value)) return std::nullopt;
    const int number = value.get<int>();
    if (anyNumber || IsNamed(values, number)) return number;
    return std::nullopt;
}

std::optional<Problem> ReadArgs(const Json& step, const ScenarioExport& known, ScenarioStep& out) {
    const Json args = step.value("args", Json::array());
    const std::string params = known.params;
    if (!args.is_array()) return Problem{"\"args\" must be an array"};
    if (args.size() != params.size()) {
        return Problem{Quoted(known.name) + " takes " + std::to_string(params.size()) + " argument(s), not " +
                       std::to_string(args.size())};
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Json& arg = args[i];
        const std::string where = "argument " + std::to_string(i + 1) + " of " + Quoted(known.name);
        if (params[i] == 'i') {
            if (!IsInt32(arg)) return Problem{where + " must be an integer"};
            out.args.emplace_back(arg.get<int>());
        } else if (arg.is_string()) {
            out.args.emplace_back(arg.get<std::string>());
        } else if (arg.is_null()) {
            out.args.emplace_back(nullptr);
        } else {
            return Problem{where + " must be a string or null"};
        }
    }
    return std::nullopt;
}

std::optional<Problem> ReadCall(const Json& step, ScenarioStep& out) {
    if (!step["call"].is_string()) return Problem{"\"call\" must be a string"};
    out.call = step["call"].get<std::string>();
    const ScenarioExport* known = ExportNamed(out.call);
    if (known == nullptr) return Problem{"unknown export " + Quoted(out.call)};
    if (std::optional<Problem> problem = ReadArgs(step, *known, out)) return problem;
    if (step.contains("expect")) {
        out.expect = ReadNamed(step["expect"], kResultCodeNames, true);
        if (!out.expect) return Problem{"\"expect\" must be a result code's name or an integer"};
    }
    return std::nullopt;
}

std::optional<Problem> ReadWait(const Json& step, ScenarioStep& out) {
    out.waitFor = ReadNamed(step["waitFor"], kNotifyTypeNames, false);
    if (!out.waitFor) return Problem{"\"waitFor\" must be a notification type's name or number"};
    if (step.contains("timeoutMs")) {
        const Json& timeout = step["timeoutMs"];
        if (!IsInt32(timeout) || timeout.get<int>() < 1 || timeout.get<int>() > kMaxTimeoutMs) {
            return Problem{"\"timeoutMs\" must be an integer from 1 to " + std::to_string(kMaxTimeoutMs)};
        }
        out.timeoutMs = timeout.get<int>();
    }
    return std::nullopt;
}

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
    if (!calls && (step.contains("args") || step.contains("expect"))) {
        return Problem{"\"args\" and \"expect\" belong to a \"call\""};
    }
    if (!waits && step.contains("timeoutMs")) return Problem{"\"timeoutMs\" belongs to a \"waitFor\""};
    if (calls) return ReadCall(step, out);
    if (waits) return ReadWait(step, out);
    if (out.note.empty()) return Problem{"a step needs \"call\", \"waitFor\" or \"note\""};
    return std::nullopt;
}

}  // namespace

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

}  // namespace nxtestkit::scenario
