#pragma once
// Zelvo's compiled-in application configuration.

#include <expected>
#include <string>
#include <string_view>

#include "shell/config.hpp"

namespace zelvo {

inline constexpr std::string_view kProductName = "Zelvo";
inline constexpr std::string_view kIdentifier = "com.quorbel.zelvo";
// The project's version, as the build files state it.
extern const std::string_view kVersion;

// The remote application host (with an optional port) chosen for this build.
std::string_view app_host();

// The one window: the remote clock page, small and always on top.
shell::WindowSpec main_window(shell::url::Url page);

// The packaging record.
shell::BundleSettings bundle_settings();

// The whole configuration for the clock served by `host`. The window's URL
// is parsed before the frontend location, so a malformed host fails there;
// the diagnostic names the text that failed, then gives the URL parser's.
std::expected<shell::ShellConfig, std::string> shell_config(std::string_view host);

}  // namespace zelvo
