// Translation of base-library error codes into result codes.
#ifndef NX_FRAME_RESULT_CODES_H
#define NX_FRAME_RESULT_CODES_H

#include <cstdint>

// The result code that kBaseErrorResults gives a base-library error code, or
// SDK_ERR_FAILED for a code without a row.
std::int32_t ResultOfBaseError(std::int32_t baseCode);

#endif  // NX_FRAME_RESULT_CODES_H
