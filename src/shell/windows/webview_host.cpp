#include "shell/windows/webview_host.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/windows_text.hpp"
#include "shell/bridge/request.hpp"
#include "shell/window_spec.hpp"
#include "shell/windows/com.hpp"
#include "shell/windows/environment_options.hpp"
#include "shell/windows/web_resource.hpp"

namespace shell::windows {

struct WebviewHost::State {
  HWND child;
  std::wstring url;
  std::vector<std::wstring> scripts;
  std::string label;
  PageRequests* requests;
  std::function<void(const WebviewFailure&)> on_failure;
  bool failed = false;
  std::size_t scripts_pending = 0;
  // Counts the top-level documents that have started to load: a reply
  // computed while this changed belongs to a document that is gone.
  std::uint64_t document = 0;
  UniqueCom<ICoreWebView2Environment> environment{};
  UniqueCom<ICoreWebView2Controller> controller{};
  UniqueCom<ICoreWebView2> webview{};
};

namespace {

using State = WebviewHost::State;
using SharedState = std::shared_ptr<State>;
using platform::detail::widen;

// The system's text for a result, after its code.
std::string describe(HRESULT result) {
  const std::string code = result_code(result);
  LPWSTR buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(result), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  const std::unique_ptr<wchar_t, decltype(&LocalFree)> owned(buffer, &LocalFree);
  std::wstring_view text(buffer != nullptr ? buffer : L"", length);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.remove_suffix(1);
  if (text.empty()) return code;
  return code + " (" + platform::detail::narrow(text) + ")";
}

// Reports the first failure only: once one step has failed, the web view is
// not made, whatever WebView2 answers afterwards.
void fail(State& state, HRESULT result, std::string_view what) {
  if (state.failed) return;
  state.failed = true;
  state.on_failure(WebviewFailure{.result = result, .message = std::string(what) + ": " + describe(result)});
}

HRESULT first_failure(std::initializer_list<HRESULT> results) {
  for (const HRESULT result : results) {
    if (FAILED(result)) return result;
  }
  return S_OK;
}

// A WebView2 handler that runs `step` with the host's state, or does nothing
// once the host is gone.
template <class Handler, class Step>
UniqueCom<Handler> handler(const SharedState& state, Step step) {
  return callback<Handler>([weak = std::weak_ptr<State>(state), step](auto first, auto second) -> HRESULT {
    const SharedState alive = weak.lock();
    return alive ? step(alive, first, second) : S_OK;
  });
}

// The committed URL of the web view's top-level document.
std::string top_level_url(const State& state) {
  CoTaskString source;
  if (!state.webview || FAILED(state.webview->get_Source(source.put()))) return {};
  return source.text();
}

// What the shell is told of a requesting document: the top-level document's
// URL, or none for a request that cannot be the window's own document.
bridge::PageInfo page_info(const State& state, std::string url, bool from_top_level_document) {
  return bridge::PageInfo{
      .url = std::move(url),
      .webview_label = state.label,
      .read_window_label = [label = state.label] { return label; },
      .from_top_level_document = from_top_level_document,
  };
}

// Whether a request on the "ipc" scheme may come from a document at all.
// WebView2 raises the event for the requests of every frame and worker; a
// worker's is told apart by its source kind, where the runtime reports it.
// A child frame's is left to the request handler, which compares the
// request's Origin header with the top-level document's.
bool from_a_document(ICoreWebView2WebResourceRequestedEventArgs* args) {
  const auto sourced = UniqueCom<ICoreWebView2WebResourceRequestedEventArgs>::share(args)
                           .query<ICoreWebView2WebResourceRequestedEventArgs2>();
  if (!sourced) return true;
  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kind = COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_NONE;
  return SUCCEEDED(sourced->get_RequestedSourceKind(&kind)) &&
         kind == COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT;
}

HRESULT on_web_resource(const SharedState& state, ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
  UniqueCom<ICoreWebView2WebResourceRequest> request;
  if (const HRESULT result = args->get_Request(request.put()); FAILED(result)) return result;
  auto read = read_web_request(request.get());
  bridge::HttpResponse response;
  if (read) {
    // A worker's request names no document, and is refused as one from no origin.
    std::string top_url = from_a_document(args) ? top_level_url(*state) : std::string();
    response = state->requests->handle_http(*read, page_info(*state, std::move(top_url), false));
  } else {
    response = std::move(read.error());
  }
  const auto answer = make_web_response(state->environment.get(), response);
  return answer ? args->put_Response(answer.get()) : E_OUTOFMEMORY;
}

// WebView2 raises this event for the top-level document's messages only (a
// frame's go to the frame), and says which document sent one by its URL
// alone. A message whose source is not the committed top-level URL comes
// from a document on its way out, and is dropped.
//
// The reply goes to the top-level document with PostWebMessageAsString,
// which the bridge takes as a "message" event's data. WebView2 delivers it
// to the document that is there when the reply is posted, and discards it
// when a navigation comes before its delivery; it does not tie a reply to
// the document that sent the message. A new document can come while the
// command runs (one that opens a modal dialog runs a nested message loop,
// in which the page may navigate), so the reply is posted only if no new
// document has started to load in the meantime. What no check here can
// catch is a message of a document that is already gone but had the same
// URL as the one that replaced it, received after the new one has started.
HRESULT on_web_message(const SharedState& state, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
  CoTaskString source;
  const std::string top_url = top_level_url(*state);
  if (FAILED(args->get_Source(source.put())) || top_url.empty() || source.text() != top_url) return S_OK;
  // The bridge posts texts; anything else goes to the shell as its JSON
  // form, to be answered as the malformed message it is.
  CoTaskString message;
  if (FAILED(args->TryGetWebMessageAsString(message.put())) && FAILED(args->get_WebMessageAsJson(message.put())))
    return S_OK;
  const std::uint64_t document = state->document;
  const auto reply = state->requests->handle_channel(message.text(), page_info(*state, top_url, true));
  if (!reply || state->document != document || !state->webview) return S_OK;
  return state->webview->PostWebMessageAsString(widen(*reply).c_str());
}

// A switch of a newer settings interface; a runtime too old for the
// interface goes without the switch.
template <class Newer>
HRESULT set_newer(const UniqueCom<ICoreWebView2Settings>& settings, HRESULT (Newer::*put)(BOOL), BOOL value) {
  const auto newer = settings.query<Newer>();
  return newer ? (newer.get()->*put)(value) : S_OK;
}

HRESULT apply_settings(const SharedState& state) {
  UniqueCom<ICoreWebView2Settings> settings;
  if (const HRESULT result = state->webview->get_Settings(settings.put()); FAILED(result)) return result;
  return first_failure({
      settings->put_IsStatusBarEnabled(FALSE),
      settings->put_AreDefaultContextMenusEnabled(TRUE),
      settings->put_IsZoomControlEnabled(FALSE),
      settings->put_AreDevToolsEnabled(FALSE),
      settings->put_IsScriptEnabled(TRUE),
      settings->put_IsWebMessageEnabled(TRUE),
      set_newer(settings, &ICoreWebView2Settings3::put_AreBrowserAcceleratorKeysEnabled, TRUE),
      set_newer(settings, &ICoreWebView2Settings4::put_IsGeneralAutofillEnabled, TRUE),
      set_newer(settings, &ICoreWebView2Settings5::put_IsPinchZoomEnabled, FALSE),
      // The page's app-region drag areas move the window.
      set_newer(settings, &ICoreWebView2Settings9::put_IsNonClientRegionSupportEnabled, TRUE),
  });
}

HRESULT refuse_foreign_drops(const SharedState& state) {
  const auto droppable = state->controller.query<ICoreWebView2Controller4>();
  return droppable ? droppable->put_AllowExternalDrop(FALSE) : S_OK;
}

HRESULT fill_child(const SharedState& state) {
  RECT client{};
  GetClientRect(state->child, &client);
  return state->controller->put_Bounds(client);
}

// window.close(): the web view and its child window go; the window stays,
// open and empty.
void close_child(State& state) {
  if (state.controller) state.controller->Close();
  state.webview.reset();
  state.controller.reset();
  DestroyWindow(std::exchange(state.child, nullptr));
}

// The page's requests that must not change the window. Every other
// navigation, the title and downloads are WebView2's own affair: no handler.
// No handler is removed: closing the controller drops them all.
HRESULT contain_page(const SharedState& state) {
  EventRegistrationToken token{};
  const auto new_window = handler<ICoreWebView2NewWindowRequestedEventHandler>(
      state, [](const SharedState&, ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
        return args->put_Handled(TRUE);  // and no new window is given: nothing opens
      });
  const auto close = handler<ICoreWebView2WindowCloseRequestedEventHandler>(
      state, [](const SharedState& alive, ICoreWebView2*, IUnknown*) {
        close_child(*alive);
        return S_OK;
      });
  return first_failure({
      state->webview->add_NewWindowRequested(new_window.get(), &token),
      state->webview->add_WindowCloseRequested(close.get(), &token),
  });
}

HRESULT serve_bridge(const SharedState& state) {
  EventRegistrationToken token{};
  const auto requested = handler<ICoreWebView2WebResourceRequestedEventHandler>(state, on_web_resource);
  const auto message = handler<ICoreWebView2WebMessageReceivedEventHandler>(state, on_web_message);
  const auto new_document = handler<ICoreWebView2ContentLoadingEventHandler>(
      state, [](const SharedState& alive, ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
        ++alive->document;
        return S_OK;
      });
  return first_failure({
      state->webview->add_WebResourceRequested(requested.get(), &token),
      state->webview->AddWebResourceRequestedFilter(kIpcRequestFilter, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL),
      state->webview->add_WebMessageReceived(message.get(), &token),
      state->webview->add_ContentLoading(new_document.get(), &token),
  });
}

// The web view takes the focus (a convenience: the page works without it,
// so a refusal is no failure), then goes to the window's URL.
void show_page(State& state) {
  state.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  if (const HRESULT result = state.webview->Navigate(state.url.c_str()); FAILED(result))
    fail(state, result, "WebView2 refused to go to the window's URL");
}

constexpr std::string_view kScriptRefused = "WebView2 refused a page script";

HRESULT on_script_added(const SharedState& state, HRESULT result, LPCWSTR) {
  if (FAILED(result)) fail(*state, result, kScriptRefused);
  if (--state->scripts_pending == 0 && !state->failed && state->webview) show_page(*state);
  return S_OK;
}

// The scripts, in their order; the first navigation waits until WebView2 has
// taken them all, so the first document has them too.
HRESULT add_scripts(const SharedState& state) {
  state->scripts_pending = state->scripts.size();
  if (state->scripts.empty()) {
    show_page(*state);
    return S_OK;
  }
  for (const std::wstring& script : state->scripts) {
    const auto done = handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(state, on_script_added);
    if (const HRESULT result = state->webview->AddScriptToExecuteOnDocumentCreated(script.c_str(), done.get());
        FAILED(result))
      return result;
  }
  return S_OK;
}

struct SetupStep {
  std::string_view failure;
  HRESULT (*run)(const SharedState&);
};

// Once the controller exists, in this order.
constexpr std::array<SetupStep, 6> kSetupSteps{{
    {"WebView2 refused the web view's settings", apply_settings},
    {"WebView2 refused to turn off drops from other programs", refuse_foreign_drops},
    {"WebView2 could not fill the window", fill_child},
    {"WebView2 refused the page's handlers", contain_page},
    {"WebView2 refused the bridge's handlers", serve_bridge},
    {kScriptRefused, add_scripts},
}};

constexpr std::string_view kNoEnvironment = "WebView2 could not create its environment";
constexpr std::string_view kNoController = "WebView2 could not create its controller";

// Whether a step of WebView2's gave its object; if not, reports the failure.
bool gave(State& state, HRESULT result, const void* object, std::string_view failure) {
  if (SUCCEEDED(result) && object == nullptr) result = E_POINTER;
  if (SUCCEEDED(result)) return true;
  fail(state, result, failure);
  return false;
}

HRESULT on_controller(const SharedState& state, HRESULT result, ICoreWebView2Controller* controller) {
  if (!gave(*state, result, controller, kNoController)) return S_OK;
  state->controller = UniqueCom<ICoreWebView2Controller>::share(controller);
  result = controller->get_CoreWebView2(state->webview.put());
  if (!gave(*state, result, state->webview.get(), "WebView2 gave no web view")) return S_OK;
  for (const SetupStep& step : kSetupSteps) {
    if (result = step.run(state); FAILED(result)) {
      fail(*state, result, step.failure);
      break;
    }
  }
  return S_OK;
}

HRESULT on_environment(const SharedState& state, HRESULT result, ICoreWebView2Environment* environment) {
  if (!gave(*state, result, environment, kNoEnvironment)) return S_OK;
  state->environment = UniqueCom<ICoreWebView2Environment>::share(environment);
  const auto done = handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(state, on_controller);
  if (result = environment->CreateCoreWebView2Controller(state->child, done.get()); FAILED(result))
    fail(*state, result, kNoController);
  return S_OK;
}

}  // namespace

bool is_runtime_missing(HRESULT result) {
  return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || result == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

WebviewHost::WebviewHost(std::shared_ptr<State> state) : state_(std::move(state)) {}

WebviewHost::~WebviewHost() {
  if (state_->controller) state_->controller->Close();
}

std::unique_ptr<WebviewHost> WebviewHost::start(CreateEnvironment create, HWND child, const WindowSetup& setup,
                                                std::function<void(const WebviewFailure&)> on_failure) {
  std::vector<std::wstring> scripts;
  for (const std::string& script : setup.document_start_scripts) scripts.push_back(widen(script));
  auto state = std::make_shared<State>(State{
      .child = child,
      .url = widen(setup.url),
      .scripts = std::move(scripts),
      .label = setup.spec.label,
      .requests = &setup.requests,
      .on_failure = std::move(on_failure),
  });
  std::unique_ptr<WebviewHost> host(new WebviewHost(state));

  const auto options = make_environment_options();
  const std::optional<std::wstring> profile =
      setup.profile_dir ? std::optional(setup.profile_dir->wstring()) : std::nullopt;
  const auto done = handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(state, on_environment);
  if (const HRESULT result = create(nullptr, profile ? profile->c_str() : nullptr, options.get(), done.get());
      FAILED(result))
    fail(*state, result, kNoEnvironment);
  return host;
}

void WebviewHost::resize(const RECT& child_client) {
  if (state_->controller) state_->controller->put_Bounds(child_client);
}

void WebviewHost::moved() {
  if (state_->controller) state_->controller->NotifyParentWindowPositionChanged();
}

void WebviewHost::focus() {
  if (state_->controller) state_->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

}  // namespace shell::windows
