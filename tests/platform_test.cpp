/*
 * Exercises the portable promises of the platform layer: named threads with a chosen stack
 * reservation, the name a thread reads back for itself, failures reported as an OsError with a
 * described code, random fill and the system name. Every spawned thread is joined before anything
 * its body wrote is checked, so the join is what makes those writes visible to the test.
 */
#include "platform/platform.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <limits>
#include <string>

namespace {

// Spawns a thread with a 1 MiB reservation whose body stores the name it reads for itself, joins
// it and returns that name; the streamed describe() is evaluated only if the expectation fails.
std::string name_seen_on_thread(std::string name) {
  std::string seen;
  auto thread = platform::spawn_thread(std::move(name), 1 << 20, [&] { seen = platform::current_thread_name(); });
  EXPECT_TRUE(thread.has_value()) << thread.error().describe();
  EXPECT_TRUE(thread->join().has_value());
  return seen;
}

TEST(PlatformThreads, EachThreadKeepsItsFullNameAndTheMainThreadIsMain) {
  EXPECT_EQ(platform::current_thread_name(), "main");
  // Longer than Linux lets the OS keep: the program keeps all of it.
  EXPECT_EQ(name_seen_on_thread("a thread with a rather long name"), "a thread with a rather long name");
  EXPECT_EQ(name_seen_on_thread("short"), "short");
}

// The body's copy of the shared_ptr raises use_count to 2, so reading 1 after join proves the body
// was destroyed before join returned.
TEST(PlatformThreads, BodyIsDestroyedOnTheThreadBeforeJoinReturns) {
  auto shared = std::make_shared<int>(7);
  auto thread = platform::spawn_thread("holder", 1 << 20, [held = shared] { (void)held; });
  ASSERT_TRUE(thread.has_value());
  ASSERT_TRUE(thread->join().has_value());
  EXPECT_EQ(shared.use_count(), 1);
}

// Half the address space cannot be reserved as one stack, so creation must fail with a non-zero
// code that describe() quotes.
TEST(PlatformThreads, AnImpossibleStackReservationIsAnOsError) {
  auto thread = platform::spawn_thread("huge", std::numeric_limits<std::size_t>::max() / 2, [] {});
  ASSERT_FALSE(thread.has_value());
  EXPECT_NE(thread.error().code, 0);
  EXPECT_NE(thread.error().describe().find("code " + std::to_string(thread.error().code)), std::string::npos);
}

TEST(PlatformErrors, DescribeGivesCodeKindAndMessage) {
  EXPECT_EQ((platform::OsError{.code = EAGAIN}).describe(), "code 11 (EAGAIN): Resource temporarily unavailable");
  EXPECT_EQ((platform::OsError{.code = ENOMEM}).describe(), "code 12 (ENOMEM): Cannot allocate memory");
  EXPECT_NE((platform::OsError{.code = 99999}).describe().find("code 99999 (unknown)"), std::string::npos);
}

TEST(PlatformRandom, FillsTheWholeBufferWithFreshBytes) {
  std::array<std::byte, 64> first{};
  std::array<std::byte, 64> second{};
  ASSERT_TRUE(platform::fill_random(first).has_value());
  ASSERT_TRUE(platform::fill_random(second).has_value());
  EXPECT_NE(first, second);
  // All-zero tail bytes would mean a short read went unnoticed.
  EXPECT_TRUE(std::any_of(first.end() - 16, first.end(), [](std::byte b) { return b != std::byte{0}; }));
}

TEST(PlatformOs, NamesTheSystemTheBinaryIsBuiltFor) { EXPECT_EQ(platform::os_name(), "linux"); }

}  // namespace
