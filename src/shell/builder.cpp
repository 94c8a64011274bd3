#include "shell/builder.hpp"

#include <utility>

#include "shell/runtime.hpp"

namespace shell {

std::expected<App, std::string> Builder::build(LaunchContext context,
                                               std::unique_ptr<Backend> backend) && {
  if (auto loop = backend->init_event_loop(); !loop) return std::unexpected(std::move(loop.error()));
  if (auto webviews = backend->init_webview_runtime(context.config); !webviews)
    return std::unexpected(std::move(webviews.error()));

  std::vector<std::string> groups(kBuiltInCommandGroups.begin(), kBuiltInCommandGroups.end());
  groups.emplace_back(kChannelDataGroup);

  const url::Url* frontend = frontend_url(context.config);
  bridge::RequestHandlerSettings requests{
      .invoke_key = std::move(invoke_key),
      .frontend_url = frontend ? std::optional(*frontend) : std::nullopt,
      .custom_schemes = {},
      .command_groups = std::move(groups),
      .command_handler = std::move(command_handler),
  };
  // The authority leaves the context here for the request handler; the rest
  // of the context goes to the runtime.
  access::GuardedAuthority authority(std::move(context.authority));
  // Built in place: the runtime holds a lock, so it never moves.
  std::shared_ptr<ShellRuntime> runtime(new ShellRuntime{
      .context = std::move(context),
      .ipc_init_script = std::move(ipc_init_script),
      .requests = bridge::RequestHandler(std::move(requests), std::move(authority)),
  });
  backend->declare_dpi_awareness();

  App app(std::move(runtime), std::move(backend));
  if (auto& assets = app.runtime_->context.assets) assets->setup(app);
  if (auto done = setup(app); !done) return std::unexpected(std::move(done.error()));
  return app;
}

}  // namespace shell
