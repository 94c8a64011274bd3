#pragma once
// What an application hands the shell besides its launch context, and the
// build step that turns both into a runnable application.

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "shell/app.hpp"
#include "shell/bridge/request_handler.hpp"
#include "shell/launch_context.hpp"

namespace shell {

// Runs at the end of the build step; an error fails the build.
using SetupHook = std::function<std::expected<void, std::string>(App&)>;

// The set-up hook that does nothing and reports success.
inline std::expected<void, std::string> default_setup_hook(App&) { return {}; }

struct Builder {
  // The page bridge script, rendered with the invoke key.
  std::string ipc_init_script;
  // Every page request must carry this key.
  std::string invoke_key;
  // Gets every application command that passes the access check.
  bridge::CommandHandler command_handler = bridge::default_command_handler();
  SetupHook setup = default_setup_hook;

  // Builds the application on this platform's backend. Fails, with a
  // diagnostic, when the event loop or the web-view runtime cannot be set up
  // (no display, for one).
  std::expected<App, std::string> build(LaunchContext context) &&;
  // The same on a given backend.
  std::expected<App, std::string> build(LaunchContext context, std::unique_ptr<Backend> backend) &&;
};

}  // namespace shell
