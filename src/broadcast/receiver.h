// The one broadcast receiver: keeps the broadcasts meant for this library
// and routes each by its message id to one handler.
#ifndef NX_BROADCAST_RECEIVER_H
#define NX_BROADCAST_RECEIVER_H

#include <cstdint>
#include <optional>

#include "base_link/qvscore_base.h"
#include "broadcast/broadcast_scan.h"
#include "json/json_read.h"

namespace nx::broadcast {

// Destroyed through its own type only, hence final and without a virtual
// destructor. It keeps nothing: the handlers read the process and session
// ids from the context.
class BroadcastReceiver final : public BaseSDKBroadcastCallBack {
public:
    // Logs the ids of the process and session it is made for.
    BroadcastReceiver(std::uint32_t processId, std::uint32_t winSessionId);

    void CallBack(const char* message) override;

private:
    // The body's members when the broadcast is well-formed, ours and has a
    // message id, else null: as the scan recorded them in parts, or read from
    // the body's text into bodyFromText.
    const json::JsonObject* ReadOurBroadcast(const char* message, ScannedBroadcast& parts,
                                             std::int32_t& messageId,
                                             std::optional<json::JsonObject>& bodyFromText) const;
    static void RouteToHandler(std::int32_t messageId, const json::JsonObject& body);
};

}  // namespace nx::broadcast

#endif  // NX_BROADCAST_RECEIVER_H
