// Translation of base-library error codes into result codes.
#ifndef NX_FRAME_RESULT_CODES_H
#define NX_FRAME_RESULT_CODES_H

#include <cstdint>
#include <unordered_map>

// Filled once at load, never changed, so read without a lock.
extern const std::unordered_map<std::int32_t, std::int32_t> BaseErrCodeMap;

// The mapped result code, or SDK_ERR_FAILED for a code without a row.
std::int32_t TranslateBaseErrCode(std::int32_t baseCode);

#endif  // NX_FRAME_RESULT_CODES_H
