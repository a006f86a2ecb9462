/*
 * Exact decimal numbers held as a sign, a non-negative integer coefficient and a power-of-ten
 * exponent, with infinities and NaN as separate kinds. Text is parsed into these parts, and
 * doubles take the same path through their shortest text. Sums and products are exact; digits are
 * dropped in `quantize`, on which the other rounding methods rest. The exponent is kept as given,
 * so 1.5 and 1.50 are stored and printed differently, yet comparison and hash treat them as equal.
 * A zero has no stored coefficient, and the helpers here rely on that.
 */
#include "ferrowick/support/decimal.h"

#include <gmpxx.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "ferrowick/support/text.h"

namespace ferrowick::support {

// Held through a shared pointer to const, so copies of a Decimal, also those that only change the
// sign, can share one coefficient.
struct Decimal::Rep {
    mpz_class value;  // > 0
};

namespace {

// A shift by more digits than this is refused: no value this library builds needs it, and an
// exponent from hostile text must not make us allocate gigabytes.
constexpr std::int64_t MAX_SHIFT = 1'000'000;

// The range check also protects the cast to unsigned, where a negative shift would turn into a
// huge one.
mpz_class ten_to(std::int64_t n) {
    if (n < 0 || n > MAX_SHIFT) throw std::length_error("decimal shift out of range");
    mpz_class r;
    mpz_ui_pow_ui(r.get_mpz_t(), 10, static_cast<unsigned long>(n));
    return r;
}

// The estimate is checked against the smallest number of n digits: if 999 is estimated at 4
// digits, it is below 1000 and so has 3. Zero counts as one digit, matching its text "0".
std::size_t digits_of(const mpz_class& v) {
    if (v == 0) return 1;
    std::size_t n = mpz_sizeinbase(v.get_mpz_t(), 10);  // exact or one too many
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(n - 1));
    return v < p ? n - 1 : n;
}

bool add_overflows(std::int64_t a, std::int64_t b, std::int64_t& out) {
    return __builtin_add_overflow(a, b, &out);
}

// Whether dropping the remainder `rem` (0 <= rem < unit) of a quotient `q` rounds q up.
bool rounds_up(const mpz_class& q, const mpz_class& rem, const mpz_class& unit, bool negative, Rounding mode) {
    if (rem == 0) return false;
    switch (mode) {
        // The coefficient carries no sign, so rounding up means away from zero: towards plus
        // infinity only for positive values, towards minus infinity only for negative ones.
        case Rounding::CEILING: return !negative;
        case Rounding::FLOOR: return negative;
        case Rounding::HALF_EVEN: {
            // Doubling the remainder avoids halving the unit. With unit 10, 25 gives q = 2 and a
            // tie, and stays 2 because 2 is even; 35 gives q = 3 and goes to 4.
            mpz_class twice = rem * 2;
            int c = cmp(twice, unit);
            return c > 0 || (c == 0 && mpz_odd_p(q.get_mpz_t()));
        }
    }
    return false;
}

}  // namespace

Decimal::Decimal() = default;

// Access for the helpers in this unit.
struct DecimalBuilder {
    static Decimal make(bool negative, mpz_class coefficient, std::int64_t exponent) {
        Decimal d;
        d.kind_ = Decimal::Kind::FINITE;
        d.negative_ = negative;
        d.exponent_ = exponent;
        // Zero leaves the pointer null, which `is_zero` tests for. Sign and exponent are still
        // stored, so -0 and 0.00 keep their form.
        if (coefficient != 0) d.coefficient_ = std::make_shared<const Decimal::Rep>(Decimal::Rep{std::move(coefficient)});
        return d;
    }
    static Decimal special(Decimal::Kind kind, bool negative) {
        Decimal d;
        d.kind_ = kind;
        d.negative_ = negative;
        return d;
    }
    // Infinities and NaN also read as zero here, so callers must rule them out first where that
    // matters. The reference is valid only while the Decimal keeps its coefficient.
    static const mpz_class& coefficient(const Decimal& d) {
        static const mpz_class zero = 0;
        return d.coefficient_ ? d.coefficient_->value : zero;
    }
};

namespace {
Decimal make_finite(bool negative, mpz_class coefficient, std::int64_t exponent) {
    return DecimalBuilder::make(negative, std::move(coefficient), exponent);
}
const mpz_class& coef(const Decimal& d) { return DecimalBuilder::coefficient(d); }
void require_finite(const Decimal& d) {
    if (!d.is_finite()) throw std::domain_error("arithmetic on a non-finite decimal");
}
}  // namespace

Decimal Decimal::from_int(std::int64_t value) {
    mpz_class c;
    // |INT64_MIN| does not fit a long on every platform; go through the text.
    c.set_str(std::to_string(value), 10);
    // Negating the big integer cannot overflow, unlike negating the int64_t.
    bool neg = c < 0;
    if (neg) c = -c;
    return make_finite(neg, std::move(c), 0);
}

std::optional<Decimal> Decimal::from_integer_text(std::string_view digits) {
    auto d = from_text(digits);
    if (!d || !d->is_finite() || d->exponent() != 0) return std::nullopt;
    // A zero exponent alone is not enough: "1.", "1e0" and "1.5e1" all end up with exponent 0 and
    // are refused for their spelling.
    for (char ch : strip_view(digits))
        if (ch == '.' || ch == 'e' || ch == 'E') return std::nullopt;
    return d;
}

// Collects the digits without the point and corrects the exponent for those behind it: "12.50e3"
// gives coefficient 1250 and exponent 3 - 2 = 1. Malformed text and exponents outside int64_t give
// nullopt.
std::optional<Decimal> Decimal::from_text(std::string_view text) {
    std::string_view s = strip_view(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::string word = ascii_lower(s);
    if (word == "inf" || word == "infinity") return DecimalBuilder::special(Kind::INFINITE, negative);
    if (word == "nan") return DecimalBuilder::special(Kind::NAN_, negative);

    std::string digits;
    std::size_t i = 0;
    std::int64_t fraction_digits = 0;
    bool any_digit = false, seen_point = false;
    for (; i < s.size(); ++i) {
        char ch = s[i];
        if (ch >= '0' && ch <= '9') {
            digits.push_back(ch);
            any_digit = true;
            if (seen_point) ++fraction_digits;
        } else if (ch == '.' && !seen_point) {
            seen_point = true;
        } else {
            // A second point also ends the loop, and is then refused because it is not an exponent
            // mark.
            break;
        }
    }
    if (!any_digit) return std::nullopt;
    std::int64_t exponent = 0;
    if (i < s.size()) {
        if (s[i] != 'e' && s[i] != 'E') return std::nullopt;
        std::string_view rest = s.substr(i + 1);
        bool exp_negative = false;
        if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
            exp_negative = rest.front() == '-';
            rest.remove_prefix(1);
        }
        if (rest.empty()) return std::nullopt;
        // `from_chars` takes a minus sign itself, so without this check "1e+-5" would be accepted.
        for (char ch : rest)
            if (ch < '0' || ch > '9') return std::nullopt;
        auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), exponent);
        if (ec != std::errc() || ptr != rest.data() + rest.size()) return std::nullopt;
        if (exp_negative) exponent = -exponent;
    }
    std::int64_t combined = 0;
    if (__builtin_sub_overflow(exponent, fraction_digits, &combined)) return std::nullopt;
    mpz_class c;
    c.set_str(digits, 10);
    return make_finite(negative, std::move(c), combined);
}

Decimal Decimal::from_double(double value) {
    if (std::isnan(value)) return DecimalBuilder::special(Kind::NAN_, std::signbit(value));
    if (std::isinf(value)) return DecimalBuilder::special(Kind::INFINITE, value < 0);
    char buf[64];
    // Without a precision this writes the shortest text that reads back as the same double, so 0.1
    // becomes 1 x 10^-1 and not its long binary expansion. No terminator is written, hence the
    // length from `ptr`.
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    return *from_text(std::string_view(buf, static_cast<std::size_t>(ptr - buf)));
}

Decimal Decimal::power_of_ten(std::int64_t exponent) { return make_finite(false, 1, exponent); }

bool Decimal::is_zero() const noexcept { return is_finite() && !coefficient_; }

std::string Decimal::coefficient_digits() const { return coef(*this).get_str(10); }

std::size_t Decimal::digit_count() const { return digits_of(coef(*this)); }

// The exponent of the leading digit: 12.34 is 1234 x 10^-2, giving -2 + 4 - 1 = 1.
std::int64_t Decimal::adjusted() const { return exponent_ + static_cast<std::int64_t>(digit_count()) - 1; }

Decimal Decimal::operator-() const {
    Decimal d = *this;
    d.negative_ = !negative_;
    return d;
}

Decimal Decimal::abs() const {
    Decimal d = *this;
    d.negative_ = false;
    return d;
}

Decimal Decimal::operator+(const Decimal& other) const {
    require_finite(*this);
    require_finite(other);
    // Scaling to the smaller exponent only appends zeros, so nothing is lost: 1.5 + 0.25 becomes
    // 150 + 25 at exponent -2, which is 1.75.
    std::int64_t e = std::min(exponent_, other.exponent_);
    mpz_class a = coef(*this), b = coef(other);
    // A zero needs no scaling, and skipping it keeps a zero with a very large exponent from
    // exceeding the shift limit.
    if (a != 0) a *= ten_to(exponent_ - e);
    if (b != 0) b *= ten_to(other.exponent_ - e);
    if (negative_) a = -a;
    if (other.negative_) b = -b;
    mpz_class sum = a + b;
    bool neg = sum < 0;
    // A zero sum is negative only when both operands are; 1 + -1 gives a positive zero.
    if (sum == 0) neg = negative_ && other.negative_;
    if (neg) sum = -sum;
    return make_finite(neg, std::move(sum), e);
}

Decimal Decimal::operator-(const Decimal& other) const { return *this + (-other); }

Decimal Decimal::operator*(const Decimal& other) const {
    require_finite(*this);
    require_finite(other);
    std::int64_t e = 0;
    if (add_overflows(exponent_, other.exponent_, e)) throw std::overflow_error("decimal exponent overflow");
    return make_finite(negative_ != other.negative_, coef(*this) * coef(other), e);
}

Decimal Decimal::rounded(std::size_t digits, Rounding mode) const {
    require_finite(*this);
    if (digits == 0) throw std::invalid_argument("a context needs at least one digit");
    std::size_t n = digit_count();
    if (is_zero() || n <= digits) return *this;
    // Rounding can carry into a new digit: 999 to two digits becomes 100 x 10^1, still three
    // digits. The second pass brings it to 10 x 10^2 and drops only a zero, so the value is not
    // rounded twice.
    return quantize(exponent_ + static_cast<std::int64_t>(n - digits), mode).rounded(digits, mode);
}

Decimal Decimal::quantize(std::int64_t exp, Rounding mode) const {
    require_finite(*this);
    const mpz_class& c = coef(*this);
    if (exp <= exponent_) {
        // Zero takes on any smaller exponent without building a power of ten.
        if (c == 0) return make_finite(negative_, 0, exp);
        return make_finite(negative_, c * ten_to(exponent_ - exp), exp);
    }
    std::int64_t drop = exp - exponent_;
    mpz_class q, r;
    // When `drop` equals the digit count the full division is still needed: 7 with one digit
    // dropped is 0.7 and can round to 1.
    if (drop > static_cast<std::int64_t>(digit_count())) {
        // Every digit goes and the remainder is below half a unit: no 10^drop is needed.
        q = 0;
        bool up = c != 0 && ((mode == Rounding::CEILING && !negative_) || (mode == Rounding::FLOOR && negative_));
        if (up) q = 1;
        return make_finite(negative_, std::move(q), exp);
    }
    mpz_class unit = ten_to(drop);
    // Both operands are non-negative, so the remainder satisfies 0 <= r < unit, as `rounds_up`
    // requires. 2.345 at exponent -2 gives q = 234 and r = 5, a tie that half-even leaves at 2.34.
    mpz_fdiv_qr(q.get_mpz_t(), r.get_mpz_t(), c.get_mpz_t(), unit.get_mpz_t());
    if (rounds_up(q, r, unit, negative_, mode)) q += 1;
    return make_finite(negative_, std::move(q), exp);
}

Decimal Decimal::to_integral(Rounding mode) const {
    require_finite(*this);
    return exponent_ >= 0 ? *this : quantize(0, mode);
}

int Decimal::compare(const Decimal& other) const {
    if (kind_ == Kind::NAN_ || other.kind_ == Kind::NAN_) throw std::domain_error("comparison with NaN");
    auto rank = [](const Decimal& d) {  // -inf, finite, +inf
        if (d.kind_ == Kind::INFINITE) return d.negative_ ? -1 : 1;
        return 0;
    };
    int ra = rank(*this), rb = rank(other);
    // Two infinities of the same sign are equal; a finite value lies between the two.
    if (ra != 0 || rb != 0) return ra == rb ? 0 : (ra < rb ? -1 : 1);
    bool za = is_zero(), zb = other.is_zero();
    if (za && zb) return 0;
    int sa = za ? 0 : (negative_ ? -1 : 1), sb = zb ? 0 : (other.negative_ ? -1 : 1);
    if (sa != sb) return sa < sb ? -1 : 1;
    // Same sign, both non-zero: compare magnitudes, flipped for negatives.
    int mag;
    // The position of the leading digit often decides without any scaling: 1E+2000000 against 5
    // compares 2000000 with 0. When the positions agree, the exponents differ only by the
    // difference in digit counts, so the powers needed stay in proportion to the operands.
    std::int64_t aa = adjusted(), ab = other.adjusted();
    if (aa != ab) {
        mag = aa < ab ? -1 : 1;
    } else {
        std::int64_t e = std::min(exponent_, other.exponent_);
        mpz_class a = coef(*this) * ten_to(exponent_ - e), b = coef(other) * ten_to(other.exponent_ - e);
        int c = cmp(a, b);
        mag = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return sa < 0 ? -mag : mag;
}

bool Decimal::operator==(const Decimal& other) const {
    // `compare` throws on NaN, so equality has to answer before calling it.
    if (kind_ == Kind::NAN_ || other.kind_ == Kind::NAN_) return false;
    return compare(other) == 0;
}

// Equal values must hash alike whatever their exponent: 1.50 is reduced from 150 x 10^-2 to 15 x
// 10^-1, the form of 1.5. Zeros of either sign and any exponent share one hash.
std::size_t Decimal::hash() const {
    if (kind_ == Kind::NAN_) return 0x9e3779b9u;
    if (kind_ == Kind::INFINITE) return negative_ ? 0x7f4a7c15u : 0x85ebca6bu;
    if (is_zero()) return 0;
    // Normal form: no trailing zeros in the coefficient.
    mpz_class c = coef(*this);
    std::int64_t e = exponent_;
    // Ends because zero has already returned; zero is divisible by 10 for ever.
    while (mpz_divisible_ui_p(c.get_mpz_t(), 10)) {
        c /= 10;
        ++e;
    }
    std::size_t h = std::hash<std::string>{}(c.get_str(16));
    h ^= std::hash<std::int64_t>{}(e) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return negative_ ? ~h : h;
}

std::string Decimal::to_scientific_string() const {
    std::string sign = negative_ ? "-" : "";
    if (kind_ == Kind::INFINITE) return sign + "Infinity";
    if (kind_ == Kind::NAN_) return sign + "NaN";
    std::string s = coefficient_digits();
    auto len = static_cast<std::int64_t>(s.size());
    std::int64_t adj = exponent_ + len - 1;
    // Plain notation is used when no zeros would have to be added on the right and the leading
    // digit is at most six places behind the point. So 123 x 10^-5 prints as 0.00123, while 5 x
    // 10^-7 prints as 5E-7 and 1 x 10^2 as 1E+2.
    if (exponent_ <= 0 && adj >= -6) {
        if (exponent_ == 0) return sign + s;
        std::int64_t point = len + exponent_;
        if (point > 0) return sign + s.substr(0, static_cast<std::size_t>(point)) + "." + s.substr(static_cast<std::size_t>(point));
        return sign + "0." + std::string(static_cast<std::size_t>(-point), '0') + s;
    }
    std::string out = sign + s.substr(0, 1);
    if (len > 1) out += "." + s.substr(1);
    out += adj >= 0 ? "E+" : "E-";
    out += std::to_string(adj >= 0 ? adj : -adj);
    return out;
}

std::string Decimal::to_plain_string() const {
    if (!is_finite()) return to_scientific_string();
    std::string sign = negative_ ? "-" : "";
    std::string s = coefficient_digits();
    if (exponent_ >= 0) {
        // Comes before the length limit, so a zero prints as one digit however large its exponent.
        if (is_zero()) return sign + "0";
        if (exponent_ > MAX_SHIFT) throw std::length_error("decimal too long for plain text");
        return sign + s + std::string(static_cast<std::size_t>(exponent_), '0');
    }
    if (-exponent_ > MAX_SHIFT) throw std::length_error("decimal too long for plain text");
    auto len = static_cast<std::int64_t>(s.size());
    std::int64_t point = len + exponent_;
    if (point > 0) return sign + s.substr(0, static_cast<std::size_t>(point)) + "." + s.substr(static_cast<std::size_t>(point));
    return sign + "0." + std::string(static_cast<std::size_t>(-point), '0') + s;
}

std::string Decimal::to_integer_string() const {
    require_finite(*this);
    // Cuts towards zero: -2.7 is raised to -2 and 2.7 lowered to 2. A value such as -0.5 becomes
    // "-0", which is why the sign is taken off below.
    Decimal whole = exponent_ >= 0 ? *this : quantize(0, negative_ ? Rounding::CEILING : Rounding::FLOOR);
    std::string text = whole.to_plain_string();
    return text == "-0" ? "0" : text;
}

double Decimal::to_double() const {
    // The scientific form has no length limit, whereas the plain one throws for far exponents.
    // `strtod` also reads "Infinity" and "NaN", so these need no branch.
    std::string text = to_scientific_string();
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace ferrowick::support
