#pragma once
// The request handler as the shell runs it, for the fuzz targets: the
// application's page at a fixed URL, no grants, and one application command
// that echoes its arguments, so that answers are written out as well.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "shell/bridge/request_handler.hpp"

namespace fuzz {

inline constexpr std::string_view kAppPage = "https://app.example/?minimal=1";

inline shell::bridge::RequestHandler handler_with_key(std::string key) {
  using shell::bridge::CommandAnswer;
  using shell::bridge::Invocation;
  return shell::bridge::RequestHandler(
      shell::bridge::RequestHandlerSettings{
          .invoke_key = std::move(key),
          .frontend_url = shell::url::Url::parse("https://app.example/").value(),
          .custom_schemes = {},
          .command_groups = {"app", "window"},
          .command_handler = [](const Invocation& call) -> std::optional<CommandAnswer> {
            if (call.command != "echo") return std::nullopt;
            return CommandAnswer(call.args);
          },
      },
      shell::access::GuardedAuthority(shell::access::AccessAuthority{}));
}

inline shell::bridge::PageInfo page_at(std::string_view url, bool from_top_level_document) {
  return shell::bridge::PageInfo{.url = std::string(url),
                                 .webview_label = "main",
                                 .read_window_label = [] { return std::string("main"); },
                                 .from_top_level_document = from_top_level_document};
}

// The key of the handler that refuses what the fuzzer sends; the targets also
// run a handler whose key is the one the request carries, so that the fuzzer
// reaches everything past the key check as well.
inline constexpr std::string_view kUnguessableKey = "0123456789abcdefghij";

}  // namespace fuzz
