/*
 * Seeds the generator and draws uniform integers from ranges too wide for 64 bits, by rejection on
 * GMP integers.
 */
#include "ferrowick/support/random.h"

#include <gmpxx.h>

namespace ferrowick::support {

// A negative seed wraps modulo 2^64: -1 seeds the engine with 2^64 - 1.
Rng::Rng(std::int64_t seed) : engine_(static_cast<std::uint64_t>(seed)) {}

Decimal Rng::integer(const Decimal& lo, const Decimal& hi) {
    if (!lo.is_finite() || !hi.is_finite() || !(lo.to_integral() == lo) || !(hi.to_integral() == hi))
        throw std::invalid_argument("integer bounds must be integers");
    if (hi < lo) throw std::invalid_argument("empty integer range");
    mpz_class a(lo.to_integer_string(), 10), b(hi.to_integer_string(), 10);
    mpz_class span = b - a;
    if (span == 0) {
        (void)engine_();
        return lo;
    }
    // k is the bit length of span: a span of 9 gives k = 4, draws run from 0 to 15, and 10 to 15
    // are drawn again. Reducing them modulo the range instead would favour low values.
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
