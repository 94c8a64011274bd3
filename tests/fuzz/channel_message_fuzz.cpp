// Feeds arbitrary texts to the "ipc" message channel's parser.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/bridge/request.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)shell::bridge::parse_channel_message(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
