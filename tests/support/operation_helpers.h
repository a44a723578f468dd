// Shared checks of the account operations' tests: the one request an export
// sent, on-demand initialisation, and request objects that cannot be created.
#ifndef NX_TESTS_OPERATION_HELPERS_H
#define NX_TESTS_OPERATION_HELPERS_H

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "NxAccountSdk.h"
#include "frame/context.h"
#include "nx_testkit.h"
#include "request/envelope.h"

namespace operation_test {

// The client id the kit hands out unless a test sets another.
inline const std::string kClientId = "100200300";

// One export called with fixed arguments, named for failure messages.
struct ExportCall {
    const char* name;
    std::function<int()> call;
};

// The only request sent so far, with the header of apiName; an empty body
// (and a test failure) when there was not exactly one.
inline std::string OnlyBody(const std::string& apiName) {
    const std::vector<nxtestkit::Request> sent = nxtestkit::SentRequests();
    EXPECT_EQ(1u, sent.size()) << apiName;
    if (sent.size() != 1) return "";
    EXPECT_EQ(nx::request::BuildHeader(apiName), sent[0].header);
    return sent[0].body;
}

// On a library that is not initialised, the export initialises it and sends
// its request; when the base library refuses with status 8 it returns
// refusedResult and sends nothing.
inline void ExpectInitialisesOnDemand(const ExportCall& call, int refusedResult) {
    Uninit();
    nxtestkit::Reset();
    nxtestkit::QueueResponse(nxtestkit::Response::Ok("{}"));
    call.call();
    EXPECT_TRUE(nx::frame::TheContext().IsRunning()) << call.name;
    EXPECT_EQ(1u, nxtestkit::SentRequests().size()) << call.name;

    Uninit();
    nxtestkit::Reset();
    nxtestkit::SetInitStatus(8);
    EXPECT_EQ(refusedResult, call.call()) << call.name;
    EXPECT_FALSE(nx::frame::TheContext().IsRunning()) << call.name;
    EXPECT_EQ(1, nxtestkit::InitCount()) << call.name;
    EXPECT_TRUE(nxtestkit::SentRequests().empty()) << call.name;
}

// While an object of this class lives, `new (std::nothrow)` yields null on
// the creating thread, so that the paths taken when a request object cannot
// be created are reached. Other allocations are not affected.
class NothrowNewFails {
public:
    NothrowNewFails() { ++Depth(); }
    ~NothrowNewFails() { --Depth(); }
    NothrowNewFails(const NothrowNewFails&) = delete;
    NothrowNewFails& operator=(const NothrowNewFails&) = delete;

    static bool Active() { return Depth() > 0; }

private:
    static int& Depth() {
        thread_local int depth = 0;
        return depth;
    }
};

}  // namespace operation_test

// The program's replacement of the nothrow allocation function, which the
// class above switches. It must be defined exactly once in the test binary:
// the one test file that defines NX_DEFINE_NOTHROW_NEW_REPLACEMENT before
// including this header provides it.
#ifdef NX_DEFINE_NOTHROW_NEW_REPLACEMENT
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (operation_test::NothrowNewFails::Active()) return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
#endif

#endif  // NX_TESTS_OPERATION_HELPERS_H
