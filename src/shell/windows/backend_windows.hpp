#pragma once
// The Windows backend. This build has no Microsoft Edge WebView2 host (its
// SDK and runtime are not available where it is built), so preparing the
// web-view runtime fails with a diagnostic that says so, and the shell's
// build step stops there, before any window exists.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/backend.hpp"
#include "shell/bundle_settings.hpp"

namespace shell::windows {

inline constexpr std::string_view kMissingWebviewHost =
    "no web-view host: this Windows build has no Microsoft Edge WebView2 host, so it cannot show a page";

// The variable through which the WebView2 loader is pointed at a runtime
// other than the one installed on the system.
inline constexpr std::wstring_view kBrowserFolderVariable = L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";

// Only the fixed-runtime mode changes anything: the runtime is then the one
// in the given folder beside the executable, named to the loader through
// kBrowserFolderVariable. When the executable's folder cannot be found, or in
// any other mode, the process environment is left as it is.
void apply_webview2_install_mode(const Webview2InstallMode& mode);

class WindowsBackend final : public Backend {
 public:
  // The message loop needs no connection to prepare.
  std::expected<void, std::string> init_event_loop() override;
  // Applies the WebView2 installation mode, then fails with
  // kMissingWebviewHost.
  std::expected<void, std::string> init_webview_runtime(const ShellConfig& config) override;
  // Without a web-view host no window is made, so these do nothing and
  // know no profile folder.
  void declare_dpi_awareness() override;
  std::optional<std::filesystem::path> user_data_dir() const override;
  // Fails with kMissingWebviewHost; the build step never gets this far.
  std::expected<void, std::string> create_window(const WindowSetup& setup) override;
  // Never reached after a failed build step; ends the process as a fatal
  // failure with kMissingWebviewHost.
  int run_event_loop(const std::function<void()>& on_ready) override;
};

}  // namespace shell::windows
