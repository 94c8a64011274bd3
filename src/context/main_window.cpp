/*
 * Describes the one window, "main": the given page as an external URL, 420 by 210, at least 240 by
 * 130, always on top.
 */
#include "context/config.hpp"

namespace zelvo {

shell::WindowSpec main_window(shell::url::Url page) {
  return shell::WindowSpec{
      .label = "main",
      .url = shell::ExternalUrl{std::move(page)},
      .width = 420,
      .height = 210,
      .min_width = 240,
      .min_height = 130,
      .title = std::string(kProductName),
      .always_on_top = true,
  };
}

}  // namespace zelvo
