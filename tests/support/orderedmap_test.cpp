#include "ferrowick/support/orderedmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ferrowick::support {
namespace {

std::vector<std::string> keys_of(const OrderedMap<int>& map) {
    std::vector<std::string> out;
    for (const auto& [key, value] : map) out.push_back(key);
    return out;
}

// Small maps are searched in order and larger ones through their index: lookups, insertion
// order and re-assignment agree on both sides of the threshold, in copies and after a clear.
TEST(OrderedMap, LooksUpAndKeepsOrderOnBothSidesOfTheIndexThreshold) {
    const std::size_t T = OrderedMap<int>::INDEXED_FROM;
    for (const std::size_t count : {std::size_t{1}, T - 1, T, T + 1, 3 * T}) {
        SCOPED_TRACE(count);
        OrderedMap<int> map;
        std::vector<std::string> expected;
        // Keys inserted in descending order, so that the map's order is not the sorted one.
        for (std::size_t i = count; i-- > 0;) {
            map["K" + std::to_string(i)] = static_cast<int>(i);
            expected.push_back("K" + std::to_string(i));
        }
        map["K0"] = -1;  // re-assignment keeps the key's place
        const OrderedMap<int> copy = map;
        for (const OrderedMap<int>* m : {static_cast<const OrderedMap<int>*>(&map), &copy}) {
            EXPECT_EQ(m->size(), count);
            EXPECT_EQ(keys_of(*m), expected);
            for (std::size_t i = 1; i < count; ++i) EXPECT_EQ(m->at("K" + std::to_string(i)), static_cast<int>(i));
            EXPECT_EQ(m->at("K0"), -1);
            EXPECT_EQ(m->find("K" + std::to_string(count)), nullptr);
            EXPECT_FALSE(m->contains(""));
            EXPECT_THROW((void)m->at("missing"), std::out_of_range);
        }
        map.clear();
        EXPECT_TRUE(map.empty());
        EXPECT_EQ(map.find("K0"), nullptr);
        for (std::size_t i = 0; i < count; ++i) map["N" + std::to_string(i)] = 1;
        EXPECT_EQ(map.size(), count);
        EXPECT_EQ(map.find("K1"), nullptr);
        EXPECT_NE(map.find("N" + std::to_string(count - 1)), nullptr);
    }
}

}  // namespace
}  // namespace ferrowick::support
