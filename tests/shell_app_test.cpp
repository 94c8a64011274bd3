// The shell's build and run steps, driven through a backend that opens no
// window.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "shell/bridge/request.hpp"
#include "shell/builder.hpp"
#include "shell_test_backend.hpp"

namespace shell {
namespace {

using testing::BackendLog;
using testing::TestBackend;
using testing::TestBackendSettings;

// Twenty characters; the wrong key in the page-request cases is also twenty characters, so a
// refusal there comes from the content, not the length.
constexpr std::string_view kKey = "0123456789abcdefghij";
constexpr std::string_view kBridgeScript = "/* the rendered bridge */";
// One RGBA pixel: width 1 times height 1 times 4 channels gives 4 bytes. The run test checks the
// window icon points at this very array, so it must outlive the app.
constexpr std::array<std::uint8_t, 4> kPixel = {1, 2, 3, 4};

// Only fixed, well-formed literals pass through here; value() throws on a text that does not
// parse.
url::Url parse(std::string_view text) { return url::Url::parse(text).value(); }

WindowSpec window(std::string label, WebviewUrl url, bool create = true) {
  WindowSpec spec;
  spec.label = std::move(label);
  spec.create = create;
  spec.url = std::move(url);
  return spec;
}

LaunchContext context(std::vector<WindowSpec> windows, std::string identifier = "com.example.app") {
  ShellConfig config;
  config.identifier = std::move(identifier);
  config.app.windows = std::move(windows);
  config.build.frontend_location = parse("https://app.example/");
  return LaunchContext{
      .config = std::move(config),
      .package = {},
      .app_icon = std::nullopt,
      .default_window_icon = DefaultWindowIcon{.rgba = kPixel, .width = 1, .height = 1},
      .authority = {},
      .assets = nullptr,
      .global_scripts = std::nullopt,
  };
}

Builder builder() { return Builder{.ipc_init_script = std::string(kBridgeScript), .invoke_key = std::string(kKey)}; }

// The backend moves into the App, so the shared log is the only way the test still sees what was
// asked of it.
struct Built {
  std::expected<App, std::string> app;
  std::shared_ptr<BackendLog> log;
};

// The Builder is consumed by build, so each call needs its own, which is why the default argument
// builds a fresh one.
Built build(LaunchContext launch, TestBackendSettings settings = {}, Builder with = builder()) {
  auto log = std::make_shared<BackendLog>();
  auto app = std::move(with).build(std::move(launch), std::make_unique<TestBackend>(std::move(settings), log));
  return {std::move(app), log};
}

// The folder name carries the process id, and the constructor removes any leftover of that name,
// so each test starts without one.
class TempDir {
 public:
  TempDir() : path_(std::filesystem::temp_directory_path() / ("shell-app-test-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Building only prepares the loop and the runtime; no loop has run yet, so no main thread has been
// recorded.
TEST(ShellBuild, SetsUpTheLoopAndTheWebViewRuntimeInOrder) {
  auto [app, log] = build(context({}));
  ASSERT_TRUE(app.has_value()) << app.error();
  EXPECT_EQ(log->calls, (std::vector<std::string>{"init_event_loop", "init_webview_runtime", "declare_dpi_awareness"}));
  EXPECT_EQ(app->command_groups(), (std::vector<std::string>{"path", "event", "window", "webview", "app",
                                                             "resources", "image", "menu", "__channel__"}));
  EXPECT_FALSE(app->main_thread().has_value());
}

// Each case's call list stops at its failing step, and the hook runs only after all three backend
// steps succeed; even with a "main" window in the spec, no window is opened when building fails.
TEST(ShellBuild, FailsWithTheDiagnosticOfTheFirstFailingStep) {
  struct Case {
    const char* name;
    TestBackendSettings settings;
    SetupHook setup;
    std::string diagnostic;
    std::vector<std::string> calls;
  };
  const auto failing_hook = [](App&) -> std::expected<void, std::string> { return std::unexpected("hook failed"); };
  const Case cases[] = {
      {"no display", {.event_loop_error = "no display"}, default_setup_hook, "no display", {"init_event_loop"}},
      {"no web-view runtime",
       {.webview_runtime_error = "no runtime"},
       default_setup_hook,
       "no runtime",
       {"init_event_loop", "init_webview_runtime"}},
      {"set-up hook", {}, failing_hook, "hook failed",
       {"init_event_loop", "init_webview_runtime", "declare_dpi_awareness"}},
  };
  for (const Case& c : cases) {
    Builder with = builder();
    with.setup = c.setup;
    auto [app, log] = build(context({window("main", AppPath{})}), c.settings, std::move(with));
    ASSERT_FALSE(app.has_value()) << c.name;
    EXPECT_EQ(app.error(), c.diagnostic) << c.name;
    EXPECT_EQ(log->calls, c.calls) << c.name;
    EXPECT_TRUE(log->windows.empty()) << c.name;
  }
}

TEST(ShellBuild, HandsTheSetUpHookTheBuiltApplication) {
  const std::vector<std::string>* groups_seen = nullptr;
  Builder with = builder();
  with.setup = [&](App& app) -> std::expected<void, std::string> {
    groups_seen = &app.command_groups();
    return {};
  };
  auto [app, log] = build(context({}), {}, std::move(with));
  ASSERT_TRUE(app.has_value());
  ASSERT_NE(groups_seen, nullptr);
  EXPECT_EQ(groups_seen->size(), app->command_groups().size());
}

// The window with create set to false is skipped, the rest open in list order, each with the
// profile path identifier under the user data folder, the icon, and three start scripts whose
// first is the bridge and whose second names the window.
TEST(ShellRun, OpensEveryWindowWhoseCreateFlagIsSetInListOrder) {
  TempDir data;
  auto [app, log] = build(context({window("first", ExternalUrl{parse("https://app.example/?minimal=1")}),
                                   window("skipped", AppPath{}, /*create=*/false),
                                   window("second", AppPath{"pages/b.html"}),
                                   window("third", CustomProtocolUrl{parse("custom://localhost/x")})}),
                          {.user_data_dir = data.path()});
  ASSERT_TRUE(app.has_value());
  std::vector<RunEvent::Kind> events;
  const int code = std::move(*app).run_until_exit([&](const RunEvent& event) { events.push_back(event.kind); });

  EXPECT_EQ(code, 0);
  EXPECT_EQ(events, (std::vector{RunEvent::Kind::Ready, RunEvent::Kind::Exit}));
  ASSERT_EQ(log->windows.size(), 3u);
  const std::array<std::pair<const char*, const char*>, 3> expected = {{
      {"first", "https://app.example/?minimal=1"},
      {"second", "https://app.example/pages/b.html"},
      {"third", "custom://localhost/x"},
  }};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& opened = log->windows[i];
    EXPECT_EQ(opened.label, expected[i].first);
    EXPECT_EQ(opened.url, expected[i].second);
    EXPECT_EQ(opened.profile_dir, data.path() / "com.example.app");
    EXPECT_EQ(opened.app_host, "app.example");
    ASSERT_NE(opened.icon, nullptr);
    EXPECT_EQ(opened.icon->rgba.data(), kPixel.data()) << "the icon's pixels are used in place";
    ASSERT_EQ(opened.document_start_scripts.size(), 3u);
    EXPECT_EQ(opened.document_start_scripts[0], kBridgeScript);
    EXPECT_NE(opened.document_start_scripts[1].find(opened.label), std::string::npos);
  }
  EXPECT_TRUE(std::filesystem::is_directory(data.path() / "com.example.app"));
}

// The reference is taken before the move, and main_thread is read during Ready, once run has
// recorded the calling thread; the backend's exit code 7 comes back both as the Exit event's code
// and as the return value.
TEST(ShellRun, RecordsTheCallingThreadAsTheMainThreadAndReturnsTheLoopsCode) {
  auto [app, log] = build(context({}), {.exit_code = 7});
  ASSERT_TRUE(app.has_value());
  std::optional<std::thread::id> recorded;
  int exit_seen = -1;
  App& running = *app;
  const int code = std::move(*app).run_until_exit([&](const RunEvent& event) {
    if (event.kind == RunEvent::Kind::Ready) recorded = running.main_thread();
    if (event.kind == RunEvent::Kind::Exit) exit_seen = event.exit_code;
  });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(exit_seen, 7);
  EXPECT_EQ(recorded, std::this_thread::get_id());
}

TEST(ShellRun, LeavesTheProfileToTheWebViewWhenTheUserDataFolderIsUnknown) {
  auto [app, log] = build(context({window("main", AppPath{})}));
  ASSERT_TRUE(app.has_value());
  std::move(*app).run_until_exit([](const RunEvent&) {});
  ASSERT_EQ(log->windows.size(), 1u);
  EXPECT_FALSE(log->windows[0].profile_dir.has_value());
}

// The shell hands the backend a request handler that knows the invoke key
// and which pages are the application's own.
TEST(ShellRun, PageRequestsReachTheBridgeWithTheKeyAndTheFrontend) {
  // Same key and own origin reach command lookup, so ping is "not found"; another origin is
  // stopped by the ACL; a wrong key gives 403. That case's empty answer_part is always found, so
  // its body is not checked.
  struct Case {
    const char* page;
    const char* origin;  // as the browser sends it for the page
    std::string_view key;
    std::string_view command;
    int status;
    std::string answer_part;
  };
  const Case cases[] = {
      {"https://app.example/?minimal=1", "https://app.example", kKey, "ping", 200, "Command ping not found"},
      {"https://other.example/", "https://other.example", kKey, "ping", 200, "Command ping not allowed by ACL"},
      {"https://app.example/", "https://app.example", "wrong-key-0123456789", "ping", 403, ""},
  };
  // The handler is used from while_running, which the test backend calls inside its event loop
  // after the ready callback, so all cases run during the run_until_exit below.
  auto [app, log] = build(context({window("main", AppPath{})}), {.while_running = [&](BackendLog& running) {
    PageRequests& requests = *running.windows.at(0).requests;
    for (const Case& c : cases) {
      const bridge::HttpRequest request{
          .method = "POST",
          .uri = "ipc://localhost/" + std::string(c.command),
          .headers = {{"Content-Type", "application/json"}, {"Callback-Id", "1"}, {"Error-Id", "2"},
                      {"Invoke-Key", std::string(c.key)}, {"Origin", c.origin}},
          .body = {'{', '}'},
      };
      const bridge::HttpResponse response = requests.handle_http(
          request, bridge::PageInfo{.url = c.page, .webview_label = "main", .read_window_label = [] { return "main"; }});
      EXPECT_EQ(response.status, c.status) << c.page;
      EXPECT_NE(std::string(response.body.begin(), response.body.end()).find(c.answer_part), std::string::npos)
          << c.page;
    }
  }});
  ASSERT_TRUE(app.has_value());
  std::move(*app).run_until_exit([](const RunEvent&) {});
}

// Builds on the test backend and runs the loop to its end.
int build_and_run(LaunchContext launch, TestBackendSettings settings = {}) {
  // value() throws if building failed, so only contexts expected to build belong here.
  Built built = build(std::move(launch), std::move(settings));
  return std::move(built.app.value()).run_until_exit([](const RunEvent&) {});
}

// The frontend becomes a local "dist" folder instead of a URL; with assets left null in the
// context, the test expects opening an AppPath window to end the process.
LaunchContext with_frontend_folder(LaunchContext launch) {
  launch.config.build.frontend_location = std::filesystem::path("dist");
  return launch;
}

// A file stands where the profile folder's parent should be, so creating the profile folder under
// it cannot succeed; a window failure is reported prefixed with the window's label.
TEST(ShellRunDeathTest, FailuresWhileOpeningWindowsEndTheProcessWith101) {
  TempDir data;
  std::filesystem::create_directories(data.path());
  // A file where the profile folder's parent should be.
  const auto blocked = data.path() / "blocked";
  { std::ofstream(blocked) << "file"; }
  EXPECT_EXIT(build_and_run(context({window("main", AppPath{})}), {.user_data_dir = blocked}),
              ::testing::ExitedWithCode(101), "unable to create the web view's profile folder");
  EXPECT_EXIT(build_and_run(context({window("main", AppPath{})}), {.window_error = "no window for you"}),
              ::testing::ExitedWithCode(101), "window \"main\": no window for you");
  EXPECT_EXIT(build_and_run(with_frontend_folder(context({window("main", AppPath{})}))),
              ::testing::ExitedWithCode(101), "application's own content");
}

// The second call reuses the same object after its loop was already taken; the test expects that
// to end the process with 101.
void run_twice() {
  Built built = build(context({}));
  App& same = built.app.value();
  std::move(same).run_until_exit([](const RunEvent&) {});
  std::move(same).run_until_exit([](const RunEvent&) {});
}

TEST(ShellRunDeathTest, TakingTheEventLoopTwiceIsFatal) {
  EXPECT_EXIT(run_twice(), ::testing::ExitedWithCode(101), "event loop has already been taken");
}

// Unlike run_until_exit, run does not return; it ends the process itself with the loop's exit
// code.
[[noreturn]] void run_ending_with(int code) {
  Built built = build(context({}), {.exit_code = code});
  std::move(built.app.value()).run([](const RunEvent&) {});
}

TEST(ShellRunDeathTest, RunEndsTheProcessWithTheLoopsExitCode) {
  // Codes 0 and 3 must each come out unchanged as the process's exit status; the empty pattern
  // accepts any standard error output.
  for (const int code : {0, 3}) EXPECT_EXIT(run_ending_with(code), ::testing::ExitedWithCode(code), "") << code;
}

}  // namespace
}  // namespace shell
