// The flat address set agrees with a node-based set on any sequence of inserts and lookups,
// through every growth of its table.
#include <gtest/gtest.h>

#include <random>
#include <unordered_set>
#include <vector>

#include "ferrowick/support/addressset.h"

namespace ferrowick::support {
namespace {

TEST(AddressSet, AgreesWithAStandardSetThroughGrowth) {
    // Addresses as real objects give them: one array of aligned slots, visited at random with
    // repeats, so that runs of neighbours and revisits both occur.
    std::vector<double> objects(20000);
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, objects.size() - 1);
    AddressSet set;
    std::unordered_set<const void*> expected;
    for (int step = 0; step < 60000; ++step) {
        const void* address = &objects[pick(random)];
        ASSERT_EQ(set.contains(address), expected.contains(address)) << step;
        ASSERT_EQ(set.insert(address), expected.insert(address).second) << step;
        ASSERT_TRUE(set.contains(address));
    }
    EXPECT_EQ(set.size(), expected.size());
    for (const double& object : objects) EXPECT_EQ(set.contains(&object), expected.contains(&object));
}

TEST(AddressSet, ReusedAfterClearAndReserveAgreesWithAFreshSet) {
    // A set reused walk after walk: cleared with members in its table, reserved past and below
    // its size, it holds exactly what was added since the last clear.
    std::vector<int> objects(3000);
    AddressSet set;
    for (const std::size_t count : {std::size_t{3000}, std::size_t{10}, std::size_t{1500}}) {
        set.clear();
        EXPECT_EQ(set.size(), 0U);
        for (std::size_t i = 0; i < objects.size(); ++i) EXPECT_FALSE(set.contains(&objects[i])) << count;
        for (std::size_t i = 0; i < count / 2; ++i) EXPECT_TRUE(set.insert(&objects[i]));
        set.reserve(count);
        for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(set.insert(&objects[i]), i >= count / 2) << count;
        EXPECT_EQ(set.size(), count);
        for (std::size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(set.contains(&objects[i]), i < count);
    }
}

TEST(AddressSet, ClearedWalkAfterWalkHoldsOnlyTheLastWalk) {
    // More clears than a slot's stamp can tell apart: after each, the set holds the members
    // added since, whatever earlier walks left in the table (and through a growth midway).
    std::vector<int> objects(600);
    AddressSet set;
    for (std::size_t walk = 0; walk < 700; ++walk) {
        set.clear();
        const std::size_t first = walk % 7 * 50;
        const std::size_t count = walk == 400 ? objects.size() - first : 40 + walk % 3;
        for (std::size_t i = first; i < first + count; ++i) ASSERT_TRUE(set.insert(&objects[i])) << walk;
        ASSERT_FALSE(set.insert(&objects[first])) << walk;
        ASSERT_EQ(set.size(), count) << walk;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            ASSERT_EQ(set.contains(&objects[i]), i >= first && i < first + count) << walk << " " << i;
        }
    }
}

TEST(AddressSet, NullIsNeverAMember) {
    AddressSet set;
    EXPECT_FALSE(set.contains(nullptr));
    EXPECT_FALSE(set.insert(nullptr));
    EXPECT_FALSE(set.contains(nullptr));
    EXPECT_EQ(set.size(), 0U);
}

}  // namespace
}  // namespace ferrowick::support
