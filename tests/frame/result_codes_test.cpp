#include <gtest/gtest.h>

#include <climits>

#include "frame/result_codes.h"

TEST(BaseErrCodeMapTest, TranslatesEveryListedCode) {
    const std::pair<std::int32_t, std::int32_t> rows[] = {
        {0, 0},          {907135002, 9},  {907135003, 13}, {907135004, 9},  {907135005, 13},
        {907135006, 17}, {907135007, 13}, {907135008, 13}, {907135010, 13}, {907135012, 17},
        {907135013, 13}, {907135016, 13}, {907135017, 16},
    };
    EXPECT_EQ(std::size(rows), BaseErrCodeMap.size());
    for (const auto& [baseCode, result] : rows) {
        EXPECT_EQ(result, TranslateBaseErrCode(baseCode)) << "base code " << baseCode;
    }
}

TEST(BaseErrCodeMapTest, UnlistedCodesGiveGeneralFailure) {
    for (const std::int32_t baseCode : {907135001, 907135009, 907135011, 1, -1, -907135017, INT_MIN, INT_MAX}) {
        EXPECT_EQ(9, TranslateBaseErrCode(baseCode)) << "base code " << baseCode;
    }
}
