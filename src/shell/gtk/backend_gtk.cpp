#include "shell/gtk/backend_gtk.hpp"
#include "shell/window_spec.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace shell {

std::unique_ptr<Backend> make_platform_backend() { return std::make_unique<gtk::GtkBackend>(); }

}  // namespace shell

namespace shell::gtk {

std::expected<void, std::string> GtkBackend::init_event_loop() {
  if (gtk_init_check(nullptr, nullptr)) return {};
  const char* display = gdk_get_display_arg_name();
  return std::unexpected(std::string("no display to open a window on (") +
                         (display != nullptr ? display : "neither DISPLAY nor WAYLAND_DISPLAY is set") +
                         ")");
}

namespace {

// The file-mode mask the program was started with.
mode_t users_mask = S_IWGRP | S_IWOTH;

// The profile folder of an earlier run may be open to others.
void make_private(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                               error);
  if (error) g_warning("the profile folder %s stays open to others: %s", folder.c_str(), error.message().c_str());
}

}  // namespace

mode_t ordinary_file_mode() { return 0666 & ~users_mask; }

// WebKitGTK starts its processes with the first web context, which needs the
// profile folder; that is made with the first window. From here on the
// file-mode mask keeps out everyone but the user, so the profile folder and
// all that those processes (which inherit the mask) write in it, cookies,
// storage and caches, are the user's alone.
//
// The web processes inherit the environment too. JavaScriptCore's optimising
// tier is off for them unless the user says otherwise: for one small window
// whose page changes once a second it makes nothing faster, and the code it
// compiles over the first minutes stays in memory (see bench/README.md).
std::expected<void, std::string> GtkBackend::init_webview_runtime(const ShellConfig&) {
  users_mask = umask(S_IRWXG | S_IRWXO);
  g_setenv("JSC_useDFGJIT", "0", FALSE);
  return {};
}

// GDK scales logical pixels to the monitor by itself; there is nothing to declare.
void GtkBackend::declare_dpi_awareness() {}

// $XDG_DATA_HOME, else ~/.local/share.
std::optional<std::filesystem::path> GtkBackend::user_data_dir() const {
  const char* dir = g_get_user_data_dir();
  if (dir == nullptr || *dir == '\0') return std::nullopt;
  return std::filesystem::path(dir);
}

// The page scripts are made before the window, the web context only once the
// window is on its way to the screen: WebKitGTK sets up its GL display when
// the first web context is made (even for pages it will not composite), which
// would otherwise keep the window off the screen for that long, for no gain
// in the page's load (see the notes in bench/README.md).
std::expected<void, std::string> GtkBackend::create_window(const WindowSetup& setup) {
  GObjectPtr<WebKitUserContentManager> scripts = user_content(setup);
  GtkWidget* window = create_toplevel(setup.spec, setup.icon);
  if (window == nullptr) return std::unexpected(std::string("GTK could not create the window"));
  // The window reaches the screen now, while the web view is still being made.
  gdk_display_flush(gtk_widget_get_display(window));
  OpenWindow& host = windows_.emplace_back(OpenWindow{
      .window = window, .label = setup.spec.label, .page_uri = {}, .requests = &setup.requests, .backend = this});
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* gone = static_cast<OpenWindow*>(data);
                     gone->backend->forget(gone);
                   }),
                   &host);
  if (!web_context_) {
    if (setup.profile_dir) make_private(*setup.profile_dir);
    auto context = WebContext::create(setup);
    if (!context) return std::unexpected(std::move(context.error()));
    web_context_ = std::move(*context);
  }
  return web_context_->add_webview(host, setup, std::move(scripts));
}

void GtkBackend::forget(OpenWindow* window) {
  windows_.remove_if([window](const OpenWindow& open) { return &open == window; });
  if (windows_.empty()) gtk_main_quit();
}

int GtkBackend::run_event_loop(const std::function<void()>& on_ready) {
  struct Start {
    GtkBackend* backend;
    const std::function<void()>* on_ready;
  } start{this, &on_ready};
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        const auto* started = static_cast<const Start*>(data);
        (*started->on_ready)();
        // The loop ends when no window is left, also when none was made.
        if (started->backend->windows_.empty()) gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      &start, nullptr);
  gtk_main();
  return 0;
}

}  // namespace shell::gtk
