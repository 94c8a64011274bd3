// The web views: one shared web context with its persistent profile, the
// "ipc" scheme and message channel that carry page requests to the shell,
// and the defaults every web view gets.

#include <libsoup/soup.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "shell/bridge/request.hpp"
#include "shell/gtk/backend_gtk.hpp"
#include "shell/window_spec.hpp"

#include "embedded/ipc_relay_js.hpp"

// The PEM certificate accepted for the application's host; empty unless the
// build names one.
#include "embedded/trusted_test_cert.hpp"

namespace shell::gtk {

namespace {

constexpr const char* kIpcName = "ipc";
// The script world of the relay that alone sees the "ipc" channel.
constexpr const char* kIpcWorld = "zelvo-ipc";
// The web view's window, attached to the web view.
constexpr const char* kHostKey = "zelvo-open-window";

OpenWindow* host_of(WebKitWebView* view) {
  return view != nullptr ? static_cast<OpenWindow*>(g_object_get_data(G_OBJECT(view), kHostKey)) : nullptr;
}

bridge::PageInfo page_info(const OpenWindow& host, bool from_top_level_document) {
  return bridge::PageInfo{
      .url = host.page_uri,
      .webview_label = host.label,
      .read_window_label = [label = host.label] { return label; },
      .from_top_level_document = from_top_level_document,
  };
}

// Reads the body in chunks and stops one byte past the size limit: an
// oversized body is refused for its size without being read whole.
std::vector<std::uint8_t> read_up_to_limit(GInputStream* stream) {
  constexpr std::size_t kEnough = bridge::kRequestLimits.body_bytes + 1;
  std::vector<std::uint8_t> bytes;
  if (stream == nullptr) return bytes;
  std::array<std::uint8_t, 16384> chunk;
  while (bytes.size() < kEnough) {
    const std::size_t wanted = std::min(chunk.size(), kEnough - bytes.size());
    const gssize read = g_input_stream_read(stream, chunk.data(), wanted, nullptr, nullptr);
    if (read <= 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + read);
  }
  return bytes;
}

bridge::HttpRequest http_request(WebKitURISchemeRequest* request) {
  bridge::HttpRequest http{
      .method = webkit_uri_scheme_request_get_http_method(request),
      .uri = webkit_uri_scheme_request_get_uri(request),
      .headers = {},
      .body = {},
  };
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        headers,
        +[](const char* name, const char* value, gpointer data) {
          static_cast<bridge::Headers*>(data)->emplace_back(name, value);
        },
        &http.headers);
  }
  GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request));
  http.body = read_up_to_limit(body.get());
  return http;
}

void finish(WebKitURISchemeRequest* request, const bridge::HttpResponse& response) {
  GBytesPtr bytes(g_bytes_new(response.body.data(), response.body.size()));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> answer(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(response.body.size())));
  webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status), nullptr);
  if (auto type = bridge::find_header(response.headers, "Content-Type"))
    webkit_uri_scheme_response_set_content_type(answer.get(), std::string(*type).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

// A request on the "ipc" scheme, from any of the web views.
void on_ipc_request(WebKitURISchemeRequest* request, gpointer) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  OpenWindow* host = host_of(view);
  if (host == nullptr) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CLOSED, "the web view has been closed"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  // Which frame asked is not known here: the handler judges by the Origin header.
  finish(request, host->requests->handle_http(http_request(request), page_info(*host, false)));
}

// A message on the "ipc" channel. Only the relay script sees the channel,
// and only in the top-level frame, so the message is the top-level
// document's; the reply goes to the document that posted it, and is dropped
// when that document is gone. A dropped request gets an empty reply.
gboolean on_ipc_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                        gpointer data) {
  std::string answer;
  // The relay posts texts only.
  if (OpenWindow* host = host_of(static_cast<WebKitWebView*>(data)); host != nullptr && jsc_value_is_string(value)) {
    GMallocPtr<char> message(jsc_value_to_string(value));
    answer = host->requests->handle_channel(message.get(), page_info(*host, true)).value_or("");
  }
  GObjectPtr<JSCValue> text(jsc_value_new_string(jsc_value_get_context(value), answer.c_str()));
  webkit_script_message_reply_return_value(reply, text.get());
  return TRUE;
}

// Opens the "ipc" channel to the relay's world alone, and adds the relay to
// the top-level frame's documents.
std::expected<void, std::string> open_ipc_channel(WebKitUserContentManager* scripts, WebKitWebView* view) {
  const std::string source(embedded::ipc_relay_js);
  WebKitUserScriptPtr relay(webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kIpcWorld,
                                                             nullptr, nullptr));
  webkit_user_content_manager_add_script(scripts, relay.get());
  g_signal_connect_object(scripts, "script-message-with-reply-received::ipc", G_CALLBACK(on_ipc_message), view,
                          static_cast<GConnectFlags>(0));
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(scripts, kIpcName, kIpcWorld))
    return std::unexpected(std::string("WebKitGTK refused the \"ipc\" message channel"));
  return {};
}

GObjectPtr<WebKitUserContentManager> page_scripts(const WindowSetup& setup) {
  GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  for (const std::string& source : setup.document_start_scripts) {
    WebKitUserScriptPtr script(webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                                      nullptr));
    webkit_user_content_manager_add_script(manager.get(), script.get());
  }
  return manager;
}

void remember_page_uri(WebKitWebView* view) {
  if (OpenWindow* host = host_of(view)) {
    const char* uri = webkit_web_view_get_uri(view);
    host->page_uri = uri != nullptr ? uri : "";
  }
}

// The view's URI moves to a navigation's target as soon as it starts, while
// the old document still runs and can still call in; the committed
// document's URI is taken when the load commits, and otherwise only while no
// load is under way (history.pushState, fragment changes).
void track_page_uri(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* loading, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_COMMITTED) remember_page_uri(loading);
                   }),
                   nullptr);
  g_signal_connect(view, "notify::uri", G_CALLBACK(+[](WebKitWebView* changed, GParamSpec*, gpointer) {
                     if (!webkit_web_view_is_loading(changed)) remember_page_uri(changed);
                   }),
                   nullptr);
}

// Scripts on, developer tools off, media without a user gesture, the
// default user agent. Pages are drawn without hardware acceleration: for a
// small window whose page changes a little every second, compositing costs
// about a quarter more memory and a third more CPU, and draws the same
// picture (see the notes in bench/README.md).
void apply_settings(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

// Zoom stays at 100%: pinch gestures and control-wheel never reach the web
// view's zoom, and a zoom level set any other way is put back.
void pin_zoom(WebKitWebView* view) {
  g_signal_connect(view, "notify::zoom-level", G_CALLBACK(+[](WebKitWebView* zoomed, GParamSpec*, gpointer) {
                     if (webkit_web_view_get_zoom_level(zoomed) != 1.0) webkit_web_view_set_zoom_level(zoomed, 1.0);
                   }),
                   nullptr);
  g_signal_connect(view, "event", G_CALLBACK(+[](GtkWidget*, GdkEvent* event, gpointer) -> gboolean {
                     return event->type == GDK_TOUCHPAD_PINCH;
                   }),
                   nullptr);
}

// Files dragged in from other programs never reach the page; drags that
// start inside the page go on as usual.
void refuse_foreign_drops(WebKitWebView* view) {
  g_signal_connect(view, "drag-motion",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, int, int, guint time, gpointer) -> gboolean {
                     if (gtk_drag_get_source_widget(context) != nullptr) return FALSE;
                     gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
                     return TRUE;
                   }),
                   nullptr);
  g_signal_connect(view, "drag-drop",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, int, int, guint time, gpointer) -> gboolean {
                     if (gtk_drag_get_source_widget(context) != nullptr) return FALSE;
                     gtk_drag_finish(context, FALSE, FALSE, time);
                     return TRUE;
                   }),
                   nullptr);
}

// The page's own requests that must not change the window.
void contain_page(WebKitWebView* view) {
  // window.open and target=_blank: handled, nothing opens.
  g_signal_connect(view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;
                   }),
                   nullptr);
  // Full screen: taken as handled, WebKit lets the page's element fill the
  // web view and leaves the window alone; left to WebKit, the window, above
  // every other, would cover the whole screen.
  g_signal_connect(view, "enter-fullscreen", G_CALLBACK(+[](WebKitWebView*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
  // window.close: only the web view goes; the window stays open and empty.
  g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView* closing, gpointer) {
                     gtk_widget_destroy(GTK_WIDGET(closing));
                   }),
                   nullptr);
}

}  // namespace

WebContext::WebContext(GObjectPtr<WebKitWebContext> context) : context_(std::move(context)) {}

std::expected<std::unique_ptr<WebContext>, std::string> WebContext::create(const WindowSetup& setup) {
  GObjectPtr<WebKitWebContext> context;
  if (setup.profile_dir) {
    const std::string dir = setup.profile_dir->string();
    GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
        "base-data-directory", dir.c_str(), "base-cache-directory", dir.c_str(), nullptr));
    const std::string cookies = (*setup.profile_dir / "cookies.sqlite").string();
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data.get()),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    context.reset(webkit_web_context_new_with_website_data_manager(data.get()));
  } else {
    context.reset(webkit_web_context_new());
  }
  if (!context) return std::unexpected(std::string("WebKitGTK could not create a web context"));

  save_downloads_where_the_user_chooses(context.get());
  webkit_web_context_register_uri_scheme(context.get(), kIpcName, on_ipc_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, kIpcName);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kIpcName);

  if (!embedded::trusted_test_cert.empty()) {
    const std::string pem(embedded::trusted_test_cert);
    GError* error = nullptr;
    GObjectPtr<GTlsCertificate> trusted(g_tls_certificate_new_from_pem(pem.c_str(), -1, &error));
    if (error != nullptr) {
      GErrorPtr owned(error);
      return std::unexpected("the trusted test certificate does not load: " + std::string(owned->message));
    }
    // Trusted before the first load, so the first handshake already
    // succeeds; for the application's host only, whatever its port.
    if (setup.app_host)
      webkit_web_context_allow_tls_certificate_for_host(context.get(), trusted.get(), setup.app_host->c_str());
  }
  return std::unique_ptr<WebContext>(new WebContext(std::move(context)));
}

GObjectPtr<WebKitUserContentManager> user_content(const WindowSetup& setup) {
  GObjectPtr<WebKitUserContentManager> scripts = page_scripts(setup);
  add_app_region_script(scripts.get());
  return scripts;
}

std::expected<void, std::string> WebContext::add_webview(OpenWindow& host, const WindowSetup& setup,
                                                         GObjectPtr<WebKitUserContentManager> scripts) {
  GtkWidget* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                              "user-content-manager", scripts.get(), nullptr));
  if (widget == nullptr) return std::unexpected(std::string("WebKitGTK could not create the web view"));
  WebKitWebView* view = WEBKIT_WEB_VIEW(widget);
  g_object_set_data(G_OBJECT(view), kHostKey, &host);

  if (auto channel = open_ipc_channel(scripts.get(), view); !channel) return channel;
  if (auto drags = honour_app_regions(scripts.get(), view); !drags) return drags;

  track_page_uri(view);
  apply_settings(view);
  pin_zoom(view);
  refuse_foreign_drops(view);
  contain_page(view);

  gtk_container_add(GTK_CONTAINER(host.window), widget);
  gtk_widget_show(widget);
  gtk_widget_grab_focus(widget);
  webkit_web_view_load_uri(view, setup.url.c_str());
  return {};
}

}  // namespace shell::gtk
