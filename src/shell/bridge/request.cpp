/*
 * Turns a page's call into one InvokeRequest, whether it arrives as a POST on the "ipc" scheme or
 * as a JSON message on the channel. Each transport reads every field on its own into a Fields
 * record, keeping a failure text for any field that is bad, and assemble reports the first failure
 * in reading order or moves the values into the request. Size and nesting limits are checked
 * before any JSON is parsed, so an oversized or deeply nested input is refused without building
 * it. Ids must be short alphanumeric texts and commands non-empty; the content type chooses
 * between a JSON value and raw bytes.
 */
#include "shell/bridge/request.hpp"

#include <algorithm>
#include <cctype>

#include "shell/url/ascii.hpp"
#include "shell/url/percent_encode.hpp"
#include "shell/url/url.hpp"

namespace shell::bridge {
namespace {

constexpr std::string_view kJsonType = "application/json";
constexpr std::string_view kBytesType = "application/octet-stream";
// Callback and error ids are the bridge's random hexadecimal texts; a
// bounded, script-safe alphabet keeps them harmless wherever they go.
constexpr std::size_t kMaxIdLength = 64;

using Parsed = std::expected<InvokeRequest, std::string>;

// Whether no array or object in the JSON text nests deeper than `limit`,
// found in one pass without parsing: brackets inside strings do not count.
// A text that is not JSON may pass; the parser refuses it afterwards.
bool nesting_within(std::string_view text, std::size_t limit) {
  // Example with limit 2: "[[1]]" peaks at depth 2 and passes, "[[[1]]]" reaches 3 and fails, and
  // "["[[["]" counts only the outer bracket.
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (in_string) {
      // Skips the byte after a backslash, so an escaped quote does not end the string.
      if (c == '\\') ++at;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A closer at depth zero is ignored, so the count never goes below zero.
      --depth;
    }
  }
  return true;
}

std::string too_deep() {
  return "JSON nests deeper than " + std::to_string(kRequestLimits.json_depth) + " levels";
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  // Compares byte by byte after tolower on each; texts of different lengths are never equal.
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

bool is_valid_id(std::string_view id) {
  // Accepts 1 to 64 alphanumeric bytes: "a1b2" passes, while "" and "a-b" fail.
  return !id.empty() && id.size() <= kMaxIdLength &&
         std::ranges::all_of(id, [](unsigned char c) { return std::isalnum(c) != 0; });
}

// Whether every '%' starts an escape of two hexadecimal digits.
bool well_percent_encoded(std::string_view text) {
  for (auto at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 1)) {
    // Example: "a%2Fb" passes; "a%2" fails because at + 2 (3) is not below the size (3), and
    // "a%zz" fails on its digits.
    if (at + 2 >= text.size() || !url::is_ascii_hex_digit(text[at + 1]) ||
        !url::is_ascii_hex_digit(text[at + 2])) {
      return false;
    }
  }
  return true;
}

// The media type of a Content-Type value, without its parameters.
std::string media_type(std::string_view content_type) {
  // Cuts at the first ';', trims white space at both ends and lowercases: " Application/JSON;
  // charset=utf-8" becomes "application/json".
  std::string_view type = content_type.substr(0, content_type.find(';'));
  while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back()))) type.remove_suffix(1);
  while (!type.empty() && std::isspace(static_cast<unsigned char>(type.front()))) type.remove_prefix(1);
  std::string lowered(type);
  std::ranges::transform(lowered, lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  return lowered;
}

// The "ipc" scheme as such, or as a web view that serves the shell's schemes
// over plain HTTP reaches it: "http://ipc.localhost/".
bool is_ipc_address(const url::Url& url) {
  return (url.scheme() == "ipc" && url.host() == "localhost") ||
         (url.scheme() == "http" && url.host() == "ipc.localhost");
}

std::expected<std::string, std::string> command_from_uri(std::string_view uri) {
  const auto url = url::Url::parse(uri);
  // A query or fragment is refused rather than dropped, so the command comes from the path alone.
  if (!url || !is_ipc_address(*url) || url->query() || url->fragment()) {
    return std::unexpected("request URL is not ipc://localhost/<command>");
  }
  std::string_view path = url->path();
  if (path.starts_with('/')) path.remove_prefix(1);
  // Checked first, so percent_decode only ever sees complete escapes.
  if (!well_percent_encoded(path)) return std::unexpected("command key is not properly percent-encoded");
  std::string command = url::percent_decode(path);
  if (command.empty()) return std::unexpected("missing command key");
  return command;
}

std::expected<std::string, std::string> id_header(const Headers& headers, std::string_view name) {
  const auto value = find_header(headers, name);
  if (!value) return std::unexpected("missing " + std::string(name) + " header");
  if (!is_valid_id(*value)) return std::unexpected("invalid " + std::string(name) + " header");
  return std::string(*value);
}

std::expected<Payload, std::string> http_body(const HttpRequest& request) {
  const auto content_type = find_header(request.headers, "Content-Type");
  if (!content_type) return std::unexpected("missing Content-Type header");
  const std::string type = media_type(*content_type);
  // Raw bytes are taken as they are, with no depth check.
  if (type == kBytesType) return Payload{request.body};
  if (type != kJsonType) return std::unexpected("unsupported Content-Type " + type);
  // Views the bytes as text only for the depth scan; the parser reads the byte range itself.
  const std::string_view text(reinterpret_cast<const char*>(request.body.data()), request.body.size());
  if (!nesting_within(text, kRequestLimits.json_depth)) return std::unexpected(too_deep());
  // With exceptions off, bad input yields a discarded value, which is tested next.
  JsonValue value = JsonValue::parse(request.body.begin(), request.body.end(), nullptr,
                                     /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::unexpected("request body is not valid JSON");
  return Payload{std::move(value)};
}

const JsonValue* member(const JsonValue& object, std::string_view name) {
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

std::expected<std::string, std::string> text_member(const JsonValue& message, std::string_view name) {
  const JsonValue* value = member(message, name);
  if (value == nullptr || !value->is_string()) {
    return std::unexpected("missing or invalid " + std::string(name));
  }
  return value->get<std::string>();
}

std::expected<std::string, std::string> id_member(const JsonValue& message, std::string_view name) {
  auto id = text_member(message, name);
  // A missing or non-text id keeps text_member's error; only a present text is checked against the
  // id alphabet.
  if (id && !is_valid_id(*id)) return std::unexpected("invalid " + std::string(name));
  return id;
}

std::expected<std::vector<std::uint8_t>, std::string> byte_list(const JsonValue& body) {
  if (!body.is_array()) return std::unexpected("body of raw bytes is not a list");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(body.size());
  for (const JsonValue& item : body) {
    // Only unsigned integers from 0 to 255 pass; negative numbers, fractions and 256 are refused.
    if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 255) {
      return std::unexpected("body of raw bytes holds a value that is not a byte");
    }
    bytes.push_back(static_cast<std::uint8_t>(item.get<std::uint64_t>()));
  }
  return bytes;
}

std::expected<Payload, std::string> channel_body(const JsonValue& message) {
  const auto content_type = text_member(message, "contentType");
  if (!content_type) return std::unexpected(content_type.error());
  const JsonValue* body = member(message, "body");
  if (body == nullptr) return std::unexpected("missing body");
  const std::string type = media_type(*content_type);
  // A JSON body is taken whatever its type, null included; bytes must come as a list of byte
  // values.
  if (type == kJsonType) return Payload{*body};
  if (type != kBytesType) return std::unexpected("unsupported contentType " + type);
  auto bytes = byte_list(*body);
  if (!bytes) return std::unexpected(bytes.error());
  return Payload{std::move(*bytes)};
}

std::expected<Headers, std::string> channel_headers(const JsonValue& message) {
  const JsonValue* headers = member(message, "headers");
  // Headers may be left out of a message, but when present they must be an object whose values are
  // all texts.
  if (headers == nullptr) return Headers{};
  if (!headers->is_object()) return std::unexpected("headers is not an object");
  Headers result;
  for (const auto& [name, value] : headers->items()) {
    if (!value.is_string()) return std::unexpected("header " + name + " is not a text");
    result.emplace_back(name, value.get<std::string>());
  }
  return result;
}

// The fields every transport yields, once each was read.
struct Fields {
  std::expected<std::string, std::string> command, callback_id, error_id;
  std::expected<Payload, std::string> payload;
  std::expected<Headers, std::string> headers;
  std::optional<std::string> invoke_key;
};

// The request, or the first field's failure in the order they are read.
Parsed assemble(Fields fields) {
  // The list's order is the reading order: a request with both a bad command and a bad id reports
  // only the command's failure.
  for (const std::string* failure : {
           fields.command ? nullptr : &fields.command.error(),
           fields.callback_id ? nullptr : &fields.callback_id.error(),
           fields.error_id ? nullptr : &fields.error_id.error(),
           fields.payload ? nullptr : &fields.payload.error(),
           fields.headers ? nullptr : &fields.headers.error(),
       }) {
    if (failure != nullptr) return std::unexpected(*failure);
  }
  // Reached only when all five fields hold values, so each dereference below has one.
  return InvokeRequest{
      .command = std::move(*fields.command),
      .callback_id = std::move(*fields.callback_id),
      .error_id = std::move(*fields.error_id),
      .invoke_key = std::move(fields.invoke_key),
      .payload = std::move(*fields.payload),
      .headers = std::move(*fields.headers),
  };
}

}  // namespace

std::optional<std::string_view> find_header(const Headers& headers, std::string_view name) {
  // Takes the first header whose name matches regardless of case; later duplicates are never seen.
  const auto it = std::ranges::find_if(
      headers, [name](const Header& header) { return equals_ignoring_case(header.first, name); });
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

std::expected<InvokeRequest, std::string> parse_http_request(const HttpRequest& request) {
  // The method is compared exactly, so "post" is refused.
  if (request.method != "POST") return std::unexpected("unsupported method " + request.method);
  // The size is checked before any field is read, so an oversized body is never parsed.
  if (request.body.size() > kRequestLimits.body_bytes) {
    return std::unexpected("request body is larger than " + std::to_string(kRequestLimits.body_bytes) + " bytes");
  }
  std::optional<std::string> invoke_key;
  // A missing Invoke-Key header leaves the key absent rather than failing the request.
  if (const auto key = find_header(request.headers, "Invoke-Key")) invoke_key = std::string(*key);
  // Every field is read even when an earlier one fails; assemble then picks the first failure.
  return assemble({
      .command = command_from_uri(request.uri),
      .callback_id = id_header(request.headers, "Callback-Id"),
      .error_id = id_header(request.headers, "Error-Id"),
      .payload = http_body(request),
      .headers = request.headers,
      .invoke_key = std::move(invoke_key),
  });
}

std::expected<InvokeRequest, std::string> parse_channel_message(std::string_view message) {
  // Checked on the raw text before the depth scan and the parse.
  if (message.size() > kRequestLimits.message_bytes) {
    return std::unexpected("message is larger than " + std::to_string(kRequestLimits.message_bytes) + " bytes");
  }
  // One level more for the message object around the body.
  if (!nesting_within(message, kRequestLimits.json_depth + 1)) return std::unexpected(too_deep());
  // With exceptions off, text that is not JSON yields a discarded value instead of throwing.
  const JsonValue json = JsonValue::parse(message, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return std::unexpected("message is not valid JSON");
  if (!json.is_object()) return std::unexpected("message is not a JSON object");

  auto command = text_member(json, "command");
  // An empty command gets the same failure text the HTTP path gives an empty path.
  if (command && command->empty()) command = std::unexpected("missing command key");
  std::optional<std::string> invoke_key;
  if (const JsonValue* key = member(json, "invokeKey")) {
    // A present key that is not a text fails at once, ahead of every other field's failure.
    if (!key->is_string()) return std::unexpected("invalid invokeKey");
    invoke_key = key->get<std::string>();
  }
  return assemble({
      .command = std::move(command),
      .callback_id = id_member(json, "callbackId"),
      .error_id = id_member(json, "errorId"),
      .payload = channel_body(json),
      .headers = channel_headers(json),
      .invoke_key = std::move(invoke_key),
  });
}

}  // namespace shell::bridge
