#include "shell/bridge/request_handler.hpp"

#include <algorithm>

#include "shell/bridge/answers.hpp"
#include "shell/bridge/origin.hpp"

namespace shell::bridge {
namespace {

// Compares in time that depends only on the expected key's length, so a
// page cannot find the key character by character.
bool constant_time_equal(std::string_view given, std::string_view expected) {
  std::size_t difference = given.size() ^ expected.size();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    difference |= static_cast<std::size_t>(g ^ static_cast<unsigned char>(expected[i]));
  }
  return difference == 0;
}

// The serialised origin of a URL; "null" for an opaque or unparsable one.
std::string origin_of(std::string_view text) {
  const auto url = url::Url::parse(text);
  return url ? url->origin().serialize() : "null";
}

// The value of the page's Access-Control-Allow-Origin: its own origin.
std::string page_origin(const PageInfo& page) { return origin_of(page.url); }

// Whether an HTTP request comes from the top-level document's origin. A
// browser sets the Origin header of every POST itself, so a child frame of
// another origin cannot pass for the window's document; an opaque origin
// ("null", a sandboxed frame's) never does.
bool from_page_origin(const HttpRequest& request, std::string_view allowed_origin) {
  const auto origin = find_header(request.headers, "Origin");
  return origin && allowed_origin != "null" && origin_of(*origin) == allowed_origin;
}

CommandAnswer error(std::string text) { return std::unexpected(JsonValue(std::move(text))); }

}  // namespace

CommandHandler default_command_handler() {
  return [](const Invocation&) -> std::optional<CommandAnswer> { return std::nullopt; };
}

RequestHandler::RequestHandler(RequestHandlerSettings settings, access::GuardedAuthority authority)
    : settings_(std::move(settings)), authority_(std::move(authority)) {}

HttpResponse RequestHandler::handle_http(const HttpRequest& request, const PageInfo& page) {
  const std::string allowed_origin = page_origin(page);
  if (request.method == "OPTIONS") return preflight(request, allowed_origin);
  // The frame and the key come first, from the headers alone: a request that
  // fails either costs no parsing of its body.
  if (!from_page_origin(request, allowed_origin) || !key_matches(find_header(request.headers, "Invoke-Key"))) {
    return key_refused(allowed_origin);
  }
  const auto parsed = parse_http_request(request);
  if (!parsed) return malformed_request(parsed.error(), allowed_origin);
  return http_answer(answer(*parsed, page), allowed_origin);
}

std::optional<std::string> RequestHandler::handle_channel(std::string_view message,
                                                          const PageInfo& page) {
  if (!page.from_top_level_document) return std::nullopt;
  const auto parsed = parse_channel_message(message);
  if (!parsed) return channel_problem(parsed.error());
  if (!key_matches(parsed->invoke_key)) return std::nullopt;
  return channel_answer(*parsed, answer(*parsed, page));
}

bool RequestHandler::key_matches(std::optional<std::string_view> key) const {
  // An unset key would otherwise match every request that carries none.
  return !settings_.invoke_key.empty() && key && constant_time_equal(*key, settings_.invoke_key);
}

CommandAnswer RequestHandler::answer(const InvokeRequest& request, const PageInfo& page) {
  const access::RequestOrigin origin =
      decide_origin(page.url, settings_.frontend_url, settings_.custom_schemes);
  const access::GateOutcome gate =
      authority_.check(request.command, origin, page.webview_label, page.read_window_label);
  if (!gate) return error(gate.error());

  if (request.command == access::kChannelFetchCommand) return fetch_channel_data(request);
  if (access::is_group_command(request.command)) {
    const std::string_view group = access::command_group(request.command);
    if (std::ranges::find(settings_.command_groups, group) == settings_.command_groups.end()) {
      return error("command group " + std::string(group) + " is not registered");
    }
    // This shell implements no command of a built-in group: a registered
    // group's command that passed the gate is still not found.
    return error(access::command_not_found(request.command));
  }

  const Invocation invocation{
      .command = request.command, .args = request.payload, .headers = request.headers, .pass = *gate};
  if (auto handled = settings_.command_handler(invocation)) return std::move(*handled);
  return error(access::command_not_found(request.command));
}

CommandAnswer RequestHandler::fetch_channel_data(const InvokeRequest& request) {
  const auto channel_id = find_header(request.headers, "Channel-Id");
  if (!channel_id) return error("missing channel id header");
  if (auto bytes = channel_data_.take(*channel_id)) return Payload{std::move(*bytes)};
  return error("data not found");
}

}  // namespace shell::bridge
