#include "ferrowick/support/alloctrace.h"

#include <gtest/gtest.h>

#include <cstring>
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

// Small blocks freed are handed out again (on the thread that freed them, whichever made them):
// a block handed out must hold the size asked and overlap no live block, whatever form freed it.
TEST(AllocTrace, FreedSmallBlocksComeBackWhole) {
    struct Block {
        unsigned char* bytes;
        std::size_t size;
        unsigned char mark;
    };
    const auto fill = [](Block& block) { std::memset(block.bytes, block.mark, block.size); };
    const auto whole = [](const Block& block) {
        for (std::size_t i = 0; i < block.size; ++i) {
            if (block.bytes[i] != block.mark) return false;
        }
        return true;
    };
    // Made on this thread; freed here and on another thread in every small-block form.
    std::vector<Block> blocks;
    for (std::size_t size = 1; size <= 600; size += 7) {
        blocks.push_back({static_cast<unsigned char*>(::operator new(size)), size, static_cast<unsigned char>(size)});
        fill(blocks.back());
    }
    auto free_block = [](const Block& block, std::size_t form) {
        switch (form % 3) {
            case 0: ::operator delete(block.bytes, block.size); break;
            case 1: ::operator delete(block.bytes); break;
            default: ::operator delete(block.bytes, std::nothrow); break;
        }
    };
    std::vector<Block> kept;
    std::vector<Block> freed_elsewhere;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i % 3 == 0) {
            kept.push_back(blocks[i]);
        } else if (i % 3 == 1) {
            free_block(blocks[i], i);
        } else {
            freed_elsewhere.push_back(blocks[i]);
        }
    }
    std::thread([&] {
        for (std::size_t i = 0; i < freed_elsewhere.size(); ++i) free_block(freed_elsewhere[i], i);
    }).join();
    // Taken again in every size, in both orders, next to the blocks still alive.
    for (int round = 0; round < 2; ++round) {
        std::vector<Block> again;
        for (std::size_t k = 0; k < 2 * blocks.size(); ++k) {
            const std::size_t size = round == 0 ? 1 + k * 5 % 600 : 600 - k * 3 % 600;
            again.push_back({static_cast<unsigned char*>(::operator new[](size)), size, static_cast<unsigned char>(0x80 | k)});
            fill(again.back());
        }
        for (const Block& block : again) EXPECT_TRUE(whole(block)) << "block of " << block.size;
        for (const Block& block : kept) EXPECT_TRUE(whole(block)) << "block of " << block.size;
        for (std::size_t k = 0; k < again.size(); ++k) {
            if (k % 2 == 0) {
                ::operator delete[](again[k].bytes, again[k].size);
            } else {
                ::operator delete[](again[k].bytes);
            }
        }
    }
    for (const Block& block : kept) ::operator delete(block.bytes, block.size);
}

}  // namespace
}  // namespace ferrowick::support::alloctrace
