// The WebView2 web-view host against fakes of the SDK's interfaces (this
// test bed has no WebView2 runtime): the environment's options, the
// settings, page scripts, the bridge's two transports, the page's requests
// that must not change the window, and the failure results of each step.

#include "shell/windows/webview_host.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/access/authority.hpp"
#include "shell/bridge/request_handler.hpp"
#include "shell/window_spec.hpp"
#include "shell/windows/environment_options.hpp"
#include "shell/windows/web_resource.hpp"
#include "webview2_fakes.hpp"

namespace {

using shell::windows::CoTaskString;
using shell::windows::UniqueCom;
using shell::windows::WebviewFailure;
using shell::windows::WebviewHost;

// The invoke key the request handler below is built with. request_from and the channel messages
// carry the same key, so their calls pass the key check and reach the command lookup, which
// answers "Command greet not found".
constexpr std::string_view kKey = "0123456789abcdefghij";
// The URL every start() passes as the window's url. The host navigates to it, reports it as the
// page of each request, and answers channel messages only when their source is this exact text.
constexpr std::wstring_view kPage = L"https://clock.example.com/?minimal=1";
// The origin of kPage, sent as the Origin header and echoed back in Access-Control-Allow-Origin.
constexpr std::wstring_view kPageOrigin = L"https://clock.example.com";

// A window that needs no display (this test bed has none).
class Window {
 public:
  // HWND_MESSAGE makes a message-only window, which exists and has a client rect of 320 x 160
  // without any display.
  Window()
      : handle_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 320, 160, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  // IsWindow is checked because the host may already have destroyed the child, as it does on the
  // page's close request.
  ~Window() {
    if (IsWindow(handle_)) DestroyWindow(handle_);
  }
  HWND get() const { return handle_; }

 private:
  HWND handle_;
};

// The page requests the shell's request handler answers, with what the host
// said of each requesting page.
class RecordingRequests final : public shell::PageRequests {
 public:
  // Records the page URL the host reported before delegating, so a test can see both which page
  // was named and whether a request reached the shell at all.
  shell::bridge::HttpResponse handle_http(const shell::bridge::HttpRequest& request,
                                          const shell::bridge::PageInfo& page) override {
    pages.push_back(page.url);
    return handler_.handle_http(request, page);
  }
  std::optional<std::string> handle_channel(std::string_view message, const shell::bridge::PageInfo& page) override {
    pages.push_back(page.url);
    // Runs before the handler answers, so a test can raise an event in the middle of a call,
    // between the message reaching the shell and its reply.
    if (while_answering) while_answering();
    return handler_.handle_channel(message, page);
  }
  std::vector<std::string> pages;
  // Runs while a channel message is answered, as a command may run a
  // nested message loop.
  std::function<void()> while_answering;

 private:
  // Its frontend URL has the same origin as kPage, and its key is kKey. The default
  // AccessAuthority is wrapped in GuardedAuthority.
  shell::bridge::RequestHandler handler_{
      shell::bridge::RequestHandlerSettings{
          .invoke_key = std::string(kKey),
          .frontend_url = shell::url::Url::parse("https://clock.example.com/").value(),
      },
      shell::access::GuardedAuthority(shell::access::AccessAuthority{})};
};

// What the fake loader was called with, and how it answers.
struct Loader {
  // Returned by the loader itself.
  HRESULT result = S_OK;
  // What the environment's creation completes with; absent: it does not
  // complete while the test looks.
  std::optional<HRESULT> completion = S_OK;
  // Handed to the completion handler only when the completion succeeds; use_runtime replaces it
  // with a fresh fake.
  UniqueCom<fakes::Environment> environment;
  bool called = false;
  // Recorded by fake_create. The folders are nullopt when the host passed a null pointer.
  std::optional<std::wstring> browser_folder, user_data_folder;
  std::wstring arguments, language, target_version;
  BOOL single_sign_on = TRUE;
  // The completion handler kept when completion is absent, so a test can invoke it later, after
  // the host is gone.
  UniqueCom<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> pending;
};
// A global because fake_create is a plain function pointer with no context. SetUp points it at the
// fixture's Loader and TearDown clears it.
Loader* loader = nullptr;

// Maps a null pointer to nullopt, so a test can tell a folder that was not given from an empty
// one.
std::optional<std::wstring> text_or_absent(PCWSTR text) {
  return text != nullptr ? std::optional<std::wstring>(text) : std::nullopt;
}

// Records the folders and every option the host set. It then either completes at once, giving the
// environment only on success, or keeps the handler. The returned result is independent of the
// completion, so a step can fail by its return, by its completion, or both.
HRESULT STDAPICALLTYPE fake_create(PCWSTR browser_folder, PCWSTR user_data_folder,
                                   ICoreWebView2EnvironmentOptions* options,
                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
  loader->called = true;
  loader->browser_folder = text_or_absent(browser_folder);
  loader->user_data_folder = text_or_absent(user_data_folder);
  // Pairs each options getter, as a pointer to member, with the Loader field it fills. Each getter
  // must return S_OK.
  for (auto [get, into] : {std::pair{&ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments, &loader->arguments},
                           {&ICoreWebView2EnvironmentOptions::get_Language, &loader->language},
                           {&ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion,
                            &loader->target_version}}) {
    CoTaskString text;
    EXPECT_EQ((options->*get)(text.put()), S_OK);
    *into = text.view();
  }
  options->get_AllowSingleSignOnUsingOSPrimaryAccount(&loader->single_sign_on);
  // Completing synchronously means start() has run the whole chain, from environment to
  // navigation, by the time it returns.
  if (loader->completion)
    done->Invoke(*loader->completion, SUCCEEDED(*loader->completion) ? loader->environment.get() : nullptr);
  else
    loader->pending = UniqueCom<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::share(done);
  return loader->result;
}

// The host's versions of the interfaces the runtime has.
struct Runtime {
  // The defaults are the versions whose settings all ten switches need. Lower values leave the
  // host only older interfaces, as AnOlderRuntimeIsUsedWithoutTheNewerInterfaces traces.
  int newest_controller = 4;
  int newest_settings = 9;
};

class WebviewHostTest : public testing::Test {
 protected:
  // The global must point at this fixture's Loader before any start() calls fake_create.
  void SetUp() override {
    loader = &loader_;
    use_runtime({});
  }
  void TearDown() override { loader = nullptr; }

  // Fresh fakes, of the runtime's versions.
  void use_runtime(Runtime runtime) {
    // Each fresh fake logs into the shared log, and the earlier fake's controller and web view are
    // dropped with it.
    loader_.environment = UniqueCom<fakes::Environment>(
        new fakes::Environment(log, runtime.newest_controller, runtime.newest_settings));
  }

  void start() {
    // Assigning host destroys any host from an earlier start() in the same test. Failures arrive
    // through the callback and are collected in failures.
    host = WebviewHost::start(
        fake_create, child.get(),
        shell::WindowSetup{
            .spec = spec,
            .url = "https://clock.example.com/?minimal=1",
            .profile_dir = profile_dir,
            .document_start_scripts = scripts,
            .app_host = std::nullopt,
            .icon = nullptr,
            .requests = requests,
        },
        [this](const WebviewFailure& failure) { failures.push_back(failure); });
  }

  // These three accessors reach the fakes the host made: the environment's controller and that
  // controller's web view. They are valid only once start() got that far.
  fakes::Environment& environment() { return *loader_.environment.get(); }
  fakes::Controller& controller() { return *environment().controller.get(); }
  fakes::Webview& webview() { return *controller().webview.get(); }

  // A call on the "ipc" scheme as the top-level document makes it, with its
  // origin, its source kind where the runtime reports one, and the answer put.
  UniqueCom<fakes::WebResourceRequested> request_from(
      std::wstring origin, std::optional<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS> kind =
                               COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT) {
    // The headers mirror an ipc call from the front end. Callback-Id and Error-Id name the ids a
    // reply would go to.
    UniqueCom<fakes::Request> request(new fakes::Request);
    request->uri = L"http://ipc.localhost/greet";
    request->headers = {{L"Content-Type", L"application/json"}, {L"Callback-Id", L"11"}, {L"Error-Id", L"22"},
                        {L"Invoke-Key", std::wstring(kKey.begin(), kKey.end())}};
    // An empty origin leaves the Origin header out entirely, which the host must refuse.
    if (!origin.empty()) request->headers.emplace_back(L"Origin", origin);
    request->body = {'{', '}'};
    UniqueCom<fakes::WebResourceRequested> args(new fakes::WebResourceRequested(std::move(request), kind));
    // Calls the handler the host registered directly, as the runtime would, and returns the args
    // so the test can read the response put on them.
    EXPECT_EQ(webview().web_resource->Invoke(&webview(), args.get()), S_OK);
    return args;
  }

  fakes::Log log;
  shell::WindowSpec spec;
  std::optional<std::filesystem::path> profile_dir = std::filesystem::path(L"C:\\profiles\\com.quorbel.zelvo");
  std::vector<std::string> scripts = {"first();", "second();"};
  RecordingRequests requests;
  // Only child is given to the host. parent stays unrelated, so a test can check that the host's
  // close destroys the child alone.
  Window parent, child;
  Loader loader_;
  std::vector<WebviewFailure> failures;
  std::unique_ptr<WebviewHost> host;
};

TEST_F(WebviewHostTest, EnvironmentGetsTheProfileFolderAndTheBrowserArguments) {
  // A known profile folder is passed as the user data folder. Without one, nullptr is passed and
  // WebView2 picks its own.
  const std::pair<std::optional<std::filesystem::path>, std::optional<std::wstring>> cases[] = {
      {std::filesystem::path(L"C:\\profiles\\com.quorbel.zelvo"), L"C:\\profiles\\com.quorbel.zelvo"},
      {std::nullopt, std::nullopt},  // no folder known: WebView2's own default
  };
  for (const auto& [folder, passed] : cases) {
    profile_dir = folder;
    // Each start records into the same Loader, so the checks after each run see that run's
    // arguments.
    start();
    EXPECT_EQ(loader_.user_data_folder, passed);
    EXPECT_EQ(loader_.browser_folder, std::nullopt);
  }
  EXPECT_EQ(loader_.arguments,
            L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required");
  EXPECT_EQ(loader_.language, L"");  // the user's interface language
  EXPECT_EQ(loader_.target_version, shell::windows::kTargetBrowserVersion);
  EXPECT_EQ(loader_.single_sign_on, FALSE);
  EXPECT_EQ(environment().parent, child.get());
  EXPECT_TRUE(failures.empty());
}

TEST_F(WebviewHostTest, EachSettingGetsItsValue) {
  start();
  const std::map<std::string, BOOL> expected = {
      {"status bar", FALSE},         {"default context menus", TRUE}, {"browser accelerator keys", TRUE},
      {"zoom control", FALSE},       {"pinch zoom", FALSE},           {"developer tools", FALSE},
      {"scripts", TRUE},             {"general autofill", TRUE},      {"non-client regions", TRUE},
      {"message channel", TRUE},
  };
  // With Settings9 and Controller4 present, all ten switches are set, and external drop is turned
  // off on the controller.
  EXPECT_EQ(webview().settings->switches, expected);
  EXPECT_EQ(controller().external_drop, FALSE);
  EXPECT_TRUE(failures.empty());
}

TEST_F(WebviewHostTest, AnOlderRuntimeIsUsedWithoutTheNewerInterfaces) {
  struct Case {
    Runtime runtime;
    std::vector<std::string> missing;  // the settings the runtime has no interface for
    bool drops_set;
  };
  // Each lower settings version loses more switches. Settings8 lacks non-client regions, Settings4
  // also lacks pinch zoom, and Settings1 also lacks autofill and accelerator keys. Controller1
  // leaves external drop unset.
  const Case cases[] = {
      {{.newest_controller = 4, .newest_settings = 8}, {"non-client regions"}, true},
      {{.newest_controller = 1, .newest_settings = 4}, {"non-client regions", "pinch zoom"}, false},
      {{.newest_controller = 1, .newest_settings = 1},
       {"non-client regions", "pinch zoom", "general autofill", "browser accelerator keys"},
       false},
  };
  for (const Case& c : cases) {
    // Cleared so log.back() is this run's navigation, not an earlier run's.
    log.clear();
    use_runtime(c.runtime);
    start();
    const auto& switches = webview().settings->switches;
    // For example, with settings version 4, two switches are missing, so 10 - 2 = 8 are set.
    EXPECT_EQ(switches.size(), 10 - c.missing.size()) << c.runtime.newest_settings;
    for (const std::string& name : c.missing) EXPECT_FALSE(switches.contains(name)) << name;
    EXPECT_EQ(switches.at("developer tools"), FALSE);
    EXPECT_EQ(controller().external_drop.has_value(), c.drops_set);
    // Missing interfaces are skipped without failing: the page is still navigated to.
    EXPECT_EQ(log.back(), L"navigate https://clock.example.com/?minimal=1");
  }
  EXPECT_TRUE(failures.empty());
}

TEST_F(WebviewHostTest, ScriptsComeInOrderThenTheFocusThenTheWindowsUrl) {
  start();
  // Scripts are added in the order given, then the web view takes focus, and navigation comes
  // last.
  EXPECT_EQ(log, (fakes::Log{L"script first();", L"script second();", L"focus",
                             L"navigate https://clock.example.com/?minimal=1"}));

  scripts.clear();
  log.clear();
  start();
  // With no scripts, only the focus and navigation remain.
  EXPECT_EQ(log, (fakes::Log{L"focus", L"navigate https://clock.example.com/?minimal=1"}));
}

TEST_F(WebviewHostTest, TheWebViewFillsTheChildWindowAndFollowsItsSizeAndPlace) {
  start();
  RECT client{};
  GetClientRect(child.get(), &client);
  // Placed once at start, on the child's whole client rect.
  ASSERT_EQ(controller().bounds.size(), 1u);
  EXPECT_TRUE(EqualRect(&controller().bounds[0], &client));

  const RECT resized{0, 0, 640, 320};
  host->resize(resized);
  EXPECT_TRUE(EqualRect(&controller().bounds.back(), &resized));
  // moved() is passed on as one move notification, counted by the fake.
  host->moved();
  EXPECT_EQ(controller().moves, 1);
}

TEST_F(WebviewHostTest, TheWebViewTakesTheFocusBackWhenTheWindowGetsIt) {
  start();
  // start() itself logs one focus, so the count is taken before host->focus().
  const auto focused = [&] { return std::ranges::count(log, L"focus"); };
  const auto before = focused();
  host->focus();
  EXPECT_EQ(focused(), before + 1);
}

TEST_F(WebviewHostTest, RequestsOnTheIpcSchemeGoThroughTheRequestHandler) {
  start();
  // One filter, covering every resource context, so requests from any kind of document reach the
  // handler for the host to judge.
  ASSERT_EQ(webview().filters.size(), 1u);
  EXPECT_EQ(webview().filters[0].first, L"http://ipc.localhost/*");
  EXPECT_EQ(webview().filters[0].second, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);

  // A top-level document of the page's origin. The status stays 200 even though the command
  // failed: the failure travels in the Invoke-Outcome header and the body.
  const auto args = request_from(std::wstring(kPageOrigin));
  ASSERT_TRUE(args->response);
  const auto& response = *static_cast<fakes::Response*>(args->response.get());
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.reason, L"OK");
  EXPECT_EQ(response.headers,
            L"Access-Control-Allow-Origin: https://clock.example.com\r\n"
            L"Access-Control-Expose-Headers: Invoke-Outcome\r\n"
            L"Invoke-Outcome: error\r\n"
            L"Content-Type: application/json");
  EXPECT_EQ(std::string(response.body.begin(), response.body.end()), "\"Command greet not found\"");
  EXPECT_EQ(requests.pages, std::vector<std::string>{"https://clock.example.com/?minimal=1"});
}

TEST_F(WebviewHostTest, ARequestFromAnyOtherDocumentIsNotTakenForTheWindowsOwn) {
  struct Case {
    const char* what;
    std::wstring origin;
    std::optional<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS> kind;
    bool top_level;
  };
  // The origin must equal the page's origin, and where the runtime reports a source kind, it must
  // be a document. A sandboxed frame's "null" origin, a worker with the right origin, and a
  // missing Origin header are all refused.
  const Case cases[] = {
      {"the top-level document", std::wstring(kPageOrigin), COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT, true},
      {"the same, on a runtime without source kinds", std::wstring(kPageOrigin), std::nullopt, true},
      {"a child frame of another site", L"https://ads.example.net", COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT, false},
      {"a child frame, without source kinds", L"https://ads.example.net", std::nullopt, false},
      {"a sandboxed frame", L"null", COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT, false},
      {"a service worker", std::wstring(kPageOrigin), COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SERVICE_WORKER, false},
      {"a shared worker", std::wstring(kPageOrigin), COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SHARED_WORKER, false},
      {"a request that names no origin", L"", COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT, false},
  };
  start();
  for (const Case& c : cases) {
    const auto args = request_from(c.origin, c.kind);
    ASSERT_TRUE(args->response) << c.what;
    const auto& response = *static_cast<fakes::Response*>(args->response.get());
    const std::string body(response.body.begin(), response.body.end());
    // Refused unanswered, as a request with a wrong key is.
    EXPECT_EQ(response.status, c.top_level ? 200 : 403) << c.what;
    EXPECT_EQ(body, c.top_level ? "\"Command greet not found\"" : "") << c.what;
  }
}

TEST_F(WebviewHostTest, ABodyOverTheLimitGetsItsPlainTextReasonAndIsNotReadWhole) {
  start();
  const std::size_t limit = shell::bridge::kRequestLimits.body_bytes;
  UniqueCom<fakes::Request> request(new fakes::Request);
  request->uri = L"http://ipc.localhost/greet";
  request->headers = {{L"Content-Type", L"application/octet-stream"}, {L"Callback-Id", L"11"}, {L"Error-Id", L"22"},
                      {L"Invoke-Key", std::wstring(kKey.begin(), kKey.end())}, {L"Origin", std::wstring(kPageOrigin)}};
  // The body is larger than the limit by 100000 bytes.
  request->body.assign(limit + 100000, 'x');
  UniqueCom<fakes::WebResourceRequested> args(
      new fakes::WebResourceRequested(UniqueCom<fakes::Request>::share(request.get()), std::nullopt));
  ASSERT_EQ(webview().web_resource->Invoke(&webview(), args.get()), S_OK);
  ASSERT_TRUE(args->response);
  const auto& response = *static_cast<fakes::Response*>(args->response.get());
  EXPECT_EQ(response.status, 400);
  EXPECT_EQ(response.reason, L"Bad Request");
  EXPECT_NE(response.headers.find(L"Content-Type: text/plain"), std::wstring::npos) << response.headers;
  EXPECT_EQ(std::string(response.body.begin(), response.body.end()),
            "request body is larger than " + std::to_string(limit) + " bytes");
  // Reading stops one byte past the limit, which is enough to know the body is too large. With
  // limit L, exactly L + 1 bytes are read.
  EXPECT_EQ(request->body_read(), limit + 1);
}

TEST_F(WebviewHostTest, AChannelMessageGetsItsReplyPostedToTheTopLevelDocument) {
  start();
  // A channel call carrying the same command, ids and key as request_from.
  const std::wstring message = L"{\"command\":\"greet\",\"callbackId\":\"11\",\"errorId\":\"22\",\"invokeKey\":\"" +
                               std::wstring(kKey.begin(), kKey.end()) +
                               L"\",\"contentType\":\"application/json\",\"body\":{}}";
  // A source URL and the message as text; nullopt stands for a value that is not a string, whose
  // JSON is then the given json.
  const auto post = [&](std::wstring source, std::optional<std::wstring> text, std::wstring json = L"") {
    UniqueCom<fakes::WebMessageReceived> args(new fakes::WebMessageReceived(std::move(source), std::move(text), json));
    EXPECT_EQ(webview().message->Invoke(&webview(), args.get()), S_OK);
  };

  post(std::wstring(kPage), message);
  // The reply is posted as JSON naming the error id 22 with the handler's text, since no command
  // greet exists.
  EXPECT_EQ(webview().posted, std::vector<std::wstring>{L"{\"id\":\"22\",\"value\":\"Command greet not found\"}"});
  EXPECT_EQ(requests.pages, std::vector<std::string>{"https://clock.example.com/?minimal=1"});

  // A value other than a text reaches the shell as its JSON, and is
  // answered as the malformed message it is.
  post(std::wstring(kPage), std::nullopt, L"42");
  ASSERT_EQ(webview().posted.size(), 2u);
  EXPECT_EQ(webview().posted[1], L"{\"problem\":\"malformed ipc message: message is not a JSON object\"}");

  // A document other than the committed top-level one (one on its way out,
  // or a frame, were its message ever raised here) gets no reply, and its
  // message never reaches the shell.
  requests.pages.clear();
  // These sources differ from kPage, so neither message is recorded and neither gets a reply.
  post(L"https://clock.example.com/previous", message);
  post(L"https://ads.example.net/frame", message);
  EXPECT_EQ(webview().posted.size(), 2u);
  EXPECT_TRUE(requests.pages.empty());

  // A new document that starts to load while the call is answered (in a
  // command's nested message loop, say) gets nothing of the old one's.
  requests.while_answering = [&] { webview().content_loading->Invoke(&webview(), nullptr); };
  post(std::wstring(kPage), message);
  EXPECT_EQ(requests.pages.size(), 1u);
  EXPECT_EQ(webview().posted.size(), 2u);
  // The new document's own calls are answered.
  requests.while_answering = nullptr;
  // Once nothing interrupts the call, the next message from kPage is answered again.
  post(std::wstring(kPage), message);
  EXPECT_EQ(webview().posted.size(), 3u);
}

TEST_F(WebviewHostTest, ANewWindowRequestIsHandledAndOpensNothing) {
  start();
  UniqueCom<fakes::NewWindowRequested> args(new fakes::NewWindowRequested);
  EXPECT_EQ(webview().new_window->Invoke(&webview(), args.get()), S_OK);
  // Marked handled with no new window given, so no window opens for the page.
  EXPECT_EQ(args->handled, TRUE);
  EXPECT_FALSE(args->window_given);
}

TEST_F(WebviewHostTest, ACloseRequestDestroysOnlyTheChildWindow) {
  start();
  // The close request closes the controller and destroys the child, leaving the parent standing.
  EXPECT_EQ(webview().close->Invoke(&webview(), nullptr), S_OK);
  EXPECT_TRUE(controller().closed);
  EXPECT_FALSE(IsWindow(child.get()));
  EXPECT_TRUE(IsWindow(parent.get()));

  // The window's later moves and size changes find no web view.
  const std::size_t placed = controller().bounds.size();
  host->resize(RECT{0, 0, 100, 100});
  host->moved();
  // After the close, resize and moved are ignored: the bounds list stays the same length and no
  // move is counted.
  EXPECT_EQ(controller().bounds.size(), placed);
  EXPECT_EQ(controller().moves, 0);
}

TEST_F(WebviewHostTest, EachFailingStepIsReportedOnceWithItsResultAndText) {
  struct Case {
    const char* what;
    HRESULT loader;
    std::optional<HRESULT> environment;
    HRESULT controller, script;
    HRESULT result;
    bool runtime_missing;
    std::string failed_step;
  };
  // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), whose hex form 0x80070002 appears in the expected
  // messages.
  const HRESULT missing = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  // A runtime told missing by both the loader's return and the completion is still reported once.
  // A refused controller or page script reports its own step.
  const Case cases[] = {
      {"no runtime", missing, std::nullopt, S_OK, S_OK, missing, true,
       "WebView2 could not create its environment: 0x80070002"},
      {"no runtime, told on completion", S_OK, missing, S_OK, S_OK, missing, true,
       "WebView2 could not create its environment: 0x80070002"},
      {"no runtime, told both ways", missing, missing, S_OK, S_OK, missing, true,
       "WebView2 could not create its environment: 0x80070002"},
      {"controller refused", S_OK, S_OK, E_ACCESSDENIED, S_OK, E_ACCESSDENIED, false,
       "WebView2 could not create its controller: 0x80070005"},
      {"script refused", S_OK, S_OK, S_OK, E_INVALIDARG, E_INVALIDARG, false,
       "WebView2 refused a page script: 0x80070057"},
  };
  for (const Case& c : cases) {
    failures.clear();
    log.clear();
    loader_.result = c.loader;
    // In the first case completion is nullopt, so the failure comes only from the loader's return.
    loader_.completion = c.environment;
    use_runtime({});
    environment().controller_result = c.controller;
    webview().script_result = c.script;
    start();
    ASSERT_EQ(failures.size(), 1u) << c.what;
    EXPECT_EQ(failures[0].result, c.result) << c.what;
    EXPECT_EQ(shell::windows::is_runtime_missing(failures[0].result), c.runtime_missing) << c.what;
    // The step, the result's code, and the system's text for it.
    const std::string& message = failures[0].message;
    // The message is the step's text, then " (", the system's text for the result, and a closing
    // ")".
    EXPECT_TRUE(message.starts_with(c.failed_step + " (") && message.ends_with(")")) << message;
    // Focus never happens when any step fails, since it follows the scripts.
    EXPECT_EQ(std::ranges::count(log, L"focus"), 0) << c.what;
  }
}

TEST_F(WebviewHostTest, ACompletionAfterTheHostIsGoneDoesNothing) {
  // The completion is withheld, the host is destroyed, and only then is the kept handler invoked.
  loader_.completion = std::nullopt;
  start();
  host.reset();
  EXPECT_EQ(loader_.pending->Invoke(S_OK, loader_.environment.get()), S_OK);
  // parent stays null because the late completion asked for no controller, and no failure is
  // reported either.
  EXPECT_EQ(environment().parent, nullptr);  // no controller was asked for
  EXPECT_TRUE(failures.empty());
}

TEST(RuntimeMissing, OnlyTheLoadersMissingFilesResultsCount) {
  // Only the loader's two not-found results count as a missing runtime. Other failures and S_OK do
  // not.
  const std::pair<HRESULT, bool> cases[] = {
      {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), true}, {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), true},
      {E_FAIL, false},                                   {E_ACCESSDENIED, false},
      {HRESULT_FROM_WIN32(ERROR_INVALID_STATE), false},  {S_OK, false},
  };
  for (const auto& [result, missing] : cases) EXPECT_EQ(shell::windows::is_runtime_missing(result), missing) << result;
}

TEST(WebRequest, TheRequestIsReadWithItsHeadersAndWholeBody) {
  UniqueCom<fakes::Request> request(new fakes::Request);
  request->uri = L"http://ipc.localhost/greet";
  request->headers = {{L"Content-Type", L"application/octet-stream"}, {L"Origin", L"https://clock.example.com"}};
  // 20000 bytes, more than one read's worth, so the body must be read in a loop to come out whole.
  request->body.assign(20000, 'x');  // more than one read's worth

  const auto read = shell::windows::read_web_request(request.get());
  ASSERT_TRUE(read.has_value());
  // "POST" is the method the fake request reports, since this test sets none.
  EXPECT_EQ(read->method, "POST");
  EXPECT_EQ(read->uri, "http://ipc.localhost/greet");
  EXPECT_EQ(read->headers, (shell::bridge::Headers{{"Content-Type", "application/octet-stream"},
                                                   {"Origin", "https://clock.example.com"}}));
  EXPECT_EQ(read->body, request->body);
}

}  // namespace
