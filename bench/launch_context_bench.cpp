// Builds Zelvo's launch context end to end and reports how many heap
// allocations one build makes.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>

#include "context/launch_context.hpp"

namespace {
std::atomic<std::size_t> allocations{0};
}

// Every heap allocation, C++ or C, ends in malloc: count it there and hand
// over to the C library's own allocator.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* malloc(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}

namespace {

void BuildLaunchContext(benchmark::State& state) {
  std::size_t allocations_per_build = 0;
  for (auto _ : state) {
    const auto before = allocations.load(std::memory_order_relaxed);
    auto context = zelvo::build_launch_context({});
    allocations_per_build = allocations.load(std::memory_order_relaxed) - before;
    benchmark::DoNotOptimize(context);
  }
  state.counters["allocations"] = static_cast<double>(allocations_per_build);
}
BENCHMARK(BuildLaunchContext)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
