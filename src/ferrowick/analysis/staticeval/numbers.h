#pragma once
// Exact numbers of the constant folder: literals, the exact quotient, integral powers, the
// fit test against a PICTURE and the rendering of a known value. Every operation is exact or
// gives no value; none rounds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ferrowick/generators/data/layout.h"
#include "ferrowick/support/decimal.h"

namespace ferrowick::analysis::detail::staticeval {

using support::Decimal;

// Past this many digits in plain form a power gives no value.
inline constexpr std::int64_t MAX_POWER_DIGITS = 1000;

// An optional sign, ASCII digits and optionally a point with more digits, nothing else.
std::optional<Decimal> numeric_literal(std::string_view text);
// Digits of the plain form (integer and fraction digits), at least 1.
std::int64_t plain_digits(const Decimal& value);
// dividend / divisor when the quotient is a finite decimal (quotient * divisor == dividend);
// nullopt for a zero divisor, a repeating quotient, or more than 1,000 fraction digits.
std::optional<Decimal> exact_divide(const Decimal& dividend, const Decimal& divisor);
// base ** exponent for an integral exponent (a negative one through exact_divide); nullopt
// for a non-integral exponent, 0 ** 0, 0 ** -n and any result over MAX_POWER_DIGITS digits.
std::optional<Decimal> integral_power(const Decimal& base, const Decimal& exponent);
// A NUMERIC field holds the value without rounding, truncation or change of sign.
bool fits_exactly(const Decimal& value, const generators::data::FieldSpec& spec);
// The magnitude with exactly `decimal_digits` fraction digits (none when 0), "-" in front of
// a non-zero negative value; no editing, no padding.
std::string render_numeric(const Decimal& value, const generators::data::FieldSpec& spec);

}  // namespace ferrowick::analysis::detail::staticeval
