#pragma once
// Allocation tracing, process-wide: while tracing is on, the bytes of the blocks allocated since
// tracing started, less those of them freed since; and the peak of that count. Blocks allocated
// before the start are never subtracted. It counts through the global allocation functions
// (every form of operator new and delete, which the library replaces); with tracing off an
// allocation costs one relaxed atomic load more. In builds under the address sanitizer, whose
// allocator takes the allocation functions, it counts through the sanitizer's allocation hooks
// instead, and so sees malloc as well.

#include <cstddef>

namespace ferrowick::support::alloctrace {

/// Whether tracing is on.
bool is_tracing() noexcept;
/// Whether tracing sees the process's allocations: false when the allocation functions the
/// process uses are not the library's (a program whose link order lets the C++ runtime's own
/// operator new win), so that tracing would count nothing. malloc from C code is never counted
/// outside sanitizer builds.
bool in_effect() noexcept;
/// Turns tracing on with current and peak at 0 (a no-op when it is on already).
void start() noexcept;
/// Turns tracing off and forgets what was traced.
void stop() noexcept;

struct TracedMemory {
    std::size_t current = 0;
    std::size_t peak = 0;
};
/// The traced byte counts now (both 0 when tracing is off).
TracedMemory traced_memory() noexcept;

/// Counts memory that the library maps itself, outside the allocation functions (the node
/// pool's blocks), as a block allocated or freed.
void note_mapped(const void* pointer, std::size_t bytes) noexcept;
void note_unmapped(const void* pointer) noexcept;

}  // namespace ferrowick::support::alloctrace
