#pragma once
// Strict integer reading and saturating size arithmetic.

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace ferrowick::support {

/// Reads a whole text as an integer: optional white space around (see `is_space`), an optional
/// '+' or '-' directly before the digits, ASCII digits only (no '_', no base prefixes, no
/// inner blanks). A value outside int64_t does not read: nullopt.
std::optional<std::int64_t> parse_int(std::string_view text) noexcept;

/// As `parse_int`, but the digits may be any Unicode decimal digits (Numeric_Type Decimal, the
/// characters a Unicode `\d` matches), mixed scripts allowed.
std::optional<std::int64_t> parse_int_unicode(std::string_view text) noexcept;

/// a + b, clamped to the range of T instead of overflowing.
template <std::integral T>
constexpr T saturating_add(T a, T b) noexcept {
    T result{};
    if (!__builtin_add_overflow(a, b, &result)) return result;
    if constexpr (std::is_signed_v<T>) {
        return b < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    } else {
        return std::numeric_limits<T>::max();
    }
}

/// a * b, clamped to the range of T instead of overflowing.
template <std::integral T>
constexpr T saturating_mul(T a, T b) noexcept {
    T result{};
    if (!__builtin_mul_overflow(a, b, &result)) return result;
    if constexpr (std::is_signed_v<T>) {
        return ((a < 0) != (b < 0)) ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    } else {
        return std::numeric_limits<T>::max();
    }
}

}  // namespace ferrowick::support
