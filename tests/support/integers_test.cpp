/*
 * Checks two integer readers side by side on the same texts, then arithmetic that clamps at the
 * limits of its type. Each row holds one expected result per reader, empty where the text must be
 * refused, so it shows at a glance where they part: on decimal digits outside ASCII. The readers
 * refuse a value that does not fit, whereas the arithmetic saturates.
 */
#include "ferrowick/support/integers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace ferrowick::support {
namespace {

TEST(Integers, StrictAndUnicodeReaders) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> ascii;
        std::optional<std::int64_t> unicode;
    };
    const std::optional<std::int64_t> none;
    // Both readers drop blanks around the number, Unicode ones included, but take none between
    // sign and digits. The limits are tested from both sides: INT64_MAX and INT64_MIN are read,
    // one step beyond either gives no value.
    const Case cases[] = {
        {"42", 42, 42},
        {" -12 ", -12, -12},
        {"+5", 5, 5},
        {"\t007\n", 7, 7},
        {"\xC2\xA0" "9\xE3\x80\x80", 9, 9},  // Unicode blanks around
        {"", none, none},
        {"   ", none, none},
        {"+", none, none},
        {"- 1", none, none},
        {"1 2", none, none},
        {"1_0", none, none},
        {"0x10", none, none},
        {"1.0", none, none},
        {"++1", none, none},
        {"\xD9\xA3", none, 3},                // ٣ Arabic-Indic three
        {"-\xEF\xBC\x91\xEF\xBC\x92", none, -12},  // fullwidth digits
        {"1\xD9\xA3", none, 13},              // mixed scripts
        {"\xC2\xB2", none, none},             // superscript two: a digit, but not decimal
        {"9223372036854775807", INT64_MAX, INT64_MAX},
        {"-9223372036854775808", INT64_MIN, INT64_MIN},
        {"9223372036854775808", none, none},
        {"-9223372036854775809", none, none},
        {"99999999999999999999999", none, none},
        {"\xFF" "1", none, none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_int(c.text), c.ascii) << c.text;
        EXPECT_EQ(parse_int_unicode(c.text), c.unicode) << c.text;
    }
}

TEST(Integers, SaturatingArithmetic) {
    constexpr auto max64 = std::numeric_limits<std::int64_t>::max();
    constexpr auto min64 = std::numeric_limits<std::int64_t>::min();
    // Evaluated at compile time, so the functions must stay constexpr and a wrong result stops the
    // build.
    static_assert(saturating_add<std::int64_t>(max64, 1) == max64);
    static_assert(saturating_add<std::int64_t>(min64, -1) == min64);
    static_assert(saturating_add<std::int64_t>(2, 3) == 5);
    static_assert(saturating_mul<std::int64_t>(max64, 2) == max64);
    static_assert(saturating_mul<std::int64_t>(min64, 2) == min64);
    // The sign of the true product picks the limit: -4 times the maximum clamps to the minimum.
    static_assert(saturating_mul<std::int64_t>(-4, max64) == min64);
    // The true product is 2^63, one more than the maximum, so even a factor of -1 can overflow.
    static_assert(saturating_mul<std::int64_t>(min64, -1) == max64);
    static_assert(saturating_mul<std::int64_t>(-3, -4) == 12);
    static_assert(saturating_add<std::size_t>(SIZE_MAX, 1) == SIZE_MAX);
    static_assert(saturating_mul<std::size_t>(SIZE_MAX / 2, 3) == SIZE_MAX);
    // With a zero factor the result is 0 however large the other is; an overflow check that
    // divides by a factor has to treat this case apart.
    EXPECT_EQ(saturating_mul<std::size_t>(0, SIZE_MAX), 0u);
}

}  // namespace
}  // namespace ferrowick::support
