#pragma once
// The Windows backend: one Win32 window per configured window, each holding a
// child window in which its WebView2 web view lives. Everything runs on the
// thread that runs the message loop, in a single-threaded COM apartment.
// The WebView2 loader DLL, placed beside the program, is loaded at run time;
// without a WebView2 runtime the window is shown with a dialog that says so
// and links to Microsoft's download, after which the process ends with 101.

#include <expected>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/windows_handle.hpp"
#include "shell/backend.hpp"
#include "shell/bundle_settings.hpp"
#include "shell/windows/webview2_sdk.hpp"
#include "shell/windows/webview_host.hpp"

namespace shell::windows {

// The variable through which the WebView2 loader is pointed at a runtime
// other than the one installed on the system.
inline constexpr std::wstring_view kBrowserFolderVariable = L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";

// Only the fixed-runtime mode changes anything: the runtime is then the one
// in the given folder beside the executable, named to the loader through
// kBrowserFolderVariable. When the executable's folder cannot be found, or in
// any other mode, the process environment is left as it is.
void apply_webview2_install_mode(const Webview2InstallMode& mode);

inline constexpr std::wstring_view kLoaderFile = L"WebView2Loader.dll";
// Microsoft's download page for the Evergreen bootstrapper of the runtime.
inline constexpr std::wstring_view kRuntimeDownloadUrl = L"https://go.microsoft.com/fwlink/p/?LinkId=2124703";

using ModuleHandle = platform::Owned<HMODULE, FreeLibrary>;
using WindowHandle = platform::Owned<HWND, DestroyWindow>;
using IconHandle = platform::Owned<HICON, DestroyIcon>;

// The loader's two entry points, as GetProcAddress gives them.
struct Webview2Loader {
  ModuleHandle module;
  decltype(&GetAvailableCoreWebView2BrowserVersionString) query_version = nullptr;
  CreateEnvironment create_environment = nullptr;
};

// Loads kLoaderFile from the program's folder and finds both entry points;
// fails with a text naming the file.
std::expected<Webview2Loader, std::string> load_webview2_loader();

// Absent when a runtime is installed; otherwise why it counts as missing:
// the version query failed or found no version.
std::optional<std::string> missing_runtime(const Webview2Loader& loader);

// Shows the task dialog, owned by `owner`, that says the WebView2 runtime is
// missing and links to kRuntimeDownloadUrl (a click on the link opens it
// through the system shell); returns when the dialog is closed.
std::expected<void, std::string> show_missing_runtime_dialog(HWND owner, const std::wstring& title);

// The icon made from the default window icon's RGBA pixels.
std::expected<IconHandle, std::string> icon_from_pixels(const DefaultWindowIcon& icon);

// The thread's single-threaded COM apartment, which WebView2 and the shell's
// dialogs need; left when dropped.
class ComApartment {
 public:
  static std::expected<std::unique_ptr<ComApartment>, std::string> enter();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() { CoUninitialize(); }

 private:
  ComApartment() = default;
};

class WindowsBackend;

// The shell's two window classes: the window, carrying the default window
// icon, and the child window the web view lives in. Unregistered when dropped.
class WindowClasses {
 public:
  // The icon, when given, is the window's big and small icon.
  static std::expected<std::unique_ptr<WindowClasses>, std::string> register_classes(const DefaultWindowIcon* icon);
  WindowClasses(const WindowClasses&) = delete;
  WindowClasses& operator=(const WindowClasses&) = delete;
  ~WindowClasses();

  static constexpr const wchar_t* kWindow = L"ZelvoShellWindow";
  static constexpr const wchar_t* kWebviewArea = L"ZelvoShellWebviewArea";

 private:
  explicit WindowClasses(IconHandle icon) : icon_(std::move(icon)) {}
  IconHandle icon_;  // outlives the classes that show it
  bool window_registered_ = false;
  bool area_registered_ = false;
};

// One open window. Its window procedure reaches it through the window's
// user data; the record lives until the window's last message.
struct OpenWindow {
  WindowsBackend* backend = nullptr;
  std::optional<double> min_width;
  std::optional<double> min_height;
  WindowHandle window;
  HWND webview_area = nullptr;  // destroyed with the window, or earlier by the web view's host
  std::unique_ptr<WebviewHost> webview;  // dropped when the window is destroyed

  // WM_GETMINMAXINFO: the minimum inner size, each limit by itself, at the
  // window's DPI with its frame around it; no maximum of its own.
  void limit_tracking(MINMAXINFO& limits) const;
  // The web-view area, and the web view in it, fill the client area.
  void fit_webview_area() const;
};

class WindowsBackend final : public Backend {
 public:
  using LoadLoader = std::expected<Webview2Loader, std::string> (*)();
  // `load` stands in for load_webview2_loader in tests of the window.
  explicit WindowsBackend(LoadLoader load = load_webview2_loader) : load_loader_(load) {}
  WindowsBackend(const WindowsBackend&) = delete;
  WindowsBackend& operator=(const WindowsBackend&) = delete;
  // Destroys the windows still open before their classes go.
  ~WindowsBackend() override;

  // Enters the single-threaded COM apartment on the loop's thread.
  std::expected<void, std::string> init_event_loop() override;
  // Applies the WebView2 installation mode, loads the loader and asks it for
  // the runtime's version; a missing loader fails, a missing runtime does not
  // (the first window then says so).
  std::expected<void, std::string> init_webview_runtime(const ShellConfig& config) override;
  // Per-monitor v2 where the system has it, else the older forms.
  void declare_dpi_awareness() override;
  // The known local application-data folder.
  std::optional<std::filesystem::path> user_data_dir() const override;
  // Creates the window from its settings, shows it, then makes its web view
  // or, with no runtime, shows the missing-runtime dialog and ends the
  // process with 101.
  std::expected<void, std::string> create_window(const WindowSetup& setup) override;
  // The message loop; ends with 0 once no window is left.
  int run_event_loop(const std::function<void()>& on_ready) override;

  // Called at a window's last message; ends the loop when it was the last.
  void forget(const OpenWindow& window);

 private:
  // Shows the dialog over the window, then ends the process with 101.
  [[noreturn]] void end_for_missing_runtime(HWND owner, const std::string& why) const;
  // A step of the web view's set-up failed: the dialog road when the runtime
  // is missing, else the end of the process with 101.
  [[noreturn]] void webview_failed(HWND window, const WebviewFailure& failure) const;

  LoadLoader load_loader_;
  std::unique_ptr<ComApartment> apartment_;
  Webview2Loader loader_;
  std::optional<std::string> missing_runtime_;
  std::unique_ptr<WindowClasses> classes_;  // registered with the first window
  std::list<OpenWindow> windows_;
};

}  // namespace shell::windows
