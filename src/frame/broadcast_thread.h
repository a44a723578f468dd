// Whether the calling thread is inside the broadcast receiver. Calls made
// from there must never wait for a start or a stop on another thread, which
// may themselves wait for the broadcast in flight.
#ifndef NX_FRAME_BROADCAST_THREAD_H
#define NX_FRAME_BROADCAST_THREAD_H

namespace nx::frame {

bool OnBroadcastThread();

// Marks the calling thread as handling a broadcast for its lifetime.
class BroadcastThreadScope {
public:
    BroadcastThreadScope();
    ~BroadcastThreadScope();
    BroadcastThreadScope(const BroadcastThreadScope&) = delete;
    BroadcastThreadScope& operator=(const BroadcastThreadScope&) = delete;

private:
    bool outer_;
};

}  // namespace nx::frame

#endif  // NX_FRAME_BROADCAST_THREAD_H
