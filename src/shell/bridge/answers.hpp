#pragma once
// How answers travel back to the page: as the HTTP response to a call on the
// "ipc" scheme, or as the reply to the one message on the "ipc" channel that
// asked, which only the document that sent it receives.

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

// The reply that settles the page's pending call, a JSON object: the
// callback or error id of `request` as "id", and the value as "value" (JSON)
// or "bytes" (a list of byte values).
std::string channel_answer(const InvokeRequest& request, const CommandAnswer& answer);
// The reply to a malformed message, {"problem": "malformed ipc message: ..."},
// which the bridge logs to the page's console.
std::string channel_problem(std::string_view problem);

}  // namespace shell::bridge
