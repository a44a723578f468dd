// The protocol table against every other list of the same names and ids in
// the tree: the lists that cannot be made from the table must agree with it,
// and the exports must send the requests the table says.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "NxAccountSdk.h"
#include "base_link/account_protocol.h"
#include "base_link/export_list.h"
#include "support/reference_json.h"
#include "support/sdk_fixture.h"

namespace {

std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A path of the tree, or with "@/" one of the bindings' generated tables.
std::string SourceText(const std::string& path) {
    const bool generated = path.rfind("@/", 0) == 0;
    return FileText(generated ? std::string(NX_BINDINGS_TABLES_DIR) + path.substr(1)
                              : std::string(NX_SOURCE_DIR) + "/" + path);
}

// The first group of every match of the pattern, in order.
std::vector<std::string> Matches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    const std::regex expression(pattern);
    // The iterator refers to the text and the expression without copying them, so both must
    // outlive the loop. Each pattern needs at least one group, since the first group is what is
    // collected.
    for (auto match = std::sregex_iterator(text.begin(), text.end(), expression);
         match != std::sregex_iterator(); ++match) {
        found.push_back((*match)[1].str());
    }
    return found;
}

std::vector<std::string> TableExports() {
    std::vector<std::string> names;
    for (const nx::base_link::ExportRow& row : nx::base_link::EXPORT_ROWS) names.emplace_back(row.name);
    return names;
}

// A multiset ignores order but keeps repeats, so a list that names one export twice does not equal
// the table.
std::multiset<std::string> AsSet(const std::vector<std::string>& names) {
    return {names.begin(), names.end()};
}

// "SignInPageClosed" as the kit's C header spells it: "SIGN_IN_PAGE_CLOSED".
std::string CapitalsOf(const std::string& camelCase) {
    std::string capitals;
    for (const char c : camelCase) {
        // Every capital but the first starts a new word, so a run of capitals is split letter by
        // letter: OOBELogin would become O_O_B_E_LOGIN. Digits pass through unchanged.
        if (c >= 'A' && c <= 'Z' && !capitals.empty()) capitals += '_';
        capitals += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return capitals;
}

// A decimal or hexadecimal C literal.
std::int64_t NumberOf(const std::string& literal) { return std::stoll(literal, nullptr, 0); }

}  // namespace

TEST(ProtocolTableTest, EveryListOfExportsNamesTheTablesExports) {
    struct Case {
        const char* file;
        const char* pattern;  // group 1: one export's name
    };
    const Case cases[] = {
        {"include/NxAccountSdk.h", R"re(NXACCOUNT_API int (\w+)\()re"},
        // The bindings' tables, as their generators write them from the header.
        {"@/nxaccount_exports.inc", R"re(\nNX_EXPORT\((\w+), \w+\))re"},
        {"@/_header.py", R"re(\n    '(\w+)': \()re"},
        {"@/HeaderTables.g.cs", R"re(Resolve<\w+>\(handle, missing, "(\w+)"\))re"},
    };
    const std::vector<std::string> table = TableExports();
    // The build's reading of the export list, in the table's order: a row the
    // build does not see would be defined but not exported.
    EXPECT_EQ(table, Matches(FileText(NX_EXPORTS_FILE), R"re((\w+)\r?\n)re"));
    for (const Case& c : cases) {
        EXPECT_EQ(AsSet(table), AsSet(Matches(SourceText(c.file), c.pattern))) << c.file;
    }
}

TEST(ProtocolTableTest, TheFuzzedOperationsAreTheExportsThatSendARequest) {
    std::set<std::string> sending;
    for (const nx::base_link::ExportRow& row : nx::base_link::EXPORT_ROWS) {
        if (row.request) sending.insert(row.name);
    }
    const std::vector<std::string> fuzzed =
        Matches(SourceText("fuzz/response_fuzzer.cpp"), R"re(\{"(\w+)(?:\(\d\))?", )re");
    EXPECT_EQ(sending, std::set<std::string>(fuzzed.begin(), fuzzed.end()));
}

// The exports an application passes values to: all but those of no
// parameters and the callback's registration.
std::set<std::string> ExportsTakingValues() {
    struct Row {
        const char* name;
        const char* params;
    };
#define NX_EXPORT_PARAMS(name, params, ...) {#name, #params},
    const Row rows[] = {NX_EXPORT_LIST(NX_EXPORT_PARAMS)};
#undef NX_EXPORT_PARAMS
    std::set<std::string> names;
    for (const Row& row : rows) {
        const std::string params = row.params;
        if (params != "(void)" && params.find("NotifyFunction") == std::string::npos) names.insert(row.name);
    }
    return names;
}

TEST(ProtocolTableTest, TheArgumentsFuzzerAndItsCorpusCallEveryExportTakingValues) {
    const std::set<std::string> expected = ExportsTakingValues();
    const std::string corpus = SourceText("fuzz/make_corpus.py");
    const std::string::size_type list = corpus.find("\nEXPORTS = [");
    ASSERT_NE(std::string::npos, list);
    const std::string exports = corpus.substr(list, corpus.find(']', list) - list);
    const std::vector<std::string> seeded = Matches(exports, R"re("(\w+)")re");
    EXPECT_EQ(expected, std::set<std::string>(seeded.begin(), seeded.end()));
    EXPECT_EQ(expected.size(), seeded.size()) << "an export twice in make_corpus.py's EXPORTS";
    // The fuzzer picks the export by the seed's first byte, in that order.
    const std::string fuzzer = SourceText("fuzz/arguments_fuzzer.cpp");
    EXPECT_EQ(std::vector<std::string>{std::to_string(expected.size())},
              Matches(fuzzer, R"re(switch \(choice % (\d+)\))re"));
}

TEST(ProtocolTableTest, TheCorpusSeedsEveryFuzzedOperation) {
    const std::string corpus = SourceText("fuzz/make_corpus.py");
    const std::string::size_type list = corpus.find("\nOPERATIONS = [");
    ASSERT_NE(std::string::npos, list);
    const std::string operations = corpus.substr(list, corpus.find(']', list) - list);
    std::vector<std::string> seeded = Matches(operations, R"re("(\w+?)\d?")re");
    std::vector<std::string> fuzzed =
        Matches(SourceText("fuzz/response_fuzzer.cpp"), R"re(\{"(\w+)(?:\(\d\))?", )re");
    EXPECT_EQ(fuzzed, seeded);
}

// The C++ wrapper reaches every export (its members for starting, stopping,
// the status and the callback have names of their own), and the header test
// compiles a call of each of its members named as an export.
TEST(ProtocolTableTest, TheCppWrapperCallsEveryExportAndItsTestEveryMember) {
    const std::string wrapper = SourceText("include/NxAccountSdk.hpp");
    const std::string uses = SourceText("tests/header/header_hpp.cpp");
    int members = 0;
    for (const std::string& name : TableExports()) {
        EXPECT_TRUE(std::regex_search(wrapper, std::regex("[^\\w]" + name + "\\("))) << name;
        if (!std::regex_search(wrapper, std::regex("Result " + name + "\\("))) continue;
        ++members;
        EXPECT_NE(std::string::npos, uses.find("sdk." + name + "("))
            << "header_hpp.cpp does not call " << name;
    }
    EXPECT_LT(0, members);
}

TEST(ProtocolTableTest, TheKitsBroadcastIdsAreTheTablesAndTheBindingsKitsRepeatThem) {
    std::map<std::string, std::int64_t> kit;
    const std::string header = SourceText("testkit/include/nx_testkit_c.h");
    const std::regex entry(R"re(NXTESTKIT_MSG_(\w+) = (0x[0-9a-fA-F]+|\d+))re");
    for (auto m = std::sregex_iterator(header.begin(), header.end(), entry); m != std::sregex_iterator();
         ++m) {
        kit[(*m)[1].str()] = NumberOf((*m)[2].str());
    }
    std::set<std::int64_t> kitIds;
    for (const auto& [name, id] : kit) kitIds.insert(id);
    std::set<std::int64_t> tableIds;
    for (const nx::base_link::BroadcastRow& row : nx::base_link::BROADCAST_ROWS)
        tableIds.insert(row.messageId);
    EXPECT_EQ(tableIds, kitIds);
    EXPECT_EQ(std::size(nx::base_link::BROADCAST_ROWS), kit.size());

    struct Mirror {
        const char* file;
        const char* pattern;  // group 1: the kit's name, group 2: the id
        bool camelCase;       // the name in CamelCase rather than in capitals
    };
    const Mirror mirrors[] = {
        {"bindings/node/test/kit.js", R"re(\b([A-Z_]+): (0x[0-9a-fA-F]+|\d+))re", false},
        {"bindings/python/tests/kit.py", R"re(\nMSG_(\w+) = (0x[0-9a-fA-F]+|\d+))re", false},
        {"bindings/dotnet/tests/Kit.cs", R"re(const int Msg(\w+) = (0x[0-9a-fA-F]+|\d+);)re", true},
    };
    for (const Mirror& mirror : mirrors) {
        const std::string text = SourceText(mirror.file);
        const std::regex pattern(mirror.pattern);
        int seen = 0;
        for (auto m = std::sregex_iterator(text.begin(), text.end(), pattern); m != std::sregex_iterator();
             ++m) {
            ++seen;
            const auto named = kit.find(mirror.camelCase ? CapitalsOf((*m)[1].str()) : (*m)[1].str());
            ASSERT_NE(kit.end(), named) << mirror.file << ": " << (*m)[1].str();
            EXPECT_EQ(named->second, NumberOf((*m)[2].str())) << mirror.file << ": " << named->first;
        }
        EXPECT_LT(0, seen) << mirror.file;
    }
}

TEST(ProtocolTableTest, IdsHaveTheFormOfTheirModule) {
    for (const nx::base_link::RequestRow& row : nx::base_link::REQUEST_ROWS) {
        EXPECT_EQ(nx::base_link::kAccountModuleId, row.messageId & ~0xff) << row.apiName;
        EXPECT_EQ(nx::base_link::kSdkModuleId, row.replyMessageId & ~0xff) << row.apiName;
    }
    for (const nx::base_link::BroadcastRow& row : nx::base_link::BROADCAST_ROWS) {
        // The login status is the one broadcast of another module.
        const bool login = row.handler == nx::base_link::BroadcastHandler::LoginStatus;
        EXPECT_EQ(login, (row.messageId & ~0xff) != nx::base_link::kSdkModuleId) << row.name;
        EXPECT_EQ(row.audience == nx::base_link::Audience::EveryProcess, login) << row.name;
        EXPECT_EQ(&row, nx::base_link::BroadcastRowOf(row.messageId)) << row.name << ": an id of two rows";
    }
}

TEST(ProtocolTableTest, TheKitAndTheEmulatorWriteNoIdOfTheTableInDecimal) {
    std::set<std::int64_t> ids = {nx::base_link::kAccountModuleId, nx::base_link::kSdkModuleId};
    for (const nx::base_link::RequestRow& row : nx::base_link::REQUEST_ROWS) {
        ids.insert(row.messageId);
        ids.insert(row.replyMessageId);
    }
    for (const nx::base_link::BroadcastRow& row : nx::base_link::BROADCAST_ROWS) ids.insert(row.messageId);
    int files = 0;
    for (const char* folder : {"testkit/src", "testkit/include", "testkit/service", "emulator/src"}) {
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(NX_SOURCE_DIR) + "/" + folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".h" && extension != ".cpp") continue;
            ++files;
            const std::string path = std::string(folder) + "/" + entry.path().filename().string();
            for (const std::string& number : Matches(SourceText(path), R"re([^\w.](\d{6,7})\b)re")) {
                EXPECT_EQ(0u, ids.count(std::stoll(number))) << path << " writes " << number;
            }
        }
    }
    EXPECT_LT(0, files);
}

class ProtocolExportsTest : public RecordingSdkTest {};

TEST_F(ProtocolExportsTest, EachExportSendsTheRequestOfItsRow) {
    const std::map<std::string, int (*)()> calls = {
        {"SignIn", [] { return SignIn("app", "scope", nullptr); }},
        {"AccountPickerSignIn", [] { return AccountPickerSignIn("app", "scope", nullptr); }},
        {"SilentSignIn", [] { return SilentSignIn("app", "scope", nullptr); }},
        {"IsAccountLoggedIn", [] { return IsAccountLoggedIn(); }},
        {"HasAccountChanged", [] { return HasAccountChanged("user1"); }},
        {"GetOAuthDomain",
         [] {
             static char buffer[16];
             return GetOAuthDomain(buffer, sizeof buffer);
         }},
        {"IsSupportAccount", [] { return IsSupportAccount("CN"); }},
        {"OpenAccountCenter", [] { return OpenAccountCenter(); }},
        {"OpenAccountCenterEx", [] { return OpenAccountCenterEx(nullptr); }},
        {"OpenRealNameInfo", [] { return OpenRealNameInfo("app", "source"); }},
        {"OpenOOBELogin", [] { return OpenOOBELogin(); }},
        {"VerifyPassword", [] { return VerifyPassword(0); }},
        {"OpenChildGrowUp", [] { return OpenChildGrowUp(); }},
        {"SetLogoutEnable", [] { return SetLogoutEnable(R"re({"name":"n"})re"); }},
    };
    for (const nx::base_link::ExportRow& row : nx::base_link::EXPORT_ROWS) {
        const auto call = calls.find(row.name);
        ASSERT_EQ(row.request.has_value(), call != calls.end()) << row.name;
        if (!row.request) continue;
        nxtestkit::Reset();
        nxtestkit::QueueResponse(nxtestkit::Response::Ok("{}"));
        call->second();
        const std::vector<nxtestkit::Request> sent = nxtestkit::SentRequests();
        ASSERT_EQ(1u, sent.size()) << row.name;
        const nx::base_link::RequestRow& kind = nx::base_link::RowOf(*row.request);
        const reference::Json header = reference::Json::parse(sent[0].header);
        const reference::Json body = reference::Json::parse(sent[0].body);
        EXPECT_EQ(std::string("Account.") + kind.apiName, header.at("api_name")) << row.name;
        EXPECT_EQ(kind.messageId, body.at("messageId")) << row.name;
        EXPECT_EQ(kind.replyMessageId, body.at("replyMessageId")) << row.name;
        EXPECT_EQ(nx::base_link::kAccountModuleId, body.at("toModuleId")) << row.name;
        EXPECT_EQ(nx::base_link::kSdkModuleId, body.at("fromModuleId")) << row.name;
    }
}
