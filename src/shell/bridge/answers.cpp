/*
 * Builds the HTTP responses and channel replies that carry a command's outcome back to the page.
 * Every HTTP response starts from one base that names the allowed origin and exposes the outcome
 * header, so page script can read that header across origins. Success and error then differ only
 * in the header's value and in whether the payload is JSON or bytes. Channel replies are JSON
 * objects, serialized the same way as JSON bodies.
 */
#include "shell/bridge/answers.hpp"

#include <variant>

namespace shell::bridge {
namespace {

std::string to_json(const JsonValue& value) {
  // Compact output (indent -1), escaped to ASCII; invalid UTF-8 in a string is replaced instead of
  // raising an error, so serializing a command's output does not throw on it.
  return value.dump(-1, ' ', /*ensure_ascii=*/true, JsonValue::error_handler_t::replace);
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

HttpResponse response(int status, std::string_view allowed_origin) {
  return HttpResponse{
      .status = status,
      .headers = {{"Access-Control-Allow-Origin", std::string(allowed_origin)},
                  {"Access-Control-Expose-Headers", std::string(kOutcomeHeader)}},
      .body = {},
  };
}

}  // namespace

HttpResponse http_answer(const CommandAnswer& answer, std::string_view allowed_origin) {
  HttpResponse result = response(200, allowed_origin);
  // An error answer still has status 200; only this header tells it apart, while a malformed
  // request gets 400 and no outcome header.
  result.headers.emplace_back(kOutcomeHeader, answer ? "ok" : "error");
  // Puts the value or the error into one payload, so both outcomes share the typing below.
  const Payload payload = answer ? *answer : Payload{answer.error()};
  if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&payload)) {
    result.headers.emplace_back("Content-Type", "application/octet-stream");
    result.body = *bytes;
  } else {
    result.headers.emplace_back("Content-Type", "application/json");
    result.body = bytes_of(to_json(std::get<JsonValue>(payload)));
  }
  return result;
}

HttpResponse malformed_request(std::string_view reason, std::string_view allowed_origin) {
  HttpResponse result = response(400, allowed_origin);
  result.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  result.body = bytes_of(reason);
  return result;
}

HttpResponse key_refused(std::string_view allowed_origin) { return response(403, allowed_origin); }

HttpResponse preflight(const HttpRequest& request, std::string_view allowed_origin) {
  HttpResponse result = response(204, allowed_origin);
  result.headers.emplace_back("Access-Control-Allow-Methods", "POST, OPTIONS");
  const auto asked = find_header(request.headers, "Access-Control-Request-Headers");
  result.headers.emplace_back("Access-Control-Allow-Headers",
                              asked ? std::string(*asked)
                                    : std::string("Content-Type, Invoke-Key, Callback-Id, Error-Id"));
  return result;
}

std::string channel_answer(const InvokeRequest& request, const CommandAnswer& answer) {
  // The page settles its pending call by this id: the callback id on success, the error id on
  // failure.
  JsonValue reply = {{"id", answer ? request.callback_id : request.error_id}};
  const Payload& payload = answer ? *answer : Payload{answer.error()};
  if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&payload)) {
    // Bytes become a JSON array of numbers, the form the request parser's byte list reads back.
    reply["bytes"] = *bytes;
  } else {
    reply["value"] = std::get<JsonValue>(payload);
  }
  return to_json(reply);
}

std::string channel_problem(std::string_view problem) {
  return to_json({{"problem", "malformed ipc message: " + std::string(problem)}});
}

}  // namespace shell::bridge
