// The Windows backend's window and message loop on a display (run by
// zelvo_under_wine.py under Wine), with a stand-in loader whose runtime is
// there and whose web view is still being made: closing the window is never
// held back and ends the loop with 0; the web view's host destroying the
// web-view area leaves the window open.

#include "context/config.hpp"
#include "shell/bridge/request.hpp"
#include "shell/config.hpp"
#include "shell/windows/backend_windows.hpp"

#include <gtest/gtest.h>

#include <cwchar>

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

std::expected<shell::windows::Webview2Loader, std::string> stand_in_loader() {
  return shell::windows::Webview2Loader{
      .module = {}, .query_version = installed_version, .create_environment = pending_environment};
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

TEST(WindowLoop, TheWindowIsOpenUntilClosedAndClosingItEndsTheLoopWithZero) {
  const auto config = zelvo::shell_config(zelvo::app_host());
  ASSERT_TRUE(config.has_value()) << config.error();
  NoRequests requests;
  const shell::WindowSetup setup{.spec = config->app.windows.at(0),
                                 .url = "https://example.test/?minimal=1",
                                 .profile_dir = std::nullopt,
                                 .document_start_scripts = {},
                                 .app_host = std::nullopt,
                                 .icon = nullptr,
                                 .requests = requests};

  shell::windows::WindowsBackend backend(stand_in_loader);
  ASSERT_TRUE(backend.init_event_loop().has_value());
  ASSERT_TRUE(backend.init_webview_runtime(*config).has_value());
  bool checked = false;
  const int exit_code = backend.run_event_loop([&] {
    ASSERT_TRUE(backend.create_window(setup).has_value());
    const HWND window = FindWindowW(WindowClasses::kWindow, L"Zelvo");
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

}  // namespace
