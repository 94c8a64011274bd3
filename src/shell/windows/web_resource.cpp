/*
 * Converts WebView2's web resource requests into bridge::HttpRequest values, and
 * bridge::HttpResponse values back into WebView2 responses. read_web_request reads the method and
 * URI, the headers through the collection iterator, and the body through read_body. If reading
 * fails, the result is a plain-text 400 answer instead of a request. make_web_response puts the
 * body into a memory stream, joins the headers into lines and adds a reason phrase from a small
 * table.
 */
#include "shell/windows/web_resource.hpp"

#include <shlwapi.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "platform/windows_text.hpp"

namespace shell::windows {
namespace {

using platform::detail::widen;

bridge::HttpResponse plain_text(int status, std::string_view text) {
  return bridge::HttpResponse{
      .status = status,
      .headers = {{"Content-Type", "text/plain; charset=utf-8"}},
      .body = {text.begin(), text.end()},
  };
}

// The body up to one byte past the size limit, or the answer when it cannot
// be read.
std::expected<std::vector<std::uint8_t>, bridge::HttpResponse> read_body(IStream* stream) {
  // Reading stops one byte past the limit: with a limit of L, at most L+1 bytes are kept. That is
  // enough for the handler to see an oversize body without the whole of it being read.
  constexpr std::size_t kEnough = bridge::kRequestLimits.body_bytes + 1;
  std::vector<std::uint8_t> body;
  // No content stream means an empty body, not a failure.
  if (stream == nullptr) return body;
  std::array<std::uint8_t, 16384> chunk;
  while (body.size() < kEnough) {
    // Each read asks for at most one 16384-byte chunk and never past kEnough, so the vector never
    // holds more than the limit plus one.
    const auto wanted = static_cast<ULONG>(std::min(chunk.size(), kEnough - body.size()));
    ULONG read = 0;
    const HRESULT result = stream->Read(chunk.data(), wanted, &read);
    if (FAILED(result)) return std::unexpected(plain_text(400, "request body could not be read"));
    body.insert(body.end(), chunk.begin(), chunk.begin() + read);
    // S_FALSE or zero bytes read marks the end of the stream; a short read that returns S_OK goes
    // round again.
    if (result == S_FALSE || read == 0) break;
  }
  return body;
}

bridge::Headers read_headers(ICoreWebView2HttpRequestHeaders* headers) {
  bridge::Headers result;
  UniqueCom<ICoreWebView2HttpHeadersCollectionIterator> iterator;
  // A missing collection or iterator gives no headers rather than an error.
  if (headers == nullptr || FAILED(headers->GetIterator(iterator.put())) || !iterator) return result;
  BOOL has_current = FALSE;
  while (SUCCEEDED(iterator->get_HasCurrentHeader(&has_current)) && has_current) {
    CoTaskString name, value;
    // A header that cannot be read is skipped, and the loop goes on to the next one.
    if (SUCCEEDED(iterator->GetCurrentHeader(name.put(), value.put()))) result.emplace_back(name.text(), value.text());
    BOOL has_next = FALSE;
    if (FAILED(iterator->MoveNext(&has_next)) || !has_next) break;
  }
  return result;
}

// Reason phrases of the statuses the bridge answers with.
constexpr std::array<std::pair<int, std::wstring_view>, 5> kReasons{{
    {200, L"OK"},
    {204, L"No Content"},
    {400, L"Bad Request"},
    {403, L"Forbidden"},
    {404, L"Not Found"},
}};

std::wstring_view reason_phrase(int status) {
  for (const auto& [code, reason] : kReasons) {
    if (code == status) return reason;
  }
  // Any status missing from the table gets an empty reason phrase.
  return L"";
}

// WebView2 takes the headers as one text, a "name: value" line each.
std::wstring header_lines(const bridge::Headers& headers) {
  std::string lines;
  for (const auto& [name, value] : headers) {
    // The separator goes only between lines, so the text has no trailing CRLF.
    if (!lines.empty()) lines += "\r\n";
    lines += name + ": " + value;
  }
  return widen(lines);
}

}  // namespace

std::expected<bridge::HttpRequest, bridge::HttpResponse> read_web_request(ICoreWebView2WebResourceRequest* request) {
  CoTaskString method, uri;
  if (FAILED(request->get_Method(method.put())) || FAILED(request->get_Uri(uri.put())))
    return std::unexpected(plain_text(400, "request could not be read"));
  UniqueCom<ICoreWebView2HttpRequestHeaders> headers;
  // The results of these two calls are not used: read_headers and read_body take a null pointer as
  // no headers and an empty body.
  request->get_Headers(headers.put());
  UniqueCom<IStream> content;
  request->get_Content(content.put());
  auto body = read_body(content.get());
  if (!body) return std::unexpected(std::move(body.error()));
  return bridge::HttpRequest{
      .method = method.text(),
      .uri = uri.text(),
      .headers = read_headers(headers.get()),
      .body = std::move(*body),
  };
}

UniqueCom<ICoreWebView2WebResourceResponse> make_web_response(ICoreWebView2Environment* environment,
                                                              const bridge::HttpResponse& response) {
  // A stream that cannot be made, or a response that WebView2 refuses, both give an empty pointer.
  UniqueCom<IStream> body(SHCreateMemStream(response.body.data(), static_cast<UINT>(response.body.size())));
  if (!body) return {};
  const std::wstring reason(reason_phrase(response.status));
  const std::wstring headers = header_lines(response.headers);
  UniqueCom<ICoreWebView2WebResourceResponse> answer;
  if (FAILED(environment->CreateWebResourceResponse(body.get(), response.status, reason.c_str(), headers.c_str(),
                                                    answer.put())))
    return {};
  return answer;
}

}  // namespace shell::windows
