#pragma once
// The seam between the shell's platform-free build and run steps and the
// windowing system of one operating system. A backend owns the event loop,
// the windows and their web views; the shell tells it what to open and
// answers the page requests the backend hands up. Nothing here names a
// platform, so the build and run steps (and their tests) never see one.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct ShellConfig;
struct WindowSpec;
struct DefaultWindowIcon;

namespace bridge {
struct HttpRequest;
struct HttpResponse;
struct PageInfo;
}  // namespace bridge

// The shell's side of every web view: the backend passes each request that
// arrives on the "ipc" scheme or the "ipc" message channel up to it, on the
// event-loop thread, together with what it knows of the requesting page.
class PageRequests {
 public:
  virtual ~PageRequests() = default;
  // The answer to one request on the "ipc" scheme.
  virtual bridge::HttpResponse handle_http(const bridge::HttpRequest& request,
                                           const bridge::PageInfo& page) = 0;
  // The reply to one channel message, for the document that sent it alone
  // (an answer for a document that is gone is dropped), or nothing when the
  // request is dropped unanswered.
  virtual std::optional<std::string> handle_channel(std::string_view message,
                                                    const bridge::PageInfo& page) = 0;
};

// Everything a backend needs to open one window with its web view.
struct WindowSetup {
  // The window's settings; the backend applies those its platform has.
  const WindowSpec& spec;
  // The text form of the web view's first navigation.
  std::string url;
  // The web view's persistent profile folder, already created; absent when
  // the user's data folder is unknown, so the web view uses its own default.
  std::optional<std::filesystem::path> profile_dir;
  // Scripts run at document start in every top-level document (never in a
  // child frame), in this order.
  std::vector<std::string> document_start_scripts;
  // The host of the application's own pages, when they are at a URL; the
  // only host a build-time trusted test certificate is accepted for.
  std::optional<std::string> app_host;
  // The window's icon; the pixels live for the whole process.
  const DefaultWindowIcon* icon = nullptr;
  // Where page requests go; lives as long as the backend.
  PageRequests& requests;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Connects to the windowing system and prepares the event loop on the
  // calling thread. Fails, with a diagnostic, when there is no display.
  virtual std::expected<void, std::string> init_event_loop() = 0;
  // Prepares the web-view runtime (and checks that it is there, where it
  // can be missing).
  virtual std::expected<void, std::string> init_webview_runtime(const ShellConfig& config) = 0;
  // Declares the process DPI aware where the platform asks for it.
  virtual void declare_dpi_awareness() = 0;

  // The user's folder for application data, in which each application's
  // web-view profile is kept; absent when it cannot be found.
  virtual std::optional<std::filesystem::path> user_data_dir() const = 0;

  // Creates, shows and activates a window, then its web view, which takes
  // the keyboard focus and goes to the setup's URL. Runs on the loop thread.
  virtual std::expected<void, std::string> create_window(const WindowSetup& setup) = 0;

  // Runs the event loop on the calling thread. `on_ready` runs once, on the
  // loop, as soon as it is ready. Returns the loop's exit code: 0 once the
  // last window has closed.
  virtual int run_event_loop(const std::function<void()>& on_ready) = 0;
};

// The backend of the operating system the program is built for; each
// platform's backend library defines it.
std::unique_ptr<Backend> make_platform_backend();

}  // namespace shell
