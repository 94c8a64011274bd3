// The Windows backend's build-time steps: the WebView2 installation mode's
// effect on the process environment, the loader and the runtime-version
// query, and the order in which DPI awareness is declared.

#include "shell/windows/backend_windows.hpp"
#include "shell/windows/dpi_windows.hpp"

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

// The loader is placed beside this test, as beside zelvo.exe; this test bed
// has no WebView2 runtime.
TEST(WindowsBackend, ZelvosBuildLoadsTheLoaderLeavesTheEnvironmentAloneAndFindsNoRuntime) {
  set_browser_folder_variable(nullptr);
  const auto config = zelvo::shell_config(zelvo::app_host());
  ASSERT_TRUE(config.has_value()) << config.error();

  shell::windows::WindowsBackend backend;
  ASSERT_TRUE(backend.init_event_loop().has_value());
  const auto runtime = backend.init_webview_runtime(*config);
  EXPECT_TRUE(runtime.has_value()) << runtime.error();
  EXPECT_EQ(browser_folder_variable(), std::nullopt);

  const auto loader = shell::windows::load_webview2_loader();
  ASSERT_TRUE(loader.has_value()) << loader.error();
  EXPECT_EQ(shell::windows::missing_runtime(*loader), "the runtime-version query failed with 0x80070002");
}

// Each form is tried only while the ones before it were refused.
TEST(DpiAwareness, TheFirstDeclarationOrAlreadyAwareAnswerEndsTheTries) {
  using shell::windows::DpiAnswer;
  using enum DpiAnswer;
  const struct {
    std::vector<DpiAnswer> answers;
    std::size_t tried;
  } cases[] = {
      {{Declared, Declared, Declared, Declared}, 1},
      {{Refused, AlreadyAware, Declared, Declared}, 2},  // Wine 8: v2 refused, per-monitor already set
      {{Refused, Refused, Declared, Declared}, 3},
      {{Refused, Refused, Refused, Refused}, 4},  // the system's default stays, no failure
  };
  for (const auto& c : cases) {
    std::vector<shell::windows::DpiDeclaration> forms;
    std::size_t called = 0;
    for (DpiAnswer answer : c.answers) forms.emplace_back([answer, &called] { return ++called, answer; });
    EXPECT_EQ(shell::windows::declare_first_accepted(forms), c.tried);
    EXPECT_EQ(called, c.tried);
  }
}

}  // namespace
