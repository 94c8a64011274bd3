// Each failure road of start-up, run as a real process: its output and the
// way it ends.

#include "support/child_process.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::Ended;

// Runs the roads helper with `arguments`.
Ended run_road(std::vector<std::string> arguments, const char* asan_options = nullptr) {
  arguments.insert(arguments.begin(), STARTUP_ROADS);
  return test_support::run_child(std::move(arguments), asan_options);
}

TEST(StartupRoads, AFatalFailureWhileBuildingTheContextEndsWith101AndMainsLine) {
  const Ended ended = run_road({"builder-fatal"});
  EXPECT_TRUE(ended.exited_with(101)) << ended.output;
  EXPECT_TRUE(ended.has("fatal failure on thread 'create the generated application context': "
                        "the context could not be built\n"))
      << ended.output;
  EXPECT_TRUE(ended.has("the generated application context failed during its creation\n")) << ended.output;
  EXPECT_FALSE(ended.has("went on")) << ended.output;
}

TEST(StartupRoads, AFatalFailureOnTheMainThreadEndsWith101NamingMain) {
  const Ended ended = run_road({"main-fatal"});
  EXPECT_TRUE(ended.exited_with(101)) << ended.output;
  EXPECT_EQ(ended.output, "fatal failure on thread 'main': start-up could not go on\n");
}

// An exception nobody catches ends the process like a fatal failure: the
// thread's report with the exception's text, main's line after a failed
// context build, and 101.
struct UncaughtExceptionRoad {
  const char* road;
  const char* report;
  bool mains_line;
};
constexpr UncaughtExceptionRoad uncaught_exception_roads[] = {
    {"builder-exception", "fatal failure on thread 'create the generated application context': "
                          "uncaught exception: no context today\n", true},
    {"main-exception",    "fatal failure on thread 'main': uncaught exception: start-up threw\n", false},
    {"thread-exception",  "fatal failure on thread 'worker': "
                          "uncaught exception of a type not derived from std::exception\n", false},
};

TEST(StartupRoads, AnUncaughtExceptionEndsWith101NamingItsThread) {
  for (const auto& road : uncaught_exception_roads) {
    SCOPED_TRACE(road.road);
    const Ended ended = run_road({road.road});
    EXPECT_TRUE(ended.exited_with(101)) << ended.output;
    EXPECT_TRUE(ended.has(road.report)) << ended.output;
    EXPECT_EQ(ended.has("the generated application context failed during its creation\n"), road.mains_line)
        << ended.output;
    EXPECT_FALSE(ended.has("went on")) << ended.output;
  }
}

TEST(StartupRoads, AThreadThatCannotBeCreatedStopsWithTheOsError) {
  const Ended ended = run_road({"thread-creation"});
  EXPECT_TRUE(ended.exited_with(101)) << ended.output;
  EXPECT_TRUE(ended.has("fatal failure on thread 'main': unable to create thread with 8MiB stack: code ")) << ended.output;
  // The code is followed by its kind and the system's message.
  EXPECT_TRUE(ended.has(" (E")) << ended.output;
  EXPECT_FALSE(ended.has("went on")) << ended.output;
}

TEST(StartupRoads, HeapExhaustionReportsTheSizeAndFailsFast) {
  // The sanitizer's allocator would end the process with its own report;
  // told to hand back null, it lets the program's own report run.
  const Ended ended = run_road({"heap-exhaustion"}, "allocator_may_return_null=1");
  EXPECT_TRUE(ended.failed_fast) << ended.output;
  EXPECT_TRUE(ended.has("memory allocation of 1125899906842624 bytes failed\n")) << ended.output;
  EXPECT_FALSE(ended.has("allocated")) << ended.output;
}

TEST(StartupRoads, AnOutOfMemoryExceptionOnTheBuilderThreadStillFailsFast) {
  const Ended ended = run_road({"builder-bad-alloc"});
  EXPECT_TRUE(ended.failed_fast) << ended.output;
  EXPECT_TRUE(ended.has("memory allocation failed (std::bad_alloc)\n")) << ended.output;
  EXPECT_FALSE(ended.has("the generated application context failed")) << ended.output;
}

TEST(StartupRoads, TheDeepBuildNeedsTheLargeReservation) {
  // The same body that succeeds on the context builder's reservation cannot
  // run on a 1 MiB stack, so the reservation is what makes it work.
  const Ended on_large = run_road({"stack", "8388608"});
  EXPECT_TRUE(on_large.exited_with(0)) << on_large.output;
  EXPECT_TRUE(on_large.has("touched 1536 pages")) << on_large.output;

  const Ended on_small = run_road({"stack", "1048576"});
  EXPECT_FALSE(on_small.exited_with(0)) << on_small.output;
  EXPECT_FALSE(on_small.has("touched")) << on_small.output;
}

}  // namespace
