#pragma once
// Runs a program as a child process and reports how it ended, with its
// standard output and standard error collected together.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

struct Ended {
  std::optional<int> exit_code;  // absent when the system ended the process
  bool failed_fast = false;      // ended by the system's fail-fast service
  std::string output;

  bool exited_with(int code) const { return exit_code == code; }
  bool has(std::string_view text) const { return output.find(text) != std::string::npos; }

  // A child that could not be started, with the reason as its output.
  static Ended not_started(std::string why) {
    Ended ended;
    ended.output = std::move(why);
    return ended;
  }
};

// Runs `arguments` (the program first) and waits for it. `asan_options`,
// when given, replaces the sanitizer options the child inherits (a build
// without sanitizers has none to replace).
Ended run_child(std::vector<std::string> arguments, const char* asan_options = nullptr);

}  // namespace test_support
