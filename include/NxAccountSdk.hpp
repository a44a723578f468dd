/**
 * @file NxAccountSdk.hpp
 * @brief Optional header-only C++17 wrapper over NxAccountSdk.h.
 *
 * - nxaccount::Result and nxaccount::NotifyType: the result codes and
 *   notification types as scoped enums, named by to_string().
 * - nxaccount::SetNotifyHandler(): a std::function as the notify callback, so
 *   that a lambda with captures can receive the notifications.
 * - nxaccount::Sdk: runs Init when constructed (after setting the notify
 *   handler, when one is given) and Uninit when destroyed, and offers the
 *   exports as member functions.
 * - operator<< and a GoogleTest printer: a Result prints as "SDK_PENDING (6)".
 *
 * Needs C++17; from C or older C++ include NxAccountSdk.h instead.
 *
 * Nothing here throws unless asked to: the one exception is the Sdk
 * constructor taking nxaccount::throw_on_failure.
 *
 * @par The notify handler
 * The library has one notify callback per process. The wrapper registers one
 * trampoline function as that callback and keeps one handler, which the
 * trampoline calls; each SetNotifyHandler replaces the handler for the whole
 * process. The handler is kept in a std::shared_ptr behind a mutex. The
 * trampoline copies the pointer under the mutex and calls the handler after
 * releasing it, so:
 * - a handler replaced or cleared while it runs (on another thread, or from
 *   inside itself) stays alive until that call returns; the next
 *   notification goes to the new handler;
 * - no lock of the wrapper is held while the handler runs, and the handler
 *   may call SetNotifyHandler, ClearNotifyHandler and every export (see the
 *   threading table of NxAccountSdk.h);
 * - clearing does not wait for a call in progress on another thread: keep
 *   what the handler captures alive until Uninit has returned and no export
 *   that notifies is running.
 * The handler may run on several threads at once (the application's thread
 * inside an export, a broadcast thread of the base library). An exception
 * thrown by the handler is caught and dropped by the trampoline. The handler
 * storage is per module: use the wrapper's handler from one executable or
 * DLL only, and do not mix it with RegisterNotifyFunction, which replaces the
 * trampoline.
 */
#ifndef NXACCOUNTSDK_HPP
#define NXACCOUNTSDK_HPP

// One clear error below C++17, instead of the cascade that the standard
// headers would give. MSVC keeps __cplusplus at 199711L unless told to use
// the real value; _MSVC_LANG has it.
#if defined(_MSVC_LANG)
#define NXACCOUNTSDK_HPP_LANGUAGE _MSVC_LANG
#elif defined(__cplusplus)
#define NXACCOUNTSDK_HPP_LANGUAGE __cplusplus
#else
#define NXACCOUNTSDK_HPP_LANGUAGE 0L
#endif

#if NXACCOUNTSDK_HPP_LANGUAGE < 201703L
#error "NxAccountSdk.hpp needs C++17 or later (-std=c++17, /std:c++17); C and older C++ use NxAccountSdk.h"
#else

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NxAccountSdk.h"

namespace nxaccount {

/** Result codes (NxAccountResultCode). A value without a name, such as an
 *  error type of the account service passed on by VerifyPassword, is kept
 *  as it is. */
enum class Result : int {
    ErrResponse = SDK_ERR_RESPONSE,
    Ok = SDK_OK,
    ErrInternal = SDK_ERR_INTERNAL,
    NotSupported = SDK_NOT_SUPPORTED,
    ErrInit = SDK_ERR_INIT,
    ErrInvalidParam = SDK_ERR_INVALID_PARAM,
    Pending = SDK_PENDING,
    AcctState2 = SDK_ACCT_STATE_2,
    AcctStateUnknown = SDK_ACCT_STATE_UNKNOWN,
    ErrFailed = SDK_ERR_FAILED,
    AcctState4 = SDK_ACCT_STATE_4,
    AcctNotFit = SDK_ACCT_NOT_FIT,
    ErrBaseInit = SDK_ERR_BASE_INIT,
    ErrBase13 = SDK_ERR_BASE_13,
    ErrBase16 = SDK_ERR_BASE_16,
    ErrBase17 = SDK_ERR_BASE_17,
    AcctState6 = SDK_ACCT_STATE_6,
    AcctNotLogin = SDK_ACCT_NOT_LOGIN,
    AcctLoggingInFit = SDK_ACCT_LOGGING_IN_FIT,
    AcctLoggingInNotFit = SDK_ACCT_LOGGING_IN_NOT_FIT,
};

/** Notification types (NxAccountNotifyType); see NxAccountSdk.h for their
 *  texts and threads. SignedIn has two meanings: with an access code in
 *  data, or with both texts null when the user logged in while no sign-in
 *  was pending. */
enum class NotifyType : int {
    SignInError = NOTIFY_SIGN_IN_ERROR,
    LoginStatus3 = NOTIFY_LOGIN_STATUS_3,
    SignedIn = NOTIFY_SIGNED_IN,
    SignInClosed = NOTIFY_SIGN_IN_CLOSED,
    LoginStatus0 = NOTIFY_LOGIN_STATUS_0,
    AuthCodeError7 = NOTIFY_AUTH_CODE_ERROR_7,
    AuthCodeError8 = NOTIFY_AUTH_CODE_ERROR_8,
    RealNameAuth = NOTIFY_REAL_NAME_AUTH,
    RealNameClosed = NOTIFY_REAL_NAME_CLOSED,
    RealNameStatus2 = NOTIFY_REAL_NAME_STATUS_2,
    OobeLoginStatus1 = NOTIFY_OOBE_LOGIN_STATUS_1,
    PwdVerifyResult = NOTIFY_PWD_VERIFY_RESULT,
    AccountCenterClosed = NOTIFY_ACCOUNT_CENTER_CLOSED,
    GrowUpResult = NOTIFY_GROW_UP_RESULT,
    AuthCodeState4 = NOTIFY_AUTH_CODE_STATE_4,
};

/** The C name of a result code ("SDK_OK"), or "unknown". */
inline std::string_view to_string(Result result) { return NxAccountResultName(static_cast<int>(result)); }

/** The C name of a notification type ("NOTIFY_SIGNED_IN"), or "unknown". */
inline std::string_view to_string(NotifyType type) { return NxAccountNotifyName(static_cast<int>(type)); }

/** "SDK_PENDING (6)"; "unknown (31)" for a value without a name. */
inline std::ostream& operator<<(std::ostream& out, Result result) {
    return out << to_string(result) << " (" << static_cast<int>(result) << ")";
}

/** "NOTIFY_SIGNED_IN (1)"; "unknown (99)" for a value without a name. */
inline std::ostream& operator<<(std::ostream& out, NotifyType type) {
    return out << to_string(type) << " (" << static_cast<int>(type) << ")";
}

/** GoogleTest's printer (found by argument-dependent lookup): a failed
 *  EXPECT_EQ shows "SDK_PENDING (6)" rather than the enum's bytes. */
inline void PrintTo(Result result, std::ostream* out) { *out << result; }
inline void PrintTo(NotifyType type, std::ostream* out) { *out << type; }

/**
 * The notify handler. data and data2 are exactly the library's texts: null or
 * NUL-terminated UTF-8, valid only during the call.
 */
using NotifyHandler = std::function<void(NotifyType type, const char* data, const char* data2)>;

namespace detail {

struct HandlerSlot {
    std::mutex mutex;
    std::shared_ptr<const NotifyHandler> handler;
};

// Created on first use and never destroyed, so that a broadcast arriving
// while the program exits never finds it gone.
inline HandlerSlot& Slot() {
    static HandlerSlot* const slot = new HandlerSlot;
    return *slot;
}

inline std::shared_ptr<const NotifyHandler> CurrentHandler() {
    HandlerSlot& slot = Slot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return slot.handler;
}

inline void StoreHandler(std::shared_ptr<const NotifyHandler> handler) {
    HandlerSlot& slot = Slot();
    std::shared_ptr<const NotifyHandler> previous;
    {
        std::lock_guard<std::mutex> lock(slot.mutex);
        previous = std::exchange(slot.handler, std::move(handler));
    }
    // previous is released here, outside the lock: destroying a handler may
    // run arbitrary code of its captures.
}

// The one callback registered with the library.
inline void Trampoline(int type, const char* data, const char* data2) noexcept {
    try {
        const std::shared_ptr<const NotifyHandler> handler = CurrentHandler();
        if (handler) (*handler)(static_cast<NotifyType>(type), data, data2);
    } catch (...) {
    }
}

}  // namespace detail

/**
 * Makes handler the process's notify handler, replacing the previous one,
 * and registers the trampoline with the library.
 * @return Result::Ok; Result::ErrInvalidParam for an empty handler, which
 * keeps the previous one; Result::ErrInternal when memory ran out.
 */
inline Result SetNotifyHandler(NotifyHandler handler) noexcept {
    if (!handler) return Result::ErrInvalidParam;
    try {
        detail::StoreHandler(std::make_shared<const NotifyHandler>(std::move(handler)));
    } catch (...) {
        return Result::ErrInternal;
    }
    return static_cast<Result>(RegisterNotifyFunction(&detail::Trampoline));
}

/** Removes the handler: later notifications are dropped. A call in progress
 *  finishes with the handler it started with. */
inline void ClearNotifyHandler() noexcept { detail::StoreHandler(nullptr); }

/** A text argument: a C string (null allowed) or a std::string, passed on as
 *  a pointer without a copy. */
class TextArg {
public:
    // Implicit, so that both kinds of text can be passed as they are.
    TextArg(const char* text) : text_(text) {}
    TextArg(const std::string& text) : text_(text.c_str()) {}
    const char* get() const { return text_; }

private:
    const char* text_;
};

/** Tag for the Sdk constructor that throws when Init fails. */
struct ThrowOnFailure {};
inline constexpr ThrowOnFailure throw_on_failure{};

/** Thrown only by Sdk(throw_on_failure). */
class Error : public std::runtime_error {
public:
    explicit Error(Result result)
        : std::runtime_error(std::string("NxAccountSdk Init failed: ") + std::string(to_string(result))),
          result_(result) {}
    Result result() const noexcept { return result_; }

private:
    Result result_;
};

/**
 * Runs Init when constructed and Uninit when destroyed; the member functions
 * call the exports of the same names and return their results unchanged.
 *
 * Give the notify handler to the constructor: it is set before Init, as the
 * library asks of C code (register first), so no notification can find it
 * missing. OnNotify sets or replaces it later.
 *
 * Init and Uninit are not counted: destroying any Sdk object stops the
 * library for the whole process, so keep one at a time. When the object has
 * set the notify handler (constructor or OnNotify), its destructor clears the
 * process's handler after Uninit, whichever handler is set by then. Neither
 * copyable nor movable.
 */
class Sdk {
public:
    /** Runs Init and keeps its result (InitResult); never throws. */
    Sdk() noexcept : initResult_(static_cast<Result>(Init())) {}

    /** Sets the notify handler, then runs Init; InitResult keeps the result.
     *  When the handler cannot be set (empty, or memory ran out), Init is not
     *  run and InitResult says why. Never throws. */
    explicit Sdk(NotifyHandler handler) noexcept : initResult_(HandlerThenInit(std::move(handler))) {}

    /** Runs Init; throws nxaccount::Error when it fails. */
    explicit Sdk(ThrowOnFailure) : initResult_(static_cast<Result>(Init())) {
        if (initResult_ != Result::Ok) throw Error(initResult_);
    }

    /** Sets the notify handler, then runs Init; throws nxaccount::Error when
     *  either fails. */
    Sdk(NotifyHandler handler, ThrowOnFailure) : initResult_(HandlerThenInit(std::move(handler))) {
        if (initResult_ != Result::Ok) {
            if (ownsHandler_) ClearNotifyHandler();
            throw Error(initResult_);
        }
    }

    ~Sdk() {
        ::Uninit();
        if (ownsHandler_) ClearNotifyHandler();
    }

    Sdk(const Sdk&) = delete;
    Sdk& operator=(const Sdk&) = delete;

    /** The result of the constructor's Init. */
    Result InitResult() const noexcept { return initResult_; }
    /** True when the constructor's Init succeeded. */
    explicit operator bool() const noexcept { return initResult_ == Result::Ok; }

    /** SetNotifyHandler(handler); the destructor then clears the handler. */
    Result OnNotify(NotifyHandler handler) noexcept {
        const Result result = SetNotifyHandler(std::move(handler));
        if (result == Result::Ok) ownsHandler_ = true;
        return result;
    }

    Result ServiceStatus() noexcept { return Wrap(::GetServiceStatus()); }

    Result SignIn(TextArg appId, TextArg scope, TextArg extendedParams = nullptr) noexcept {
        return Wrap(::SignIn(appId.get(), scope.get(), extendedParams.get()));
    }
    Result AccountPickerSignIn(TextArg appId, TextArg scope, TextArg extendedParams = nullptr) noexcept {
        return Wrap(::AccountPickerSignIn(appId.get(), scope.get(), extendedParams.get()));
    }
    Result SilentSignIn(TextArg appId, TextArg scope, TextArg extendedParams = nullptr) noexcept {
        return Wrap(::SilentSignIn(appId.get(), scope.get(), extendedParams.get()));
    }

    Result IsAccountLoggedIn() noexcept { return Wrap(::IsAccountLoggedIn()); }
    Result HasAccountChanged(TextArg userId) noexcept { return Wrap(::HasAccountChanged(userId.get())); }

    Result GetOAuthDomain(char* buffer, int length) noexcept {
        return Wrap(::GetOAuthDomain(buffer, length));
    }
    /** The domain into a std::string, through a buffer of capacity bytes
     *  (Result::ErrInit when it does not fit); domain is unchanged unless
     *  the result is Result::Ok. */
    Result GetOAuthDomain(std::string& domain, int capacity = 256) noexcept {
        if (capacity <= 0) return Wrap(::GetOAuthDomain(nullptr, capacity));
        try {
            std::vector<char> buffer(static_cast<std::size_t>(capacity), '\0');
            const Result result = Wrap(::GetOAuthDomain(buffer.data(), capacity));
            if (result == Result::Ok) domain.assign(buffer.data());
            return result;
        } catch (...) {
            return Result::ErrInternal;
        }
    }
    Result IsSupportAccount(TextArg countryCode) noexcept {
        return Wrap(::IsSupportAccount(countryCode.get()));
    }

    Result OpenAccountCenter() noexcept { return Wrap(::OpenAccountCenter()); }
    Result OpenAccountCenterEx(TextArg exParam) noexcept {
        return Wrap(::OpenAccountCenterEx(exParam.get()));
    }
    Result OpenRealNameInfo(TextArg appId, TextArg sourceApp) noexcept {
        return Wrap(::OpenRealNameInfo(appId.get(), sourceApp.get()));
    }
    Result OpenOOBELogin() noexcept { return Wrap(::OpenOOBELogin()); }

    Result VerifyPassword(int chkPwdType) noexcept { return Wrap(::VerifyPassword(chkPwdType)); }
    Result OpenChildGrowUp() noexcept { return Wrap(::OpenChildGrowUp()); }

    Result SetLogoutEnable(TextArg param) noexcept { return Wrap(::SetLogoutEnable(param.get())); }

private:
    static Result Wrap(int code) noexcept { return static_cast<Result>(code); }

    Result HandlerThenInit(NotifyHandler handler) noexcept {
        const Result set = OnNotify(std::move(handler));
        return set == Result::Ok ? static_cast<Result>(Init()) : set;
    }

    bool ownsHandler_ = false;  // before initResult_: the constructors set it while initialising that
    Result initResult_;
};

}  // namespace nxaccount

#endif  // C++17
#endif  // NXACCOUNTSDK_HPP
