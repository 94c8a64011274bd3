#pragma once
// A backend that opens no window: it records what the shell asks of it, can
// be told to fail at any step, and runs its "event loop" by calling the
// ready callback, then whatever the test wants done while the loop runs.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/backend.hpp"
#include "shell/launch_context.hpp"

namespace shell::testing {

// One window the shell asked for, as it asked.
struct RequestedWindow {
  std::string label;
  std::string url;
  std::optional<std::filesystem::path> profile_dir;
  std::vector<std::string> document_start_scripts;
  std::optional<std::string> app_host;
  const DefaultWindowIcon* icon = nullptr;
  PageRequests* requests = nullptr;
};

// What the test reads back after the backend has moved into the shell.
struct BackendLog {
  std::vector<std::string> calls;
  std::vector<RequestedWindow> windows;
};

struct TestBackendSettings {
  std::optional<std::string> event_loop_error{};
  std::optional<std::string> webview_runtime_error{};
  std::optional<std::string> window_error{};
  std::optional<std::filesystem::path> user_data_dir{};
  int exit_code = 0;
  // Runs on the loop, after the ready callback.
  std::function<void(BackendLog&)> while_running{};
};

class TestBackend final : public Backend {
 public:
  TestBackend(TestBackendSettings settings, std::shared_ptr<BackendLog> log)
      : settings_(std::move(settings)), log_(std::move(log)) {}

  std::expected<void, std::string> init_event_loop() override {
    return step("init_event_loop", settings_.event_loop_error);
  }
  std::expected<void, std::string> init_webview_runtime(const ShellConfig&) override {
    return step("init_webview_runtime", settings_.webview_runtime_error);
  }
  void declare_dpi_awareness() override { log_->calls.emplace_back("declare_dpi_awareness"); }
  std::optional<std::filesystem::path> user_data_dir() const override { return settings_.user_data_dir; }

  std::expected<void, std::string> create_window(const WindowSetup& setup) override {
    log_->windows.push_back(RequestedWindow{
        .label = setup.spec.label,
        .url = setup.url,
        .profile_dir = setup.profile_dir,
        .document_start_scripts = setup.document_start_scripts,
        .app_host = setup.app_host,
        .icon = setup.icon,
        .requests = &setup.requests,
    });
    return step("create_window", settings_.window_error);
  }

  int run_event_loop(const std::function<void()>& on_ready) override {
    log_->calls.emplace_back("run_event_loop");
    on_ready();
    if (settings_.while_running) settings_.while_running(*log_);
    return settings_.exit_code;
  }

 private:
  std::expected<void, std::string> step(const char* name, const std::optional<std::string>& error) {
    log_->calls.emplace_back(name);
    if (error) return std::unexpected(*error);
    return {};
  }

  TestBackendSettings settings_;
  std::shared_ptr<BackendLog> log_;
};

}  // namespace shell::testing
