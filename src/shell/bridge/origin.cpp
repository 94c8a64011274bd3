#include "shell/bridge/origin.hpp"

#include <algorithm>

namespace shell::bridge {
namespace {

// Compared component by component rather than by origin, so that a
// frontend on a scheme with an opaque origin still has pages of its own.
bool same_scheme_host_port(const url::Url& a, const url::Url& b) {
  return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

}  // namespace

access::RequestOrigin decide_origin(std::string_view page_url,
                                    const std::optional<url::Url>& frontend_url,
                                    std::span<const std::string> custom_schemes) {
  const auto page = url::Url::parse(page_url);
  if (page) {
    const bool on_frontend = frontend_url && same_scheme_host_port(*page, *frontend_url);
    const bool on_custom_scheme = std::ranges::find(custom_schemes, page->scheme()) != custom_schemes.end();
    if (on_frontend || on_custom_scheme) return {access::RequestOrigin::Local{}};
    return {access::RequestOrigin::Remote{page->href()}};
  }
  return {access::RequestOrigin::Remote{std::string(page_url)}};
}

}  // namespace shell::bridge
