/*
 * Checks that UpperWord gives the same text as support::upper for empty, plain, long and
 * multi-byte values, including ones whose upper-casing changes their length.
 */
#include "ferrowick/core/upperword.h"

#include <gtest/gtest.h>

#include <string>

namespace ferrowick::core {
namespace {

TEST(UpperWord, IsTheFullUpperCasingHeldInPlace) {
    // Forty characters are the most that fit inline, so 40 and 41 test both sides of that limit.
    const std::string values[] = {"", "move", "WS-Total-1", std::string(40, 'z'),
                                  std::string(41, 'a'),  // one past the inline buffer
                                  "stra\xc3\x9f" "e",      // sharp s grows to SS
                                  "\xef\xac\x81le"};
    for (const std::string& value : values) {
        const UpperWord word(value);
        EXPECT_EQ(word.view(), support::upper(value)) << value;
        EXPECT_EQ(word.empty(), value.empty()) << value;
    }
}

}  // namespace
}  // namespace ferrowick::core
