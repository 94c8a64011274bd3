#pragma once
// The two forms in which a page's call reaches the shell (an HTTP request on
// the "ipc" scheme, a JSON message on the "ipc" message channel) and the
// parsers that turn either into one InvokeRequest.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "shell/json.hpp"

namespace shell::bridge {

using Header = std::pair<std::string, std::string>;
using Headers = std::vector<Header>;

struct HttpRequest {
  std::string method;
  std::string uri;
  Headers headers;
  std::vector<std::uint8_t> body;
};

struct HttpResponse {
  int status = 200;
  Headers headers;
  std::vector<std::uint8_t> body;
};

// What the backend knows of the page a request comes from.
struct PageInfo {
  // The URL of the web view's current top-level document.
  std::string url;
  std::string webview_label;
  // Reads the label of the web view's window (under the window's own lock).
  std::function<std::string()> read_window_label;
  // Set only when the backend knows the request comes from the top-level
  // document itself, not from a child frame: a channel message without it
  // is dropped. An HTTP request is judged by its Origin header instead.
  bool from_top_level_document = false;
};

// Limits far above any real call, so that hostile input costs bounded time
// and memory before it is refused.
struct RequestLimits {
  // The body of a request on the "ipc" scheme.
  std::size_t body_bytes;
  // A message on the "ipc" channel; raw bytes travel in it as a list of
  // decimal numbers, up to four characters a byte.
  std::size_t message_bytes;
  // Arrays and objects inside one another, in a JSON body or message.
  std::size_t json_depth;
};
inline constexpr RequestLimits kRequestLimits{
    .body_bytes = 16 * 1024 * 1024,
    .message_bytes = 64 * 1024 * 1024,
    .json_depth = 128,
};
static_assert(kRequestLimits.message_bytes >= 4 * kRequestLimits.body_bytes);
// Deep enough for any real call, shallow enough for the recursive copy and
// writing of a JSON value on a main thread's stack.
static_assert(kRequestLimits.json_depth >= 32 && kRequestLimits.json_depth <= 1024);

// A call's arguments, or an answer's value: JSON, or raw bytes.
using Payload = std::variant<JsonValue, std::vector<std::uint8_t>>;

// One call, whichever transport brought it.
struct InvokeRequest {
  std::string command;
  std::string callback_id;
  std::string error_id;
  // Absent when the request carries none.
  std::optional<std::string> invoke_key;
  Payload payload;
  // The request's headers (for the message channel, those the page added).
  Headers headers;
};

// The first header named `name`, compared without regard to ASCII case.
std::optional<std::string_view> find_header(const Headers& headers, std::string_view name);

// Parses a POST on the "ipc" scheme: the command key is the percent-decoded
// path of "ipc://localhost/<key>" (or "http://ipc.localhost/<key>"); the ids, key and body type come from the
// "Callback-Id", "Error-Id", "Invoke-Key" and "Content-Type" headers. A
// failure is the plain-text reason the request is malformed; a body over the
// size or nesting limits is one, found before the body is parsed.
std::expected<InvokeRequest, std::string> parse_http_request(const HttpRequest& request);

// Parses a message of the "ipc" channel: a JSON object
//   {"command", "callbackId", "errorId", "invokeKey", "contentType", "body", "headers"}
// whose body is any JSON value for "application/json" and a list of byte
// values for "application/octet-stream", and whose headers map names to texts.
// A message over the size or nesting limits is refused before it is parsed.
std::expected<InvokeRequest, std::string> parse_channel_message(std::string_view message);

}  // namespace shell::bridge
