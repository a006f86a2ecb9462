/*
 * Checks decimal numbers from text to text: values are read from strings, rounded or combined, and
 * mostly compared in written form, which shows their scale as well as their value. Equality,
 * ordering and hashing have a test of their own, because there the scale must not count. Refused
 * input shows in two ways: text that is no number gives an empty optional, while a bad precision
 * or an operation without a meaningful result throws.
 */
#include "ferrowick/support/decimal.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <unordered_set>

namespace ferrowick::support {
namespace {

// Dereferences the optional unchecked, so pass only text that is known to parse.
Decimal D(const char* text) { return *Decimal::from_text(text); }

TEST(Decimal, ReadsTextExactlyAndWritesBothForms) {
    struct Case {
        const char* text;
        const char* scientific;  // nullptr: no number
        const char* plain;
    };
    // The scientific form uses an exponent when the number carries a positive one, as 1E+3 does,
    // or when the leading digit lies below the sixth decimal place: 0.000001 stays plain,
    // 0.0000001 becomes 1E-7. 123.4E-10 moves its point behind the first digit and becomes
    // 1.234E-8.
    const Case cases[] = {
        {"12.345", "12.345", "12.345"},
        {"  42 ", "42", "42"},
        {"-0.004", "-0.004", "-0.004"},
        {"1E+3", "1E+3", "1000"},
        {"1e3", "1E+3", "1000"},
        {".5", "0.5", "0.5"},
        {"5.", "5", "5"},
        {"0.0000001", "1E-7", "0.0000001"},
        {"0.000001", "0.000001", "0.000001"},
        {"123.4E-10", "1.234E-8", "0.00000001234"},
        {"-0", "-0", "-0"},
        {"1234567890123456789012345678901", "1234567890123456789012345678901",
         "1234567890123456789012345678901"},
        {"Infinity", "Infinity", "Infinity"},
        {"-inf", "-Infinity", "-Infinity"},
        {"nAn", "NaN", "NaN"},
        {"", nullptr, nullptr},
        {"ABC", nullptr, nullptr},
        {"1.2.3", nullptr, nullptr},
        {"1E", nullptr, nullptr},
        {"- 1", nullptr, nullptr},
        {"1E99999999999999999999", nullptr, nullptr},  // exponent past 64 bits
        {".", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto d = Decimal::from_text(c.text);
        if (c.scientific == nullptr) {
            EXPECT_FALSE(d.has_value());
            continue;
        }
        // An assertion rather than an expectation, because the next lines dereference d.
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->to_scientific_string(), c.scientific);
        EXPECT_EQ(d->to_plain_string(), c.plain);
    }
}

TEST(Decimal, RoundsHalfEvenCeilingAndFloor) {
    struct Case {
        const char* value;
        std::int64_t exponent;
        Rounding mode;
        const char* expected;
    };
    // The exponent is the power of ten of the last digit kept, so -2 means two decimals. On a tie
    // HALF_EVEN picks the even neighbour: 12.345 lies midway between 12.34 and 12.35 and gives
    // 12.34, 12.355 gives 12.36. CEILING and FLOOR follow the number line, not the magnitude, so
    // -2.1 becomes -2 and -3.
    const Case cases[] = {
        {"12.345", -2, Rounding::HALF_EVEN, "12.34"},
        {"12.355", -2, Rounding::HALF_EVEN, "12.36"},
        {"2.5", 0, Rounding::HALF_EVEN, "2"},
        {"3.5", 0, Rounding::HALF_EVEN, "4"},
        {"-2.5", 0, Rounding::HALF_EVEN, "-2"},
        {"0.5", -2, Rounding::HALF_EVEN, "0.50"},
        {"2.1", 0, Rounding::CEILING, "3"},
        {"-2.1", 0, Rounding::CEILING, "-2"},
        {"2.9", 0, Rounding::FLOOR, "2"},
        {"-2.1", 0, Rounding::FLOOR, "-3"},
        {"1E-999999999", -2, Rounding::HALF_EVEN, "0.00"},  // no 10^999999999 is built
        {"1E-999999999", -2, Rounding::CEILING, "0.01"},
        {"9.999", -2, Rounding::HALF_EVEN, "10.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " @" + std::to_string(c.exponent));
        EXPECT_EQ(D(c.value).quantize(c.exponent, c.mode).to_plain_string(), c.expected);
    }
}

TEST(Decimal, ContextKeepsSignificantDigits) {
    // 31 nines at 28 digits round up into a 29th digit; exact arithmetic keeps them.
    Decimal nines = D("9999999999999999999999999999999");
    // The carry leaves a 1 and 27 zeros, 28 digits in all, and the exponent rises from 30 to 31.
    EXPECT_EQ(nines.rounded().to_scientific_string(), "1.000000000000000000000000000E+31");
    EXPECT_EQ(nines.rounded(80).to_plain_string(), "9999999999999999999999999999999");
    EXPECT_EQ(D("123.456").rounded(4, Rounding::FLOOR).to_plain_string(), "123.4");
    // For a negative value CEILING drops digits toward zero, as FLOOR does for the positive one
    // above.
    EXPECT_EQ(D("-123.45").rounded(4, Rounding::CEILING).to_plain_string(), "-123.4");
    EXPECT_THROW(D("1").rounded(0), std::invalid_argument);
}

TEST(Decimal, ExactArithmetic) {
    EXPECT_EQ((D("0.1") + D("0.2")).to_plain_string(), "0.3");
    // The difference has 33 digits, more than the 28 that rounded() keeps by default, so it shows
    // that the operators do not round.
    EXPECT_EQ((Decimal::power_of_ten(31) - Decimal::power_of_ten(-2)).to_plain_string(),
              "9999999999999999999999999999999.99");
    EXPECT_EQ((D("-1.5") * D("2.25")).to_plain_string(), "-3.375");
    EXPECT_EQ((D("1") - D("1")).to_plain_string(), "0");
    // The magnitude of INT64_MIN does not fit in int64, so a plain negation would overflow.
    EXPECT_EQ(Decimal::from_int(INT64_MIN).to_plain_string(), "-9223372036854775808");
    // The double nearest to 0.1 is not exactly 0.1; the short decimal text is expected, not the
    // long binary expansion.
    EXPECT_EQ(Decimal::from_double(0.1).to_plain_string(), "0.1");
    EXPECT_EQ(Decimal::from_double(-1234.5).to_plain_string(), "-1234.5");
    EXPECT_THROW(D("Infinity") + D("1"), std::domain_error);
}

TEST(Decimal, ComparisonEqualityAndHashIgnoreScale) {
    EXPECT_EQ(D("5"), D("5.00"));
    EXPECT_EQ(D("0"), D("-0.000"));
    // Values that compare equal must hash alike, or the unordered set below could keep both 1.0
    // and 1.
    EXPECT_EQ(D("5").hash(), D("5.00").hash());
    EXPECT_EQ(D("1E+2").hash(), D("100").hash());
    EXPECT_EQ(D("0").hash(), D("-0.0").hash());
    EXPECT_LT(D("999.99"), D("1000"));
    EXPECT_LT(D("-1000"), D("-999.99"));
    EXPECT_LT(D("-Infinity"), D("-1E+999"));
    EXPECT_LT(D("1E+999"), D("Infinity"));
    EXPECT_LT(D("0.001"), D("0.01"));
    // NaN is unequal even to itself, but asking for its order throws.
    EXPECT_FALSE(D("NaN") == D("NaN"));
    EXPECT_THROW((void)D("NaN").compare(D("1")), std::domain_error);
    std::unordered_set<Decimal, DecimalHash> set{D("1.0"), D("1"), D("2")};
    EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace ferrowick::support
