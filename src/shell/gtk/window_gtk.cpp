// The toplevel window, from its settings. Sizes are logical pixels; GDK's
// scale turns them into physical ones. No position is set: the window
// manager places the window. Settings this backend does not list here stay
// unapplied.

#include <cmath>

#include "shell/gtk/backend_gtk.hpp"
#include "shell/launch_context.hpp"
#include "shell/window_spec.hpp"

namespace shell::gtk {

namespace {

int logical_pixels(double size) { return static_cast<int>(std::lround(size)); }

// The smallest inner size, each limit by itself (-1 leaves one unlimited).
void set_minimum_size(GtkWindow* window, const WindowSpec& spec) {
  if (!spec.min_width && !spec.min_height) return;
  GdkGeometry geometry{};
  geometry.min_width = spec.min_width ? logical_pixels(*spec.min_width) : -1;
  geometry.min_height = spec.min_height ? logical_pixels(*spec.min_height) : -1;
  gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
}

// The icon shares the compiled-in pixels, which outlive every window.
void set_icon(GtkWindow* window, const DefaultWindowIcon& icon) {
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(
      icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
      static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr));
  gtk_window_set_icon(window, pixbuf.get());
}

}  // namespace

GtkWidget* create_toplevel(const WindowSpec& spec, const DefaultWindowIcon* icon) {
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (widget == nullptr) return nullptr;
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_set_title(window, spec.title.c_str());
  gtk_window_set_default_size(window, logical_pixels(spec.width), logical_pixels(spec.height));
  set_minimum_size(window, spec);
  gtk_window_set_resizable(window, spec.resizable);
  gtk_window_set_decorated(window, spec.decorations);
  gtk_window_set_deletable(window, spec.closable);
  gtk_window_set_skip_taskbar_hint(window, spec.skip_taskbar);
  // Before the first show, so the window is above others from its first appearance.
  gtk_window_set_keep_above(window, spec.always_on_top);
  if (icon != nullptr) set_icon(window, *icon);
  if (spec.visible) {
    if (spec.focus)
      gtk_window_present(window);
    else {
      gtk_window_set_focus_on_map(window, FALSE);
      gtk_widget_show(widget);
    }
  }
  return widget;
}

}  // namespace shell::gtk
