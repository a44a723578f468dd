#include "frame/result_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>

TEST(BaseErrCodeMapTest, TranslatesEveryListedCode) {
    const std::pair<std::int32_t, std::int32_t> rows[] = {
        {0, 0},          {907135002, 9},  {907135003, 13}, {907135004, 9},  {907135005, 13},
        {907135006, 17}, {907135007, 13}, {907135008, 13}, {907135010, 13}, {907135012, 17},
        {907135013, 13}, {907135016, 13}, {907135017, 16},
    };
    for (const auto& [baseCode, result] : rows) {
        EXPECT_EQ(result, nx::frame::ResultOfBaseError(baseCode)) << "base code " << baseCode;
    }
    // No row beyond these in the neighbourhood of the listed codes.
    for (std::int32_t baseCode = 907134990; baseCode <= 907135030; ++baseCode) {
        const bool listed = std::any_of(std::begin(rows), std::end(rows),
                                        [baseCode](const auto& row) { return row.first == baseCode; });
        if (!listed) {
            EXPECT_EQ(9, nx::frame::ResultOfBaseError(baseCode)) << "base code " << baseCode;
        }
    }
}

TEST(BaseErrCodeMapTest, UnlistedCodesGiveGeneralFailure) {
    for (const std::int32_t baseCode :
         {907135001, 907135009, 907135011, 1, -1, -907135017, INT_MIN, INT_MAX}) {
        EXPECT_EQ(9, nx::frame::ResultOfBaseError(baseCode)) << "base code " << baseCode;
    }
}
