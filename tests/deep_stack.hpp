#pragma once
// A body that needs several MiB of stack: more than a small default stack
// holds, less than the context builder's reservation.

#include <cstddef>

namespace test_support {

inline constexpr std::size_t deep_stack_bytes = 6 << 20;

// Touches every page of a 6 MiB stack array; volatile so none of it is
// optimised away. Returns the number of pages touched.
[[gnu::noinline]] inline std::size_t touch_deep_stack() {
  volatile char block[deep_stack_bytes];
  std::size_t pages = 0;
  for (std::size_t at = 0; at < deep_stack_bytes; at += 4096) {
    block[at] = 1;
    pages += static_cast<std::size_t>(block[at]);
  }
  return pages;
}

}  // namespace test_support
