#include "shell/asset_provider.hpp"

namespace shell {

std::optional<std::span<const std::uint8_t>> EmbeddedAssets::get(std::string_view key) const {
  auto found = assets_.find(key);
  if (found == assets_.end()) return std::nullopt;
  return std::span<const std::uint8_t>(found->second);
}

std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> EmbeddedAssets::iterate() const {
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> pairs;
  pairs.reserve(assets_.size());
  for (const auto& [key, bytes] : assets_) pairs.emplace_back(key, bytes);
  return pairs;
}

std::vector<std::string_view> EmbeddedAssets::csp_hashes(std::string_view page_path) const {
  std::vector<std::string_view> hashes(global_hashes_.begin(), global_hashes_.end());
  if (auto page = page_hashes_.find(page_path); page != page_hashes_.end())
    hashes.insert(hashes.end(), page->second.begin(), page->second.end());
  return hashes;
}

}  // namespace shell
