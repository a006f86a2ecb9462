#include "ferrowick/support/nodepool.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

#include "ferrowick/support/alloctrace.h"
#include "ferrowick/support/sanitizers.h"

// Under the address sanitizer, room not handed out is poisoned, so that a use after release is
// caught as it is with the heap; and the blocks are roots of the leak check, which does not
// scan mapped memory by itself.
#if defined(FERROWICK_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define FERROWICK_POISON(pointer, bytes) ASAN_POISON_MEMORY_REGION(pointer, bytes)
#define FERROWICK_UNPOISON(pointer, bytes) ASAN_UNPOISON_MEMORY_REGION(pointer, bytes)
#define FERROWICK_ROOT(pointer, bytes) __lsan_register_root_region(pointer, bytes)
#define FERROWICK_UNROOT(pointer, bytes) __lsan_unregister_root_region(pointer, bytes)
#else
#define FERROWICK_POISON(pointer, bytes) ((void)(pointer), (void)(bytes))
#define FERROWICK_UNPOISON(pointer, bytes) ((void)(pointer), (void)(bytes))
#define FERROWICK_ROOT(pointer, bytes) ((void)(pointer), (void)(bytes))
#define FERROWICK_UNROOT(pointer, bytes) ((void)(pointer), (void)(bytes))
#endif

namespace ferrowick::support::nodepool {

namespace {

// The head of a block: how many of its objects are alive, plus OPEN while a thread still carves
// from it. The owning thread counts what it carves without atomics and settles the difference
// when it moves on, so that only releases touch the shared count.
struct Block {
    std::atomic<std::size_t> live;
};

constexpr std::size_t OPEN = std::size_t{1} << 62;  // more objects than any block can hold

// `bytes` rounded up to the pool's alignment: the room an object of that size takes.
constexpr std::size_t rounded(std::size_t bytes) noexcept { return (bytes + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT; }

constexpr std::size_t HEADER = rounded(sizeof(Block));
static_assert((BLOCK_SIZE & (BLOCK_SIZE - 1)) == 0, "blocks are found by masking an address");

std::atomic<std::size_t> held{0};

// Blocks are mapped from the system, not taken from the heap: aligned pieces that big would
// leave the heap's free lists in fragments. A freed block is kept for the next one, up to
// MAX_SPARE of them, so that the next parse does not fault its pages in afresh; beyond that it
// is unmapped and its pages go back at once.
constexpr std::size_t MAX_SPARE = 64;

// The spare blocks, linked through their first word.
struct Spare {
    Spare* next;
};
constinit std::mutex spare_lock;
Spare* spares = nullptr;
std::size_t spare_count = 0;

void* fresh_block() {
    // Twice the size, so that an aligned block lies inside; the rest is unmapped again.
    const std::size_t span = 2 * BLOCK_SIZE;
    void* mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + BLOCK_SIZE - 1) & ~(BLOCK_SIZE - 1);
    const std::uintptr_t tail = aligned + BLOCK_SIZE;
    if (aligned != start) ::munmap(mapped, aligned - start);
    if (tail != start + span) ::munmap(reinterpret_cast<void*>(tail), start + span - tail);
    return reinterpret_cast<void*>(aligned);
}

void* take_block() {
    void* block = nullptr;
    {
        const std::lock_guard hold(spare_lock);
        if (spares != nullptr) {
            FERROWICK_UNPOISON(spares, sizeof(Spare));
            block = std::exchange(spares, spares->next);
            --spare_count;
        }
    }
    if (block == nullptr) block = fresh_block();
    FERROWICK_ROOT(block, BLOCK_SIZE);
    alloctrace::note_mapped(block, BLOCK_SIZE);
    held.fetch_add(BLOCK_SIZE, std::memory_order_relaxed);
    return block;
}

void free_block(Block* block) noexcept {
    block->~Block();
    held.fetch_sub(BLOCK_SIZE, std::memory_order_relaxed);
    alloctrace::note_unmapped(block);
    FERROWICK_UNROOT(block, BLOCK_SIZE);
    {
        const std::lock_guard hold(spare_lock);
        if (spare_count < MAX_SPARE) {
            FERROWICK_POISON(block, BLOCK_SIZE);
            FERROWICK_UNPOISON(block, sizeof(Spare));
            spares = new (static_cast<void*>(block)) Spare{spares};
            FERROWICK_POISON(block, sizeof(Spare));
            ++spare_count;
            return;
        }
    }
    FERROWICK_UNPOISON(block, BLOCK_SIZE);
    ::munmap(block, BLOCK_SIZE);
}

// Takes `count` from the block's count; the last one frees the block.
void settle(Block* block, std::size_t count) noexcept {
    if (block->live.fetch_sub(count, std::memory_order_acq_rel) == count) free_block(block);
}

// The calling thread's current block and the room left in it.
struct Cursor {
    Block* block = nullptr;
    std::byte* next = nullptr;
    std::byte* end = nullptr;
    std::size_t carved = 0;

    Cursor() = default;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    ~Cursor() { close(); }

    void close() noexcept {
        if (block == nullptr) return;
        Block* done = block;
        block = nullptr;
        next = end = nullptr;
        settle(done, OPEN - carved);
    }

    void open() {
        close();
        void* memory = take_block();
        FERROWICK_UNPOISON(memory, HEADER);
        block = new (memory) Block{OPEN};
        next = static_cast<std::byte*>(memory) + HEADER;
        end = static_cast<std::byte*>(memory) + BLOCK_SIZE;
        carved = 0;
        FERROWICK_POISON(next, static_cast<std::size_t>(end - next));
    }
};

thread_local Cursor cursor;

}  // namespace

void* allocate(std::size_t bytes) {
    bytes = rounded(bytes);
    if (static_cast<std::size_t>(cursor.end - cursor.next) < bytes) cursor.open();
    std::byte* room = cursor.next;
    cursor.next += bytes;
    ++cursor.carved;
    FERROWICK_UNPOISON(room, bytes);
    return room;
}

void release(void* pointer, std::size_t bytes) noexcept {
    if (pointer == nullptr) return;
    FERROWICK_POISON(pointer, rounded(bytes));
    const auto address = reinterpret_cast<std::uintptr_t>(pointer);
    settle(reinterpret_cast<Block*>(address & ~(BLOCK_SIZE - 1)), 1);
}

std::size_t held_bytes() noexcept { return held.load(std::memory_order_relaxed); }

}  // namespace ferrowick::support::nodepool
