#pragma once
// Which pages are the application's own content.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/access/authority.hpp"
#include "shell/url/url.hpp"

namespace shell::bridge {

// `Local` when the page's parsed URL has the frontend URL's scheme, host and
// port (whatever its path), or is on one of the shell's custom schemes;
// `Remote` with the page's URL otherwise, an unparsable URL included.
access::RequestOrigin decide_origin(std::string_view page_url,
                                    const std::optional<url::Url>& frontend_url,
                                    std::span<const std::string> custom_schemes);

}  // namespace shell::bridge
