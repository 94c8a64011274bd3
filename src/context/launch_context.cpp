/*
 * Assembles the launch context. It parses the configuration and the version, builds the package
 * identity from constants, and adds the access authority and the compiled-in icon. The given
 * assets are boxed as the provider, and any parse failure goes through platform::fatal.
 */
#include "context/launch_context.hpp"

#include <memory>

#include "context/access_store.hpp"
#include "context/default_window_icon.hpp"
#include "platform/fatal.hpp"

namespace zelvo {
namespace {

// fatal() either ends the process or, under a catching scope, throws FatalFailure, so the move out
// of the value is reached only on success.
template <class T>
T or_fatal(std::expected<T, std::string> parsed) {
  if (!parsed) platform::fatal(std::move(parsed.error()));
  return std::move(*parsed);
}

}  // namespace

shell::LaunchContext build_launch_context(shell::EmptyAssets assets, const ParsedTexts& texts) {
  auto config = or_fatal(shell_config(texts.app_host));
  auto provider = std::make_unique<shell::EmptyAssets>(std::move(assets));
  shell::PackageIdentity package{
      .name = std::string(kProductName),
      .version = or_fatal(shell::SemVer::parse(texts.version)),
      .authors = kAuthors,
      .description = kDescription,
      .build_name = kBuildName,
  };
  auto authority = build_access_authority();
  return shell::LaunchContext{
      .config = std::move(config),
      .package = std::move(package),
      .app_icon = std::nullopt,
      .default_window_icon = shell::DefaultWindowIcon{.rgba = default_window_icon_rgba(),
                                                      .width = kDefaultWindowIconWidth,
                                                      .height = kDefaultWindowIconHeight},
      .authority = std::move(authority),
      .assets = std::move(provider),
      .global_scripts = std::nullopt,
      .ipc_pattern = shell::BrownfieldPattern{},
  };
}

}  // namespace zelvo
