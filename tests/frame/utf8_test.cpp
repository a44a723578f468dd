// The UTF-8 rule, and that the reader and the writer both keep to it: a
// string the reader accepts is one the writer writes, and the other way round.
#include "json/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "json/json_read.h"
#include "json/json_write.h"

namespace {

struct Sequence {
    std::string bytes;
    std::size_t length;  // 0: no valid sequence
};

const Sequence kSequences[] = {
    {"A", 1},
    {std::string(1, '\0'), 1},
    {"\x7F", 1},
    {"\x80", 0},  // a continuation byte alone
    {"\xBF", 0},
    {"\xC0\x80", 0},  // overlong
    {"\xC1\xBF", 0},
    {"\xC2\x80", 2},
    {"\xDF\xBF", 2},
    {"\xC2", 0},  // cut off
    {"\xC2\x7F", 0},
    {"\xC2\xC0", 0},
    {"\xE0\x9F\xBF", 0},  // overlong
    {"\xE0\xA0\x80", 3},
    {"\xE1\x80\x80", 3},
    {"\xEC\xBF\xBF", 3},
    {"\xED\x9F\xBF", 3},
    {"\xED\xA0\x80", 0},  // a surrogate half
    {"\xED\xBF\xBF", 0},
    {"\xEE\x80\x80", 3},
    {"\xEF\xBF\xBF", 3},
    {"\xE2\x82", 0},
    {"\xE2\x82\x41", 0},
    {"\xE2\x82\xC0", 0},
    {"\xF0\x8F\xBF\xBF", 0},  // overlong
    {"\xF0\x90\x80\x80", 4},
    {"\xF3\xBF\xBF\xBF", 4},
    {"\xF4\x8F\xBF\xBF", 4},
    {"\xF4\x90\x80\x80", 0},  // beyond U+10FFFF
    {"\xF1\x80\x80", 0},
    {"\xF1\x80\x80\x7F", 0},
    {"\xF5\x80\x80\x80", 0},
    {"\xF8\x80\x80\x80", 0},
    {"\xFF", 0},
};

TEST(Utf8, LengthOfTheSequenceAtTheStart) {
    for (const Sequence& sequence : kSequences) {
        const auto* first = reinterpret_cast<const unsigned char*>(sequence.bytes.data());
        EXPECT_EQ(sequence.length, nx::json::Utf8SequenceLength(first, first + sequence.bytes.size()))
            << testing::PrintToString(sequence.bytes);
        // What follows a valid sequence does not change it.
        const std::string longer = sequence.bytes + "\x80\x80\x80";
        const auto* start = reinterpret_cast<const unsigned char*>(longer.data());
        const std::size_t withMore = nx::json::Utf8SequenceLength(start, start + longer.size());
        if (sequence.length != 0) {
            EXPECT_EQ(sequence.length, withMore) << testing::PrintToString(sequence.bytes);
        }
    }
}

TEST(Utf8, ReaderAndWriterKeepTheSameRule) {
    for (const Sequence& sequence : kSequences) {
        // The sequence alone in a string; a control byte is written escaped, so
        // only what stands for itself is read as it is.
        if (sequence.bytes[0] == '\0') continue;
        const bool valid = sequence.length == sequence.bytes.size();
        std::string written;
        EXPECT_EQ(valid, nx::json::AppendEscaped(written, sequence.bytes))
            << testing::PrintToString(sequence.bytes);
        EXPECT_EQ(valid, nx::json::ParseJson("\"" + sequence.bytes + "\"").has_value())
            << testing::PrintToString(sequence.bytes);
        if (valid) {
            EXPECT_EQ("\"" + sequence.bytes + "\"", written);
        }
    }
}

}  // namespace
