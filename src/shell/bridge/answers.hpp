#pragma once
// How answers travel back to the page: as the HTTP response to a call on the
// "ipc" scheme, or as a script run in the page's top-level frame.

#include <string>
#include <string_view>

#include "shell/bridge/request.hpp"
#include "shell/bridge/request_handler.hpp"

namespace shell::bridge {

// Our own response header telling the bridge a success ("ok") from an error
// ("error"); a response without it is a complaint about a malformed request.
inline constexpr std::string_view kOutcomeHeader = "Invoke-Outcome";

// A call's answer: a JSON text or raw bytes, typed and marked with its outcome.
HttpResponse http_answer(const CommandAnswer& answer, std::string_view allowed_origin);
// Status 400 with a plain-text reason.
HttpResponse malformed_request(std::string_view reason, std::string_view allowed_origin);
// An empty 403, so the request does not stay pending; no callback fires.
HttpResponse key_refused(std::string_view allowed_origin);
// The answer to a cross-origin preflight: POST with whatever headers it asks for.
HttpResponse preflight(const HttpRequest& request, std::string_view allowed_origin);

// Settles the page's pending call with the callback or error id of `request`.
std::string answer_script(const InvokeRequest& request, const CommandAnswer& answer);
// Logs a malformed message to the page's console.
std::string console_error_script(std::string_view problem);

}  // namespace shell::bridge
