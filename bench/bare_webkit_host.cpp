// The floor for the web-view benchmark: one GTK window holding one WebKitGTK
// web view on the URL given, and nothing else. It accepts any certificate,
// so it can load the benchmark's local HTTPS page. With --never-accelerate
// first, the web view renders without hardware acceleration, to measure
// what that changes.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const bool never_accelerate = argc == 3 && std::string_view(argv[1]) == "--never-accelerate";
  if (argc != 2 && !never_accelerate) return 2;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare WebKitGTK host");
  gtk_window_set_default_size(GTK_WINDOW(window), 420, 210);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = webkit_web_view_new();
  webkit_website_data_manager_set_tls_errors_policy(
      webkit_web_view_get_website_data_manager(WEBKIT_WEB_VIEW(view)), WEBKIT_TLS_ERRORS_POLICY_IGNORE);
  if (never_accelerate)
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[argc - 1]);
  gtk_main();
  return 0;
}
