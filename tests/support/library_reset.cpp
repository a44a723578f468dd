/*
 * Stops the library first, then clears the callback and sign-in state held in the context and
 * session it uses.
 */
#include "support/library_reset.h"

#include "NxAccountSdk.h"
#include "frame/context.h"
#include "operations/sign_in_session.h"

namespace library_reset {

void ResetLibrary() {
    Uninit();
    nx::TheContext().SetNotifyCallback(nullptr);
    signin::SignInSession& session = signin::TheSignInSession();
    session.Take();
    session.RecordExportKind(signin::SignInKind::Normal);
}

}  // namespace library_reset
