// Every row of the header's lists has its enumerator in the C++ wrapper,
// named as the wrapper names them (the C name without its prefix, in
// CamelCase): a row added to NxAccountSdk.h without one in NxAccountSdk.hpp
// fails here. The wrapper's names are chosen by hand, so it is read as text.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "NxAccountSdk.h"

namespace {

struct Row {
    const char* name;
    int value;
};

#define NX_ROW(name, value, text) {#name, value},
const std::vector<Row> kResultRows = {NXACCOUNT_RESULT_CODES(NX_ROW)};
const std::vector<Row> kNotifyRows = {NXACCOUNT_NOTIFY_TYPES(NX_ROW)};
#undef NX_ROW

std::string WrapperText() {
    std::ifstream file(std::string(NX_INCLUDE_DIR) + "/NxAccountSdk.hpp", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The C constant of each enumerator of `enum class enumName : int {...}`.
std::map<std::string, std::string> EnumeratorsByConstant(const std::string& enumName) {
    const std::string text = WrapperText();
    std::smatch body;
    const std::regex enumeration("enum class " + enumName + R"re( : int \{([^}]*)\};)re");
    if (!std::regex_search(text, body, enumeration)) return {};
    std::map<std::string, std::string> enumerators;
    const std::string entries = body[1].str();
    const std::regex entry(R"re((\w+) = (\w+),)re");
    for (auto match = std::sregex_iterator(entries.begin(), entries.end(), entry);
         match != std::sregex_iterator(); ++match) {
        enumerators[(*match)[2].str()] = (*match)[1].str();
    }
    return enumerators;
}

// "SDK_ACCT_STATE_2" -> "AcctState2", "NOTIFY_OOBE_LOGIN_STATUS_1" -> "OobeLoginStatus1".
std::string CamelCaseOf(const std::string& constant) {
    std::string camel;
    bool wordStart = true;
    for (const char c : constant.substr(constant.find('_') + 1)) {
        if (c == '_') {
            wordStart = true;
            continue;
        }
        const auto letter = static_cast<unsigned char>(c);
        camel += static_cast<char>(wordStart ? std::toupper(letter) : std::tolower(letter));
        wordStart = false;
    }
    return camel;
}

void ExpectAnEnumeratorPerRow(const std::vector<Row>& rows, const std::string& enumName) {
    const std::map<std::string, std::string> enumerators = EnumeratorsByConstant(enumName);
    ASSERT_FALSE(enumerators.empty()) << "no enum class " << enumName << " in NxAccountSdk.hpp";
    EXPECT_EQ(rows.size(), enumerators.size())
        << "the rows and nxaccount::" << enumName << "'s enumerators differ in number";
    for (const Row& row : rows) {
        const auto found = enumerators.find(row.name);
        if (found == enumerators.end()) {
            ADD_FAILURE() << row.name << " (" << row.value << ") has no enumerator in nxaccount::" << enumName
                          << "; add " << CamelCaseOf(row.name) << " = " << row.name << ",";
            continue;
        }
        EXPECT_EQ(CamelCaseOf(row.name), found->second) << row.name;
    }
}

TEST(HeaderLists, EveryResultCodeHasItsWrapperEnumerator) { ExpectAnEnumeratorPerRow(kResultRows, "Result"); }

TEST(HeaderLists, EveryNotificationTypeHasItsWrapperEnumerator) {
    ExpectAnEnumeratorPerRow(kNotifyRows, "NotifyType");
}

TEST(HeaderLists, CamelCaseOfDropsThePrefixAndCapitalisesEachWord) {
    EXPECT_EQ("ErrBase13", CamelCaseOf("SDK_ERR_BASE_13"));
    EXPECT_EQ("AuthCodeError7", CamelCaseOf("NOTIFY_AUTH_CODE_ERROR_7"));
    EXPECT_EQ("Ok", CamelCaseOf("SDK_OK"));
}

}  // namespace
