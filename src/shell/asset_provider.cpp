/*
 * Defines the empty provider's lookups: every key is absent, iteration yields no pairs, and no
 * page has hashes.
 */
#include "shell/asset_provider.hpp"

namespace shell {

std::optional<std::span<const std::uint8_t>> EmptyAssets::get(std::string_view) const { return std::nullopt; }

std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> EmptyAssets::iterate() const { return {}; }

std::vector<std::string_view> EmptyAssets::csp_hashes(std::string_view) const { return {}; }

}  // namespace shell
