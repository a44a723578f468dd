// The sign-in that waits for the user's login, shared by the sign-in exports
// and the login broadcasts and used by nothing else.
//
// A sign-in is kept as one value, so a request is always built from the
// parameters and kind of one sign-in. The session's lock is held only to
// copy or swap values, never across a request or a callback; the kind of the
// latest export is kept apart from it, so that sign-ins from many threads at
// once do not meet at the lock.
#ifndef NX_OPERATIONS_SIGN_IN_SESSION_H
#define NX_OPERATIONS_SIGN_IN_SESSION_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace nx::operations {

// Sent as "accountSignInType".
enum class SignInKind : std::int32_t { Normal = 0, AccountPicker = 1, Silent = 2 };

struct SignInParams {
    std::string appId;
    std::string scope;
    std::string extendedParams;
    bool hasExtendedParams = false;  // false: the export was given none (null)
};

struct PendingSignIn {
    SignInKind kind = SignInKind::Normal;
    SignInParams params;
};

// A pending sign-in taken out of the session to be sent again, with the
// generation it was kept under.
struct TakenSignIn {
    PendingSignIn signIn;
    std::uint64_t generation = 0;
};

class SignInSession {
public:
    // Keeps a sign-in that waits for the login, in place of any earlier one.
    void Keep(PendingSignIn signIn);
    // The pending sign-in, which is no longer pending; nothing when none is.
    std::optional<TakenSignIn> Take();
    // Makes a taken sign-in pending again, unless a newer one was kept
    // since it was taken.
    void PutBack(TakenSignIn taken);

    // The latest sign-in export called, whatever became of it; takes no lock.
    void RecordExportKind(SignInKind kind);
    // The sign-in an access code arriving by broadcast belongs to: the
    // pending one, else the latest export's.
    SignInKind KindForAccessCode() const;

private:
    mutable std::mutex mutex_;
    std::optional<PendingSignIn> pending_;
    std::uint64_t generation_ = 0;  // counts the sign-ins kept
    std::atomic<SignInKind> exportKind_{SignInKind::Normal};
};

// The one session of the process, made on first use and never destroyed. It
// outlives Uninit: a sign-in pending when the library stops is resumed by a
// login after it starts again.
SignInSession& TheSignInSession();

}  // namespace nx::operations

#endif  // NX_OPERATIONS_SIGN_IN_SESSION_H
