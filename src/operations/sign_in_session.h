// The sign-in session as the sign-in exports and the login broadcasts use it,
// borrowed from the context.
#ifndef NX_OPERATIONS_SIGN_IN_SESSION_H
#define NX_OPERATIONS_SIGN_IN_SESSION_H

#include "frame/context.h"
#include "frame/sign_in_session.h"

namespace signin {

// The one session of the process. It outlives Uninit: a sign-in pending
// when the library stops is resumed by a login after it starts again.
inline SignInSession& TheSignInSession() { return nx::TheContext().Session(); }

}  // namespace signin

#endif  // NX_OPERATIONS_SIGN_IN_SESSION_H
