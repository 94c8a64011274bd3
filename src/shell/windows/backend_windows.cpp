/*
 * Implements the Windows backend as a sequence the shell drives: enter a single-threaded COM
 * apartment, point the WebView2 loader at a fixed runtime when one is configured, load the loader
 * DLL and record whether a runtime answers its version query, then run the message loop. Open
 * windows are records in a std::list, whose element addresses stay put, so each window's user data
 * can point at its record. forget removes one record and posts the quit message once none is left.
 * A missing runtime is not an error until a window needs it; the task dialog is then shown over
 * that window before platform::fatal ends the process.
 */
#include "shell/windows/backend_windows.hpp"

#include <memory>
#include <string>
#include <variant>

#include <shlobj.h>

#include "platform/fatal.hpp"
#include "platform/platform.hpp"
#include "platform/windows_text.hpp"
#include "shell/config.hpp"
#include "shell/windows/com.hpp"
#include "shell/windows/dpi_windows.hpp"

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
    // A length equal to the buffer size means the path was cut short: a 300-character path in the
    // first 260-wide buffer returns 260, so the buffer grows to 520, and the second call returns
    // 300, which is kept.
    if (length < path.size()) {
      path.resize(length);
      return std::filesystem::path(path).parent_path();
    }
    path.resize(path.size() * 2);  // truncated: try again with more room
  }
}

using CoTaskText = platform::Owned<PWSTR, CoTaskMemFree>;

}  // namespace

void apply_webview2_install_mode(const Webview2InstallMode& mode) {
  const auto* fixed = std::get_if<FixedRuntime>(&mode);
  if (fixed == nullptr) return;  // the runtime installed on the system serves
  const auto folder = executable_dir();
  if (!folder) return;
  // Done before the loader is loaded in init_webview_runtime, so the version query and the later
  // environment creation see the variable; an absolute fixed->path replaces the executable's
  // folder, since operator/ does so.
  SetEnvironmentVariableW(std::wstring(kBrowserFolderVariable).c_str(), (*folder / fixed->path).c_str());
}

std::expected<Webview2Loader, std::string> load_webview2_loader() {
  const std::string file = platform::detail::narrow(kLoaderFile);
  // From the program's folder only, never from wherever the search for DLLs
  // would look first; by name when that folder is unknown.
  const std::filesystem::path path = executable_dir().value_or(std::filesystem::path()) / kLoaderFile;
  Webview2Loader loader{.module = ModuleHandle(LoadLibraryW(path.c_str()))};
  if (!loader.module) return std::unexpected("unable to load " + file + ": " + platform::last_os_error().describe());
  loader.query_version = platform::find_export<decltype(loader.query_version)>(
      loader.module.get(), "GetAvailableCoreWebView2BrowserVersionString");
  loader.create_environment = platform::find_export<decltype(loader.create_environment)>(
      loader.module.get(), "CreateCoreWebView2EnvironmentWithOptions");
  if (loader.query_version == nullptr || loader.create_environment == nullptr)
    return std::unexpected(file + " lacks the WebView2 entry points it should export");
  return loader;
}

std::optional<std::string> missing_runtime(const Webview2Loader& loader) {
  LPWSTR version = nullptr;
  const HRESULT result = loader.query_version(nullptr, &version);
  // Taken over before the result is checked, so the string is freed on every return path.
  const CoTaskText owned(version);
  if (FAILED(result)) return "the runtime-version query failed with " + result_code(result);
  // A successful query that yields no string still counts as a missing runtime.
  if (version == nullptr) return std::string("the runtime-version query found no runtime");
  return std::nullopt;
}

std::expected<std::unique_ptr<ComApartment>, std::string> ComApartment::enter() {
  // S_FALSE, for a thread already in a single-threaded apartment, counts as success and is
  // balanced by the destructor's CoUninitialize; a thread in another kind of apartment fails here.
  const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (FAILED(result))
    return std::unexpected("unable to enter a single-threaded COM apartment: " + result_code(result));
  return std::unique_ptr<ComApartment>(new ComApartment);
}

WindowsBackend::~WindowsBackend() {
  // Each window's last message removes its record.
  while (!windows_.empty()) {
    OpenWindow& open = windows_.front();
    // A successful DestroyWindow removes the front record through forget, so the loop advances; on
    // failure the record is popped here, or the loop would never end.
    if (!DestroyWindow(open.window.get())) {
      open.window.release();  // not ours to destroy any more
      windows_.pop_front();
    }
  }
}

std::expected<void, std::string> WindowsBackend::init_event_loop() {
  auto apartment = ComApartment::enter();
  if (!apartment) return std::unexpected(std::move(apartment.error()));
  // Held in a member declared before loader_, classes_ and windows_, so the apartment is left only
  // after those are destroyed.
  apartment_ = std::move(*apartment);
  return {};
}

std::expected<void, std::string> WindowsBackend::init_webview_runtime(const ShellConfig& config) {
  apply_webview2_install_mode(config.bundle.windows_bundle.webview2_install_mode);
  auto loader = load_loader_();
  if (!loader) return std::unexpected(std::move(loader.error()));
  loader_ = std::move(*loader);
  // A missing runtime is only recorded here and this step still succeeds; only a loader that fails
  // to load returns an error.
  missing_runtime_ = missing_runtime(loader_);
  return {};
}

void WindowsBackend::declare_dpi_awareness() { declare_per_monitor_dpi_awareness(); }

std::optional<std::filesystem::path> WindowsBackend::user_data_dir() const {
  PWSTR path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &path);
  const CoTaskText owned(path);  // freed on failure too
  if (FAILED(result) || path == nullptr) return std::nullopt;
  return std::filesystem::path(path);
}

void WindowsBackend::end_for_missing_runtime(HWND owner, const std::string& why) const {
  // The dialog takes the window's own title: a four-letter title gives a five-character buffer for
  // the terminator, GetWindowTextW copies 4, and the string is trimmed to those 4.
  std::wstring title(GetWindowTextLengthW(owner) + 1, L'\0');
  title.resize(GetWindowTextW(owner, title.data(), static_cast<int>(title.size())));
  // Both paths end in platform::fatal; the second is reached only after the dialog has been
  // closed.
  if (auto shown = show_missing_runtime_dialog(owner, title); !shown)
    platform::fatal("the WebView2 runtime is missing (" + why + "), and " + shown.error());
  platform::fatal("the WebView2 runtime is missing: " + why);
}

void WindowsBackend::webview_failed(HWND window, const WebviewFailure& failure) const {
  // When the failure's result marks the runtime as missing, the dialog path is taken, which does
  // not return.
  if (is_runtime_missing(failure.result)) end_for_missing_runtime(window, failure.message);
  platform::fatal("the web view could not be set up: " + failure.message);
}

void WindowsBackend::forget(const OpenWindow& window) {
  // Matched by address rather than by value, which the list's stable element addresses allow.
  windows_.remove_if([&window](OpenWindow& open) {
    if (&open != &window) return false;
    open.window.release();  // already on its way out
    return true;
  });
  // PostQuitMessage(0) makes GetMessageW return 0 with wParam 0, so run_event_loop returns 0.
  if (windows_.empty()) PostQuitMessage(0);
}

int WindowsBackend::run_event_loop(const std::function<void()>& on_ready) {
  // The first message the loop takes: the loop is ready.
  constexpr UINT kReady = WM_APP;
  // Posted before the loop starts, so on_ready runs only once GetMessageW is being called, and the
  // messages of any window it makes are served by this loop.
  PostThreadMessageW(GetCurrentThreadId(), kReady, 0, 0);
  MSG message;
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);  // WM_QUIT
    // GetMessageW's BOOL can be -1 on failure, which is why 0 and -1 are tested separately.
    if (got == -1) platform::fatal("the message loop failed: " + platform::last_os_error().describe());
    // A thread message has no window, which tells kReady apart from a WM_APP sent to a window; it
    // is never dispatched.
    if (message.hwnd == nullptr && message.message == kReady) {
      on_ready();
      // The loop ends when no window is left, also when none was made.
      if (windows_.empty()) return 0;
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace windows
}  // namespace shell
