#pragma once
// Builds the application context on a thread of its own with a large stack,
// and hands the outcome back to the waiting main thread.

#include "platform/fatal.hpp"
#include "platform/platform.hpp"

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zelvo {

inline constexpr std::string_view context_builder_thread_name = "create the generated application context";
// 8 MiB of address space, committed only as the build uses it.
inline constexpr std::size_t context_builder_stack_reservation = 8'388'608;

namespace detail {

[[noreturn]] void stop_on_thread_creation_failure(const platform::OsError& error);
void join_or_stop(platform::Thread& thread);
[[noreturn]] void stop_after_failed_context_build();

}  // namespace detail

// Runs `build` under a fatal-failure catching scope on a new thread named
// context_builder_thread_name with `stack_reservation` bytes of stack, waits
// for it without a time limit and hands back what it built or the fatal
// failure that ended it. A thread that cannot be created or joined is a
// fatal failure on the calling thread.
template <class T>
std::expected<T, platform::FatalFailure> run_on_context_builder_thread(
    std::function<T()> build, std::size_t stack_reservation = context_builder_stack_reservation) {
  // The result slot: filled once by the thread; read here only after the
  // thread has ended, when this is its last holder.
  auto slot = std::make_shared<std::optional<std::expected<T, platform::FatalFailure>>>();
  auto thread = platform::spawn_thread(std::string(context_builder_thread_name), stack_reservation,
                                       [slot, build = std::move(build)]() mutable {
                                         slot->emplace(platform::catch_fatal(build));
                                       });
  if (!thread) detail::stop_on_thread_creation_failure(thread.error());
  detail::join_or_stop(*thread);
  return std::move(slot->value());
}

// The main thread's side: the built value, or, when the build ended by a
// fatal failure (already reported from the builder thread), one line saying
// the context failed and exit code 101 at once.
template <class T>
T build_on_context_builder_thread(std::function<T()> build) {
  auto outcome = run_on_context_builder_thread<T>(std::move(build));
  if (!outcome) detail::stop_after_failed_context_build();
  return std::move(*outcome);
}

}  // namespace zelvo
