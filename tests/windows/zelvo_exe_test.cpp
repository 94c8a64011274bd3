// zelvo.exe as a user would start it: with no web-view host in this build it
// stops at the shell's build step, says why, and ends with exit code 101.

#include "shell/windows/backend_windows.hpp"
#include "support/child_process.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ZelvoExe, StopsWith101NamingTheMissingWebViewHost) {
  const test_support::Ended ended = test_support::run_child({ZELVO_EXE});
  EXPECT_TRUE(ended.exited_with(101)) << ended.output;
  EXPECT_TRUE(ended.has("fout bij starten van de zelvo-app: " + std::string(shell::windows::kMissingWebviewHost) + "\n"))
      << ended.output;
}

}  // namespace
