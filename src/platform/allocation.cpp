// Replaces every form of the global allocation and deallocation functions so
// that running out of heap is reported with the size asked for and ends the
// process at once through fail-fast. No form returns null or throws: the
// program has no road on which it could go on without the memory.

#include "platform/platform.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Writes the report from a fixed buffer: the heap cannot be used for it.
[[noreturn]] void report_exhaustion(std::size_t size) noexcept {
  constexpr char prefix[] = "memory allocation of ";
  constexpr char suffix[] = " bytes failed\n";
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, size).ptr;
  std::fwrite(prefix, 1, sizeof prefix - 1, stderr);
  std::fwrite(digits, 1, static_cast<std::size_t>(end - digits), stderr);
  std::fwrite(suffix, 1, sizeof suffix - 1, stderr);
  std::fflush(stderr);
  platform::fail_fast();
}

void* allocate(std::size_t size) noexcept {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) report_exhaustion(size);
  return memory;
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) noexcept {
  std::size_t align = static_cast<std::size_t>(alignment);
  if (align < sizeof(void*)) align = sizeof(void*);  // posix_memalign's least alignment
  void* memory = nullptr;
  if (posix_memalign(&memory, align, size == 0 ? 1 : size) != 0) report_exhaustion(size);
  return memory;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return allocate_aligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocate_aligned(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_aligned(size, alignment);
}

// malloc and posix_memalign memory are both released by free.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
