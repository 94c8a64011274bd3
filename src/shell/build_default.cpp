#include "shell/builder.hpp"

#include "shell/backend.hpp"

namespace shell {

// Apart from the rest of the build step, so that tests which bring their own
// backend link without a platform backend.
std::expected<App, std::string> Builder::build(LaunchContext context) && {
  return std::move(*this).build(std::move(context), make_platform_backend());
}

}  // namespace shell
