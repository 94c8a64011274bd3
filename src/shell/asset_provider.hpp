#pragma once
// Pages and files compiled into the program, which the shell serves from its
// own asset host.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {

class App;

class AssetProvider {
 public:
  virtual ~AssetProvider() = default;

  // Called with the application while the shell sets it up.
  virtual void setup(App& app) = 0;
  // The asset's bytes under `key` (a path), or absent.
  virtual std::optional<std::span<const std::uint8_t>> get(std::string_view key) const = 0;
  // Every (key, bytes) pair.
  virtual std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> iterate() const = 0;
  // The content-security hashes that apply to the page at `page_path`: those
  // for all pages, then those for that page.
  virtual std::vector<std::string_view> csp_hashes(std::string_view page_path) const = 0;
};

// The provider of a program that compiles no assets in: it holds nothing.
class EmptyAssets final : public AssetProvider {
 public:
  void setup(App&) override {}
  std::optional<std::span<const std::uint8_t>> get(std::string_view key) const override;
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> iterate() const override;
  std::vector<std::string_view> csp_hashes(std::string_view page_path) const override;
};

}  // namespace shell
