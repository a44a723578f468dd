#include "frame/broadcast_thread.h"

namespace nx::frame {

namespace {

// A mark of the thread, not of the library, hence not in the context: each
// thread asks only about itself, without a lock, also while the context's
// lock is held.
thread_local bool t_onBroadcastThread = false;

}  // namespace

bool OnBroadcastThread() { return t_onBroadcastThread; }

BroadcastThreadScope::BroadcastThreadScope() : outer_(t_onBroadcastThread) { t_onBroadcastThread = true; }

BroadcastThreadScope::~BroadcastThreadScope() { t_onBroadcastThread = outer_; }

}  // namespace nx::frame
