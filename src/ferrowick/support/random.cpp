#include "ferrowick/support/random.h"

#include <gmpxx.h>

#include <bit>

namespace ferrowick::support {

Rng::Rng(std::int64_t seed) : engine_(static_cast<std::uint64_t>(seed)) {}

double Rng::random() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

double Rng::uniform(double a, double b) { return a + (b - a) * random(); }

std::uint64_t Rng::bits(unsigned k) {
    if (k == 0) return 0;
    return engine_() >> (64 - k);
}

std::int64_t Rng::integer(std::int64_t lo, std::int64_t hi) {
    if (lo > hi) throw std::invalid_argument("empty integer range");
    std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);  // size - 1
    if (span == 0) return lo;
    unsigned k = static_cast<unsigned>(std::bit_width(span));
    std::uint64_t r;
    do r = bits(k);
    while (r > span);
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + r);
}

std::size_t Rng::index_below(std::size_t n) {
    return static_cast<std::size_t>(integer(0, static_cast<std::int64_t>(n) - 1));
}

Decimal Rng::integer(const Decimal& lo, const Decimal& hi) {
    if (!lo.is_finite() || !hi.is_finite() || !(lo.to_integral() == lo) || !(hi.to_integral() == hi))
        throw std::invalid_argument("integer bounds must be integers");
    if (hi < lo) throw std::invalid_argument("empty integer range");
    mpz_class a(lo.to_integer_string(), 10), b(hi.to_integer_string(), 10);
    mpz_class span = b - a;
    if (span == 0) return lo;
    std::size_t k = mpz_sizeinbase(span.get_mpz_t(), 2);
    mpz_class r;
    do {
        // The top bits of successive words, most significant word first.
        r = 0;
        std::size_t left = k;
        while (left > 0) {
            unsigned take = left >= 64 ? 64u : static_cast<unsigned>(left);
            std::uint64_t w = bits(take);
            r <<= take;
            mpz_class part;
            mpz_import(part.get_mpz_t(), 1, 1, sizeof w, 0, 0, &w);
            r += part;
            left -= take;
        }
    } while (r > span);
    mpz_class result = a + r;
    return *Decimal::from_integer_text(result.get_str(10));
}

}  // namespace ferrowick::support
