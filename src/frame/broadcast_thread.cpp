#include "frame/broadcast_thread.h"

namespace nx {
namespace {

thread_local bool t_onBroadcastThread = false;

}  // namespace

bool OnBroadcastThread() { return t_onBroadcastThread; }

BroadcastThreadScope::BroadcastThreadScope() : outer_(t_onBroadcastThread) { t_onBroadcastThread = true; }

BroadcastThreadScope::~BroadcastThreadScope() { t_onBroadcastThread = outer_; }

}  // namespace nx
