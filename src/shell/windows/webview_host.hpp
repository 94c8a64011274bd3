#pragma once
// The WebView2 web view of one window, hosted in the window's child window:
// its environment (profile folder, browser arguments), its settings, the
// page scripts, the "ipc" scheme and message channel that carry page
// requests to the shell, and the defaults that keep the page from changing
// the window. Everything runs on the thread of the window's message loop.

#include <functional>
#include <memory>
#include <string>

#include "shell/backend.hpp"
#include "shell/windows/webview2_sdk.hpp"

namespace shell::windows {

// CreateCoreWebView2EnvironmentWithOptions, as GetProcAddress gives it.
using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, PCWSTR user_data_folder,
                                                   ICoreWebView2EnvironmentOptions* options,
                                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done);

// Why the web view could not be set up: WebView2's result and a message
// saying which step failed.
struct WebviewFailure {
  HRESULT result;
  std::string message;
};

// Whether WebView2 failed because no runtime is installed (or none it can
// use), rather than for any other reason.
bool is_runtime_missing(HRESULT result);

// The address at which the page reaches the shell's "ipc" scheme: WebView2
// serves the shell's schemes over plain HTTP, under "<scheme>.localhost".
inline constexpr wchar_t kIpcRequestFilter[] = L"http://ipc.localhost/*";

class WebviewHost {
 public:
  // Starts creating the web view, which fills `child` once WebView2 has made
  // it, takes the focus and goes to the setup's URL. WebView2 answers later,
  // on the loop; if any step fails, `on_failure` runs once and the web view
  // is not made. It can run before `start` returns, when the loader fails at
  // once (as it does without a runtime).
  static std::unique_ptr<WebviewHost> start(CreateEnvironment create, HWND child, const WindowSetup& setup,
                                            std::function<void(const WebviewFailure&)> on_failure);
  ~WebviewHost();
  WebviewHost(const WebviewHost&) = delete;
  WebviewHost& operator=(const WebviewHost&) = delete;

  // The child window's new client area; the web view follows it.
  void resize(const RECT& child_client);
  // The window has moved on the screen (WM_MOVE): WebView2 places its
  // pop-ups (menus, dropdowns) and accessibility data by it.
  void moved();
  // The window has the keyboard focus (WM_SETFOCUS, as when the user comes
  // back to it): the web view takes it, so keys reach the page.
  void focus();

  // Defined with the host's code, which names it outside the class.
  struct State;

 private:
  explicit WebviewHost(std::shared_ptr<State> state);
  // Shared with WebView2's handlers, which hold it weakly: one that comes
  // after the host is gone finds nothing and does nothing.
  std::shared_ptr<State> state_;
};

}  // namespace shell::windows
