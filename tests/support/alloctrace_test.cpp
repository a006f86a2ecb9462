#include "ferrowick/support/alloctrace.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace ferrowick::support::alloctrace {
namespace {

constexpr std::size_t MIB = 1048576;

// Other allocations of the test itself may be traced too; they stay far below these sizes.
constexpr std::size_t SLACK = 64 * 1024;

TEST(AllocTrace, CountsBlocksSinceTheStartOnly) {
    auto before = std::make_unique<char[]>(MIB);
    start();
    ASSERT_TRUE(is_tracing());
    before.reset();  // allocated before the start: not subtracted
    EXPECT_LT(traced_memory().current, SLACK);
    {
        auto block = std::make_unique<char[]>(MIB);
        EXPECT_GE(traced_memory().current, MIB);
    }
    const TracedMemory after = traced_memory();
    EXPECT_LT(after.current, SLACK);
    EXPECT_GE(after.peak, MIB);
    EXPECT_LT(after.peak, MIB + SLACK);
    stop();
    EXPECT_FALSE(is_tracing());
    EXPECT_EQ(traced_memory().peak, 0U);
    // A new start begins with a new peak.
    start();
    EXPECT_LT(traced_memory().peak, SLACK);
    stop();
}

TEST(AllocTrace, EveryFormOfTheAllocationFunctions) {
    start();
    void* plain = ::operator new(MIB);
    void* array = ::operator new[](MIB);
    void* nothrow = ::operator new(MIB, std::nothrow);
    void* aligned = ::operator new(MIB, std::align_val_t{256});
    void* aligned_array = ::operator new[](MIB, std::align_val_t{4096}, std::nothrow);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 256, 0U);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned_array) % 4096, 0U);
    EXPECT_GE(traced_memory().current, 5 * MIB);
    ::operator delete(plain, MIB);
    ::operator delete[](array);
    ::operator delete(nothrow, std::nothrow);
    ::operator delete(aligned, MIB, std::align_val_t{256});
    ::operator delete[](aligned_array, std::align_val_t{4096}, std::nothrow);
    EXPECT_LT(traced_memory().current, SLACK);
    EXPECT_GE(traced_memory().peak, 5 * MIB);
    stop();
}

TEST(AllocTrace, OtherThreadsCountAndManyBlocksAreTracked) {
    start();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            std::vector<std::unique_ptr<int>> blocks;
            for (int i = 0; i < 20000; ++i) blocks.push_back(std::make_unique<int>(i));
        });
    }
    for (std::thread& thread : threads) thread.join();
    const TracedMemory after = traced_memory();
    EXPECT_LT(after.current, SLACK);
    EXPECT_GE(after.peak, 20000 * sizeof(int));
    stop();
}

}  // namespace
}  // namespace ferrowick::support::alloctrace
