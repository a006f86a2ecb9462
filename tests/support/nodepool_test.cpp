// The node pool hands out distinct, aligned room that keeps what is written into it, and gives
// a block back when the last object carved from it goes, whichever thread made or releases it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "ferrowick/support/nodepool.h"

namespace ferrowick::support {
namespace {

// An object of `Size` bytes that can tell whether its bytes survived.
template <std::size_t Size>
struct Filled {
    explicit Filled(std::uint8_t seed) : seed(seed) {
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(seed + i);
    }
    bool intact() const {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] != static_cast<std::uint8_t>(seed + i)) return false;
        }
        return true;
    }
    std::uint8_t seed;
    std::array<std::uint8_t, Size> bytes{};
};

// Objects of several sizes, enough to fill several blocks.
struct Objects {
    std::vector<std::shared_ptr<Filled<40>>> small;
    std::vector<std::shared_ptr<Filled<300>>> large;

    void make(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            small.push_back(make_pooled<Filled<40>>(static_cast<std::uint8_t>(i)));
            large.push_back(make_pooled<Filled<300>>(static_cast<std::uint8_t>(i * 7)));
        }
    }
    bool intact() const {
        for (const auto& object : small) {
            if (!object->intact()) return false;
        }
        for (const auto& object : large) {
            if (!object->intact()) return false;
        }
        return true;
    }
};

TEST(NodePool, ObjectsKeepTheirBytesAndAlignment) {
    Objects objects;
    objects.make(3000);
    EXPECT_TRUE(objects.intact());
    for (const auto& object : objects.large) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(object.get()) % alignof(Filled<300>), 0U);
    }
    // Releasing every other object leaves the others as they were.
    for (std::size_t i = 0; i < objects.small.size(); i += 2) objects.small[i].reset();
    for (std::size_t i = 1; i < objects.small.size(); i += 2) EXPECT_TRUE(objects.small[i]->intact());
}

TEST(NodePool, BlocksGoBackWhenTheirLastObjectGoesOnAnotherThread) {
    const std::size_t before = nodepool::held_bytes();
    Objects objects;
    // Made on a thread that ends: its current block is no longer carved from.
    std::thread([&objects] { objects.make(5000); }).join();
    EXPECT_GE(nodepool::held_bytes(), before + 2 * nodepool::BLOCK_SIZE);
    EXPECT_TRUE(objects.intact());
    objects.large.clear();
    EXPECT_GT(nodepool::held_bytes(), before);
    objects.small.clear();
    EXPECT_EQ(nodepool::held_bytes(), before);
}

TEST(NodePool, TheCountsOutliveTheObjectWhileAWeakReferenceDoes) {
    const std::size_t before = nodepool::held_bytes();
    std::weak_ptr<Filled<64>> watcher;
    std::shared_ptr<Filled<64>> object;
    std::thread([&] {
        object = make_pooled<Filled<64>>(3);
        watcher = object;
    }).join();
    object.reset();
    EXPECT_TRUE(watcher.expired());
    EXPECT_EQ(nodepool::held_bytes(), before + nodepool::BLOCK_SIZE);
    watcher.reset();
    EXPECT_EQ(nodepool::held_bytes(), before);
}

TEST(NodePool, ObjectsMadeOnManyThreadsAtOnce) {
    const std::size_t before = nodepool::held_bytes();
    std::vector<Objects> per_thread(8);
    std::vector<std::thread> threads;
    for (Objects& objects : per_thread) threads.emplace_back([&objects] { objects.make(2000); });
    for (std::thread& thread : threads) thread.join();
    for (const Objects& objects : per_thread) EXPECT_TRUE(objects.intact());
    // Released all at once from several threads, not the ones that made them.
    threads.clear();
    for (std::size_t i = 0; i < per_thread.size(); ++i) {
        threads.emplace_back([&per_thread, i] { per_thread[(i + 3) % per_thread.size()] = Objects(); });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(nodepool::held_bytes(), before);
}

TEST(NodePool, LargeAndOverAlignedObjectsTakeTheHeap) {
    struct alignas(32) Wide {
        std::array<char, 32> bytes{};
    };
    const std::size_t before = nodepool::held_bytes();
    std::shared_ptr<Filled<nodepool::MAX_OBJECT>> large;
    std::shared_ptr<Wide> wide;
    std::thread([&] {
        large = make_pooled<Filled<nodepool::MAX_OBJECT>>(1);
        wide = make_pooled<Wide>();
    }).join();
    EXPECT_EQ(nodepool::held_bytes(), before);
    EXPECT_TRUE(large->intact());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide.get()) % 32, 0U);
}

}  // namespace
}  // namespace ferrowick::support
