#pragma once
// The built application: the shell's state for the life of the process and
// the event loop that runs it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace shell {

class Backend;
struct ShellRuntime;

// What the run step tells its caller while the loop runs.
struct RunEvent {
  enum class Kind {
    Ready,  // the loop is ready and the configured windows are open
    Exit,   // the loop has ended; the process ends with `exit_code`
  };
  Kind kind;
  int exit_code = 0;
};
using RunCallback = std::function<void(const RunEvent&)>;

class App {
 public:
  App(App&&) noexcept;
  App& operator=(App&&) noexcept;
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App();

  // Runs the event loop on the calling thread, which becomes the shell's
  // main thread, and ends the process with the loop's exit code.
  [[noreturn]] void run(RunCallback on_event) &&;
  // The same, but hands the exit code back instead of ending the process.
  int run_until_exit(RunCallback on_event) &&;

  // The command groups the shell has registered, in registration order.
  const std::vector<std::string>& command_groups() const;
  // The thread the run step was called on, once it has been.
  std::optional<std::thread::id> main_thread() const;

 private:
  friend struct Builder;
  App(std::shared_ptr<ShellRuntime> runtime, std::unique_ptr<Backend> event_loop);

  // The shared state, which the loop's callbacks hold too.
  std::shared_ptr<ShellRuntime> runtime_;
  // Taken out, once, by the run step.
  std::unique_ptr<Backend> event_loop_;
};

}  // namespace shell
