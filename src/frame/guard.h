// The export boundary: nothing may leave an export or a callback of the base
// library as an exception. A call that fails that way (in practice: memory
// ran out) reports SDK_ERR_INTERNAL.
#ifndef NX_FRAME_GUARD_H
#define NX_FRAME_GUARD_H

#include "NxAccountSdk.h"

namespace nx::frame {

template <typename Body>
int GuardedCall(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return SDK_ERR_INTERNAL;
    }
}

}  // namespace nx::frame

#endif  // NX_FRAME_GUARD_H
