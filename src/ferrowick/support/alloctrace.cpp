#include "ferrowick/support/alloctrace.h"
#include "ferrowick/support/sanitizers.h"

#include <dlfcn.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/mman.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#if defined(FERROWICK_ADDRESS_SANITIZER)
#define FERROWICK_TRACE_THROUGH_SANITIZER 1
// The sanitizer runtime's hook registration (GCC ships no header that declares it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace ferrowick::support::alloctrace {

namespace {

// The side table of traced blocks: address -> size, open addressing with linear probing and
// backward-shift deletion. Its storage comes from mmap, so that it never allocates through the
// functions it traces. Guarded by `table_lock`, which is only taken while tracing is on.
struct Slot {
    std::uintptr_t address;  // 0: empty
    std::size_t size;
};

std::atomic<bool> tracing{false};
std::atomic<std::size_t> current_bytes{0};
std::atomic<std::size_t> peak_bytes{0};
constinit std::mutex table_lock;
Slot* slots = nullptr;
std::size_t capacity = 0;  // a power of two, or 0
std::size_t used = 0;

std::size_t home(std::uintptr_t address) {
    std::uint64_t h = address;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return static_cast<std::size_t>(h) & (capacity - 1);
}

Slot* map_slots(std::size_t count) {
    void* memory = ::mmap(nullptr, count * sizeof(Slot), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : static_cast<Slot*>(memory);  // zero-filled
}

void release_table() {
    if (slots) ::munmap(slots, capacity * sizeof(Slot));
    slots = nullptr;
    capacity = 0;
    used = 0;
}

void place(Slot slot) {
    std::size_t i = home(slot.address);
    while (slots[i].address != 0) i = (i + 1) & (capacity - 1);
    slots[i] = slot;
}

// Keeps the table at most half full; false when no memory is left (the block goes untraced).
bool make_room() {
    if (capacity != 0 && (used + 1) * 2 <= capacity) return true;
    const std::size_t new_capacity = capacity == 0 ? 4096 : capacity * 2;
    Slot* new_slots = map_slots(new_capacity);
    if (!new_slots) return false;
    Slot* old_slots = slots;
    const std::size_t old_capacity = capacity;
    slots = new_slots;
    capacity = new_capacity;
    for (std::size_t i = 0; i < old_capacity; ++i) {
        if (old_slots[i].address != 0) place(old_slots[i]);
    }
    if (old_slots) ::munmap(old_slots, old_capacity * sizeof(Slot));
    return true;
}

// The slow paths below run only while tracing is on; the checks in front of them are inlined
// into every allocation and release, which pay nothing more than one relaxed load otherwise.
[[gnu::noinline]] void trace_allocation(const volatile void* pointer, std::size_t size) noexcept {
    std::lock_guard lock(table_lock);
    if (!tracing.load(std::memory_order_relaxed) || !make_room()) return;
    place({reinterpret_cast<std::uintptr_t>(pointer), size});
    ++used;
    const std::size_t now = current_bytes.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t peak = peak_bytes.load(std::memory_order_relaxed);
    while (now > peak && !peak_bytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

[[gnu::noinline]] void trace_release(const volatile void* pointer) noexcept {
    std::lock_guard lock(table_lock);
    if (capacity == 0) return;
    const auto address = reinterpret_cast<std::uintptr_t>(pointer);
    std::size_t i = home(address);
    while (slots[i].address != address) {
        if (slots[i].address == 0) return;  // not traced: allocated before the start
        i = (i + 1) & (capacity - 1);
    }
    current_bytes.fetch_sub(slots[i].size, std::memory_order_relaxed);
    --used;
    // Backward-shift deletion keeps every probe run unbroken without tombstones.
    std::size_t hole = i;
    for (std::size_t j = (i + 1) & (capacity - 1); slots[j].address != 0; j = (j + 1) & (capacity - 1)) {
        const std::size_t want = home(slots[j].address);
        const bool stays = hole <= j ? (hole < want && want <= j) : (hole < want || want <= j);
        if (stays) continue;
        slots[hole] = slots[j];
        hole = j;
    }
    slots[hole] = {0, 0};
}

inline void note_allocation(const volatile void* pointer, std::size_t size) noexcept {
    if (tracing.load(std::memory_order_relaxed) && pointer != nullptr) [[unlikely]] trace_allocation(pointer, size);
}

inline void note_release(const volatile void* pointer) noexcept {
    if (tracing.load(std::memory_order_relaxed) && pointer != nullptr) [[unlikely]] trace_release(pointer);
}

#if defined(FERROWICK_TRACE_THROUGH_SANITIZER)
void install_sanitizer_hooks() {
    static const bool installed = [] {
        __sanitizer_install_malloc_and_free_hooks(note_allocation, note_release);
        return true;
    }();
    (void)installed;
}
#endif

}  // namespace

bool is_tracing() noexcept { return tracing.load(std::memory_order_relaxed); }

bool in_effect() noexcept {
#if defined(FERROWICK_TRACE_THROUGH_SANITIZER)
    return true;
#else
    // The operator new the dynamic linker gives the process must lie in the same object as this
    // unit; a program linked statically, without a dynamic symbol table, has only ours.
    const void* used = ::dlsym(RTLD_DEFAULT, "_Znwm");
    Dl_info used_in{};
    Dl_info ours{};
    if (used == nullptr || ::dladdr(used, &used_in) == 0) return true;
    if (::dladdr(reinterpret_cast<const void*>(&home), &ours) == 0) return true;
    return used_in.dli_fbase == ours.dli_fbase;
#endif
}

void note_mapped(const void* pointer, std::size_t bytes) noexcept { note_allocation(pointer, bytes); }
void note_unmapped(const void* pointer) noexcept { note_release(pointer); }

void start() noexcept {
#if defined(FERROWICK_TRACE_THROUGH_SANITIZER)
    install_sanitizer_hooks();
#endif
    std::lock_guard lock(table_lock);
    if (tracing.load(std::memory_order_relaxed)) return;
    release_table();
    current_bytes.store(0, std::memory_order_relaxed);
    peak_bytes.store(0, std::memory_order_relaxed);
    tracing.store(true, std::memory_order_relaxed);
}

void stop() noexcept {
    std::lock_guard lock(table_lock);
    tracing.store(false, std::memory_order_relaxed);
    release_table();
    current_bytes.store(0, std::memory_order_relaxed);
    peak_bytes.store(0, std::memory_order_relaxed);
}

TracedMemory traced_memory() noexcept {
    std::lock_guard lock(table_lock);
    if (!tracing.load(std::memory_order_relaxed)) return {};
    return {current_bytes.load(std::memory_order_relaxed), peak_bytes.load(std::memory_order_relaxed)};
}

}  // namespace ferrowick::support::alloctrace

#if !defined(FERROWICK_TRACE_THROUGH_SANITIZER)
// ---------------------------------------------------------------- the global allocation functions
// Every form, on malloc and free (with a cache of small blocks in front), so that a block from
// any form may go to any matching delete.

namespace {

using ferrowick::support::alloctrace::note_allocation;
using ferrowick::support::alloctrace::note_release;

#if defined(__GLIBC__)
// Small blocks freed on a thread are kept for its next allocations, up to KEPT_BYTES of them: a
// program model is thousands of small strings and vectors that die together, and the parse
// that follows builds as many again. Taking one back or keeping one is a few instructions, where
// malloc's own per-thread cache (seven of each size) soon hands over to its bins. A block is
// filed by the size its sized delete gives (a small block is asked of malloc rounded up to its
// list's size), else by what malloc_usable_size says it holds; list k holds blocks of at least
// 16k - 8 bytes. Kept blocks count as in use to mallinfo.
constexpr std::size_t SIZE_STEP = 16;
constexpr std::size_t SIZE_CLASSES = 33;
constexpr std::size_t LARGEST_KEPT = SIZE_STEP * (SIZE_CLASSES - 1) - 8;
constexpr std::size_t KEPT_BYTES = std::size_t{8} << 20;

struct KeptBlock {
    KeptBlock* next;
};

enum class CacheState : unsigned char { UNUSED, OPEN, CLOSED };

struct BlockCache {
    std::array<KeptBlock*, SIZE_CLASSES> heads;
    std::size_t kept_bytes;
    CacheState state;
};
constinit thread_local BlockCache block_cache{};

// The list whose blocks hold `size` bytes at least; what malloc is asked for a block of `size`.
constexpr std::size_t class_for_request(std::size_t size) noexcept { return (size + 8 + SIZE_STEP - 1) / SIZE_STEP; }
constexpr std::size_t asked_size(std::size_t size) noexcept {
    return size <= LARGEST_KEPT ? class_for_request(size) * SIZE_STEP - 8 : size;
}
// The list that a block holding `usable` bytes joins.
constexpr std::size_t class_for_block(std::size_t usable) noexcept { return (usable + 8) / SIZE_STEP; }

// Gives the kept blocks back to malloc when the thread ends; blocks freed after that go to
// free at once.
struct CacheCloser {
    CacheCloser() = default;
    CacheCloser(const CacheCloser&) = delete;
    CacheCloser& operator=(const CacheCloser&) = delete;
    ~CacheCloser() {
        BlockCache& cache = block_cache;
        cache.state = CacheState::CLOSED;
        for (std::size_t k = 0; k < SIZE_CLASSES; ++k) {
            while (KeptBlock* block = cache.heads[k]) {
                cache.heads[k] = block->next;
                std::free(block);
            }
        }
        cache.kept_bytes = 0;
    }
};

[[gnu::noinline]] void open_cache() {
    thread_local CacheCloser closer;
    (void)closer;
    block_cache.state = CacheState::OPEN;
}

// A kept block for `size` bytes, or nullptr.
inline void* take_kept(std::size_t size) noexcept {
    if (size > LARGEST_KEPT) return nullptr;
    BlockCache& cache = block_cache;
    const std::size_t k = class_for_request(size);
    KeptBlock* block = cache.heads[k];
    if (block == nullptr) return nullptr;
    cache.heads[k] = block->next;
    cache.kept_bytes -= k * SIZE_STEP;
    return block;
}

// Keeps a block of `size` bytes (from a sized delete) on a thread whose cache is open, when
// there is room; false when the block takes the path of `keep`.
inline bool keep_sized(void* pointer, std::size_t size) noexcept {
    if (pointer == nullptr || size - 1 >= LARGEST_KEPT) return false;
    BlockCache& cache = block_cache;
    const std::size_t k = class_for_request(size);
    if (cache.state != CacheState::OPEN || cache.kept_bytes + k * SIZE_STEP > KEPT_BYTES) return false;
    cache.heads[k] = new (pointer) KeptBlock{cache.heads[k]};
    cache.kept_bytes += k * SIZE_STEP;
    return true;
}

// Keeps a block that is being freed, whose size its sized delete gives (0: not given); false
// when it goes to free.
inline bool keep(void* pointer, std::size_t size) noexcept {
    BlockCache& cache = block_cache;
    if (cache.state != CacheState::OPEN) {
        if (cache.state == CacheState::CLOSED) return false;
        open_cache();
    }
    const std::size_t k = size != 0 && size <= LARGEST_KEPT ? class_for_request(size)
                                                            : class_for_block(::malloc_usable_size(pointer));
    if (k >= SIZE_CLASSES || cache.kept_bytes + k * SIZE_STEP > KEPT_BYTES) return false;
    cache.heads[k] = new (pointer) KeptBlock{cache.heads[k]};
    cache.kept_bytes += k * SIZE_STEP;
    return true;
}
#else
inline void* take_kept(std::size_t) noexcept { return nullptr; }
constexpr std::size_t asked_size(std::size_t size) noexcept { return size; }
inline bool keep_sized(void*, std::size_t) noexcept { return false; }
inline bool keep(void*, std::size_t) noexcept { return false; }
#endif

// The allocation functions test the cache inline and leave the rest to the functions below.
[[gnu::noinline]] void* allocate_from_malloc(std::size_t size) {
    for (;;) {
        if (void* pointer = std::malloc(asked_size(size))) {
            note_allocation(pointer, size);
            return pointer;
        }
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void* allocate(std::size_t size) {
    if (size == 0) size = 1;
    if (void* kept = take_kept(size)) {
        note_allocation(kept, size);
        return kept;
    }
    return allocate_from_malloc(size);
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
    if (size == 0) size = 1;
    std::size_t align = static_cast<std::size_t>(alignment);
    if (align < sizeof(void*)) align = sizeof(void*);
    for (;;) {
        void* pointer = nullptr;
        if (::posix_memalign(&pointer, align, size) == 0) {
            note_allocation(pointer, size);
            return pointer;
        }
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

template <class Allocate>
void* allocate_nothrow(Allocate allocate_or_throw) noexcept {
    try {
        return allocate_or_throw();
    } catch (...) {
        return nullptr;
    }
}

[[gnu::noinline]] void keep_or_free(void* pointer, std::size_t size) noexcept {
    if (pointer != nullptr && keep(pointer, size)) return;
    std::free(pointer);
}

void release(void* pointer, std::size_t size = 0) noexcept {
    note_release(pointer);
    if (!keep_sized(pointer, size)) keep_or_free(pointer, size);
}

// Blocks of the aligned forms go back to malloc directly.
void release_aligned(void* pointer) noexcept {
    note_release(pointer);
    std::free(pointer);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate_nothrow([size] { return allocate(size); });
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate_nothrow([size] { return allocate(size); });
}
void* operator new(std::size_t size, std::align_val_t alignment) { return allocate_aligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocate_aligned(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate_nothrow([=] { return allocate_aligned(size, alignment); });
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate_nothrow([=] { return allocate_aligned(size, alignment); });
}

void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { release(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t size) noexcept { release(pointer, size); }
void operator delete[](void* pointer, std::size_t size) noexcept { release(pointer, size); }
void operator delete(void* pointer, std::align_val_t) noexcept { release_aligned(pointer); }
void operator delete[](void* pointer, std::align_val_t) noexcept { release_aligned(pointer); }
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept { release_aligned(pointer); }
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept { release_aligned(pointer); }
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { release_aligned(pointer); }
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { release_aligned(pointer); }
#endif
