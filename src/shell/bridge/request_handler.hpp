#pragma once
// Answers every page request, whichever transport brought it: make sure it
// comes from the top-level document, compare the invoke key in constant time
// (on HTTP before the body is parsed), parse within the request limits,
// decide the request's origin, pass the access gate, then hand the command
// to its group, to the channel-data queue or to the application's command
// handler.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/access/gate.hpp"
#include "shell/backend.hpp"
#include "shell/bridge/channel_data.hpp"
#include "shell/bridge/request.hpp"
#include "shell/json.hpp"
#include "shell/url/url.hpp"

namespace shell::bridge {

// An application command that passed the gate.
struct Invocation {
  std::string_view command;
  const Payload& args;
  const Headers& headers;
  const access::GatePass& pass;
};

// A command's answer: its value, or the error value the page's call rejects with.
using CommandAnswer = std::expected<Payload, JsonValue>;

// The application's commands: an answer, or absent for a command it does
// not handle (which the page is told was not found).
using CommandHandler = std::function<std::optional<CommandAnswer>(const Invocation&)>;

// Handles no command.
CommandHandler default_command_handler();

struct RequestHandlerSettings {
  // The per-start key every request must carry.
  std::string invoke_key{};
  // Pages with this URL's scheme, host and port are the application's own.
  std::optional<url::Url> frontend_url{};
  // Custom schemes the shell serves; their pages are the application's own.
  std::vector<std::string> custom_schemes{};
  // The command groups the shell has registered, in registration order.
  std::vector<std::string> command_groups{};
  CommandHandler command_handler = default_command_handler();
};

class RequestHandler final : public PageRequests {
 public:
  RequestHandler(RequestHandlerSettings settings, access::GuardedAuthority authority);

  // An OPTIONS preflight, or a call; a request from another origin than the
  // top-level document's, or with a wrong or missing key, gets an empty 403.
  HttpResponse handle_http(const HttpRequest& request, const PageInfo& page) override;
  // The reply for the bridge of the document that sent the message (see
  // channel_answer); a malformed message gets the problem for the page's
  // console; a message not known to come from the top-level document, or
  // with a wrong or missing key, gets nothing.
  std::optional<std::string> handle_channel(std::string_view message, const PageInfo& page) override;

  ChannelDataQueue& channel_data() { return channel_data_; }
  const std::vector<std::string>& command_groups() const { return settings_.command_groups; }

 private:
  // The answer to a call whose key matched.
  CommandAnswer answer(const InvokeRequest& request, const PageInfo& page);
  CommandAnswer fetch_channel_data(const InvokeRequest& request);
  bool key_matches(std::optional<std::string_view> key) const;

  RequestHandlerSettings settings_;
  access::GuardedAuthority authority_;
  ChannelDataQueue channel_data_;
};

}  // namespace shell::bridge
