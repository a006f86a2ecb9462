#pragma once
// Exact decimal numbers: a sign, a coefficient of any size (a GMP integer, kept out of this
// header) and a power-of-ten exponent, value = (-1)^sign * coefficient * 10^exponent.
//
// Built from text or integers without loss; +, - and * are exact; `rounded` applies a context
// of N significant digits (28 by default); `quantize` and `to_integral` round to a fixed
// exponent. Equality and hashing ignore the scale (5 equals 5.00, 0 equals -0). Infinity and
// NaN exist only as values read from text ("Infinity", "Inf", "NaN" in any case, with a sign);
// arithmetic on them throws std::domain_error.
//
//     auto d = Decimal::from_text("12.345");               // 12345 * 10^-3
//     d->quantize(-2, Rounding::HALF_EVEN).to_plain_string();  // "12.34"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ferrowick::support {

enum class Rounding { HALF_EVEN, CEILING, FLOOR };

struct DecimalBuilder;

class Decimal {
public:
    enum class Kind { FINITE, INFINITE, NAN_ };

    // Zero, exponent 0.
    Decimal();
    static Decimal from_int(std::int64_t value);
    // An integer written in decimal digits with an optional sign; nullopt otherwise.
    static std::optional<Decimal> from_integer_text(std::string_view digits);
    // Sign, digits with an optional point, optional exponent, white space around; or the
    // words for infinity and not-a-number. nullopt when the text is no number.
    static std::optional<Decimal> from_text(std::string_view text);
    // Through the double's shortest round-trip text, so 0.1 becomes exactly 0.1. A NaN or an
    // infinite double gives the non-finite value.
    static Decimal from_double(double value);
    // 10^exponent (exponent may be negative).
    static Decimal power_of_ten(std::int64_t exponent);

    Kind kind() const noexcept { return kind_; }
    bool is_finite() const noexcept { return kind_ == Kind::FINITE; }
    bool is_negative() const noexcept { return negative_; }
    bool is_zero() const noexcept;
    std::int64_t exponent() const noexcept { return exponent_; }
    // Digits of the coefficient (at least "0").
    std::string coefficient_digits() const;
    // Number of digits of the coefficient (1 for zero).
    std::size_t digit_count() const;
    // exponent + digit_count - 1: the power of ten of the leading digit.
    std::int64_t adjusted() const;

    Decimal operator-() const;
    Decimal abs() const;
    Decimal operator+(const Decimal& other) const;
    Decimal operator-(const Decimal& other) const;
    Decimal operator*(const Decimal& other) const;

    // Rounded to at most `digits` significant digits (digits >= 1).
    Decimal rounded(std::size_t digits = 28, Rounding mode = Rounding::HALF_EVEN) const;
    // Rounded to the exponent `exp` (so quantize(-2) keeps two decimals), exactly.
    Decimal quantize(std::int64_t exp, Rounding mode = Rounding::HALF_EVEN) const;
    // quantize(0) for a negative exponent, the value itself otherwise.
    Decimal to_integral(Rounding mode = Rounding::HALF_EVEN) const;

    // -1, 0 or 1; throws std::domain_error for a NaN.
    int compare(const Decimal& other) const;
    bool operator==(const Decimal& other) const;
    bool operator<(const Decimal& other) const { return compare(other) < 0; }
    std::size_t hash() const;

    // The General Decimal Arithmetic text form: "12.34", "1E+3", "1.5E-7", "Infinity", "NaN".
    std::string to_scientific_string() const;
    // Fixed-point text, never an exponent: "1000", "0.000015", "-2.50".
    std::string to_plain_string() const;
    // The integer part's digits (truncated) with a sign, for handing to other GMP code.
    std::string to_integer_string() const;
    // The nearest double.
    double to_double() const;

    struct Rep;

private:
    friend struct DecimalBuilder;
    Kind kind_ = Kind::FINITE;
    bool negative_ = false;
    std::int64_t exponent_ = 0;
    std::shared_ptr<const Rep> coefficient_;  // null for zero and non-finite values
};

struct DecimalHash {
    std::size_t operator()(const Decimal& d) const { return d.hash(); }
};

}  // namespace ferrowick::support
