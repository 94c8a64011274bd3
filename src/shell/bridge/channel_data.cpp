/*
 * Keeps one byte buffer per channel id in an ordered map; put appends to it, and take moves the
 * buffer out and erases the entry, so a second take returns absent.
 */
#include "shell/bridge/channel_data.hpp"

namespace shell::bridge {

void ChannelDataQueue::put(std::string_view channel_id, const std::vector<std::uint8_t>& bytes) {
  auto& held = data_[std::string(channel_id)];
  held.insert(held.end(), bytes.begin(), bytes.end());
}

std::optional<std::vector<std::uint8_t>> ChannelDataQueue::take(std::string_view channel_id) {
  const auto it = data_.find(channel_id);
  if (it == data_.end()) return std::nullopt;
  std::vector<std::uint8_t> bytes = std::move(it->second);
  data_.erase(it);
  return bytes;
}

}  // namespace shell::bridge
