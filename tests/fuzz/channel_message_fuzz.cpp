// Feeds arbitrary texts to the "ipc" message channel: to its parser, and to
// the whole request handler (limits, parse, frame, key, gate, command and
// reply) from the top-level document and from a child frame.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/bridge/request.hpp"
#include "whole_path.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view message(reinterpret_cast<const char*>(data), size);
  const auto parsed = shell::bridge::parse_channel_message(message);

  auto refusing = fuzz::handler_with_key(std::string(fuzz::kUnguessableKey));
  (void)refusing.handle_channel(message, fuzz::page_at(fuzz::kAppPage, true));
  if (parsed && parsed->invoke_key) {
    auto accepting = fuzz::handler_with_key(*parsed->invoke_key);
    for (const bool top : {true, false}) (void)accepting.handle_channel(message, fuzz::page_at(fuzz::kAppPage, top));
    (void)accepting.handle_channel(message, fuzz::page_at("https://elsewhere.example/", true));
  }
  return 0;
}
