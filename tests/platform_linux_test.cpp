// The POSIX side of the platform layer: what only Linux gives.

#include "platform/platform.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

TEST(PlatformErrors, DescribeGivesCodeKindAndMessage) {
  EXPECT_EQ((platform::OsError{.code = EAGAIN}).describe(), "code 11 (EAGAIN): Resource temporarily unavailable");
  EXPECT_EQ((platform::OsError{.code = ENOMEM}).describe(), "code 12 (ENOMEM): Cannot allocate memory");
  EXPECT_NE((platform::OsError{.code = 99999}).describe().find("code 99999 (unknown)"), std::string::npos);
}

TEST(PlatformOs, NamesTheSystemTheBinaryIsBuiltFor) { EXPECT_EQ(platform::os_name(), "linux"); }

}  // namespace
