// Exact numbers of the constant folder.

#include "ferrowick/analysis/staticeval/numbers.h"

#include <gmp.h>

#include <algorithm>
#include <memory>

namespace ferrowick::analysis::detail::staticeval {

using generators::data::FieldCategory;
using generators::data::FieldSpec;
using support::Rounding;

namespace {

// Accepts just the ten ASCII digits, whatever the locale, and is defined for negative char values
// too.
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// A GMP integer that clears itself.
struct Mpz {
    // Copying is deleted because two objects holding the same mpz_t would both clear it.
    mpz_t z;
    Mpz() { mpz_init(z); }
    explicit Mpz(const std::string& digits) { mpz_init_set_str(z, digits.c_str(), 10); }
    ~Mpz() { mpz_clear(z); }
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;
    std::string text() const {
        // mpz_get_str allocates the string through GMP's own allocator when given no buffer, so
        // the deleter fetches GMP's matching release function instead of calling free or delete.
        std::unique_ptr<char, void (*)(void*)> s(mpz_get_str(nullptr, 10, z), [](void* p) {
            void (*release)(void*, size_t);
            mp_get_memory_functions(nullptr, nullptr, &release);
            release(p, 0);
        });
        return s.get();
    }
};

// Removes every factor `prime` from z and gives how many there were.
std::int64_t remove_factor(mpz_t z, unsigned long prime) {
    // mpz_remove divides z in place: 40 with prime 2 becomes 5 and gives 3.
    Mpz p;
    mpz_set_ui(p.z, prime);
    return static_cast<std::int64_t>(mpz_remove(z, z, p.z));
}

// A non-negative exponent means there is no fraction part; otherwise 2.00 passes because it equals
// its quantized form, and 2.50 does not.
bool is_integral(const Decimal& value) { return value.exponent() >= 0 || value == value.quantize(0); }

}  // namespace

// Needs a digit on both sides of a point, so "+12.50" gives a value while ".5", "5.", "1E3", a
// lone sign and empty text give none.
std::optional<Decimal> numeric_literal(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t int_start = i;
    while (i < text.size() && is_ascii_digit(text[i])) ++i;
    if (i == int_start) return std::nullopt;
    if (i < text.size() && text[i] == '.') {
        const std::size_t frac_start = ++i;
        while (i < text.size() && is_ascii_digit(text[i])) ++i;
        if (i == frac_start) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    return Decimal::from_text(text);
}

std::int64_t plain_digits(const Decimal& value) {
    const auto digits = static_cast<std::int64_t>(value.digit_count());
    // The largest count wins: 12E3 needs 5 digits (12000), 0.005 needs 3 for its fraction, and
    // 123.45 needs its 5 coefficient digits.
    return std::max({digits, value.adjusted() + 1, -value.exponent(), std::int64_t{1}});
}

// Works on the integer coefficients and settles exponent and sign at the end. 3 / 8 has the
// divisor 2^3, so k is 3, the coefficient becomes 3 * 125 = 375 and the result is 375E-3.
std::optional<Decimal> exact_divide(const Decimal& dividend, const Decimal& divisor) {
    if (!dividend.is_finite() || !divisor.is_finite() || divisor.is_zero()) return std::nullopt;
    if (dividend.is_zero()) return Decimal();
    Mpz a(dividend.coefficient_digits());
    Mpz b(divisor.coefficient_digits());
    Mpz g;
    // Reducing first matters: 3 / 6 becomes 1 / 2 and is finite, whereas the unreduced 6 would
    // leave a factor 3 and be rejected as repeating.
    mpz_gcd(g.z, a.z, b.z);
    mpz_divexact(a.z, a.z, g.z);
    mpz_divexact(b.z, b.z, g.z);
    const std::int64_t twos = remove_factor(b.z, 2);
    const std::int64_t fives = remove_factor(b.z, 5);
    if (mpz_cmp_ui(b.z, 1) != 0) return std::nullopt;  // a factor other than 2 and 5 repeats
    // k is the smallest power of ten that the reduced divisor divides. Checking it before the
    // powers are built bounds their size and keeps k - twos and k - fives small and non-negative.
    const std::int64_t k = std::max(twos, fives);
    if (k > MAX_POWER_DIGITS) return std::nullopt;
    // a / (2^twos 5^fives) = a * 2^(k-twos) 5^(k-fives) / 10^k
    Mpz factor;
    mpz_ui_pow_ui(factor.z, 2, static_cast<unsigned long>(k - twos));
    mpz_mul(a.z, a.z, factor.z);
    mpz_ui_pow_ui(factor.z, 5, static_cast<unsigned long>(k - fives));
    mpz_mul(a.z, a.z, factor.z);
    // The operands' own exponents come back here: 7.5 / 0.25 is 75E-1 / 25E-2, whose coefficients
    // reduce to 3 / 1, giving exponent -1 + 2 - 0 = 1 and so 3E1.
    const std::int64_t exponent = dividend.exponent() - divisor.exponent() - k;
    const bool negative = dividend.is_negative() != divisor.is_negative();
    return Decimal::from_text((negative ? "-" : "") + a.text() + "E" + std::to_string(exponent));
}

// Squares repeatedly, one step per bit of the exponent, after settling the bases 0, 1 and -1,
// whose powers never grow and would not be stopped by the digit bound.
std::optional<Decimal> integral_power(const Decimal& base, const Decimal& exponent) {
    if (!base.is_finite() || !exponent.is_finite() || !is_integral(exponent)) return std::nullopt;
    const bool negative_exponent = exponent.is_negative() && !exponent.is_zero();
    if (base.is_zero()) {
        if (exponent.is_zero() || negative_exponent) return std::nullopt;
        return Decimal();
    }
    const Decimal one = Decimal::from_int(1);
    const Decimal magnitude = base.abs();
    if (exponent.is_zero()) return one;
    const std::string n_text = exponent.abs().quantize(0).to_integer_string();
    // The last decimal digit decides parity, so this works for an exponent too long for an integer
    // type.
    const bool odd = (n_text.back() - '0') % 2 == 1;
    if (magnitude == one) {
        const Decimal result = base.is_negative() && odd ? -one : one;
        return result;
    }
    // Any other base grows or shrinks by at least one digit per doubling, so an exponent with
    // more than 12 digits is far past the bound.
    if (n_text.size() > 12) return std::nullopt;
    // At most 12 digits remain here, so the conversion cannot overflow.
    std::int64_t n = std::stoll(n_text);
    Decimal result = one;
    Decimal square = base;
    while (true) {
        // With n = 13 (binary 1101) the result collects base, base^4 and base^8.
        if (n & 1) {
            result = result * square;
            if (plain_digits(result) > MAX_POWER_DIGITS) return std::nullopt;
        }
        n >>= 1;
        // Leaving before the next squaring keeps an unneeded square from hitting the bound: 10 **
        // 600 ends with the square at 10^512, and one more would have 1,025 digits.
        if (n == 0) break;
        square = square * square;
        if (plain_digits(square) > MAX_POWER_DIGITS) return std::nullopt;
    }
    // 2 ** -3 becomes 1 / 8 = 0.125, while 3 ** -1 has no finite quotient and gives no value.
    if (negative_exponent) return exact_divide(one, result);
    return result;
}

bool fits_exactly(const Decimal& value, const FieldSpec& spec) {
    if (spec.category != FieldCategory::NUMERIC || !value.is_finite()) return false;
    // A negative zero is let through, since an unsigned field loses nothing by it.
    if (value.is_negative() && !value.is_zero() && !spec.is_signed) return false;
    const Decimal magnitude = value.abs();
    // Shifting the point right by the field's decimals must leave an integer. With 3 integer and 2
    // decimal digits 999.99 fits, 12.345 fails here as 1234.5, and 1000 fails the size test below.
    if (!is_integral(magnitude * Decimal::power_of_ten(std::max<std::int64_t>(spec.decimal_digits, 0)))) return false;
    return magnitude < Decimal::power_of_ten(std::max<std::int64_t>(spec.integer_digits, 0));
}

std::string render_numeric(const Decimal& value, const FieldSpec& spec) {
    const Decimal magnitude = value.abs();
    // For a value that passed fits_exactly, quantize only pads with zeros: 12.5 in a field with 2
    // decimals becomes 12.50, and neither rounding mode changes it.
    std::string text = spec.decimal_digits > 0
                           ? magnitude.quantize(-spec.decimal_digits, Rounding::HALF_EVEN).to_plain_string()
                           : magnitude.quantize(0, Rounding::FLOOR).to_plain_string();
    if (value.is_negative() && !magnitude.is_zero()) text.insert(0, "-");
    return text;
}

}  // namespace ferrowick::analysis::detail::staticeval
