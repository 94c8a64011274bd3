#pragma once
// Everything an application hands to the shell's build step beside the
// builder. It is moved whole, never copied.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/access/authority.hpp"
#include "shell/asset_provider.hpp"
#include "shell/config.hpp"
#include "shell/semver.hpp"

namespace shell {

struct PackageIdentity {
  std::string name{};
  SemVer version{};
  // Constant texts in the program image, referenced in place.
  std::string_view authors{};
  std::string_view description{};
  std::string_view build_name{};
};

// Raw RGBA pixels, rows from the top, each row from the left, no header. The
// pixels are constant data of the program image, referenced in place.
struct DefaultWindowIcon {
  std::span<const std::uint8_t> rgba{};
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct LaunchContext {
  ShellConfig config{};
  PackageIdentity package{};
  std::optional<std::vector<std::uint8_t>> app_icon{};
  std::optional<DefaultWindowIcon> default_window_icon{};
  access::AccessAuthority authority{};
  std::unique_ptr<AssetProvider> assets{};
  // Scripts put into every page before the application's own.
  std::optional<std::vector<std::string_view>> global_scripts{};
  IpcPattern ipc_pattern = BrownfieldPattern{};
};

}  // namespace shell
