#pragma once
// Over-aligned heap memory, for the replaced allocation functions: each
// system has its own call for it, and memory from it is released by its own
// call (on Windows, free() must not see it).

#include <cstddef>

namespace platform::detail {

// `alignment` is a power of two of at least sizeof(void*). Null when the
// heap cannot serve the request.
void* allocate_aligned_or_null(std::size_t size, std::size_t alignment) noexcept;

// Releases memory from allocate_aligned_or_null; null is allowed.
void release_aligned(void* memory) noexcept;

}  // namespace platform::detail
