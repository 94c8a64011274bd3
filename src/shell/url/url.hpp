#pragma once
// A URL parsed by the WHATWG URL Standard's basic URL parser.

#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace shell::url {

// The origin of a URL: a tuple (scheme, host, port) for the special schemes
// that have one, and an opaque origin otherwise. Two opaque origins are never
// the same origin, so comparing them yields false.
struct Origin {
  std::string scheme;             // "https"; empty for an opaque origin
  std::string host;               // serialized host, as Url::host()
  std::optional<std::uint16_t> port;  // absent for the scheme's default port
  bool opaque = true;

  bool same_origin(const Origin& other) const;
  // "https://example.com:8443", or "null" for an opaque origin.
  std::string serialize() const;
};

class Url {
 public:
  // Parses `input` against an optional base URL. A failure is reported as a
  // text naming the validation error that stopped the parser.
  static std::expected<Url, std::string> parse(std::string_view input,
                                               const Url* base = nullptr);

  // The serialized URL ("href").
  const std::string& href() const { return href_; }

  std::string_view scheme() const;    // without the trailing ':'
  std::string_view username() const;
  std::string_view password() const;
  // The serialized host; absent when the URL has no host.
  std::optional<std::string_view> host() const;
  std::optional<std::uint16_t> port() const { return port_; }
  // The serialized path ("/a/b", or the opaque path).
  std::string_view path() const;
  // Without the leading '?' / '#'; absent when the URL has none.
  std::optional<std::string_view> query() const;
  std::optional<std::string_view> fragment() const;
  bool has_opaque_path() const { return opaque_path_; }

  Origin origin() const;

  bool operator==(const Url& other) const { return href_ == other.href_; }

 private:
  // The serialization and the offsets of its components within it keep a
  // parsed URL compact and make href() free.
  std::string href_;
  std::uint32_t scheme_end_ = 0;     // index of ':'
  std::uint32_t username_begin_ = 0, username_end_ = 0;
  std::uint32_t password_begin_ = 0, password_end_ = 0;
  std::uint32_t host_begin_ = 0, host_end_ = 0;
  std::uint32_t path_begin_ = 0, path_end_ = 0;
  std::uint32_t query_begin_ = 0;    // index after '?', when has_query_
  std::uint32_t fragment_begin_ = 0; // index after '#', when has_fragment_
  std::optional<std::uint16_t> port_;
  bool has_host_ = false;
  bool has_query_ = false;
  bool has_fragment_ = false;
  bool opaque_path_ = false;

  friend class Parser;
};

}  // namespace shell::url
