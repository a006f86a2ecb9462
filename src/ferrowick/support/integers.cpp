/*
 * Reads a whole text as a signed 64-bit integer, with either ASCII digits only or Unicode decimal
 * digits too. Both entry points hand their rule for non-ASCII characters to one shared reader,
 * which strips outer white space, takes one optional sign and gives nullopt for any other
 * character or a value out of range.
 */
#include "ferrowick/support/integers.h"

#include "ferrowick/support/text.h"

namespace ferrowick::support {

namespace {

// Shared reader: `digit` maps a code point to 0..9 or -1.
template <class DigitFn>
std::optional<std::int64_t> read_int(std::string_view text, DigitFn digit) noexcept {
    const std::string_view body = strip_view(text);
    if (body.empty()) return std::nullopt;
    std::size_t pos = 0;
    bool negative = false;
    if (body[0] == '+' || body[0] == '-') {
        negative = body[0] == '-';
        pos = 1;
    }
    if (pos >= body.size()) return std::nullopt;
    // Accumulate as a negative number so that INT64_MIN reads too.
    std::int64_t value = 0;
    while (pos < body.size()) {
        const auto b = static_cast<unsigned char>(body[pos]);
        int d;
        if (b < 0x80) {
            d = (b >= '0' && b <= '9') ? b - '0' : -1;
            ++pos;
        } else {
            d = digit(next_code_point(body, pos));
        }
        if (d < 0) return std::nullopt;
        // "42" runs 0, -4, -42; either step overflowing ends the read.
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, d, &value)) return std::nullopt;
    }
    if (!negative) {
        // "9223372036854775808" reaches INT64_MIN without overflow, but its negation does not fit
        // in int64_t.
        if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
        value = -value;
    }
    return value;
}

}  // namespace

std::optional<std::int64_t> parse_int(std::string_view text) noexcept {
    return read_int(text, [](char32_t) { return -1; });
}

std::optional<std::int64_t> parse_int_unicode(std::string_view text) noexcept {
    return read_int(text, [](char32_t c) { return is_decimal_digit(c) ? digit_value(c) : -1; });
}

}  // namespace ferrowick::support
