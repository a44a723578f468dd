#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "nx_testkit.h"
#include "qvscore_base.h"

namespace {

using namespace std::chrono_literals;
using nxtestkit::LogLevel;
using nxtestkit::Request;
using nxtestkit::Response;
using Text = std::optional<std::string>;

// A hang guard, not a time the kit must meet: a deadlock fails the test
// instead of hanging it.
constexpr auto kTimeout = 30s;

// Keeps a null pointer apart from an empty text, a difference that many of the tests check.
Text TextOf(const char* text) { return text != nullptr ? Text(text) : std::nullopt; }

// Runs the body on a thread that is detached before the body starts. MinGW's
// winpthreads must never be asked to detach a thread that has already ended:
// its record goes back to the pool while the ending thread still uses it,
// and the next thread started gets it wiped, so its body never runs (under
// Wine on loaded cores, about once in a few hundred runs of this suite).
void RunDetached(std::function<void()> body) {
    std::promise<void> detached;
    std::thread thread([body = std::move(body), mayStart = detached.get_future()] {
        mayStart.wait();
        body();
    });
    thread.detach();
    detached.set_value();
}

// Runs an action on a detached thread; false when it has not returned within
// the timeout, so that a deadlock fails the test instead of hanging it.
bool Finishes(std::function<void()> action) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    RunDetached([action = std::move(action), done] {
        action();
        done->set_value();
    });
    return finished.wait_for(kTimeout) == std::future_status::ready;
}

// What a response callback received.
struct Answer {
    int retCode;
    Text extra;
    Text header;
    Text body;

    // A missing text and an empty one are unequal, so a null pointer passed in place of "" fails a
    // comparison.
    bool operator==(const Answer& other) const {
        return std::tie(retCode, extra, header, body) ==
               std::tie(other.retCode, other.extra, other.header, other.body);
    }
};

// A text is printed in quotes and a missing one as a bare null, so the two cannot be confused in a
// failure message.
void PrintTo(const Text& text, std::ostream* out) { *out << (text ? '"' + *text + '"' : "null"); }

// GoogleTest finds this through the argument's type and uses it to show answers in failure
// messages.
void PrintTo(const Answer& answer, std::ostream* out) {
    *out << "{" << answer.retCode << ", ";
    PrintTo(answer.extra, out);
    *out << ", ";
    PrintTo(answer.header, out);
    *out << ", ";
    PrintTo(answer.body, out);
    *out << "}";
}

// The answer a callback should receive for this response. The callBack flag is left out, since it
// decides whether the callback is called at all.
Answer AnswerOf(const Response& response) {
    return {response.retCode, response.extra, response.header, response.body};
}

// Has no lock: the tests read the answers after SendRequest has returned and rely on the callback
// having run by then.
class RecordingCallBack : public BaseSDKCallBack {
public:
    void CallBack(int retCode, const char* extra, const char* header, const char* body) override {
        answers.push_back({retCode, TextOf(extra), TextOf(header), TextOf(body)});
        // Runs after the answer is stored, so the hook can count it: answers.size() is 1 during
        // the first one.
        if (onAnswer) {
            onAnswer();
        }
    }

    std::vector<Answer> answers;
    std::function<void()> onAnswer;
};

// Runs onMessage first, then records the message and the thread it came on.
class RecordingReceiver : public BaseSDKBroadcastCallBack {
public:
    // An empty function is allowed; the receiver then just records.
    explicit RecordingReceiver(std::function<void(const char*)> onMessage)
        : onMessage_(std::move(onMessage)) {}

    void CallBack(const char* message) override {
        // Called without the lock, so the function may block or deliver another broadcast that
        // this receiver records meanwhile. Recording afterwards means that a nested message stands
        // before the one that caused it.
        if (onMessage_) {
            onMessage_(message);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // Both lists grow under one lock, so the same index in each belongs to the same message.
        messages_.push_back(TextOf(message));
        threads_.push_back(std::this_thread::get_id());
    }

    // Returns a copy made under the lock, because a thread of the kit may be adding a message at
    // the same time.
    std::vector<Text> Messages() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }

    std::vector<std::thread::id> Threads() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }

private:
    std::function<void(const char*)> onMessage_;
    mutable std::mutex mutex_;
    std::vector<Text> messages_;
    std::vector<std::thread::id> threads_;
};

using RequestPairs = std::vector<std::pair<std::string, std::string>>;

// Reduces the records to pairs, which GoogleTest can compare and print without further help.
RequestPairs SentRequestPairs() {
    RequestPairs pairs;
    for (const Request& request : nxtestkit::SentRequests()) {
        pairs.emplace_back(request.header, request.body);
    }
    return pairs;
}

using LogTuples = std::vector<std::tuple<LogLevel, std::string, std::string>>;

// Level, tag and text of the kept lines, as tuples for the same reason as the request pairs.
LogTuples KeptLogs() {
    LogTuples lines;
    for (const nxtestkit::LogLine& line : nxtestkit::Logs()) {
        lines.emplace_back(line.level, line.tag, line.text);
    }
    return lines;
}

// Gives each test a kit with default settings and no receiver, and owns the receiver that a test
// registers.
class KitTest : public ::testing::Test {
protected:
    // Needed even though TearDown resets as well: the call there that removes the receiver comes
    // after that reset and is counted as a registration.
    void SetUp() override { nxtestkit::Reset(); }

    void TearDown() override {
        // The order matters. Reset waits for posted broadcasts while the receiver still exists but
        // leaves it registered, so it has to be removed here before the fixture destroys it.
        nxtestkit::Reset();
        RegistBroadcastCallBack(nullptr);
    }

    // The kit gets a raw pointer; the fixture keeps the object alive until after TearDown.
    // Registering again destroys the previous receiver before the new one takes its place, so no
    // broadcast may be under way then, and the earlier reference must not be used any more.
    RecordingReceiver& Register(std::function<void(const char*)> onMessage = {}) {
        receiver_ = std::make_shared<RecordingReceiver>(std::move(onMessage));
        RegistBroadcastCallBack(receiver_.get());
        return *receiver_;
    }

private:
    std::shared_ptr<RecordingReceiver> receiver_;
};

TEST_F(KitTest, FactoriesBuildTheirResponses) {
    const Response ok = Response::Ok("payload");
    EXPECT_EQ(AnswerOf(ok), (Answer{0, "", R"({"error_code":"0"})", "payload"}));
    EXPECT_TRUE(ok.callBack);

    const Response error = Response::Error(-42);
    // The texts of an error are empty, not missing, so a callback gets pointers to "" rather than
    // null.
    EXPECT_EQ(AnswerOf(error), (Answer{-42, "", "", ""}));
    EXPECT_TRUE(error.callBack);

    EXPECT_FALSE(Response::NoCallBack().callBack);
}

// The queue goes before the responder although the responder was set first: "a" and "b" use up the
// queue, "c" reaches the responder, and "d" finds neither. SendRequest returns 0 even for the
// request that nobody answers.
TEST_F(KitTest, AnswersFromTheQueueInOrderThenFromTheResponderThenNotAtAll) {
    nxtestkit::SetResponder([](const Request& request) { return Response::Ok("echo " + request.body); });
    nxtestkit::QueueResponse(Response::Ok("first"));
    nxtestkit::QueueResponse(Response::Error(7));
    RecordingCallBack callback;
    for (const char* body : {"a", "b", "c"}) {
        EXPECT_EQ(0, SendRequest("{}", body, &callback));
    }
    nxtestkit::SetResponder(nullptr);
    EXPECT_EQ(0, SendRequest("{}", "d", &callback));

    const std::vector<Answer> expected{AnswerOf(Response::Ok("first")), AnswerOf(Response::Error(7)),
                                       AnswerOf(Response::Ok("echo c"))};
    EXPECT_EQ(callback.answers, expected);
}

TEST_F(KitTest, PassesEachTextAsGivenAndAMissingOneAsNullPointer) {
    // The header stays unset here, and the body in the next response, so these two cases cover
    // null pointers beside an empty text.
    Response emptyExtra;
    emptyExtra.retCode = 3;
    emptyExtra.extra = "";
    emptyExtra.body = "x";
    Response noBody;
    noBody.extra = "more";
    noBody.header = "{}";
    const std::vector<Response> cases{Response::Ok("body"), Response::Error(-5), emptyExtra, noBody};

    for (const Response& response : cases) {
        SCOPED_TRACE(::testing::PrintToString(AnswerOf(response)));
        nxtestkit::QueueResponse(response);
        RecordingCallBack callback;
        SendRequest("{}", "{}", &callback);
        EXPECT_EQ(callback.answers, std::vector<Answer>{AnswerOf(response)});
    }
}

TEST_F(KitTest, NoCallBackFromTheQueueOrTheResponderLeavesTheCallbackUncalled) {
    nxtestkit::QueueResponse(Response::NoCallBack());
    nxtestkit::SetResponder([](const Request&) { return Response::NoCallBack(); });
    RecordingCallBack callback;
    EXPECT_EQ(0, SendRequest("{}", "queued", &callback));
    EXPECT_EQ(0, SendRequest("{}", "responder", &callback));

    EXPECT_TRUE(callback.answers.empty());
    // Both requests are recorded, though neither was answered.
    EXPECT_EQ(2u, nxtestkit::SentRequests().size());
}

TEST_F(KitTest, RecordsEveryRequestWithNullTextsAsEmpty) {
    RecordingCallBack callback;
    SendRequest(R"({"h":1})", R"({"b":1})", &callback);
    // Null texts and a null callback are accepted; the texts are recorded as empty.
    SendRequest(nullptr, nullptr, nullptr);

    EXPECT_EQ(SentRequestPairs(), (RequestPairs{{R"({"h":1})", R"({"b":1})"}, {"", ""}}));
    EXPECT_TRUE(callback.answers.empty());
}

// Recording and answering are independent: the unrecorded request still takes "first" from the
// queue, so the recorded one gets "second".
TEST_F(KitTest, RecordsNoRequestWhileRecordingIsOffButStillAnswers) {
    nxtestkit::QueueResponse(Response::Ok("first"));
    nxtestkit::QueueResponse(Response::Ok("second"));
    RecordingCallBack callback;
    nxtestkit::SetRecordRequests(false);
    SendRequest("{}", "unrecorded", &callback);
    nxtestkit::SetRecordRequests(true);
    SendRequest("{}", "recorded", &callback);
    EXPECT_EQ(SentRequestPairs(), (RequestPairs{{"{}", "recorded"}}));
    EXPECT_EQ(callback.answers,
              (std::vector<Answer>{AnswerOf(Response::Ok("first")), AnswerOf(Response::Ok("second"))}));

    // Reset switches recording on again, as the request after it shows.
    nxtestkit::SetRecordRequests(false);
    nxtestkit::Reset();
    SendRequest("{}", "after reset", nullptr);
    EXPECT_EQ(SentRequestPairs(), (RequestPairs{{"{}", "after reset"}}));
}

TEST_F(KitTest, KeepsTheNewestRequestsAndLogLinesOnly) {
    constexpr int kKept = 65536;
    for (int i = 0; i < kKept + 3; ++i) {
        const std::string n = std::to_string(i);
        SendRequest("{}", n.c_str(), nullptr);
        QVSLOGI("T", n);
    }
    const std::vector<Request> requests = nxtestkit::SentRequests();
    ASSERT_EQ(requests.size(), static_cast<std::size_t>(kKept));
    EXPECT_EQ(requests.front().body, "3");
    EXPECT_EQ(requests.back().body, std::to_string(kKept + 2));
    const std::vector<nxtestkit::LogLine> logs = nxtestkit::Logs();
    ASSERT_EQ(logs.size(), static_cast<std::size_t>(kKept));
    EXPECT_EQ(logs.front().text, "3");
    EXPECT_EQ(logs.back().text, std::to_string(kKept + 2));
}

// The standing response goes before the queue and the responder and does not use up the queue:
// requests 1 and 2 get it, 3 still finds "queued", and 4 falls through to the responder. Reset
// clears the standing error and the responder, so 5 gets no answer and four answers remain.
TEST_F(KitTest, StandingResponseAnswersEveryRequestUntilClearedOrReset) {
    nxtestkit::QueueResponse(Response::Ok("queued"));
    nxtestkit::SetResponder([](const Request&) { return Response::Ok("responder"); });
    nxtestkit::SetStandingResponse(Response::Ok("standing"));
    RecordingCallBack callback;
    SendRequest("{}", "1", &callback);
    SendRequest("{}", "2", &callback);
    nxtestkit::SetStandingResponse(std::nullopt);
    SendRequest("{}", "3", &callback);
    SendRequest("{}", "4", &callback);
    nxtestkit::SetStandingResponse(Response::Error(907135017));
    nxtestkit::Reset();
    SendRequest("{}", "5", &callback);
    const Answer standing = AnswerOf(Response::Ok("standing"));
    EXPECT_EQ(callback.answers, (std::vector<Answer>{standing, standing, AnswerOf(Response::Ok("queued")),
                                                     AnswerOf(Response::Ok("responder"))}));
    // Answered or not, every request is recorded; Reset forgot the first four.
    EXPECT_EQ(1u, nxtestkit::SentRequests().size());
}

TEST_F(KitTest, ObserverSeesTrafficUntilRemovedOrReset) {
    std::vector<nxtestkit::Traffic::Kind> seen;
    const auto observe = [&seen](const nxtestkit::Traffic& traffic) { seen.push_back(traffic.kind); };
    RecordingCallBack callback;
    // Queues its own answer each time, so that a request is answered after Reset too.
    const auto send = [&callback] {
        nxtestkit::QueueResponse(Response::Ok("{}"));
        SendRequest("{}", "{}", &callback);
    };
    nxtestkit::SetObserver(observe);
    send();
    using Kind = nxtestkit::Traffic::Kind;
    EXPECT_EQ(seen, (std::vector<Kind>{Kind::Request, Kind::Response}));

    nxtestkit::SetObserver(nullptr);
    send();
    nxtestkit::SetObserver(observe);
    nxtestkit::Reset();
    send();
    // Three sends but two entries: one request and one response from the first send. The second
    // ran without an observer, and the third after Reset had removed it.
    EXPECT_EQ(2u, seen.size());
    EXPECT_EQ(3u, callback.answers.size());
}

// The responder reads the kit's records and the callback sends a second request from inside the
// first. A kit that held a lock across either call would deadlock, hence Finishes().
TEST_F(KitTest, CallbackAndResponderMayUseTheKit) {
    nxtestkit::SetResponder(
        [](const Request&) { return Response::Ok(std::to_string(nxtestkit::SentRequests().size())); });
    RecordingCallBack callback;
    callback.onAnswer = [&callback] {
        // Sends the inner request for the first answer alone; otherwise the callback would call
        // itself without end.
        if (callback.answers.size() == 1) {
            SendRequest("{}", "inner", &callback);
        }
    };

    ASSERT_TRUE(Finishes([&callback] { SendRequest("{}", "outer", &callback); }));
    // A request is recorded before the responder runs, so the outer one sees a count of 1 and the
    // inner one 2.
    const std::vector<Answer> expected{AnswerOf(Response::Ok("1")), AnswerOf(Response::Ok("2"))};
    EXPECT_EQ(callback.answers, expected);
}

struct ClientIdCase {
    const char* name;
    std::optional<std::string> id;  // nullopt: the default id
    // The size passed to GetClientId, which may be 0.
    int size;
    std::string written;  // what GetClientId must write, terminator included
};

// With 39 characters in 40 bytes the terminator takes the last byte; with 40 there is no room, so
// none is written and the call still returns 0. "abcdef" in 4 bytes leaves "abcd", also without a
// terminator.
TEST_F(KitTest, GetClientIdWritesATerminatorOnlyWhenItFits) {
    const std::string id40 = "0123456789abcdefghijABCDEFGHIJ0123456789";
    const std::string id39 = id40.substr(0, 39);
    const std::vector<ClientIdCase> cases{
        {"default id", std::nullopt, 40, std::string("100200300\0", 10)},
        {"39 bytes in 40", id39, 40, id39 + '\0'},
        {"40 bytes in 40", id40, 40, id40},
        {"cut to the buffer", std::string("abcdef"), 4, "abcd"},
        {"empty buffer", std::string("abcdef"), 0, ""},
    };
    constexpr std::size_t kGuard = 8;
    constexpr char kUntouched = '#';

    for (const ClientIdCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Takes back the id of the previous case, so a case without one sees the default.
        nxtestkit::Reset();
        if (test.id) {
            nxtestkit::SetClientId(*test.id);
        }
        // Eight guard bytes on both sides of the buffer show a write outside it.
        std::string buffer(kGuard + test.size + kGuard, kUntouched);
        EXPECT_EQ(0, GetClientId(&buffer[kGuard], test.size));

        std::string expected(kGuard, kUntouched);
        expected += test.written;
        // Fills up with guard bytes, so unused bytes of the buffer must be untouched as well. For
        // the default id: 8 guards, 10 written bytes and 38 untouched ones make 56.
        expected.resize(buffer.size(), kUntouched);
        EXPECT_EQ(buffer, expected);
    }
}

// The four expected counts differ (2, 1, 3 and 4), so two counters that were mixed up would show.
// A start that fails and the registration of a null receiver count too.
TEST_F(KitTest, CountsEachLifecycleCallSeparately) {
    EXPECT_EQ(0, BaseSDKInitWithSerStatus());
    nxtestkit::SetInitStatus(-3);
    EXPECT_EQ(-3, BaseSDKInitWithSerStatus());
    EXPECT_EQ(0, BaseSDKUnInit());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(0, RegistBroadcastCallBack(nullptr));
    }
    for (int i = 0; i < 4; ++i) {
        initQvsLog(i, i);
    }

    EXPECT_EQ(2, nxtestkit::InitCount());
    EXPECT_EQ(1, nxtestkit::UninitCount());
    EXPECT_EQ(3, nxtestkit::RegisterCount());
    EXPECT_EQ(4, nxtestkit::LogInitCount());
}

// Switching logs off drops new lines but leaves the kept ones, and a line dropped meanwhile does
// not come back when logs are switched on again.
TEST_F(KitTest, KeepsLogLinesUnlessQuiet) {
    QVSLOGI("A", "one");
    QVSLOGW("B", "two");
    QVSLOGE("C", "three");
    const LogTuples three{
        {LogLevel::Info, "A", "one"}, {LogLevel::Warning, "B", "two"}, {LogLevel::Error, "C", "three"}};
    EXPECT_EQ(KeptLogs(), three);

    nxtestkit::SetKeepLogs(false);
    QVSLOGE("C", "quiet");
    EXPECT_EQ(KeptLogs(), three);

    nxtestkit::SetKeepLogs(true);
    nxtestkit::ClearLogs();
    EXPECT_TRUE(KeptLogs().empty());
    QVSLOGI("D", "four");
    EXPECT_EQ(KeptLogs(), (LogTuples{{LogLevel::Info, "D", "four"}}));
}

TEST_F(KitTest, ResetRestoresDefaultsWaitsForPostedBroadcastsAndKeepsTheReceiver) {
    // The sleep makes it likely that the posted broadcast is still being received when Reset is
    // called, so a Reset that did not wait would miss "late".
    const RecordingReceiver& receiver = Register([](const char*) { std::this_thread::sleep_for(20ms); });
    nxtestkit::QueueResponse(Response::Ok("stale"));
    nxtestkit::SetResponder([](const Request&) { return Response::Ok("stale"); });
    SendRequest("{}", "{}", nullptr);
    nxtestkit::SetClientId("other");
    nxtestkit::SetInitStatus(4);
    BaseSDKInitWithSerStatus();
    initQvsLog(0, 0);
    QVSLOGI("A", "old");
    nxtestkit::SetKeepLogs(false);
    nxtestkit::PostBroadcast("late");

    ASSERT_TRUE(Finishes([] { nxtestkit::Reset(); }));
    EXPECT_EQ(receiver.Messages(), std::vector<Text>{"late"});
    EXPECT_TRUE(nxtestkit::HasReceiver());
    EXPECT_TRUE(nxtestkit::SentRequests().empty());
    EXPECT_TRUE(nxtestkit::Logs().empty());
    // Counts cannot be negative, so a sum of 0 means that each of the three is 0; each was 1
    // before the Reset.
    EXPECT_EQ(0, nxtestkit::InitCount() + nxtestkit::RegisterCount() + nxtestkit::LogInitCount());

    char id[16] = {};
    GetClientId(id, sizeof id);
    EXPECT_STREQ("100200300", id);
    EXPECT_EQ(0, BaseSDKInitWithSerStatus());
    RecordingCallBack callback;
    SendRequest("{}", "{}", &callback);
    // A responder that had survived the Reset would have answered with "stale".
    EXPECT_TRUE(callback.answers.empty());
    QVSLOGI("A", "new");
    // Shows two things: logs are kept again, and the old line is gone.
    EXPECT_EQ(1u, nxtestkit::Logs().size());
}

struct DeliveryCase {
    const char* name;
    std::function<bool()> deliver;
    // No value where a null pointer is sent, since the receiver must then get a null pointer.
    Text expected;
};

TEST_F(KitTest, DeliverBroadcastRunsOnAnotherThreadAndWaitsForTheReceiver) {
    const std::vector<DeliveryCase> cases{
        {"c string", [] { return nxtestkit::DeliverBroadcast("hello"); }, "hello"},
        {"std::string", [] { return nxtestkit::DeliverBroadcast(std::string("world")); }, "world"},
        {"null pointer", [] { return nxtestkit::DeliverBroadcast(static_cast<const char*>(nullptr)); },
         std::nullopt},
    };
    // The receiver records after its sleep, so a delivery that returned early would find the
    // message missing from the list.
    const RecordingReceiver& receiver = Register([](const char*) { std::this_thread::sleep_for(20ms); });

    for (const DeliveryCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::size_t before = receiver.Messages().size();
        bool delivered = false;
        ASSERT_TRUE(Finishes([&] { delivered = test.deliver(); }));
        EXPECT_TRUE(delivered);
        const std::vector<Text> messages = receiver.Messages();
        ASSERT_EQ(before + 1, messages.size());
        EXPECT_EQ(test.expected, messages.back());
        EXPECT_NE(std::this_thread::get_id(), receiver.Threads().back());
    }
}

// A missing receiver is reported by the return value, not treated as an error of the test program.
TEST_F(KitTest, DeliverBroadcastWithoutReceiverReturnsFalse) {
    EXPECT_FALSE(nxtestkit::HasReceiver());
    EXPECT_FALSE(nxtestkit::DeliverBroadcast("nobody"));
    Register();
    EXPECT_TRUE(nxtestkit::HasReceiver());
}

// The outer delivery is still waiting for its receiver when the inner one starts, so the inner one
// needs a thread of its own. "inner" is recorded first, because the receiver records "outer" after
// its function has returned.
TEST_F(KitTest, ReceiverMayDeliverAnotherBroadcast) {
    std::atomic<bool> innerDelivered{false};
    const RecordingReceiver& receiver = Register([&innerDelivered](const char* message) {
        if (std::string(message) == "outer") {
            innerDelivered = nxtestkit::DeliverBroadcast("inner");
        }
    });

    ASSERT_TRUE(Finishes([] { nxtestkit::DeliverBroadcast("outer"); }));
    EXPECT_TRUE(innerDelivered);
    EXPECT_EQ(receiver.Messages(), (std::vector<Text>{"inner", "outer"}));
    const std::vector<std::thread::id> threads = receiver.Threads();
    EXPECT_NE(threads[0], threads[1]);
}

TEST_F(KitTest, PostBroadcastReturnsBeforeTheReceiverAndWaitForBroadcastsJoinsAll) {
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    // The gate keeps the receiver from recording until it is released, so the empty list checked
    // below shows that posting did not wait.
    const RecordingReceiver& receiver = Register([gate](const char*) { gate.wait_for(kTimeout); });
    for (const char* text : {"a", "b", "c"}) {
        nxtestkit::PostBroadcast(text);
    }
    EXPECT_TRUE(receiver.Messages().empty());

    release.set_value();
    ASSERT_TRUE(Finishes([] { nxtestkit::WaitForBroadcasts(); }));
    std::vector<Text> messages = receiver.Messages();
    // Sorted because posted broadcasts may be received side by side, in no fixed order.
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(messages, (std::vector<Text>{"a", "b", "c"}));
}

#if defined(__linux__)
// A number from a line of /proc/self/status ("Threads:"), or the lines of /proc/self/maps.
long ProcessCount(const char* field) {
    // A null field selects the file whose lines are counted.
    std::ifstream file(field != nullptr ? "/proc/self/status" : "/proc/self/maps");
    long count = 0;
    for (std::string line; std::getline(file, line);) {
        if (field == nullptr) {
            ++count;
        } else if (line.rfind(field, 0) == 0) {
            // The number follows a tab, which stol skips. If no line starts with the field, the
            // result is 0.
            return std::stol(line.substr(std::strlen(field)));
        }
    }
    return count;
}

TEST_F(KitTest, PostingManyBroadcastsWithoutWaitingKeepsThreadsAndMappingsBounded) {
    constexpr int kPosts = 100000;
    std::atomic<int> received{0};
    Register([&received](const char*) { ++received; });
    const long threadsBefore = ProcessCount("Threads:");
    const long mapsBefore = ProcessCount(nullptr);
    long mostThreads = threadsBefore;
    long mostMaps = mapsBefore;
    for (int i = 0; i < kPosts; ++i) {
        nxtestkit::PostBroadcast("b" + std::to_string(i));
        if (i % 5000 == 0) {
            mostThreads = std::max(mostThreads, ProcessCount("Threads:"));
            mostMaps = std::max(mostMaps, ProcessCount(nullptr));
        }
    }
    mostThreads = std::max(mostThreads, ProcessCount("Threads:"));
    mostMaps = std::max(mostMaps, ProcessCount(nullptr));
    std::printf("%d posts: threads %ld before, %ld at most; mappings %ld before, %ld at most\n", kPosts,
                threadsBefore, mostThreads, mapsBefore, mostMaps);
    // A thread per post would add two mappings (stack and guard) a post. The
    // queued texts may take more of the allocator's regions (more under a
    // sanitizer), but never in step with the posts.
    EXPECT_LE(mostThreads - threadsBefore, 16);
    EXPECT_LE(mostMaps - mapsBefore, 256);

    ASSERT_TRUE(Finishes([] { nxtestkit::WaitForBroadcasts(); }));
    EXPECT_EQ(kPosts, received.load());
    // The thread of Finishes itself may take a moment to end.
    const auto until = std::chrono::steady_clock::now() + kTimeout;
    while (ProcessCount("Threads:") > threadsBefore && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    // At most: the guard's thread of the test before may still have been
    // ending when the count was taken.
    EXPECT_LE(ProcessCount("Threads:"), threadsBefore) << "every posting thread is joined by the wait";
}
#endif

// A posted broadcast whose receiver posts another and waits for it, while
// as many as are delivered at once are held: the one it waits for still comes.
TEST_F(KitTest, APostedBroadcastMayWaitForOneItPostsWhileOthersAreHeld) {
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<bool> innerSeen{false};
    Register([&, gate](const char* text) {
        const std::string message = text;
        // These eight receivers stay blocked until the gate opens, so "outer" has to compete with
        // them for a thread.
        if (message == "held") gate.wait_for(kTimeout);
        if (message == "inner") innerSeen = true;
        if (message == "outer") {
            nxtestkit::PostBroadcast("inner");
            // Called from inside a receiver, the wait must leave out the broadcast being received,
            // which cannot end before the wait does, but it must still cover "inner".
            nxtestkit::WaitForBroadcasts();
            EXPECT_TRUE(innerSeen.load()) << "the wait inside returned before the other broadcast";
        }
    });
    for (int i = 0; i < 8; ++i) nxtestkit::PostBroadcast("held");
    nxtestkit::PostBroadcast("outer");
    // Gives the held broadcasts time to start before the gate opens.
    std::this_thread::sleep_for(50ms);
    release.set_value();
    ASSERT_TRUE(Finishes([] { nxtestkit::WaitForBroadcasts(); }));
    EXPECT_TRUE(innerSeen.load());
}

TEST_F(KitTest, UninitWaitsForABroadcastInFlightAndDeliversNothingAfterwards) {
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<int> calls{0};
    const RecordingReceiver& receiver = Register([&entered, &calls, gate](const char*) {
        if (calls++ == 0) {
            entered.set_value();
        }
        gate.wait_for(kTimeout);
    });
    nxtestkit::PostBroadcast("slow");
    ASSERT_EQ(std::future_status::ready, entered.get_future().wait_for(kTimeout));

    auto uninitDone = std::make_shared<std::promise<void>>();
    std::future<void> uninit = uninitDone->get_future();
    RunDetached([uninitDone] {
        BaseSDKUnInit();
        uninitDone->set_value();
    });
    EXPECT_EQ(std::future_status::timeout, uninit.wait_for(50ms));
    release.set_value();
    ASSERT_EQ(std::future_status::ready, uninit.wait_for(kTimeout));

    EXPECT_EQ(receiver.Messages(), std::vector<Text>{"slow"});
    EXPECT_FALSE(nxtestkit::HasReceiver());
    EXPECT_FALSE(nxtestkit::DeliverBroadcast("after"));
    EXPECT_EQ(1, calls);
}

// Uninit waits for a broadcast in flight, but here it is called by that very broadcast and would
// wait for itself. Both ways of sending are tried.
TEST_F(KitTest, ReceiverMayUninitFromInsideItsCallBack) {
    const std::vector<std::pair<const char*, std::function<void()>>> cases{
        {"delivered", [] { EXPECT_TRUE(nxtestkit::DeliverBroadcast("stop")); }},
        {"posted",
         [] {
             nxtestkit::PostBroadcast("stop");
             nxtestkit::WaitForBroadcasts();
         }},
    };

    for (const auto& [name, deliver] : cases) {
        SCOPED_TRACE(name);
        // Sets the count of Uninit calls back to 0, so each case expects exactly 1.
        nxtestkit::Reset();
        const RecordingReceiver& receiver = Register([](const char*) { BaseSDKUnInit(); });
        ASSERT_TRUE(Finishes(deliver));
        EXPECT_EQ(1, nxtestkit::UninitCount());
        EXPECT_FALSE(nxtestkit::HasReceiver());
        EXPECT_FALSE(nxtestkit::DeliverBroadcast("after"));
        // The message is recorded after Uninit has returned inside the callback, so the receiver
        // object has to outlive its registration.
        EXPECT_EQ(receiver.Messages(), std::vector<Text>{"stop"});
    }
}

// Posted broadcasts, then Reset, over and over: the posting threads end at
// every moment relative to the wait, so a wake-up the wait misses or a thread
// it does not join shows as a Reset that does not return.
TEST_F(KitTest, ResetAfterPostedBroadcastsReturnsEveryTimeWithAllDelivered) {
    constexpr int kRounds = 200;
    std::atomic<int> received{0};
    // Every other one sleeps, as a receiver that waits for something would: the
    // posting threads then also use the test program's own thread runtime.
    Register([&received](const char*) {
        if (++received % 2 == 0) std::this_thread::sleep_for(1ms);
    });
    for (int round = 0; round < kRounds; ++round) {
        received = 0;
        const int posts = 1 + round % 12;  // fewer and more than are delivered at once
        for (int i = 0; i < posts; ++i) nxtestkit::PostBroadcast("round");
        ASSERT_TRUE(Finishes([] { nxtestkit::Reset(); })) << "round " << round;
        ASSERT_EQ(posts, received.load()) << "round " << round;
        ASSERT_TRUE(Finishes([] { nxtestkit::DeliverBroadcast("delivered"); })) << "round " << round;
    }
}

// The first four characters stay and each further one becomes a star, so the length is still
// visible: "ABCDEFG" gives "ABCD***" and "ABC" stays whole. A value that is not a string is masked
// as its JSON text: [98765432] has ten characters, so "[987" and six stars remain.
TEST(MaskAccessCodes, HidesEveryAccessCodeAndLeavesOtherTextAlone) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"accessCode":"NXAC5D2E","errorCode":0})", R"({"accessCode":"NXAC****","errorCode":0})"},
        {R"({"body":{"accessCode":"ABCDEFG"},"header":{}})",
         R"({"body":{"accessCode":"ABCD***"},"header":{}})"},
        {R"([{"accessCode":"ABC"}])", R"([{"accessCode":"ABC"}])"},
        // A body sent as a string holding JSON text is masked inside.
        {R"({"body":"{\"accessCode\":\"SECRET1\"}"})", R"({"body":"{\"accessCode\":\"SECR***\"}"})"},
        // Nothing to mask: the text as it was, spaces and member order included.
        {R"({ "b": 1, "a": "accessCode" })", R"({ "b": 1, "a": "accessCode" })"},
        // A code of another JSON type is masked as its text; no code is left as it is.
        {R"({"accessCode": 12345678})", R"({"accessCode":"1234****"})"},
        {R"({"accessCode":[98765432]})", R"({"accessCode":"[987******"})"},
        {R"({"accessCode": null})", R"({"accessCode": null})"},
        {"accessCode: not JSON", "accessCode: not JSON"},
    };
    for (const auto& [text, masked] : cases) {
        EXPECT_EQ(nxtestkit::MaskAccessCodes(text), masked) << text;
    }
    EXPECT_EQ(nxtestkit::MaskAccessCode("NXAC5D2E8F"), "NXAC******");
    // Four characters are the limit: nothing is left to replace.
    EXPECT_EQ(nxtestkit::MaskAccessCode("NXAC"), "NXAC");
}

}  // namespace
