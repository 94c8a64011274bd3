#pragma once
// Page requests on the "ipc" scheme as WebView2 carries them (a web resource
// request and the response put in its place), turned into the bridge's own
// HTTP request and back.

#include <expected>

#include "shell/bridge/request.hpp"
#include "shell/windows/com.hpp"
#include "shell/windows/webview2_sdk.hpp"

namespace shell::windows {

// The request's method, URI, headers and body, or, when WebView2 cannot give
// them, the response that answers the request instead. The body is read only
// up to one byte past the request size limit: one over the limit is refused
// for its size by the request handler, and never read whole.
std::expected<bridge::HttpRequest, bridge::HttpResponse> read_web_request(ICoreWebView2WebResourceRequest* request);

// The response as WebView2 takes it: status, headers and the body in a
// memory stream. Empty when WebView2 refuses it.
UniqueCom<ICoreWebView2WebResourceResponse> make_web_response(ICoreWebView2Environment* environment,
                                                              const bridge::HttpResponse& response);

}  // namespace shell::windows
