#include "operations/service_queries.h"

#include <algorithm>
#include <cstdint>
#include <regex>

#include "NxAccountSdk.h"
#include "support/operation_helpers.h"
#include "support/sdk_fixture.h"

namespace {

using operation_test::ExportCall;
using operation_test::OnlyBody;

class ServiceQueriesTest : public SdkTest {
protected:
    // Starting the library here keeps the start on demand out of the other tests, whose log
    // comparisons expect only the lines of the call itself.
    void SetUp() override {
        SdkTest::SetUp();
        InitLibrary();
    }
};

// These are the function names as they appear in the log lines, so they must match the library's
// spelling letter by letter.
const char* const kDomainHandle = "GetOauthDomainInterface::HandleResult";
const char* const kSupportHandle = "IsSupportAccountInterface::HandleResult";

// The value may be of any JSON type, which lets the cases below answer with a number, a boolean or
// null where a string is expected.
nxtestkit::Response Member(const char* name, const reference::Json& value) {
    return nxtestkit::Response::Ok(reference::Json{{name, value}}.dump());
}

// A caller's buffer with guard bytes on both sides, all of one known value.
class GuardedBuffer {
public:
    // A stray write up to 16 bytes before or after the buffer still lands inside the vector, where
    // GuardsIntact can find it.
    static constexpr std::size_t kGuard = 16;
    // Not zero, so that a terminator written by the library can be told from a byte it never
    // touched.
    static constexpr char kFill = '\x5a';

    // A size of 18 allocates 50 bytes: 16 guard bytes, the 18 of the buffer and 16 more. The size
    // is unsigned, so a negative length must not be passed in.
    explicit GuardedBuffer(std::size_t size) : bytes_(size + 2 * kGuard, kFill), size_(size) {}

    // The pointer stays valid as long as the object does, because the vector is never resized.
    char* data() { return bytes_.data() + kGuard; }
    // The bytes of the buffer itself; the guards are checked apart.
    std::string Text() const { return std::string(bytes_.begin() + kGuard, bytes_.begin() + kGuard + size_); }
    // Looks only at the two outer ranges; what happened between them is for Text to show.
    bool GuardsIntact() const {
        const auto isFill = [](char byte) { return byte == kFill; };
        return std::all_of(bytes_.begin(), bytes_.begin() + kGuard, isFill) &&
               std::all_of(bytes_.end() - kGuard, bytes_.end(), isFill);
    }

private:
    std::vector<char> bytes_;
    std::size_t size_;
};

}  // namespace

// The length of the caller's buffer is not part of the request; it matters only when the answer is
// copied.
TEST_F(ServiceQueriesTest, GetOAuthDomainSendsOnlyTheRoutingMembers) {
    nxtestkit::QueueResponse(Member("oauthDomain", "d"));
    char buffer[8];
    EXPECT_EQ(SDK_OK, GetOAuthDomain(buffer, sizeof buffer));
    EXPECT_EQ(R"({"fromModuleId":6684672,"messageId":524343,"replyMessageId":6684682,"toModuleId":524288})",
              OnlyBody("GetOAuthDomain"));
}

TEST_F(ServiceQueriesTest, GetOAuthDomainCopiesOnlyWhenDomainAndTerminatorFit) {
    const std::string domain = "oauth.example.com";  // n = 17
    const int n = static_cast<int>(domain.size());
    struct Case {
        int length;
        int result;
        std::string content;  // of the first length bytes (at most n + 2)
        std::vector<Line> warnings;
    };
    // Two bytes that must stay untouched behind the terminator when the buffer has room to spare.
    const std::string fill(2, GuardedBuffer::kFill);
    // With n = 17, a length of 18 just holds the domain and its terminator, and 20 leaves two
    // bytes as they were. At 17 the terminator no longer fits: the first byte becomes zero and the
    // other 16 keep their fill. A domain that does not fit therefore leaves an empty string, not a
    // shortened one.
    const Case cases[] = {
        {n + 1, SDK_OK, domain + '\0', {}},
        {n + 3, SDK_OK, domain + '\0' + fill, {}},
        {n,
         SDK_ERR_INIT,
         '\0' + std::string(n - 1, GuardedBuffer::kFill),
         {{'W', "copy failed", "GetOAuthDomain"}}},
        {1, SDK_ERR_INIT, std::string(1, '\0'), {{'W', "copy failed", "GetOAuthDomain"}}},
    };
    for (const Case& c : cases) {
        nxtestkit::Reset();
        nxtestkit::QueueResponse(Member("oauthDomain", domain));
        GuardedBuffer buffer(c.length);
        EXPECT_EQ(c.result, GetOAuthDomain(buffer.data(), c.length)) << c.length;
        EXPECT_EQ(c.content, buffer.Text()) << c.length;
        EXPECT_TRUE(buffer.GuardsIntact()) << c.length;
        EXPECT_EQ(c.warnings, Warnings()) << c.length;
        // The next case compares the complete list of warnings, so those of this one have to go.
        ClearLogs();
    }
}

TEST_F(ServiceQueriesTest, GetOAuthDomainEndsTheDomainAtItsFirstZeroByte) {
    // The domain counts as "ab", so three bytes are enough and two are not. Were all five decoded
    // bytes counted, the length 3 would fail as well.
    const std::pair<int, int> rows[] = {{3, SDK_OK}, {2, SDK_ERR_INIT}};
    for (const auto& [length, result] : rows) {
        nxtestkit::QueueResponse(nxtestkit::Response::Ok(R"({"oauthDomain":"ab\u0000cd"})"));
        GuardedBuffer buffer(length);
        EXPECT_EQ(result, GetOAuthDomain(buffer.data(), length)) << length;
        // The explicit lengths are needed because a string built from a plain literal would end at
        // the zero byte.
        EXPECT_EQ(result == SDK_OK ? std::string("ab\0", 3) : std::string("\0\x5a", 2), buffer.Text())
            << length;
        EXPECT_TRUE(buffer.GuardsIntact()) << length;
    }
}

TEST_F(ServiceQueriesTest, GetOAuthDomainRefusesABufferItCannotWrite) {
    for (const int length : {0, -1, INT32_MIN}) {
        // The real size is fixed at 4 and only the length passed to the export varies, since a
        // negative one cannot size the vector.
        GuardedBuffer buffer(4);
        EXPECT_EQ(SDK_ERR_INVALID_PARAM, GetOAuthDomain(buffer.data(), length)) << length;
        EXPECT_EQ(std::string(4, GuardedBuffer::kFill), buffer.Text()) << length;
        EXPECT_TRUE(buffer.GuardsIntact());
    }
    EXPECT_EQ(SDK_ERR_INVALID_PARAM, GetOAuthDomain(nullptr, 10));
    // Three bad lengths and one null pointer make four warnings; the logs are not cleared in
    // between.
    EXPECT_EQ((std::vector<Line>(4, {'W', "invalid parameter", "GetOAuthDomain"})), Warnings());
    EXPECT_TRUE(nxtestkit::SentRequests().empty());
}

TEST_F(ServiceQueriesTest, GetOAuthDomainLeavesTheBufferAloneWhenTheAnswerFails) {
    struct Case {
        const char* name;
        nxtestkit::Response response;
        // Used twice: as the expected return value and inside the expected log text, for instance
        // "exit, ret is 9".
        int result;
        Line warning;
    };
    const Case cases[] = {
        {"empty domain", Member("oauthDomain", ""), 9, {'W', "oauth domian is empty", kDomainHandle}},
        {"number",
         Member("oauthDomain", 7),
         9,
         {'W', "resp json donot contain [oauthDomain]", kDomainHandle}},
        {"absent",
         nxtestkit::Response::Ok("{}"),
         9,
         {'W', "resp json donot contain [oauthDomain]", kDomainHandle}},
        {"base error",
         nxtestkit::Response::Error(907135017),
         16,
         {'W', "base ret code is 907135017", "BaseInterface::DoInvoke"}},
    };
    for (const Case& c : cases) {
        nxtestkit::Reset();
        ClearLogs();
        nxtestkit::QueueResponse(c.response);
        GuardedBuffer buffer(64);
        EXPECT_EQ(c.result, GetOAuthDomain(buffer.data(), 64)) << c.name;
        // Differs from a failed copy, which sets the first byte to zero: when no domain was
        // obtained, not one byte of the buffer changes.
        EXPECT_EQ(std::string(64, GuardedBuffer::kFill), buffer.Text()) << c.name;
        EXPECT_EQ((std::vector<Line>{c.warning,
                                     {'W', "exit, ret is " + std::to_string(c.result), "GetOAuthDomain"}}),
                  Warnings())
            << c.name;
    }
}

TEST_F(ServiceQueriesTest, IsSupportAccountSendsTheCodeAsGiven) {
    // Two and three letters in mixed case: the code goes out unchanged, with no conversion to
    // upper case.
    for (const char* code : {"CN", "cn", "uSa"}) {
        nxtestkit::Reset();
        nxtestkit::QueueResponse(Member("isSupport", "Y"));
        EXPECT_EQ(SDK_OK, IsSupportAccount(code)) << code;
        EXPECT_EQ(
            std::string(R"({"api":"IsSupportAccount","countryCode":")") + code +
                R"(","fromModuleId":6684672,"messageId":524342,"replyMessageId":6684681,"toModuleId":524288})",
            OnlyBody("IsSupportAccount"));
    }
}

TEST_F(ServiceQueriesTest, IsSupportAccountRefusesTextsThatAreNoCountryCode) {
    // Declared before the table because one row keeps a pointer into it.
    const std::string longCode(100000, 'A');
    // Null and the empty text get a general warning, other texts are quoted in theirs. The bytes
    // c3 a9 have a permitted length of two but are no ASCII letters. Of the 100000 bytes only the
    // first 256 are logged, followed by the full size.
    const std::pair<const char*, std::string> cases[] = {
        {nullptr, "invalid parameter"},
        {"", "invalid parameter"},
        {"C", "param isnot cnty code -- C"},
        {"CHNA", "param isnot cnty code -- CHNA"},
        {"C1", "param isnot cnty code -- C1"},
        {"CN ", "param isnot cnty code -- CN "},
        {" CN", "param isnot cnty code --  CN"},
        {"\xc3\xa9", "param isnot cnty code -- \xc3\xa9"},
        {"a\xe1z", "param isnot cnty code -- a\xe1z"},
        {longCode.c_str(), "param isnot cnty code -- " + longCode.substr(0, 256) + "... (100000 bytes)"},
    };
    for (const auto& [code, warning] : cases) {
        ClearLogs();
        // The failure message is cut to 40 bytes, or the long row would flood the output.
        EXPECT_EQ(SDK_ERR_INVALID_PARAM, IsSupportAccount(code)) << warning.substr(0, 40);
        EXPECT_EQ((std::vector<Line>{{'W', warning, "IsSupportAccount"}}), Warnings())
            << warning.substr(0, 40);
    }
    EXPECT_TRUE(nxtestkit::SentRequests().empty());
}

TEST(CountryCodeCheck, AgreesWithThePatternOnShortTexts) {
    const std::regex pattern(nx::operations::COUNTRY_CODE_PATTERN, std::regex::ECMAScript);
    // Every text of up to two bytes, and longer ones over the bytes around
    // the letter ranges.
    std::vector<std::string> texts = {""};
    for (int first = 1; first < 256; ++first) {
        texts.push_back(std::string(1, static_cast<char>(first)));
        for (int second = 1; second < 256; ++second)
            texts.push_back({static_cast<char>(first), static_cast<char>(second)});
    }
    const std::string edges = "@AZ[`az{0 \x7f\x80\xc1\xff";
    for (const char a : edges) {
        for (const char b : edges) {
            for (const char c : edges) {
                texts.push_back({a, b, c});
                texts.push_back({a, b, c, 'a'});
            }
        }
    }
    for (const std::string& text : texts) {
        ASSERT_EQ(std::regex_match(text, pattern), nx::operations::IsCountryCode(text))
            << testing::PrintToString(text);
    }
}

TEST_F(ServiceQueriesTest, IsSupportAnswerDecidesTheResult) {
    struct Case {
        reference::Json value;
        int result;
        std::vector<Line> warnings;
    };
    // The first character decides: "Yes, but" is accepted, while "y" and " Y" mean not supported.
    // An empty text is a failure rather than a no, and a value that is no string counts as a
    // missing member.
    const Case cases[] = {
        {"Y", SDK_OK, {}},
        {"Yes, but", SDK_OK, {}},
        {"y", SDK_NOT_SUPPORTED, {{'W', "isSupport is y", kSupportHandle}}},
        {"N", SDK_NOT_SUPPORTED, {{'W', "isSupport is N", kSupportHandle}}},
        {" Y", SDK_NOT_SUPPORTED, {{'W', "isSupport is  Y", kSupportHandle}}},
        {"", SDK_ERR_FAILED, {{'W', "isSupport is empty", kSupportHandle}}},
        {true, SDK_ERR_FAILED, {{'W', "resp json donot contain [isSupport]", kSupportHandle}}},
        {nullptr, SDK_ERR_FAILED, {{'W', "resp json donot contain [isSupport]", kSupportHandle}}},
    };
    for (const Case& c : cases) {
        ClearLogs();
        nxtestkit::QueueResponse(Member("isSupport", c.value));
        // A valid code, so the call gets past the argument check and the answer alone decides.
        EXPECT_EQ(c.result, IsSupportAccount("de")) << c.value;
        EXPECT_EQ(c.warnings, Warnings()) << c.value;
        EXPECT_EQ((Line{'I', "exit", "IsSupportAccount"}), Logs().back()) << c.value;
    }
}

TEST_F(ServiceQueriesTest, RequestThatCannotBeCreatedSendsNothing) {
    GuardedBuffer buffer(32);
    const ExportCall calls[] = {{"GetOAuthDomain", [&] { return GetOAuthDomain(buffer.data(), 32); }},
                                {"IsSupportAccount", [] { return IsSupportAccount("fr"); }}};
    for (const ExportCall& call : calls) {
        ClearLogs();
        {
            // Ends with the block, before the expected lines are built and compared.
            operation_test::NothrowNewFails failing;
            EXPECT_EQ(SDK_ERR_INTERNAL, call.call()) << call.name;
        }
        EXPECT_EQ((std::vector<Line>{{'I', "enter", call.name}, {'W', "alloc memory failed", call.name}}),
                  Logs());
    }
    // Checked once after both calls, since nothing refills the buffer in between.
    EXPECT_EQ(std::string(32, GuardedBuffer::kFill), buffer.Text());
    EXPECT_TRUE(nxtestkit::SentRequests().empty());
}

TEST_F(ServiceQueriesTest, InitialisesOnDemandAndPassesItsFailureOn) {
    char buffer[32];
    // Unlike SetLogoutEnable, which fails on a stopped library, these exports start it; the second
    // argument is the result expected when that start fails.
    operation_test::ExpectInitialisesOnDemand({"GetOAuthDomain", [&] { return GetOAuthDomain(buffer, 32); }},
                                              SDK_ERR_BASE_INIT);
    operation_test::ExpectInitialisesOnDemand({"IsSupportAccount", [] { return IsSupportAccount("fr"); }},
                                              SDK_ERR_BASE_INIT);
    // Initialisation comes before the argument checks.
    for (const ExportCall& call : {ExportCall{"GetOAuthDomain", [] { return GetOAuthDomain(nullptr, 0); }},
                                   ExportCall{"IsSupportAccount", [] { return IsSupportAccount("x"); }}}) {
        Uninit();
        nxtestkit::Reset();
        // Set after the reset, so that the reset cannot undo it.
        nxtestkit::SetInitStatus(8);
        // These arguments would give SDK_ERR_INVALID_PARAM on a running library, so getting the
        // start's error instead proves the order.
        EXPECT_EQ(SDK_ERR_BASE_INIT, call.call()) << call.name;
    }
}
