#include "ferrowick/support/random.h"

#include <gtest/gtest.h>

#include <random>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace ferrowick::support {
namespace {

TEST(Rng, SameSeedSameDraws) {
    Rng a(42), b(42), c(-42);
    std::vector<double> da, db, dc;
    for (int i = 0; i < 5; ++i) {
        da.push_back(a.random());
        db.push_back(b.random());
        dc.push_back(c.random());
    }
    EXPECT_EQ(da, db);
    EXPECT_NE(da, dc);
}

// The engine gives the words of std::mt19937_64 for the same seed, from the first on and
// across several regenerations of its 312-word state, whatever the seed's sign or size.
TEST(Rng, EngineGivesTheStandardStream) {
    for (const std::int64_t seed : {std::int64_t{0}, std::int64_t{42}, std::int64_t{-42}, INT64_MIN, INT64_MAX}) {
        std::mt19937_64 standard(static_cast<std::uint64_t>(seed));
        Rng rng(seed);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(rng.engine()(), standard()) << seed << " draw " << i;
    }
}

TEST(Rng, DrawsStayInTheirRanges) {
    Rng rng(7);
    std::set<std::int64_t> seen;
    for (int i = 0; i < 2000; ++i) {
        double u = rng.random();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        double r = rng.uniform(-10000, 10000);
        ASSERT_GE(r, -10000.0);
        ASSERT_LT(r, 10000.0);
        std::int64_t k = rng.integer(1, 6);
        ASSERT_GE(k, 1);
        ASSERT_LE(k, 6);
        seen.insert(k);
    }
    EXPECT_EQ(seen.size(), 6u);  // every face turns up
    EXPECT_EQ(rng.integer(5, 5), 5);
    Rng one(11), other(11);
    (void)one.integer(5, 5);
    (void)other.engine()();
    EXPECT_EQ(one.random(), other.random());                  // a one-value range still moves the stream
    EXPECT_GE(rng.integer(INT64_MIN, INT64_MAX), INT64_MIN);  // full 64-bit span
    EXPECT_THROW(rng.integer(2, 1), std::invalid_argument);
    const std::vector<std::string> empty;
    EXPECT_THROW(rng.choice(empty), std::invalid_argument);
}

TEST(Rng, BigIntegersReachPast64Bits) {
    Rng rng(1);
    Decimal lo = Decimal::from_int(0);
    Decimal hi = *Decimal::from_text("9999999999999999999999999999999");  // 31 digits
    bool past_64_bits = false;
    for (int i = 0; i < 200; ++i) {
        Decimal d = rng.integer(lo, hi);
        ASSERT_FALSE(d < lo);
        ASSERT_FALSE(hi < d);
        ASSERT_EQ(d.exponent(), 0);
        if (d.digit_count() > 20) past_64_bits = true;
    }
    EXPECT_TRUE(past_64_bits);
    EXPECT_EQ(rng.integer(hi, hi), hi);
    EXPECT_THROW(rng.integer(hi, lo), std::invalid_argument);
    EXPECT_THROW(rng.integer(*Decimal::from_text("0.5"), hi), std::invalid_argument);
}

TEST(Rng, ChoiceKeepsWrittenOrderAndCoversEveryElement) {
    Rng rng(3);
    const std::vector<std::string> items{"Y", "N"};
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) seen.insert(rng.choice(items));
    EXPECT_EQ(seen.size(), 2u);
    // A choice is one integer draw over the indexes: the same stream picks the same index.
    Rng a(9), b(9);
    EXPECT_EQ(a.choice(std::string_view("ABCDEFGH")), std::string_view("ABCDEFGH")[b.integer(0, 7)]);
}

}  // namespace
}  // namespace ferrowick::support
