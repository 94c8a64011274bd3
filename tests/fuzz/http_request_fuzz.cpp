// Feeds arbitrary HTTP requests to the "ipc" scheme: to its request parser,
// and to the whole request handler (frame, key, limits, parse, gate, command
// and answer). The input is split at NUL bytes into method, URI, header
// lines ("name:value") and the body, so the fuzzer reaches every header rule.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/bridge/request.hpp"
#include "whole_path.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto next_field = [&input]() {
    const auto end = input.find('\0');
    const std::string_view field = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return field;
  };

  shell::bridge::HttpRequest request;
  request.method = next_field();
  request.uri = next_field();
  for (std::string_view line = next_field(); !line.empty() && !input.empty(); line = next_field()) {
    const auto colon = line.find(':');
    request.headers.emplace_back(line.substr(0, colon),
                                 colon == std::string_view::npos ? "" : line.substr(colon + 1));
  }
  request.body.assign(input.begin(), input.end());
  (void)shell::bridge::parse_http_request(request);

  // The page is the application's, or wherever the request says it comes
  // from, so that requests get past the frame check too.
  auto refusing = fuzz::handler_with_key(std::string(fuzz::kUnguessableKey));
  (void)refusing.handle_http(request, fuzz::page_at(fuzz::kAppPage, false));
  const auto key = shell::bridge::find_header(request.headers, "Invoke-Key");
  if (key && !key->empty()) {
    auto accepting = fuzz::handler_with_key(std::string(*key));
    (void)accepting.handle_http(request, fuzz::page_at(fuzz::kAppPage, false));
    if (const auto origin = shell::bridge::find_header(request.headers, "Origin")) {
      (void)accepting.handle_http(request, fuzz::page_at(std::string(*origin) + "/", false));
    }
  }
  return 0;
}
