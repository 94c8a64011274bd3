#pragma once
// Fatal failures: a failure the program cannot go on after. Its message goes
// to the standard error stream naming the thread it happened on. On a thread
// that runs its work under catch_fatal() it unwinds to that scope; anywhere
// else it ends the process with exit code 101. An exception that no code
// catches counts as a fatal failure too: catch_fatal() turns it into one, and
// anywhere else the terminate handler this layer installs at start-up ends
// the process with 101. Heap exhaustion is never turned into one: it fails
// fast.

#include <exception>
#include <expected>
#include <string>
#include <type_traits>
#include <utility>

namespace platform {

inline constexpr int fatal_exit_code = 101;

// What a catching scope receives when a fatal failure unwinds to it.
class FatalFailure : public std::exception {
 public:
  explicit FatalFailure(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

[[noreturn]] void fatal(std::string message);

// While one of these lives on a thread, fatal() on that thread throws
// FatalFailure instead of ending the process. Use it through catch_fatal().
class FatalCatchingScope {
 public:
  FatalCatchingScope();
  ~FatalCatchingScope();
  FatalCatchingScope(const FatalCatchingScope&) = delete;
  FatalCatchingScope& operator=(const FatalCatchingScope&) = delete;
};

namespace detail {

// For the exception being handled: reports it like a fatal failure on the
// calling thread and hands it back as one. std::bad_alloc fails fast instead.
FatalFailure fatal_failure_from_current_exception();

}  // namespace detail

// Runs `work`, handing back its value or the fatal failure that ended it; any
// other exception that leaves `work` is reported and handed back as one.
template <class Work>
  requires(!std::is_void_v<std::invoke_result_t<Work&>>)
std::expected<std::invoke_result_t<Work&>, FatalFailure> catch_fatal(Work& work) {
  FatalCatchingScope scope;
  try {
    return work();
  } catch (FatalFailure& failure) {
    return std::unexpected(std::move(failure));
  } catch (...) {
    return std::unexpected(detail::fatal_failure_from_current_exception());
  }
}

}  // namespace platform
