#pragma once
// The seeded pseudo-random generator of the test-data chain: std::mt19937_64 seeded by a
// signed 64-bit integer, with draws of our own (never std::uniform_*_distribution, whose
// results differ between standard libraries), so that one seed gives the same values
// everywhere:
//   - `random()`: a uniform real in [0, 1) from the top 53 bits of one engine word;
//   - `uniform(a, b)`: a + (b - a) * random();
//   - `integer(lo, hi)`: uniform in [lo, hi] by rejection over the bits of the range;
//     the Decimal form reaches past 64 bits (31-digit fields) on GMP integers;
//   - `choice(items)`: one element, each equally likely, by `integer(0, size - 1)`.

#include <cstddef>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/support/decimal.h"

namespace ferrowick::support {

class Rng {
public:
    explicit Rng(std::int64_t seed);

    double random();
    double uniform(double a, double b);
    // Throws std::invalid_argument when lo > hi.
    std::int64_t integer(std::int64_t lo, std::int64_t hi);
    // Integral decimals of any size; throws std::invalid_argument when lo > hi or a bound is
    // not an integer.
    Decimal integer(const Decimal& lo, const Decimal& hi);

    template <class T>
    const T& choice(const std::vector<T>& items) {
        if (items.empty()) throw std::invalid_argument("choice from an empty sequence");
        return items[index_below(items.size())];
    }
    // One character (byte) of an ASCII text.
    char choice(std::string_view text) {
        if (text.empty()) throw std::invalid_argument("choice from an empty sequence");
        return text[index_below(text.size())];
    }

    // The raw engine, for callers that must share its stream.
    std::mt19937_64& engine() noexcept { return engine_; }

private:
    std::mt19937_64 engine_;
    std::size_t index_below(std::size_t n);
    // k random bits (k <= 64) from one engine word.
    std::uint64_t bits(unsigned k);
};

}  // namespace ferrowick::support
