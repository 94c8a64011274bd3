// Zelvo's start-up routine: draws this start's invoke key, renders the page
// bridge, builds the application context on a thread of its own, hands both
// to the shell and runs the shell's event loop until the window is closed.

#include <string>
#include <utility>

#include "context/launch_context.hpp"
#include "platform/fatal.hpp"
#include "platform/platform.hpp"
#include "shell/access/gate.hpp"
#include "shell/bridge/scripts.hpp"
#include "shell/builder.hpp"
#include "startup/context_builder_thread.hpp"
#include "startup/invoke_key.hpp"
#include "startup/ipc_init_script.hpp"

namespace {

std::string render_bridge(const zelvo::InvokeKey& key) {
  auto script = zelvo::render_ipc_init_script({
      .bridge_template = shell::bridge::bridge_template(),
      .process_ipc_message_fn = shell::bridge::process_ipc_message_fn(),
      .os_name = platform::os_name(),
      .fetch_channel_data_command = shell::access::kChannelFetchCommand,
      .invoke_key = key,
  });
  if (!script) platform::fatal(std::move(script.error()));
  return std::move(*script);
}

}  // namespace

int main() {
  zelvo::InvokeKey key = zelvo::draw_invoke_key();
  shell::Builder builder{.ipc_init_script = render_bridge(key), .invoke_key = std::move(key)};

  auto context = zelvo::build_on_context_builder_thread<shell::LaunchContext>(
      [assets = shell::EmptyAssets{}]() mutable { return zelvo::build_launch_context(std::move(assets)); });

  auto app = std::move(builder).build(std::move(context));
  if (!app) platform::fatal("fout bij starten van de zelvo-app: " + app.error());
  std::move(*app).run([](const shell::RunEvent&) {});
}
