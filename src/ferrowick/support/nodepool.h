// Memory for the many small objects that a parse makes and that mostly die together: the nodes
// of a program model. Each thread carves them one after another from its current block; a block
// is free again when the last object carved from it is released, on whichever thread, and is
// kept for reuse (64 MiB at most) or given back to the system. Compared with one heap
// allocation per node this saves the allocator's header and rounding and most of its calls.
// Objects still alive keep their block, and nothing else, alive.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace ferrowick::support {

namespace nodepool {

// Blocks are this big and aligned to their size, so that an object's block is found from its
// address. Pages of a block that nothing was carved from yet take no memory.
inline constexpr std::size_t BLOCK_SIZE = std::size_t{1} << 20;
// Larger requests, and alignments above `ALIGNMENT`, go to the global operator new instead.
inline constexpr std::size_t MAX_OBJECT = 2048;
inline constexpr std::size_t ALIGNMENT = 8;

// Room for `bytes` (at most MAX_OBJECT) bytes, aligned to ALIGNMENT, in the calling thread's
// current block. Throws std::bad_alloc when no new block can be had.
void* allocate(std::size_t bytes);
// Gives back the room of an object of `bytes` bytes; the block goes when nothing carved from
// it is left.
void release(void* pointer, std::size_t bytes) noexcept;
// The bytes of the blocks in use now, by every thread (the unused end of each thread's current
// block included; the spare blocks kept for reuse not).
std::size_t held_bytes() noexcept;

}  // namespace nodepool

// A stateless allocator over the pool, for std::allocate_shared: the object and its reference
// counts share one piece of a block.
template <class T>
struct PoolAllocator {
    using value_type = T;

    PoolAllocator() noexcept = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)

    T* allocate(std::size_t count) {
        if (pooled(count)) return static_cast<T*>(nodepool::allocate(count * sizeof(T)));
        return std::allocator<T>().allocate(count);
    }
    void deallocate(T* pointer, std::size_t count) noexcept {
        if (pooled(count)) {
            nodepool::release(pointer, count * sizeof(T));
        } else {
            std::allocator<T>().deallocate(pointer, count);
        }
    }

    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept {
        return true;
    }

private:
    // Whether `count` objects take room in the pool (else the heap).
    static constexpr bool pooled(std::size_t count) noexcept {
        return alignof(T) <= nodepool::ALIGNMENT && count <= nodepool::MAX_OBJECT / sizeof(T);
    }
};

// std::make_shared with the object and its counts in the pool.
template <class T, class... Args>
std::shared_ptr<T> make_pooled(Args&&... args) {
    return std::allocate_shared<T>(PoolAllocator<T>(), std::forward<Args>(args)...);
}

}  // namespace ferrowick::support
