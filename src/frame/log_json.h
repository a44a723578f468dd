// A JSON value as a piece of a log line.
#ifndef NX_FRAME_LOG_JSON_H
#define NX_FRAME_LOG_JSON_H

#include "frame/log.h"
#include "json/json_read.h"

namespace nx::frame {

// The value's compact form (json/json_write.h) as a value from outside,
// whose start is kept and whose whole length is counted, with no text of
// that length built. Never throws.
LogValue LogJson(const json::JsonValue& value) noexcept;

}  // namespace nx::frame

#endif  // NX_FRAME_LOG_JSON_H
