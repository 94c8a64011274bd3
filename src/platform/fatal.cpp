#include "platform/fatal.hpp"

#include "platform/platform.hpp"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>

namespace platform {
namespace {

thread_local int catching_scopes = 0;

void report(std::string_view message) {
  const std::string_view thread = current_thread_name();
  std::fprintf(stderr, "fatal failure on thread '%.*s': %.*s\n", static_cast<int>(thread.size()), thread.data(),
               static_cast<int>(message.size()), message.data());
}

[[noreturn]] void exit_fatally() {
  std::fflush(stderr);
  // _Exit: other threads may still run, so no static destructor may race them.
  std::_Exit(fatal_exit_code);
}

// A std::bad_alloc means the heap ran out: no road goes on from there, and
// the report must not need the heap.
[[noreturn]] void fail_fast_on_exhaustion() noexcept {
  std::fputs("memory allocation failed (std::bad_alloc)\n", stderr);
  std::fflush(stderr);
  fail_fast();
}

// What the exception being handled says about itself.
std::string describe_current_exception() {
  try {
    std::rethrow_exception(std::current_exception());
  } catch (const std::bad_alloc&) {
    fail_fast_on_exhaustion();
  } catch (const std::exception& exception) {
    return std::string("uncaught exception: ") + exception.what();
  } catch (...) {
    return "uncaught exception of a type not derived from std::exception";
  }
}

// Ends the process with 101 when an exception leaves main() or a thread's
// body, or when std::terminate is called directly.
[[noreturn]] void stop_on_terminate() {
  if (std::current_exception() == nullptr) {
    report("terminate called without an exception");
  } else {
    report(describe_current_exception());
  }
  exit_fatally();
}

// Installed during static initialisation, before main() runs. Every program
// that can fail fatally links this file, so every such program has it.
[[maybe_unused]] const std::terminate_handler replaced_terminate_handler = std::set_terminate(stop_on_terminate);

}  // namespace

FatalCatchingScope::FatalCatchingScope() { ++catching_scopes; }
FatalCatchingScope::~FatalCatchingScope() { --catching_scopes; }

void fatal(std::string message) {
  report(message);
  if (catching_scopes > 0) throw FatalFailure(std::move(message));
  exit_fatally();
}

FatalFailure detail::fatal_failure_from_current_exception() {
  std::string message = describe_current_exception();
  report(message);
  return FatalFailure(std::move(message));
}

}  // namespace platform
