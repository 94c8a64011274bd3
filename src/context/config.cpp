/*
 * Builds the shell configuration for a host from compiled-in constants. It derives an HTTPS
 * origin, parses the page and frontend URLs from it, and wraps the page in the main window beside
 * the bundle settings.
 */
#include "context/config.hpp"

#include <utility>

namespace zelvo {

// The text comes from the ZELVO_VERSION macro the build defines.
const std::string_view kVersion = ZELVO_VERSION;

std::string_view app_host() { return ZELVO_APP_HOST; }

namespace {

// Parses `text`; a failure names what the text is for and the text itself
// before the parser's diagnostic.
std::expected<shell::url::Url, std::string> parse_url(std::string_view purpose, const std::string& text) {
  auto url = shell::url::Url::parse(text);
  if (!url) return std::unexpected(std::string(purpose) + " \"" + text + "\": " + url.error());
  return url;
}

}  // namespace

std::expected<shell::ShellConfig, std::string> shell_config(std::string_view host) {
  // The host is pasted in unchecked, so only the URL parser rejects a bad one.
  const std::string origin = "https://" + std::string(host);
  auto page = parse_url("window URL", origin + "/?minimal=1");
  if (!page) return std::unexpected(std::move(page.error()));
  auto frontend = parse_url("frontend location", origin + "/");
  if (!frontend) return std::unexpected(std::move(frontend.error()));

  std::vector<shell::WindowSpec> windows;
  windows.push_back(main_window(std::move(*page)));
  return shell::ShellConfig{
      .product_name = std::string(kProductName),
      .version = std::string(kVersion),
      .identifier = std::string(kIdentifier),
      .app = {.windows = std::move(windows)},
      .build = {.frontend_location = std::move(*frontend)},
      .bundle = bundle_settings(),
      .plugins = {},
  };
}

}  // namespace zelvo
