#include "operations/sign_in_session.h"

#include <utility>

namespace nx::operations {

void SignInSession::Keep(PendingSignIn signIn) {
    std::optional<PendingSignIn> earlier(std::move(signIn));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.swap(earlier);
        ++generation_;
    }
    // The earlier sign-in's texts are freed outside the lock.
}

std::optional<TakenSignIn> SignInSession::Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pending_) return std::nullopt;
    std::optional<TakenSignIn> taken(TakenSignIn{std::move(*pending_), generation_});
    pending_.reset();
    return taken;
}

void SignInSession::PutBack(TakenSignIn taken) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (taken.generation != generation_ || pending_) return;
    pending_.emplace(std::move(taken.signIn));
}

void SignInSession::RecordExportKind(SignInKind kind) {
    // Written only when it changes: sign-ins of one kind from many threads
    // then only read the value, and do not pull its cache line to and fro.
    if (exportKind_.load(std::memory_order_relaxed) != kind) exportKind_.store(kind);
}

SignInKind SignInSession::KindForAccessCode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_ ? pending_->kind : exportKind_.load();
}

SignInSession& TheSignInSession() {
    // Never destroyed, as the context is not: a broadcast thread may still
    // hand over a login while the process exits.
    static SignInSession* const session = new SignInSession;
    return *session;
}

}  // namespace nx::operations
