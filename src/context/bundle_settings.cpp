/*
 * The packaging record: active for all targets, four icon files, and a silent download
 * bootstrapper for WebView2 on Windows.
 */
#include "context/config.hpp"

namespace zelvo {

shell::BundleSettings bundle_settings() {
  return shell::BundleSettings{
      .active = true,
      .targets = shell::AllTargets{},
      .icon = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico"},
      .windows_bundle = {.webview2_install_mode = shell::DownloadBootstrapper{.silent = true}},
  };
}

}  // namespace zelvo
