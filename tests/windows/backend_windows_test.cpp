// The Windows backend's build-time steps: the WebView2 installation mode's
// effect on the process environment, and the missing web-view host.

#include "shell/windows/backend_windows.hpp"

#include "context/config.hpp"
#include "shell/config.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <windows.h>

namespace {

using shell::windows::kBrowserFolderVariable;

std::optional<std::wstring> browser_folder_variable() {
  const std::wstring name(kBrowserFolderVariable);
  const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name.c_str(), value.data(), size));
  return value;
}

void set_browser_folder_variable(const wchar_t* value) {
  SetEnvironmentVariableW(std::wstring(kBrowserFolderVariable).c_str(), value);
}

std::wstring executable_dir() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(std::wstring(path, length)).parent_path().wstring();
}

TEST(Webview2InstallMode, OnlyTheFixedRuntimeModeSetsTheBrowserFolder) {
  const std::vector<shell::Webview2InstallMode> untouching = {
      shell::SkipWebview2Install{},
      shell::DownloadBootstrapper{.silent = true},
      shell::DownloadBootstrapper{.silent = false},
      shell::EmbedBootstrapper{},
      shell::OfflineInstaller{},
  };
  for (const auto& mode : untouching) {
    set_browser_folder_variable(nullptr);
    shell::windows::apply_webview2_install_mode(mode);
    EXPECT_EQ(browser_folder_variable(), std::nullopt) << mode.index();

    set_browser_folder_variable(L"C:\\set-by-the-user");
    shell::windows::apply_webview2_install_mode(mode);
    EXPECT_EQ(browser_folder_variable(), L"C:\\set-by-the-user") << mode.index();
  }

  set_browser_folder_variable(nullptr);
  shell::windows::apply_webview2_install_mode(shell::FixedRuntime{.path = "webview2-runtime"});
  EXPECT_EQ(browser_folder_variable(), executable_dir() + L"\\webview2-runtime");
  set_browser_folder_variable(nullptr);
}

TEST(WindowsBackend, ZelvosBuildLeavesTheEnvironmentAloneAndNamesTheMissingHost) {
  set_browser_folder_variable(nullptr);
  const auto config = zelvo::shell_config(zelvo::app_host());
  ASSERT_TRUE(config.has_value()) << config.error();

  shell::windows::WindowsBackend backend;
  ASSERT_TRUE(backend.init_event_loop().has_value());
  const auto runtime = backend.init_webview_runtime(*config);
  ASSERT_FALSE(runtime.has_value());
  EXPECT_EQ(runtime.error(), shell::windows::kMissingWebviewHost);
  EXPECT_NE(runtime.error().find("WebView2"), std::string::npos);
  EXPECT_EQ(browser_folder_variable(), std::nullopt);
}

}  // namespace
