// Translation of base-library error codes into result codes.
#ifndef NX_FRAME_RESULT_CODES_H
#define NX_FRAME_RESULT_CODES_H

#include <cstdint>

namespace nx::frame {

// The result code that the translation table (BaseErrCodeMap in the public
// header) gives a base-library error code, or SDK_ERR_FAILED for a code
// without a row.
std::int32_t ResultOfBaseError(std::int32_t baseCode);

}  // namespace nx::frame

#endif  // NX_FRAME_RESULT_CODES_H
