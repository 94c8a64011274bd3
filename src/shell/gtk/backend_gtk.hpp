#pragma once
// The GTK 3 and WebKitGTK backend: one GtkWindow per configured window, each
// holding one WebKitWebView, all sharing one web context and its profile.

#include <gtk/gtk.h>
#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "shell/backend.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace shell::gtk {

class GtkBackend;

// One open window. GTK owns the widgets; the record lives until the
// window's "destroy" signal.
struct OpenWindow {
  GtkWidget* window = nullptr;
  std::string label;
  // The URI of the document running in the window's web view: set when a
  // load commits and on same-document changes, never to the target of a
  // navigation still under way, so a page is judged by where it really is.
  std::string page_uri;
  PageRequests* requests = nullptr;
  GtkBackend* backend = nullptr;
};

// The web context every web view shares: the profile, the "ipc" scheme and
// the certificate trusted for the application's host.
class WebContext {
 public:
  static std::expected<std::unique_ptr<WebContext>, std::string> create(const WindowSetup& setup);
  // Puts a web view with `scripts` (from user_content) into the window,
  // gives it the keyboard focus and sends it to the setup's URL.
  std::expected<void, std::string> add_webview(OpenWindow& host, const WindowSetup& setup,
                                               GObjectPtr<WebKitUserContentManager> scripts);

 private:
  explicit WebContext(GObjectPtr<WebKitWebContext> context);

  GObjectPtr<WebKitWebContext> context_;
};

// The user content manager of a web view yet to be made, with every page
// script it runs; needs neither the web view nor its window.
GObjectPtr<WebKitUserContentManager> user_content(const WindowSetup& setup);

// Adds the page script that finds the page's app-region drag areas.
void add_app_region_script(WebKitUserContentManager* scripts);
// Lets those drag areas move the web view's window: opens the script's
// "drag" channel.
std::expected<void, std::string> honour_app_regions(WebKitUserContentManager* scripts, WebKitWebView* view);

// Every download the page starts waits for the user to choose in a save
// dialog where it goes, and replaces a file only when the user says so.
void save_downloads_where_the_user_chooses(WebKitWebContext* context);

// The mode of a new file as the user's own file-mode mask makes it; the
// program itself runs with a mask that keeps what it writes private.
mode_t ordinary_file_mode();

// Creates the toplevel window from its settings and shows it at once.
GtkWidget* create_toplevel(const WindowSpec& spec, const DefaultWindowIcon* icon);

class GtkBackend final : public Backend {
 public:
  std::expected<void, std::string> init_event_loop() override;
  std::expected<void, std::string> init_webview_runtime(const ShellConfig& config) override;
  void declare_dpi_awareness() override;
  std::optional<std::filesystem::path> user_data_dir() const override;
  std::expected<void, std::string> create_window(const WindowSetup& setup) override;
  int run_event_loop(const std::function<void()>& on_ready) override;

  // Called when a window is gone; ends the loop when it was the last.
  void forget(OpenWindow* window);

 private:
  std::list<OpenWindow> windows_;
  std::unique_ptr<WebContext> web_context_;  // made with the first window
};

}  // namespace shell::gtk
