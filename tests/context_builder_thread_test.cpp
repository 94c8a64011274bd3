/*
 * Runs builds through zelvo::run_on_context_builder_thread and checks that the built value comes
 * back to the caller, that the build ran on a thread carrying context_builder_thread_name while
 * the caller stays on "main", and that a platform::fatal inside the build comes back as an error
 * without the rest of the build running. It also checks that the thread's stack holds the
 * deep_stack body and that build_on_context_builder_thread hands back the plain value.
 */
#include "startup/context_builder_thread.hpp"

#include "deep_stack.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(ContextBuilderThread, HandsBackWhatTheBuildReturnsBuiltOnTheNamedThread) {
  std::string thread_name_seen;
  // A move-only result type, so the value has to be moved back to the caller rather than copied.
  auto outcome = zelvo::run_on_context_builder_thread<std::unique_ptr<std::string>>([&] {
    thread_name_seen = platform::current_thread_name();
    return std::make_unique<std::string>("built");
  });
  ASSERT_TRUE(outcome.has_value()) << outcome.error().what();
  EXPECT_EQ(**outcome, "built");
  EXPECT_EQ(thread_name_seen, zelvo::context_builder_thread_name);
  EXPECT_EQ(platform::current_thread_name(), "main");
}

TEST(ContextBuilderThread, HandsBackACaughtFatalFailure) {
  bool went_on = false;
  auto outcome = zelvo::run_on_context_builder_thread<int>([&] {
    platform::fatal("no context today");
    went_on = true;
    return 1;
  });
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().message(), "no context today");
  EXPECT_FALSE(went_on);
}

TEST(ContextBuilderThread, ReservesEnoughStackForADeepBuild) {
  auto outcome = zelvo::run_on_context_builder_thread<std::size_t>(test_support::touch_deep_stack);
  ASSERT_TRUE(outcome.has_value());
  // deep_stack_bytes is 6 << 20, so 6291456 / 4096 = 1536 pages are touched and counted.
  EXPECT_EQ(*outcome, test_support::deep_stack_bytes / 4096);
}

TEST(ContextBuilderThread, TheMainSideGetsTheValue) {
  EXPECT_EQ(zelvo::build_on_context_builder_thread<std::string>([] { return std::string("context"); }),
            "context");
}

}  // namespace
