// The Windows backend's window and message loop on a display (run by
// zelvo_under_wine.py under Wine), with a stand-in loader whose runtime is
// there. While the web view is still being made, closing the window is never
// held back and ends the loop with 0, and the web view's host destroying the
// web-view area leaves the window open. When making the environment fails,
// the process ends (so each WebviewFailure case runs in a process of its own).

#include "context/config.hpp"
#include "shell/bridge/request.hpp"
#include "shell/config.hpp"
#include "shell/windows/backend_windows.hpp"

#include <gtest/gtest.h>

#include <cwchar>
#include <expected>
#include <functional>
#include <string>

namespace {

using shell::windows::WindowClasses;

HRESULT STDAPICALLTYPE installed_version(PCWSTR, LPWSTR* version) {
  constexpr wchar_t kVersion[] = L"120.0.2210.91";
  *version = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof kVersion));
  std::wmemcpy(*version, kVersion, std::size(kVersion));
  return S_OK;
}

// Accepts the request and never answers: the environment is still being made.
HRESULT STDAPICALLTYPE pending_environment(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*) {
  return S_OK;
}

HRESULT STDAPICALLTYPE no_runtime_environment(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                              ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*) {
  return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

HRESULT STDAPICALLTYPE refused_environment(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*) {
  return E_ACCESSDENIED;
}

template <shell::windows::CreateEnvironment create>
std::expected<shell::windows::Webview2Loader, std::string> stand_in_loader() {
  return shell::windows::Webview2Loader{.module = {}, .query_version = installed_version, .create_environment = create};
}

class NoRequests final : public shell::PageRequests {
 public:
  shell::bridge::HttpResponse handle_http(const shell::bridge::HttpRequest&, const shell::bridge::PageInfo&) override {
    return {};
  }
  std::optional<std::string> handle_channel(std::string_view, const shell::bridge::PageInfo&) override {
    return std::nullopt;
  }
};

SIZE client_size(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return SIZE{client.right, client.bottom};
}

// Zelvo's window on a backend with the given loader, through the message loop.
class ZelvosWindow {
 public:
  explicit ZelvosWindow(shell::windows::WindowsBackend::LoadLoader load) : backend_(load) {
    if (!config_) ADD_FAILURE() << config_.error();
    EXPECT_TRUE(backend_.init_event_loop().has_value());
    EXPECT_TRUE(backend_.init_webview_runtime(*config_).has_value());
  }

  // Opens the window when the loop is ready, then runs `while_open`; returns the loop's exit code.
  int run(const std::function<void(HWND)>& while_open) {
    const shell::WindowSetup setup{.spec = config_->app.windows.at(0),
                                   .url = "https://example.test/?minimal=1",
                                   .profile_dir = std::nullopt,
                                   .document_start_scripts = {},
                                   .app_host = std::nullopt,
                                   .icon = nullptr,
                                   .requests = requests_};
    return backend_.run_event_loop([&] {
      const auto created = backend_.create_window(setup);
      ASSERT_TRUE(created.has_value()) << created.error();
      while_open(FindWindowW(WindowClasses::kWindow, L"Zelvo"));
    });
  }

 private:
  std::expected<shell::ShellConfig, std::string> config_ = zelvo::shell_config(zelvo::app_host());
  NoRequests requests_;
  shell::windows::WindowsBackend backend_;
};

TEST(WindowLoop, TheWindowIsOpenUntilClosedAndClosingItEndsTheLoopWithZero) {
  ZelvosWindow zelvo(stand_in_loader<pending_environment>);
  bool checked = false;
  const int exit_code = zelvo.run([&](HWND window) {
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetForegroundWindow(), window);
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);

    // The web-view area fills the client area and follows it; once the web
    // view's host has destroyed it (the page's window.close()), the window
    // stays and still resizes.
    const HWND area = FindWindowExW(window, nullptr, WindowClasses::kWebviewArea, nullptr);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(client_size(area).cx, client_size(window).cx);
    SetWindowPos(window, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(client_size(area).cx, client_size(window).cx);
    EXPECT_EQ(client_size(area).cy, client_size(window).cy);
    // Moved to a monitor of another DPI, the window takes the size and
    // place Windows suggests.
    RECT suggested{40, 50, 40 + 630, 50 + 360};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT placed{};
    GetWindowRect(window, &placed);
    EXPECT_TRUE(EqualRect(&placed, &suggested));

    DestroyWindow(area);
    SetWindowPos(window, nullptr, 0, 0, 600, 400, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(IsWindow(window));

    PostMessageW(window, WM_CLOSE, 0, 0);
    checked = true;
  });
  EXPECT_TRUE(checked);
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(FindWindowW(WindowClasses::kWindow, nullptr), nullptr);
}

// WebView2 finds no runtime only when making the environment: the dialog
// road (the test closes the dialog), then exit code 101.
TEST(WebviewFailure, NoRuntimeFoundByTheEnvironment) {
  ZelvosWindow(stand_in_loader<no_runtime_environment>).run([](HWND) {});
  ADD_FAILURE() << "the process should have ended";
}

// Any other failure: exit code 101 and a message, no dialog.
TEST(WebviewFailure, EnvironmentRefused) {
  ZelvosWindow(stand_in_loader<refused_environment>).run([](HWND) {});
  ADD_FAILURE() << "the process should have ended";
}

}  // namespace
