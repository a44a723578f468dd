#include "frame/result_codes.h"

#include <unordered_map>

#include "NxAccountSdk.h"

namespace nx::frame {

namespace {

// The table the public header and the guides document as "BaseErrCodeMap".
// Filled once at load, never changed, so read without a lock.
const std::unordered_map<std::int32_t, std::int32_t> kBaseErrorResults = {
    {0, SDK_OK},
    {907135002, SDK_ERR_FAILED},
    {907135003, SDK_ERR_BASE_13},
    {907135004, SDK_ERR_FAILED},
    {907135005, SDK_ERR_BASE_13},
    {907135006, SDK_ERR_BASE_17},
    {907135007, SDK_ERR_BASE_13},
    {907135008, SDK_ERR_BASE_13},
    {907135010, SDK_ERR_BASE_13},
    {907135012, SDK_ERR_BASE_17},
    {907135013, SDK_ERR_BASE_13},
    {907135016, SDK_ERR_BASE_13},
    {907135017, SDK_ERR_BASE_16},
};

}  // namespace

std::int32_t ResultOfBaseError(std::int32_t baseCode) {
    const auto row = kBaseErrorResults.find(baseCode);
    return row == kBaseErrorResults.end() ? SDK_ERR_FAILED : row->second;
}

}  // namespace nx::frame
