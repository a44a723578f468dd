// Scenario files: parsed and checked member by member, so that a malformed
// one is refused with the file's name and the first problem found.
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "nx_simulated_service.h"
#include "scenario_parts.h"
#include "scenario_reader.h"

#if defined(_WIN32)
#include <filesystem>
#endif

namespace nxtestkit {

namespace {

using scenario::Json;
using scenario::Problem;
using scenario::Quoted;
using scenario::ReadService;
using scenario::ReadSteps;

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

}  // namespace model

}  // namespace nxtestkit
