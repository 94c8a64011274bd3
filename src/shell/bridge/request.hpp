#pragma once
// The two forms in which a page's call reaches the shell (an HTTP request on
// the "ipc" scheme, a JSON message on the "ipc" message channel) and the
// parsers that turn either into one InvokeRequest.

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
};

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
// failure is the plain-text reason the request is malformed.
std::expected<InvokeRequest, std::string> parse_http_request(const HttpRequest& request);

// Parses a message of the "ipc" channel: a JSON object
//   {"command", "callbackId", "errorId", "invokeKey", "contentType", "body", "headers"}
// whose body is any JSON value for "application/json" and a list of byte
// values for "application/octet-stream", and whose headers map names to texts.
std::expected<InvokeRequest, std::string> parse_channel_message(std::string_view message);

}  // namespace shell::bridge
