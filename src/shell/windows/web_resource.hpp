#pragma once
// Page requests on the "ipc" scheme as WebView2 carries them (a web resource
// request and the response put in its place), turned into the bridge's own
// HTTP request and back.

#include <cstddef>
#include <expected>

#include "shell/bridge/request.hpp"
#include "shell/windows/com.hpp"
#include "shell/windows/webview2_sdk.hpp"

namespace shell::windows {

// No page call needs more; a bigger body is refused before it is read whole.
inline constexpr std::size_t kMaxRequestBody = 16 * 1024 * 1024;

// The request's method, URI, headers and body; or, when WebView2 cannot
// give them or the body is over `max_body` bytes, the response that
// answers the request instead.
std::expected<bridge::HttpRequest, bridge::HttpResponse> read_web_request(ICoreWebView2WebResourceRequest* request,
                                                                          std::size_t max_body = kMaxRequestBody);

// The response as WebView2 takes it: status, headers and the body in a
// memory stream. Empty when WebView2 refuses it.
UniqueCom<ICoreWebView2WebResourceResponse> make_web_response(ICoreWebView2Environment* environment,
                                                              const bridge::HttpResponse& response);

}  // namespace shell::windows
