#include "shell/windows/backend_windows.hpp"

#include <memory>
#include <string>
#include <variant>

#include <windows.h>

#include "platform/fatal.hpp"
#include "shell/config.hpp"

namespace shell {

std::unique_ptr<Backend> make_platform_backend() { return std::make_unique<windows::WindowsBackend>(); }

namespace windows {
namespace {

// The folder of the running executable, or nothing when the system does not
// give its path.
std::optional<std::filesystem::path> executable_dir() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      path.resize(length);
      return std::filesystem::path(path).parent_path();
    }
    path.resize(path.size() * 2);  // truncated: try again with more room
  }
}

}  // namespace

void apply_webview2_install_mode(const Webview2InstallMode& mode) {
  const auto* fixed = std::get_if<FixedRuntime>(&mode);
  if (fixed == nullptr) return;  // the runtime installed on the system serves
  const auto folder = executable_dir();
  if (!folder) return;
  SetEnvironmentVariableW(std::wstring(kBrowserFolderVariable).c_str(), (*folder / fixed->path).c_str());
}

std::expected<void, std::string> WindowsBackend::init_event_loop() { return {}; }

std::expected<void, std::string> WindowsBackend::init_webview_runtime(const ShellConfig& config) {
  apply_webview2_install_mode(config.bundle.windows_bundle.webview2_install_mode);
  return std::unexpected(std::string(kMissingWebviewHost));
}

// No window is ever made by this backend, so there is nothing to scale and
// no web-view profile to keep.
void WindowsBackend::declare_dpi_awareness() {}

std::optional<std::filesystem::path> WindowsBackend::user_data_dir() const { return std::nullopt; }

std::expected<void, std::string> WindowsBackend::create_window(const WindowSetup&) {
  return std::unexpected(std::string(kMissingWebviewHost));
}

int WindowsBackend::run_event_loop(const std::function<void()>&) { platform::fatal(std::string(kMissingWebviewHost)); }

}  // namespace windows
}  // namespace shell
