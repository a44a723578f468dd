/*
 * Stops the library first, then clears what its context and sign-in session hold.
 */
#include "support/library_reset.h"

#include "NxAccountSdk.h"
#include "frame/context.h"
#include "operations/sign_in_session.h"

namespace library_reset {

void ResetLibrary() {
    Uninit();
    nx::frame::TheContext().SetNotifyCallback(nullptr);
    nx::operations::SignInSession& session = nx::operations::TheSignInSession();
    // Called for its effect of emptying the session.
    session.Take();
    session.RecordExportKind(nx::operations::SignInKind::Normal);
}

}  // namespace library_reset
