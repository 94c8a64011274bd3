/*
 * Stops the process when the context-builder thread cannot be created or joined, reporting the
 * operating-system error through platform::fatal, or when the build itself failed.
 */
#include "startup/context_builder_thread.hpp"

#include <cstdio>
#include <cstdlib>

namespace zelvo::detail {

void stop_on_thread_creation_failure(const platform::OsError& error) {
  platform::fatal("unable to create thread with 8MiB stack: " + error.describe());
}

void join_or_stop(platform::Thread& thread) {
  if (auto joined = thread.join(); !joined) {
    platform::fatal("unable to join the thread that creates the generated application context: " +
                    joined.error().describe());
  }
}

void stop_after_failed_context_build() {
  std::fputs("the generated application context failed during its creation\n", stderr);
  // The flush comes first because _Exit skips the usual stream cleanup at exit.
  std::fflush(stderr);
  std::_Exit(platform::fatal_exit_code);
}

}  // namespace zelvo::detail
