#pragma once
// The shell's state behind an App, shared with the event loop's callbacks.

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "shell/access/gate.hpp"
#include "shell/backend.hpp"
#include "shell/bridge/request_handler.hpp"
#include "shell/launch_context.hpp"

namespace shell {

// The built-in command groups, in the order the build step registers them,
// and the pseudo-group that serves channel data.
inline constexpr std::array<std::string_view, 8> kBuiltInCommandGroups = {
    "path", "event", "window", "webview", "app", "resources", "image", "menu",
};

inline constexpr std::string_view kChannelDataGroup = access::command_group(access::kChannelFetchCommand);

// The frontend location when it is a URL: pages with its origin are the
// application's own.
inline const url::Url* frontend_url(const ShellConfig& config) {
  const auto& location = config.build.frontend_location;
  return location ? std::get_if<url::Url>(&*location) : nullptr;
}

struct ShellRuntime {
  // The launch context, less its access authority: the build step moves
  // that into `requests`, the one place that checks it, so `context.authority`
  // stays empty and is never read.
  LaunchContext context;
  std::string ipc_init_script;
  // Answers every page request; owns the access authority.
  bridge::RequestHandler requests;

  // Guards what follows.
  mutable std::mutex lock{};
  std::optional<std::thread::id> main_thread{};
};

}  // namespace shell
