#pragma once
// Bytes the shell holds for the page until it fetches them with the
// channel-data fetch command, by channel id. Empty unless a command fills it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::bridge {

class ChannelDataQueue {
 public:
  // Holds `bytes` for `channel_id`, after any bytes already held for it.
  void put(std::string_view channel_id, const std::vector<std::uint8_t>& bytes);
  // Takes everything held for `channel_id`; absent when it holds nothing.
  std::optional<std::vector<std::uint8_t>> take(std::string_view channel_id);

 private:
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> data_;
};

}  // namespace shell::bridge
