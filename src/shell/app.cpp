#include "shell/app.hpp"

#include <cstdlib>
#include <system_error>
#include <utility>
#include <variant>

#include "shell/bridge/scripts.hpp"
#include "platform/fatal.hpp"
#include "shell/runtime.hpp"

namespace shell {

namespace {

// The text form of a window's first navigation. A page of the application's
// own content is found under the frontend location when that is a URL; this
// shell has no asset host to serve one from anywhere else.
std::expected<std::string, std::string> first_navigation(const WindowSpec& spec, const url::Url* frontend) {
  if (const auto* external = std::get_if<ExternalUrl>(&spec.url)) return external->url.href();
  if (const auto* custom = std::get_if<CustomProtocolUrl>(&spec.url)) return custom->url.href();
  const auto& path = std::get<AppPath>(spec.url).path;
  if (frontend == nullptr)
    return std::unexpected("window \"" + spec.label + "\": its page " + path.generic_string() +
                           " is the application's own content, which needs a frontend URL");
  auto resolved = url::Url::parse(path.generic_string(), frontend);
  if (!resolved) return std::unexpected("window \"" + spec.label + "\": " + resolved.error());
  return resolved->href();
}

// The host of the frontend location, when it is a URL.
std::optional<std::string> app_host(const url::Url* frontend) {
  if (frontend == nullptr || !frontend->host()) return std::nullopt;
  return std::string(*frontend->host());
}

// The web views' profile folder: the user's data folder joined with the
// application identifier as one component, created with its parents.
std::expected<std::optional<std::filesystem::path>, std::string> prepare_profile_dir(
    const Backend& backend, const std::string& identifier) {
  auto data_dir = backend.user_data_dir();
  if (!data_dir) return std::nullopt;
  std::filesystem::path profile = *data_dir / std::filesystem::path(identifier);
  std::error_code error;
  std::filesystem::create_directories(profile, error);
  if (error)
    return std::unexpected("unable to create the web view's profile folder " + profile.string() + ": " +
                           error.message());
  return profile;
}

// Opens every configured window whose create flag is set, in list order.
std::expected<void, std::string> open_configured_windows(ShellRuntime& runtime, Backend& backend) {
  const ShellConfig& config = runtime.context.config;
  std::optional<std::optional<std::filesystem::path>> profile_dir;  // made at the first window
  for (const WindowSpec& spec : config.app.windows) {
    if (!spec.create) continue;
    auto url = first_navigation(spec, frontend_url(config));
    if (!url) return std::unexpected(std::move(url.error()));
    if (!profile_dir) {
      auto made = prepare_profile_dir(backend, config.identifier);
      if (!made) return std::unexpected(std::move(made.error()));
      profile_dir = std::move(*made);
    }
    const auto& icon = runtime.context.default_window_icon;
    WindowSetup setup{
        .spec = spec,
        .url = std::move(*url),
        .profile_dir = *profile_dir,
        .document_start_scripts = {runtime.ipc_init_script, bridge::labels_script(spec.label, spec.label),
                                   bridge::initialization_script(config.app.security.freeze_prototype)},
        .app_host = app_host(frontend_url(config)),
        .icon = icon ? &*icon : nullptr,
        .requests = runtime.requests,
    };
    if (auto created = backend.create_window(setup); !created)
      return std::unexpected("window \"" + spec.label + "\": " + created.error());
  }
  return {};
}

}  // namespace

App::App(std::shared_ptr<ShellRuntime> runtime, std::unique_ptr<Backend> event_loop)
    : runtime_(std::move(runtime)), event_loop_(std::move(event_loop)) {}
App::App(App&&) noexcept = default;
App& App::operator=(App&&) noexcept = default;
App::~App() = default;

void App::run(RunCallback on_event) && { std::exit(std::move(*this).run_until_exit(std::move(on_event))); }

int App::run_until_exit(RunCallback on_event) && {
  {
    std::lock_guard hold(runtime_->lock);
    runtime_->main_thread = std::this_thread::get_id();
  }
  if (!event_loop_) platform::fatal("the shell's event loop has already been taken out to run");
  std::unique_ptr<Backend> loop = std::move(event_loop_);
  std::shared_ptr<ShellRuntime> runtime = runtime_;
  const int exit_code = loop->run_event_loop([&] {
    if (auto opened = open_configured_windows(*runtime, *loop); !opened) platform::fatal(std::move(opened.error()));
    on_event(RunEvent{.kind = RunEvent::Kind::Ready});
  });
  on_event(RunEvent{.kind = RunEvent::Kind::Exit, .exit_code = exit_code});
  return exit_code;
}

const std::vector<std::string>& App::command_groups() const { return runtime_->requests.command_groups(); }

std::optional<std::thread::id> App::main_thread() const {
  std::lock_guard hold(runtime_->lock);
  return runtime_->main_thread;
}

}  // namespace shell
