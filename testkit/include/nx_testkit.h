// Control interface of the test kit: a stand-in for the base service library
// (qvscore_base) that NxAccountSdk loads in place of the real one.
//
// The kit answers each SendRequest from a queue of scripted responses (or,
// when the queue is empty, from an optional responder function), records every
// request and log line, and delivers broadcasts to the registered receiver on
// a thread of its own. Everything here is thread-safe.
//
// Typical test:
//   nxtestkit::Reset();
//   nxtestkit::QueueResponse(nxtestkit::Response::Ok(R"({"checkResult":"01"})"));
//   EXPECT_EQ(0, IsAccountLoggedIn());
//   EXPECT_EQ(1u, nxtestkit::SentRequests().size());
#ifndef NX_TESTKIT_H
#define NX_TESTKIT_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "nx_testkit_c.h"

#if defined(_WIN32)
#if defined(QVSCORE_BASE_BUILDING)
#define NXTESTKIT_API __declspec(dllexport)
#else
#define NXTESTKIT_API __declspec(dllimport)
#endif
#else
#define NXTESTKIT_API __attribute__((visibility("default")))
#endif

namespace nxtestkit {

// One scripted answer to one SendRequest. A text left empty (std::nullopt)
// is passed to the callback as a null pointer.
struct Response {
    int retCode = 0;
    std::optional<std::string> extra;
    std::optional<std::string> header;
    std::optional<std::string> body;
    bool callBack = true;  // false: SendRequest returns without calling back

    // retCode 0, an empty extra text, header {"error_code":"0"}, the given body.
    NXTESTKIT_API static Response Ok(std::string body);
    // A base-library error code with empty texts. The library translates it
    // through its BaseErrCodeMap: 907135003, 05, 07, 08, 10, 13 and 16 give
    // 13; 907135017 gives 16; 907135006 and 12 give 17; every other code
    // (907135002 and 04, and every small number) gives 9.
    NXTESTKIT_API static Response Error(int retCode);
    // SendRequest returns without calling the response callback.
    NXTESTKIT_API static Response NoCallBack();

    // Answers that tests need most (docs/testing-with-the-kit.md has them all):
    // A sign-in answer that hands out the access code; accountInfo, JSON
    // text, is sent as "exMsg" unless empty.
    NXTESTKIT_API static Response SignInCode(const std::string& accessCode,
                                             const std::string& accountInfo = "");
    // A sign-in answer with an account state: 1 or 3 mean that the user must
    // log in first (the sign-in returns 6), 0 without an access code.
    NXTESTKIT_API static Response SignInState(int accountState);
    // "The user must log in first": SignInState(1).
    NXTESTKIT_API static Response LoginNeeded();
    // The base-library error code in the response header's "error_code" (a
    // text), translated as for Error(); the body is {}.
    NXTESTKIT_API static Response HeaderError(int errorCode);
};

// A broadcast message for this library, as nx_testkit_broadcast() builds it:
// the header, and the body with its routing members and, where the body does
// not set them, "sdkProcessId", "winSessionId", "accountLoginType" 1 and
// "errorCode" 0 of this process. Throws std::invalid_argument when bodyJson
// is not the text of a JSON object.
//   nxtestkit::PostBroadcast(nxtestkit::Broadcast(NXTESTKIT_MSG_LOGIN_STATUS, R"({"status":1})"));
NXTESTKIT_API std::string Broadcast(int messageId, const std::string& bodyJson = "{}");

// One request as the library handed it to SendRequest.
struct Request {
    std::string header;
    std::string body;
};

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string tag;
    std::string text;
};

// Back to the state of a freshly loaded kit: the simulated service that the
// kit runs itself (NXTESTKIT_SCENARIO, nx_testkit_load_service) stopped,
// response queue, responder, requests, logs and counters cleared, client id
// and init status back to their defaults, log keeping on; posted broadcasts
// still running are waited for. The registered receiver (and whether
// delivery is on) is kept, and so is the log that NXTESTKIT_LOG opened. Not
// from inside a notify callback.
NXTESTKIT_API void Reset();

// Answers, in order, for the next SendRequest calls.
NXTESTKIT_API void QueueResponse(Response response);
// Used when the queue is empty. Without a responder (and with an empty
// queue) SendRequest returns without calling back. The responder runs on the
// thread of SendRequest without the kit's lock held, so it may use this
// interface; an empty function removes it.
NXTESTKIT_API void SetResponder(std::function<Response(const Request&)> responder);
// For benchmarks: while set, every request is answered with a copy of this
// response, and the queue and the responder are left alone; answering takes
// no lock. Change it only while no request runs; Reset() clears it.
NXTESTKIT_API void SetStandingResponse(std::optional<Response> response);

// The requests sent since Reset(), oldest first; the newest 65,536 are kept.
NXTESTKIT_API std::vector<Request> SentRequests();
// Whether requests are recorded for SentRequests(); on by default and after
// Reset(). Off, a request costs the kit neither a copy nor its lock for the
// record (for benchmarks; a test wants its requests).
NXTESTKIT_API void SetRecordRequests(bool record);

// GetClientId's text, "100200300" by default. When the id and its terminator
// fit in the caller's buffer both are written; otherwise the id's first bytes
// fill the buffer and no terminator is written (so a 40-byte id fills a
// 40-byte buffer exactly).
NXTESTKIT_API void SetClientId(std::string clientId);
// BaseSDKInitWithSerStatus's result; 0 by default.
NXTESTKIT_API void SetInitStatus(int status);

// Where a start hook runs: inside BaseSDKInitWithSerStatus, or inside
// RegistBroadcastCallBack once the receiver is registered.
enum class StartStep { Init, Registered };
// Runs on the thread of that call, without the kit's lock held, so that it
// may deliver a broadcast while the library is starting. An empty function
// removes it; Reset() removes it too.
NXTESTKIT_API void SetStartHook(std::function<void(StartStep)> hook);

NXTESTKIT_API int InitCount();      // BaseSDKInitWithSerStatus calls
NXTESTKIT_API int UninitCount();    // BaseSDKUnInit calls
NXTESTKIT_API int RegisterCount();  // RegistBroadcastCallBack calls
NXTESTKIT_API int LogInitCount();   // initQvsLog calls
NXTESTKIT_API bool HasReceiver();   // a receiver is registered and delivery is on

// The library's log lines since Reset() or ClearLogs(), oldest first; the
// newest 65,536 are kept.
NXTESTKIT_API std::vector<LogLine> Logs();
NXTESTKIT_API void ClearLogs();
// Quiet mode: log lines are still received but not kept.
NXTESTKIT_API void SetKeepLogs(bool keep);

// Delivers one broadcast (text, or a null pointer when text is nullptr) to the
// registered receiver on a thread of the kit and waits until the receiver has
// returned. False when the receiver was not called: none is registered, or
// BaseSDKUnInit stopped delivery. Called on the kit's own broadcast thread
// (from inside a receiver), it delivers on a new thread and waits all the same.
//
// BaseSDKUnInit stops delivery and waits for every broadcast still inside the
// receiver, except one on the calling thread (a receiver may call it). No
// receiver is called after BaseSDKUnInit has returned.
NXTESTKIT_API bool DeliverBroadcast(const char* text);
NXTESTKIT_API bool DeliverBroadcast(const std::string& text);
// Delivers a copy of the text without waiting; WaitForBroadcasts() (and
// Reset()) wait for all posted ones. Called from inside a posted broadcast,
// they wait for all the others. Posted broadcasts start in the order posted,
// at most eight at once, on threads that end once none is queued, so any
// number may be posted without a wait.
NXTESTKIT_API void PostBroadcast(std::string text);
NXTESTKIT_API void WaitForBroadcasts();

// One step of the traffic between the library and the kit, as an observer
// sees it. A null text is seen as an empty one.
struct Traffic {
    enum class Kind {
        Request,    // header and body as handed to SendRequest
        Response,   // header and body about to be passed to the response callback
        Broadcast,  // body: the whole message, about to be passed to the receiver
    };
    Kind kind;
    std::string header;
    std::string body;
    int retCode = 0;  // Response: the return code passed with it
};

// Called for every request, every response given to a callback and every
// broadcast given to the receiver, on the thread where it happens, before it
// is answered or delivered, without the kit's lock held. An empty function
// removes it; Reset() removes it too.
NXTESTKIT_API void SetObserver(std::function<void(const Traffic&)> observer);

// An access code as logs show it: its first four characters, then one '*'
// for each further character.
NXTESTKIT_API std::string MaskAccessCode(const std::string& code);
// JSON text with every "accessCode" member masked, whatever its type (a
// number as its digits), also inside strings that hold JSON text; text
// without one (or not JSON) comes back unchanged.
NXTESTKIT_API std::string MaskAccessCodes(const std::string& json);

}  // namespace nxtestkit

#endif  // NX_TESTKIT_H
