#pragma once
// The seeded pseudo-random generator of the test-data chain: the stream of std::mt19937_64
// seeded by a signed 64-bit integer, with draws of our own (never
// std::uniform_*_distribution, whose results differ between standard libraries), so that one
// seed gives the same values everywhere:
//   - `random()`: a uniform real in [0, 1) from the top 53 bits of one engine word;
//   - `uniform(a, b)`: a + (b - a) * random();
//   - `integer(lo, hi)`: uniform in [lo, hi] by rejection over the bits of the range (a
//     one-value range takes one engine word too, so every draw moves the stream);
//     the Decimal form reaches past 64 bits (31-digit fields) on GMP integers;
//   - `choice(items)`: one element, each equally likely, by `integer(0, size - 1)`.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ferrowick/support/decimal.h"

namespace ferrowick::support {

// The stream of std::mt19937_64, with its state seeded and regenerated only as far as the
// draws reach, a few words at a time: a generator that gives a few values (one per boundary of
// a scenario) costs a few hundred steps instead of the whole 312-word state twice.
class Mt64 {
public:
    using result_type = std::uint64_t;
    explicit Mt64(std::uint64_t seed) { x_[0] = seed; }

    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return ~result_type{0}; }

    result_type operator()() {
        if (next_ == renewed_) renew();
        result_type z = x_[next_++];
        z ^= (z >> 29) & 0x5555555555555555ULL;
        z ^= (z << 17) & 0x71d67fffeda60000ULL;
        z ^= (z << 37) & 0xfff7eee000000000ULL;
        z ^= z >> 43;
        return z;
    }

private:
    static constexpr std::size_t N = 312, M = 156, BATCH = 8;
    static_assert(N % BATCH == 0);

    // Regenerates the next BATCH words of the state (starting a new round after the last word),
    // in order as the whole-state step does: word k reads word k + 1 and word k + M in their
    // states before this step, seeding them first where the round is the first.
    void renew() {
        if (renewed_ == N) {
            next_ = 0;
            renewed_ = 0;
        }
        const std::size_t end = renewed_ + BATCH;
        seed_to(std::min(N, end + M));
        constexpr result_type upper = ~result_type{0} << 31, lower = ~upper;
        for (std::size_t k = renewed_; k < end; ++k) {
            const std::size_t following = k + 1 == N ? 0 : k + 1, far = k + M < N ? k + M : k + M - N;
            const result_type y = (x_[k] & upper) | (x_[following] & lower);
            x_[k] = x_[far] ^ (y >> 1) ^ ((y & 1) ? 0xb5026f5aa96619e9ULL : 0);
        }
        renewed_ = end;
    }
    // Seeds the state's words up to `end` (exclusive).
    void seed_to(std::size_t end) {
        // On locals, so that the loop does not reload the count through the state it writes, four
        // words a round.
        std::size_t i = seeded_;
        if (i >= end) return;
        result_type word = x_[i - 1];
        const auto step = [&word](std::size_t at) { return word = 6364136223846793005ULL * (word ^ (word >> 62)) + at; };
        for (; i + 4 <= end; i += 4) {
            x_[i] = step(i);
            x_[i + 1] = step(i + 1);
            x_[i + 2] = step(i + 2);
            x_[i + 3] = step(i + 3);
        }
        for (; i < end; ++i) x_[i] = step(i);
        seeded_ = i;
    }

    std::array<result_type, N> x_;
    std::size_t seeded_ = 1;
    std::size_t renewed_ = N;  // words of the current round regenerated; N before the first draw
    std::size_t next_ = N;     // the next word to give
};

class Rng {
public:
    explicit Rng(std::int64_t seed);

    double random() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    double uniform(double a, double b) { return a + (b - a) * random(); }
    // Throws std::invalid_argument when lo > hi.
    std::int64_t integer(std::int64_t lo, std::int64_t hi) {
        if (lo > hi) throw std::invalid_argument("empty integer range");
        const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);  // size - 1
        // A one-value range still takes its draw, so that the stream does not depend on the bounds.
        if (span == 0) {
            (void)engine_();
            return lo;
        }
        const auto k = static_cast<unsigned>(std::bit_width(span));
        std::uint64_t r;
        do r = bits(k);
        while (r > span);
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + r);
    }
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
    Mt64& engine() noexcept { return engine_; }

private:
    Mt64 engine_;
    std::size_t index_below(std::size_t n) {
        return static_cast<std::size_t>(integer(0, static_cast<std::int64_t>(n) - 1));
    }
    // k random bits (k <= 64) from one engine word.
    std::uint64_t bits(unsigned k) { return k == 0 ? 0 : engine_() >> (64 - k); }
};

}  // namespace ferrowick::support
