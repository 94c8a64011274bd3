// Window drags from the page's app-region areas: a page script of the shell's
// own finds a primary-button press on a drag area and says so on the "drag"
// channel; the window then starts moving as from its caption. The message
// carries nothing: the pointer's position, its button and the window are
// taken from GDK and the web view, so a page can ask for nothing but a drag
// of its own window from where the pointer is, while the button is held.
//
// The script and its channel live in a script world of the shell's own,
// which WebKit gives the top-level document only: the page's code, and every
// frame's, runs in the page's world, where there is no "drag" channel, and
// shares nothing with this world but the document itself.

#include <optional>
#include <string>
#include <utility>

#include "shell/gtk/backend_gtk.hpp"

#include "embedded/app_region_js.hpp"

namespace shell::gtk {

namespace {

constexpr const char* kDragName = "drag";
constexpr const char* kAppRegionWorld = "zelvo-app-regions";

// The pointer in root coordinates, when the primary button is down on it.
std::optional<std::pair<int, int>> pressed_pointer(GtkWidget* widget, GdkWindow* window) {
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
  if (pointer == nullptr) return std::nullopt;
  GdkModifierType state{};
  gdk_device_get_state(pointer, window, nullptr, &state);
  if ((state & GDK_BUTTON1_MASK) == 0) return std::nullopt;
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return std::pair{x, y};
}

// A request on the "drag" channel. A press already released by the time it
// arrives (a click) moves nothing.
void on_drag_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(data));
  GdkWindow* window = gtk_widget_get_window(toplevel);
  if (!gtk_widget_is_toplevel(toplevel) || window == nullptr) return;
  if (auto at = pressed_pointer(toplevel, window))
    gtk_window_begin_move_drag(GTK_WINDOW(toplevel), GDK_BUTTON_PRIMARY, at->first, at->second,
                               gtk_get_current_event_time());
}

}  // namespace

void add_app_region_script(WebKitUserContentManager* scripts) {
  const std::string source(embedded::app_region_js);
  WebKitUserScriptPtr script(webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                              kAppRegionWorld, nullptr, nullptr));
  webkit_user_content_manager_add_script(scripts, script.get());
}

std::expected<void, std::string> honour_app_regions(WebKitUserContentManager* scripts, WebKitWebView* view) {
  g_signal_connect_object(scripts, "script-message-received::drag", G_CALLBACK(on_drag_message), view,
                          static_cast<GConnectFlags>(0));
  if (!webkit_user_content_manager_register_script_message_handler_in_world(scripts, kDragName, kAppRegionWorld))
    return std::unexpected(std::string("WebKitGTK refused the \"drag\" message channel"));
  return {};
}

}  // namespace shell::gtk
