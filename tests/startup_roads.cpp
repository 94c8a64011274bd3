// Runs one failure road of start-up in a process of its own, so a test can
// check what reaches the standard error stream and how the process ends.
//   startup_roads builder-fatal | main-fatal | builder-exception | main-exception | thread-exception |
//                 builder-bad-alloc | heap-exhaustion | thread-creation | stack <reservation>

#include "deep_stack.hpp"
#include "platform/fatal.hpp"
#include "startup/context_builder_thread.hpp"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>

namespace {

// Large enough that no allocator can serve it, small enough to be a valid size.
constexpr std::size_t unservable_size = std::size_t{1} << 50;

int run(std::string_view road, const char* argument) {
  if (road == "builder-fatal") {
    zelvo::build_on_context_builder_thread<int>([]() -> int { platform::fatal("the context could not be built"); });
  } else if (road == "main-fatal") {
    platform::fatal("start-up could not go on");
  } else if (road == "builder-exception") {
    zelvo::build_on_context_builder_thread<int>([]() -> int { throw std::runtime_error("no context today"); });
  } else if (road == "main-exception") {
    throw std::runtime_error("start-up threw");
  } else if (road == "thread-exception") {
    auto thread = platform::spawn_thread("worker", 1 << 20, [] { throw 7; });
    if (!thread || !thread->join()) return 2;
  } else if (road == "builder-bad-alloc") {
    zelvo::build_on_context_builder_thread<int>([]() -> int { throw std::bad_alloc(); });
  } else if (road == "heap-exhaustion") {
    void* volatile memory = ::operator new(unservable_size);
    std::printf("allocated %p\n", memory);
  } else if (road == "thread-creation") {
    (void)zelvo::run_on_context_builder_thread<int>([] { return 0; }, std::numeric_limits<std::size_t>::max() / 2);
  } else if (road == "stack" && argument != nullptr) {
    auto thread = platform::spawn_thread("deep", std::strtoull(argument, nullptr, 10),
                                         [] { std::printf("touched %zu pages\n", test_support::touch_deep_stack()); });
    if (!thread || !thread->join()) return 2;
    return 0;
  } else {
    std::fprintf(stderr, "unknown road\n");
    return 2;
  }
  std::printf("went on after the road\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return argc < 2 ? 2 : run(argv[1], argc > 2 ? argv[2] : nullptr); }
