#include "context/config.hpp"

namespace zelvo {

const std::string_view kVersion = ZELVO_VERSION;

std::string_view app_host() { return ZELVO_APP_HOST; }

std::expected<shell::ShellConfig, std::string> shell_config(std::string_view host) {
  const std::string origin = "https://" + std::string(host);
  auto page = shell::url::Url::parse(origin + "/?minimal=1");
  if (!page) return std::unexpected(page.error());
  auto frontend = shell::url::Url::parse(origin + "/");
  if (!frontend) return std::unexpected(frontend.error());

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
