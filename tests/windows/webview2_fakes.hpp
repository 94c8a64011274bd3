/*
 * Stands in for the WebView2 runtime in the Windows tests as a chain of owned fakes: an
 * Environment owns a Controller, which owns a Webview, which owns its Settings, and each level is
 * built with the newest interface version the simulated runtime reaches. The host drives these as
 * it would real objects, and a test inspects the public fields afterwards. Where order across
 * objects matters, calls go into one Log that Webview and Controller both hold by reference, so
 * that Log must outlive the Environment. The event-argument fakes let a test invoke a handler the
 * host registered, pass a chosen request or message, and read back what the host set on it.
 */
#pragma once
// Fakes of the WebView2 interfaces the web-view host uses, implementing the
// SDK's own header, so the host meets the SDK's layouts. Each records what
// it was asked and completes at once; a fake can be made to lack the newer
// versions of its interface, as an older runtime does. Methods the host has
// no use for answer E_NOTIMPL, so the host calling one fails its set-up.

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <shlwapi.h>

#include "shell/windows/com.hpp"
#include "shell/windows/webview2_sdk.hpp"

namespace fakes {

using shell::windows::ComObject;
using shell::windows::cotask_copy;
using shell::windows::UniqueCom;

// What the fakes were asked, in order, where the order matters.
using Log = std::vector<std::wstring>;

// Gives the caller its own copy of `text` through cotask_copy and always reports S_OK, so getters
// built on this never fail.
inline HRESULT hand_out(const std::wstring& text, LPWSTR* out) {
  *out = cotask_copy(text);
  return S_OK;
}

// Adds a reference before handing `object` out, so the caller owns one reference of its own while
// the fake keeps its own. A null object is passed through as null, still with S_OK. Callers
// holding a derived pointer must name `Interface` explicitly, because deduction from both
// parameters would otherwise conflict. For example, `Settings*` and `ICoreWebView2Settings**`
// yield two different types.
template <class Interface>
HRESULT hand_out(Interface* object, Interface** out) {
  if (object != nullptr) object->AddRef();
  *out = object;
  return S_OK;
}

// A fake of the newest of an interface's `Versions` (oldest first) that
// has only the first `newest` of them, as a runtime of that age does.
template <class... Versions>
class Versioned : public ComObject<std::tuple_element_t<sizeof...(Versions) - 1, std::tuple<Versions...>>> {
 protected:
  // `newest` counts versions from the oldest, so 1 means only the first interface. Values above
  // the number of `Versions` act as all of them.
  explicit Versioned(int newest) : newest_(newest) {}

 private:
  // Answers whether the fake has an interface id: IUnknown always, and otherwise only the first
  // `newest_` of `Versions`. For example, Settings built with 3 accepts ICoreWebView2Settings,
  // ICoreWebView2Settings2 and ICoreWebView2Settings3 but refuses ICoreWebView2Settings4 through
  // 9. With 0 it accepts only IUnknown.
  bool implements(REFIID id) const override {
    const GUID* versions[] = {&__uuidof(Versions)...};
    // The second bound keeps `version` inside `versions` when `newest_` is larger than the number
    // of interfaces listed.
    for (int version = 0; version < newest_ && version < static_cast<int>(sizeof...(Versions)); ++version) {
      if (id == *versions[version]) return true;
    }
    return id == __uuidof(IUnknown);
  }
  int newest_;
};

// Drains `stream` into memory, 4096 bytes at a time, until Read fails or returns no bytes. A
// partial chunk (as with S_FALSE) is still appended before the next Read returns 0. A null stream
// gives an empty vector.
inline std::vector<std::uint8_t> read_stream(IStream* stream) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[4096];
  ULONG read = 0;
  while (stream != nullptr && SUCCEEDED(stream->Read(chunk, sizeof chunk, &read)) && read > 0)
    bytes.insert(bytes.end(), chunk, chunk + read);
  return bytes;
}

// The switches put, by name. `newest` is the newest ICoreWebView2SettingsN
// the runtime has (1 for the first).
class Settings final
    : public Versioned<ICoreWebView2Settings, ICoreWebView2Settings2, ICoreWebView2Settings3, ICoreWebView2Settings4,
                       ICoreWebView2Settings5, ICoreWebView2Settings6, ICoreWebView2Settings7, ICoreWebView2Settings8,
                       ICoreWebView2Settings9> {
 public:
  // The object is typed as the newest settings interface, but a newer-version switch only reaches
  // `switches` if the host got past `implements` for that version.
  explicit Settings(int newest) : Versioned(newest) {}
  // Keyed by the readable names given below, not by method names. A switch put twice keeps its
  // last value, and a switch never put is absent.
  std::map<std::string, BOOL> switches;

  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL on) override { return put("status bar", on); }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL on) override { return put("default context menus", on); }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL on) override { return put("zoom control", on); }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL on) override { return put("developer tools", on); }
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL on) override { return put("scripts", on); }
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL on) override { return put("message channel", on); }
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL on) override { return put("browser accelerator keys", on); }
  HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL on) override { return put("general autofill", on); }
  HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL on) override { return put("pinch zoom", on); }
  HRESULT STDMETHODCALLTYPE put_IsNonClientRegionSupportEnabled(BOOL on) override { return put("non-client regions", on); }

  // Not used by the host:
  HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsPasswordAutosaveEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsGeneralAutofillEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsPinchZoomEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsSwipeNavigationEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsReputationCheckingRequired(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsReputationCheckingRequired(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsNonClientRegionSupportEnabled(BOOL*) override { return E_NOTIMPL; }

 private:
  // Every recorded put_ ends here, and each one succeeds.
  HRESULT put(std::string name, BOOL on) {
    switches[std::move(name)] = on;
    return S_OK;
  }
};

// The web view: its settings, the scripts added, the handlers it was given.
class Webview final : public ComObject<ICoreWebView2> {
 public:
  // Builds its own Settings at the given version. `log` is held by reference, not copied.
  Webview(Log& log, int newest_settings) : settings(new Settings(newest_settings)), log_(log) {}

  // Handed out through get_Settings with an added reference, so the host's pointer stays valid
  // after the test releases its own.
  UniqueCom<Settings> settings;
  // The top-level document's URL.
  std::wstring source = L"https://clock.example.com/?minimal=1";
  // What AddScriptToExecuteOnDocumentCreated completes with.
  HRESULT script_result = S_OK;
  // `scripts` holds what was added to run on document creation, in order. `executed` holds what
  // ExecuteScript ran. The completion handler passed to ExecuteScript is never invoked.
  std::vector<std::wstring> scripts, executed;
  // One entry per AddWebResourceRequestedFilter call, in call order, duplicates kept.
  std::vector<std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> filters;
  // Each add_ call below replaces the handler stored before it, so only the latest one stays. A
  // test fires the event by invoking the stored handler.
  UniqueCom<ICoreWebView2NewWindowRequestedEventHandler> new_window;
  UniqueCom<ICoreWebView2WindowCloseRequestedEventHandler> close;
  UniqueCom<ICoreWebView2WebResourceRequestedEventHandler> web_resource;
  UniqueCom<ICoreWebView2WebMessageReceivedEventHandler> message;

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override { return hand_out<ICoreWebView2Settings>(settings.get(), out); }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override { return hand_out(source, out); }
  // Also recorded in the shared log, so a test can check that scripts were added before
  // navigation.
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR url) override {
    log_.push_back(L"navigate " + std::wstring(url));
    return S_OK;
  }
  // The script is recorded even when `script_result` is a failure. The completion handler then
  // runs before this call returns, receiving `script_result` and a fixed id, and its HRESULT
  // becomes this call's result.
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) override {
    scripts.emplace_back(script);
    log_.push_back(L"script " + std::wstring(script));
    return done->Invoke(script_result, L"script-id");
  }
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler*) override {
    executed.emplace_back(script);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken*) override {
    message = UniqueCom<ICoreWebView2WebMessageReceivedEventHandler>::share(handler);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler, EventRegistrationToken*) override {
    new_window = UniqueCom<ICoreWebView2NewWindowRequestedEventHandler>::share(handler);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler, EventRegistrationToken*) override {
    web_resource = UniqueCom<ICoreWebView2WebResourceRequestedEventHandler>::share(handler);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    filters.emplace_back(uri, context);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* handler, EventRegistrationToken*) override {
    close = UniqueCom<ICoreWebView2WindowCloseRequestedEventHandler>::share(handler);
    return S_OK;
  }

  // Not used by the host:
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*, ICoreWebView2CapturePreviewCompletedHandler*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reload() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GoBack() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GoForward() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR, ICoreWebView2DevToolsProtocolEventReceiver**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(ICoreWebView2ContainsFullScreenElementChangedEventHandler*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(const LPCWSTR, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken) override { return E_NOTIMPL; }

 private:
  Log& log_;
};

// The controller: the bounds it was given, the focus, drops, closing.
// `newest` is the newest ICoreWebView2ControllerN the runtime has.
class Controller final : public Versioned<ICoreWebView2Controller, ICoreWebView2Controller2, ICoreWebView2Controller3,
                                          ICoreWebView2Controller4> {
 public:
  // Passes `newest_settings` down to the Webview it creates, so a single constructor call fixes
  // the versions of the controller and its settings together.
  Controller(Log& log, int newest, int newest_settings)
      : Versioned(newest), webview(new Webview(log, newest_settings)), log_(log) {}

  UniqueCom<Webview> webview;
  // One entry per put_Bounds call, so a test can see every resize, not just the last one.
  std::vector<RECT> bounds;
  // Left empty until put_AllowExternalDrop is called, so a test can tell "never set" apart from an
  // explicit FALSE.
  std::optional<BOOL> external_drop;
  // Counts NotifyParentWindowPositionChanged calls.
  int moves = 0;
  bool closed = false;

  HRESULT STDMETHODCALLTYPE put_Bounds(RECT rect) override {
    bounds.push_back(rect);
    return S_OK;
  }
  // The focus reason is not recorded; only the fact and its order in the shared log are.
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override {
    log_.push_back(L"focus");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    ++moves;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    closed = true;
    return S_OK;
  }
  // The explicit template argument converts the owned Webview to the interface the host asked for.
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override { return hand_out<ICoreWebView2>(webview.get(), out); }
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allow) override {
    external_drop = allow;
    return S_OK;
  }

  // Not used by the host:
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT, double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_RasterizationScale(double*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_RasterizationScale(double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_RasterizationScaleChanged(ICoreWebView2RasterizationScaleChangedEventHandler*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_RasterizationScaleChanged(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_BoundsMode(COREWEBVIEW2_BOUNDS_MODE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL*) override { return E_NOTIMPL; }

 private:
  Log& log_;
};

// The response the host made, as the environment was asked to make it.
class Response final : public ComObject<ICoreWebView2WebResourceResponse> {
 public:
  // Holds, already read out, the arguments the host passed to CreateWebResourceResponse. Every
  // getter below answers E_NOTIMPL, so tests read these fields instead.
  Response(std::vector<std::uint8_t> body, int status, std::wstring reason, std::wstring headers)
      : body(std::move(body)), status(status), reason(std::move(reason)), headers(std::move(headers)) {}
  std::vector<std::uint8_t> body;
  int status;
  std::wstring reason, headers;

  HRESULT STDMETHODCALLTYPE get_Content(IStream**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_StatusCode(int) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR) override { return E_NOTIMPL; }
};

// The environment: the controller it makes, the responses.
class Environment final : public ComObject<ICoreWebView2Environment> {
 public:
  // The controller is built up front, so a test can adjust it or its webview before the host asks
  // the environment for it.
  Environment(Log& log, int newest_controller, int newest_settings)
      : controller(new Controller(log, newest_controller, newest_settings)) {}

  UniqueCom<Controller> controller;
  // What controller creation completes with.
  HRESULT controller_result = S_OK;
  // The window the host last asked a controller for, or null before the first request.
  HWND parent = nullptr;

  // The completion handler runs before this call returns, and its HRESULT becomes this call's
  // result.
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND window, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) override {
    parent = window;
    return done->Invoke(controller_result, SUCCEEDED(controller_result) ? controller.get() : nullptr);
  }
  // The whole content stream is read at once, so `body` holds what the host wrote before this
  // call. A null stream gives an empty body. The new Response is returned with the reference it
  // was created with.
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** out) override {
    *out = new Response(read_stream(content), status, reason, headers);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler*, EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override { return E_NOTIMPL; }
};

// Walks a copy of the headers. `at_` marks the current header and stops at the end. For two
// headers: `get_HasCurrentHeader` is TRUE at 0, MoveNext goes to 1 and answers TRUE, then to 2 and
// answers FALSE. After that, MoveNext stays at 2 and keeps answering FALSE.
class HeaderIterator final : public ComObject<ICoreWebView2HttpHeadersCollectionIterator> {
 public:
  explicit HeaderIterator(std::vector<std::pair<std::wstring, std::wstring>> headers) : headers_(std::move(headers)) {}

  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
    // Past the end, both outputs are left untouched and the call fails.
    if (at_ >= headers_.size()) return E_INVALIDARG;
    hand_out(headers_[at_].first, name);
    return hand_out(headers_[at_].second, value);
  }
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) override {
    *has = at_ < headers_.size();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has) override {
    if (at_ < headers_.size()) ++at_;
    return get_HasCurrentHeader(has);
  }

 private:
  std::vector<std::pair<std::wstring, std::wstring>> headers_;
  std::size_t at_ = 0;
};

class RequestHeaders final : public ComObject<ICoreWebView2HttpRequestHeaders> {
 public:
  explicit RequestHeaders(std::vector<std::pair<std::wstring, std::wstring>> headers) : headers_(std::move(headers)) {}
  // Each call starts a fresh iterator at the first header, so the host can walk the headers more
  // than once.
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) override {
    *out = new HeaderIterator(headers_);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR, LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR, ICoreWebView2HttpHeadersCollectionIterator**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR, BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR) override { return E_NOTIMPL; }

 private:
  std::vector<std::pair<std::wstring, std::wstring>> headers_;
};

// One request as WebView2 hands it over.
class Request final : public ComObject<ICoreWebView2WebResourceRequest> {
 public:
  // A request made without setting `method` reads as a POST.
  std::wstring method = L"POST";
  std::wstring uri;
  std::vector<std::pair<std::wstring, std::wstring>> headers;
  // Copied into a new memory stream on each get_Content call, so the host reading one stream does
  // not use up the body for a later call.
  std::vector<std::uint8_t> body;

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return hand_out(uri, out); }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* out) override { return hand_out(method, out); }
  HRESULT STDMETHODCALLTYPE get_Content(IStream** out) override {
    *out = body.empty() ? nullptr : SHCreateMemStream(body.data(), static_cast<UINT>(body.size()));
    return S_OK;
  }
  // Copies `headers` at the time of the call, so changes a test makes later are not seen by a
  // collection already handed out.
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** out) override {
    *out = new RequestHeaders(headers);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
};

// The request's event: its source kind where the runtime reports one
// (absent: a runtime without the second interface), and the response put.
class WebResourceRequested final
    : public Versioned<ICoreWebView2WebResourceRequestedEventArgs, ICoreWebView2WebResourceRequestedEventArgs2> {
 public:
  // A present `kind` raises the version to 2, so the second interface, and with it
  // get_RequestedSourceKind, exists only when there is a kind to report.
  WebResourceRequested(UniqueCom<Request> request, std::optional<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS> kind)
      : Versioned(kind ? 2 : 1), request(std::move(request)), kind(kind) {}
  UniqueCom<Request> request;
  std::optional<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS> kind;
  // Null until the host calls put_Response. A later put replaces the earlier one.
  UniqueCom<ICoreWebView2WebResourceResponse> response;

  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** out) override {
    return hand_out<ICoreWebView2WebResourceRequest>(request.get(), out);
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* answer) override {
    response = UniqueCom<ICoreWebView2WebResourceResponse>::share(answer);
    return S_OK;
  }
  // Reached only through the second interface, which `implements` grants only when `kind` is
  // present, so the dereference has a value.
  HRESULT STDMETHODCALLTYPE get_RequestedSourceKind(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS* out) override {
    *out = *kind;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT*) override { return E_NOTIMPL; }
};

// A message posted on the channel: a text, or (when `text` is absent) any
// other value, given as its JSON.
class WebMessageReceived final : public ComObject<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  // `json` is what get_WebMessageAsJson returns whether or not `text` is present, so a test
  // supplies both for a string message.
  WebMessageReceived(std::wstring source, std::optional<std::wstring> text, std::wstring json)
      : source_(std::move(source)), text_(std::move(text)), json_(std::move(json)) {}

  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override { return hand_out(source_, out); }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* out) override { return hand_out(json_, out); }
  // With no text, the out pointer is nulled and the call fails with E_INVALIDARG, as it would for
  // a message whose value is not a string.
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* out) override {
    if (!text_) {
      *out = nullptr;
      return E_INVALIDARG;
    }
    return hand_out(*text_, out);
  }

 private:
  std::wstring source_;
  std::optional<std::wstring> text_;
  std::wstring json_;
};

// Records how the host answered a request for a new window: whether it marked the request handled,
// and whether it supplied a window of its own.
class NewWindowRequested final : public ComObject<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  BOOL handled = FALSE;
  bool window_given = false;

  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* window) override {
    // Only whether a window was given is kept; the window itself is not held.
    window_given = window != nullptr;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures**) override { return E_NOTIMPL; }
};

}  // namespace fakes
