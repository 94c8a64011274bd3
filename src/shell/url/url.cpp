/*
 * Turns URL strings into parsed Url values by the WHATWG basic URL parser. Parser::run strips the
 * input, converts an optional base Url back into a Record with record_of, then parse feeds one
 * byte at a time to step, whose states fill the Record's components; host text goes to parse_host
 * and encoding goes through the encode sets. serialize then writes the Record into one href string
 * and saves 32-bit offsets, and every Url accessor returns a slice of href from those offsets.
 * origin and Origin derive scheme, host and port from a parsed Url.
 */
#include "shell/url/url.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

#include "shell/url/ascii.hpp"
#include "shell/url/host.hpp"
#include "shell/url/percent_encode.hpp"

namespace shell::url {

namespace {

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> default_port;
};

// Lists the schemes that get special handling, with their default ports; "file" has no default
// port.
constexpr std::array<SpecialScheme, 6> special_schemes{{
    {"ftp",   21},
    {"file",  std::nullopt},
    {"http",  80},
    {"https", 443},
    {"ws",    80},
    {"wss",   443},
}};
// These asserts fix the size and the position of "file" in the table above, so edits that change
// them stop the build.
static_assert(special_schemes.size() == 6);
static_assert(special_schemes[1].name == "file" && !special_schemes[1].default_port);

// Returns nullptr for non-special schemes; is_special and the default-port check in port_state
// both rely on this.
const SpecialScheme* find_special(std::string_view scheme) {
  const auto it = std::ranges::find(special_schemes, scheme, &SpecialScheme::name);
  return it == special_schemes.end() ? nullptr : &*it;
}


// Covers NUL through space, which the standard trims from both ends of the input.
bool is_c0_control_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// A dot segment can also be written percent-encoded, in either letter case.
bool is_single_dot_segment(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

bool starts_with_windows_drive_letter(std::string_view s) {
  // The drive letter must be followed by the end or by '/', '\', '?' or '#', so "C:x" does not
  // count.
  return s.size() >= 2 && is_windows_drive_letter(s.substr(0, 2)) &&
         (s.size() == 2 || std::string_view("/\\?#").find(s[2]) != std::string_view::npos);
}

// A URL as the parser builds it, one member per component.
struct Record {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;  // serialized
  std::optional<std::uint16_t> port;
  // For a URL without an opaque path, the path is a list of segments with no slashes; each segment
  // is written after a '/'.
  std::vector<std::string> path;    // segments, unless opaque_path
  std::string opaque_path;
  bool has_opaque_path = false;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool is_special() const { return find_special(scheme) != nullptr; }

  // Removes the last path segment, keeping a lone drive letter of a file URL.
  void shorten_path() {
    if (scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) return;
    if (!path.empty()) path.pop_back();
  }
};

}  // namespace

// The basic URL parser of the WHATWG URL Standard (without state override).
// It walks the input byte by byte: every byte the state machine looks at is
// ASCII, and the bytes of other code points are copied or percent-encoded as
// a whole, so UTF-8 needs no decoding here.
class Parser {
 public:
  static std::expected<Url, std::string> run(std::string_view input, const Url* base);

 private:
  enum class State {
    scheme_start, scheme, no_scheme, special_relative_or_authority, path_or_authority, relative,
    relative_slash, special_authority_slashes, special_authority_ignore_slashes, authority, host,
    port, file, file_slash, file_host, path_start, path, opaque_path, query, fragment,
  };
  // A NUL byte inside the input also reads as '\0', so every state checks at_end() before treating
  // c as the end of the input.
  static constexpr char eof = '\0';  // only ever compared together with at_end()

  Parser(std::string input, std::optional<Record> base)
      : input_(std::move(input)), base_(std::move(base)) {}

  std::expected<void, std::string> parse();
  std::expected<void, std::string> step(char c);

  // pointer_ can be -1 right after a state asks to restart, and at_end() is false then.
  bool at_end() const { return pointer_ >= static_cast<std::ptrdiff_t>(input_.size()); }
  // Returns the text after the current byte, which the states use to look one character ahead.
  std::string_view remaining() const {
    const auto next = static_cast<std::size_t>(pointer_ + 1);
    return next < input_.size() ? std::string_view(input_).substr(next) : std::string_view();
  }
  std::string_view rest_from_pointer() const {
    return std::string_view(input_).substr(static_cast<std::size_t>(pointer_));
  }
  // Whether `c` ends an authority, host, port or path segment.
  bool ends_segment(char c) const {
    // The end of the input always ends a segment, and a backslash ends one only for special
    // schemes.
    return at_end() || c == '/' || c == '?' || c == '#' || (url_.is_special() && c == '\\');
  }
  bool is_slash(char c) const { return c == '/' || (url_.is_special() && c == '\\'); }

  void copy_authority_from_base() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }
  void start_query() {
    // An empty query is kept apart from no query, so "a?" still serializes with its '?'.
    url_.query = "";
    state_ = State::query;
  }
  void start_fragment() {
    url_.fragment = "";
    state_ = State::fragment;
  }

  std::expected<void, std::string> scheme_state(char c);
  std::expected<void, std::string> no_scheme_state(char c);
  void relative_state(char c);
  void take_userinfo_from_buffer();
  std::expected<void, std::string> host_state(char c);
  std::expected<void, std::string> port_state(char c);
  void file_state(char c);
  void file_slash_state(char c);
  std::expected<void, std::string> file_host_state(char c);
  void path_start_state(char c);
  void path_state(char c);
  void opaque_path_state(char c);

  static Record record_of(const Url& url);
  static std::expected<Url, std::string> serialize(const Record& record);

  std::string input_;
  std::optional<Record> base_;
  Record url_;
  State state_ = State::scheme_start;
  // Collects the scheme, userinfo, host, port or current path segment; each state clears it when
  // it has used the contents.
  std::string buffer_;
  // Signed because states step it back to reread a byte, even to -1 when restarting from the
  // start.
  std::ptrdiff_t pointer_ = 0;
  // at_sign_seen_ and password_token_seen_ persist across several '@' in the authority;
  // inside_brackets_ keeps the ':' of an IPv6 address from starting the port.
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
};

std::expected<Url, std::string> Parser::run(std::string_view raw, const Url* base) {
  // Leading and trailing C0 controls and spaces go, and so do tabs and
  // newlines anywhere; ill-formed UTF-8 becomes U+FFFD.
  const auto first = std::ranges::find_if_not(raw, is_c0_control_or_space);
  const auto last = std::ranges::find_if_not(raw.rbegin(), raw.rend(), is_c0_control_or_space).base();
  std::string input;
  // An input that is all spaces or controls has first >= last and leaves the input empty.
  if (first < last) std::ranges::copy_if(first, last, std::back_inserter(input), std::not_fn(is_tab_or_newline));
  // The base Url is converted back into a Record so relative states can copy and edit its
  // components.
  Parser parser(replace_invalid_utf8(input), base ? std::optional(record_of(*base)) : std::nullopt);
  if (auto ok = parser.parse(); !ok) return std::unexpected(ok.error());
  return serialize(parser.url_);
}

std::expected<void, std::string> Parser::parse() {
  // Each pass reads the byte at pointer_, or eof past the end, and runs one state step. A step
  // that moves the pointer back at the end makes at_end() false, so the loop runs again and the
  // new state also sees eof; parsing stops only after a state handles eof without moving back.
  for (;; ++pointer_) {
    const char c = at_end() ? eof : input_[static_cast<std::size_t>(pointer_)];
    if (auto ok = step(c); !ok) return ok;
    if (at_end()) return {};
  }
}

std::expected<void, std::string> Parser::step(char c) {
  switch (state_) {
    case State::scheme_start:
      if (!at_end() && is_ascii_alpha(c)) {
        buffer_ += ascii_lower(c);
        state_ = State::scheme;
      } else {
        state_ = State::no_scheme;
        // Moving the pointer back makes the next pass run the new state on the same byte.
        --pointer_;
      }
      return {};
    case State::scheme:
      return scheme_state(c);
    case State::no_scheme:
      return no_scheme_state(c);
    case State::special_relative_or_authority:
      if (c == '/' && remaining().starts_with('/')) {
        state_ = State::special_authority_ignore_slashes;
        ++pointer_;
      } else {
        state_ = State::relative;
        --pointer_;
      }
      return {};
    case State::path_or_authority:
      if (!at_end() && c == '/') {
        state_ = State::authority;
      } else {
        state_ = State::path;
        --pointer_;
      }
      return {};
    case State::relative:
      relative_state(c);
      return {};
    case State::relative_slash:
      // After one slash of a relative URL, a second one starts a new authority; otherwise the
      // base's authority stays and the path is absolute, as in "/a".
      if (!at_end() && is_slash(c)) {
        state_ = url_.is_special() ? State::special_authority_ignore_slashes : State::authority;
      } else {
        copy_authority_from_base();
        state_ = State::path;
        --pointer_;
      }
      return {};
    case State::special_authority_slashes:
      state_ = State::special_authority_ignore_slashes;
      // Consumes "//" if present; otherwise the current byte is read again, so "http:example.com"
      // still reaches the authority.
      if (c == '/' && remaining().starts_with('/')) {
        ++pointer_;
      } else {
        --pointer_;
      }
      return {};
    case State::special_authority_ignore_slashes:
      if (at_end() || (c != '/' && c != '\\')) {
        state_ = State::authority;
        --pointer_;
      }
      return {};
    case State::authority:
      if (!at_end() && c == '@') {
        take_userinfo_from_buffer();
      } else if (ends_segment(c)) {
        if (at_sign_seen_ && buffer_.empty()) return std::unexpected("host-missing");
        // Moves back to the first byte of the buffered host. With "u@host/", at the '/' the buffer
        // holds "host", the pointer moves back five places, and the loop's increment lands on 'h'.
        pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
        buffer_.clear();
        state_ = State::host;
      } else {
        buffer_ += c;
      }
      return {};
    case State::host:
      return host_state(c);
    case State::port:
      return port_state(c);
    case State::file:
      file_state(c);
      return {};
    case State::file_slash:
      file_slash_state(c);
      return {};
    case State::file_host:
      return file_host_state(c);
    case State::path_start:
      path_start_state(c);
      return {};
    case State::path:
      path_state(c);
      return {};
    case State::opaque_path:
      opaque_path_state(c);
      return {};
    case State::query:
      if (!at_end() && c == '#') {
        start_fragment();
      } else if (!at_end()) {
        // Encodes one byte at a time; in special-scheme queries a single quote is also encoded.
        append_percent_encoded(*url_.query, std::string_view(&c, 1),
                               url_.is_special() ? EncodeSet::special_query : EncodeSet::query);
      }
      return {};
    case State::fragment:
      if (!at_end()) append_percent_encoded(*url_.fragment, std::string_view(&c, 1), EncodeSet::fragment);
      return {};
  }
  return {};
}

std::expected<void, std::string> Parser::scheme_state(char c) {
  // A scheme starts with a letter, checked in scheme_start; its other bytes may be letters,
  // digits, '+', '-' or '.', all kept in lower case.
  if (!at_end() && (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.')) {
    buffer_ += ascii_lower(c);
    return {};
  }
  if (at_end() || c != ':') {
    // Not a scheme after all: start over, reading the input as relative.
    buffer_.clear();
    state_ = State::no_scheme;
    // Set to -1 so that the loop's increment starts the no_scheme state at the first byte again.
    pointer_ = -1;
    return {};
  }
  // The buffer is cleared after the move so that it is known to be empty for later states.
  url_.scheme = std::move(buffer_);
  buffer_.clear();
  if (url_.scheme == "file") {
    state_ = State::file;
  } else if (url_.is_special() && base_ && base_->scheme == url_.scheme) {
    state_ = State::special_relative_or_authority;
  } else if (url_.is_special()) {
    state_ = State::special_authority_slashes;
  } else if (remaining().starts_with('/')) {
    state_ = State::path_or_authority;
    ++pointer_;
  } else {
    url_.has_opaque_path = true;
    state_ = State::opaque_path;
  }
  return {};
}

std::expected<void, std::string> Parser::no_scheme_state(char c) {
  const bool fragment_only = !at_end() && c == '#';
  // Without a scheme, the URL needs a base, and a base with an opaque path can only take a
  // fragment such as "#x".
  if (!base_ || (base_->has_opaque_path && !fragment_only)) {
    return std::unexpected("missing-scheme-non-relative-URL");
  }
  // Copies the whole base except its fragment, then reads the rest as a new fragment.
  if (base_->has_opaque_path) {
    url_.scheme = base_->scheme;
    url_.opaque_path = base_->opaque_path;
    url_.has_opaque_path = true;
    url_.query = base_->query;
    start_fragment();
  } else {
    state_ = base_->scheme == "file" ? State::file : State::relative;
    --pointer_;
  }
  return {};
}

void Parser::relative_state(char c) {
  url_.scheme = base_->scheme;
  // The scheme is taken from the base before anything else, because is_slash and ends_segment
  // check whether it is special.
  if (!at_end() && is_slash(c)) {
    state_ = State::relative_slash;
    return;
  }
  copy_authority_from_base();
  url_.path = base_->path;
  url_.query = base_->query;
  // Reaching the end here gives a copy of the base without its fragment.
  if (at_end()) return;
  if (c == '?') {
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else {
    url_.query.reset();
    url_.shorten_path();
    state_ = State::path;
    --pointer_;
  }
}

void Parser::take_userinfo_from_buffer() {
  // Each later '@' puts the earlier one into the userinfo: "a@b@host" gives the username "a%40b".
  if (at_sign_seen_) buffer_.insert(0, "%40");
  at_sign_seen_ = true;
  for (const char b : buffer_) {
    // Only the first ':' separates username and password; later colons are encoded into the
    // password.
    if (b == ':' && !password_token_seen_) {
      password_token_seen_ = true;
      continue;
    }
    append_percent_encoded(password_token_seen_ ? url_.password : url_.username,
                           std::string_view(&b, 1), EncodeSet::userinfo);
  }
  buffer_.clear();
}

std::expected<void, std::string> Parser::host_state(char c) {
  // Inside brackets, colons belong to the IPv6 address, so only a colon outside them starts the
  // port.
  if (!at_end() && c == ':' && !inside_brackets_) {
    if (buffer_.empty()) return std::unexpected("host-missing");
    auto host = parse_host(buffer_, !url_.is_special());
    if (!host) return std::unexpected(host.error());
    url_.host = std::move(*host);
    buffer_.clear();
    state_ = State::port;
    return {};
  }
  if (ends_segment(c)) {
    --pointer_;
    if (url_.is_special() && buffer_.empty()) return std::unexpected("host-missing");
    auto host = parse_host(buffer_, !url_.is_special());
    if (!host) return std::unexpected(host.error());
    url_.host = std::move(*host);
    buffer_.clear();
    state_ = State::path_start;
    return {};
  }
  // The bracket flag switches on each '[' and ']' in the order they appear.
  if (c == '[') inside_brackets_ = true;
  if (c == ']') inside_brackets_ = false;
  buffer_ += c;
  return {};
}

std::expected<void, std::string> Parser::port_state(char c) {
  if (!at_end() && is_ascii_digit(c)) {
    buffer_ += c;
    return {};
  }
  if (!ends_segment(c)) return std::unexpected("port-invalid");
  if (!buffer_.empty()) {
    // Leading zeros are dropped before the length check, so "00080" is read as 80 and a port of
    // all zeros as 0.
    const auto first_significant = buffer_.find_first_not_of('0');
    const std::string_view digits =
        first_significant == std::string::npos ? "0" : std::string_view(buffer_).substr(first_significant);
    // More than five significant digits is out of range before any arithmetic, so the unsigned sum
    // below cannot overflow.
    if (digits.size() > 5) return std::unexpected("port-out-of-range");
    unsigned port = 0;
    for (const char d : digits) port = port * 10 + static_cast<unsigned>(d - '0');
    if (port > 65535) return std::unexpected("port-out-of-range");
    const auto* special = find_special(url_.scheme);
    if (special && special->default_port == port) {
      url_.port.reset();
    } else {
      url_.port = static_cast<std::uint16_t>(port);
    }
    buffer_.clear();
  }
  state_ = State::path_start;
  --pointer_;
  return {};
}

void Parser::file_state(char c) {
  url_.scheme = "file";
  // A file URL always has a host, by default the empty one.
  url_.host = "";
  if (!at_end() && (c == '/' || c == '\\')) {
    state_ = State::file_slash;
    return;
  }
  // A relative file URL keeps the base's host, path and query until it reaches a byte that changes
  // them.
  if (base_ && base_->scheme == "file") {
    url_.host = base_->host;
    url_.path = base_->path;
    url_.query = base_->query;
    if (!at_end() && c == '?') {
      start_query();
      return;
    }
    if (!at_end() && c == '#') {
      start_fragment();
      return;
    }
    if (at_end()) return;
    url_.query.reset();
    // A relative reference that starts with a drive letter replaces the whole base path and does
    // not just shorten it.
    if (starts_with_windows_drive_letter(rest_from_pointer())) {
      url_.path.clear();
    } else {
      url_.shorten_path();
    }
  }
  state_ = State::path;
  --pointer_;
}

void Parser::file_slash_state(char c) {
  if (!at_end() && (c == '/' || c == '\\')) {
    state_ = State::file_host;
    return;
  }
  if (base_ && base_->scheme == "file") {
    url_.host = base_->host;
    // "/foo" against a base whose path starts with a drive letter keeps that drive, giving
    // "/C:/foo".
    if (!starts_with_windows_drive_letter(rest_from_pointer()) &&
        !base_->path.empty() && is_normalized_windows_drive_letter(base_->path[0])) {
      url_.path.push_back(base_->path[0]);
    }
  }
  state_ = State::path;
  --pointer_;
}

std::expected<void, std::string> Parser::file_host_state(char c) {
  if (!at_end() && c != '/' && c != '\\' && c != '?' && c != '#') {
    buffer_ += c;
    return {};
  }
  --pointer_;
  // The buffer is not cleared here, so path_state keeps appending to the drive letter and then
  // stores it as the first segment.
  if (is_windows_drive_letter(buffer_)) {
    // "file://C:/": the drive letter starts the path; the buffer carries it.
    state_ = State::path;
    return {};
  }
  if (buffer_.empty()) {
    url_.host = "";
  } else {
    auto host = parse_host(buffer_, false);
    if (!host) return std::unexpected(host.error());
    // The file host "localhost" becomes the empty host.
    url_.host = *host == "localhost" ? "" : std::move(*host);
    buffer_.clear();
  }
  state_ = State::path_start;
  return {};
}

void Parser::path_start_state(char c) {
  if (url_.is_special()) {
    state_ = State::path;
    // One leading slash or backslash is consumed here; for anything else the byte is read again in
    // the path state.
    if (at_end() || (c != '/' && c != '\\')) --pointer_;
  } else if (at_end()) {
    return;
  } else if (c == '?') {
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else {
    state_ = State::path;
    // A non-special path that starts without '/' is read as its first segment.
    if (c != '/') --pointer_;
  }
}

void Parser::path_state(char c) {
  if (!ends_segment(c)) {
    // Bytes of a segment are encoded one at a time into the buffer until a slash, '?', '#' or the
    // end.
    append_percent_encoded(buffer_, std::string_view(&c, 1), EncodeSet::path);
    return;
  }
  const bool slash = !at_end() && is_slash(c);
  // ".." drops the last segment. When no slash follows, an empty segment keeps a trailing slash:
  // "/a/b/.." gives "/a/".
  if (is_double_dot_segment(buffer_)) {
    url_.shorten_path();
    if (!slash) url_.path.emplace_back();
  } else if (is_single_dot_segment(buffer_)) {
    if (!slash) url_.path.emplace_back();
  } else {
    if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
    url_.path.push_back(std::move(buffer_));
  }
  buffer_.clear();
  if (at_end()) return;
  // These two checks do not affect each other because start_query and start_fragment only run for
  // '?' and '#'.
  if (c == '?') start_query();
  if (c == '#') start_fragment();
}

void Parser::opaque_path_state(char c) {
  if (at_end()) return;
  if (c == '?') {
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else if (c == ' ') {
    // A space just before the query or fragment is encoded, so that the
    // serialization keeps it.
    const std::string_view rest = remaining();
    url_.opaque_path += rest.starts_with('?') || rest.starts_with('#') ? "%20" : " ";
  } else {
    append_percent_encoded(url_.opaque_path, std::string_view(&c, 1), EncodeSet::c0_control);
  }
}

// Recreates the parser's Record from a parsed Url so that it can serve as a base.
Record Parser::record_of(const Url& url) {
  Record record{
      .scheme = std::string(url.scheme()),
      .username = std::string(url.username()),
      .password = std::string(url.password()),
      .host = url.host().transform([](std::string_view h) { return std::string(h); }),
      .port = url.port(),
      .path = {},
      .opaque_path = {},
      .has_opaque_path = url.has_opaque_path(),
      .query = url.query().transform([](std::string_view q) { return std::string(q); }),
      .fragment = url.fragment().transform([](std::string_view f) { return std::string(f); }),
  };
  std::string_view path = url.path();
  if (record.has_opaque_path) {
    record.opaque_path = std::string(path);
  } else {
    // "/a/b" holds the segments "a" and "b"; an empty path none.
    while (!path.empty()) {
      path.remove_prefix(1);
      const std::size_t slash = path.find('/');
      record.path.emplace_back(path.substr(0, slash));
      path.remove_prefix(slash == std::string_view::npos ? path.size() : slash);
    }
  }
  return record;
}

// Builds href left to right, recording the offset after each component as it is written, so every
// accessor can later slice href directly.
std::expected<Url, std::string> Parser::serialize(const Record& record) {
  Url url;
  std::string& out = url.href_;
  const auto offset = [&] { return static_cast<std::uint32_t>(out.size()); };
  out = record.scheme;
  url.scheme_end_ = offset();
  out += ':';
  if (record.host) {
    out += "//";
    url.username_begin_ = offset();
    out += record.username;
    url.username_end_ = offset();
    // The ':' comes only with a password and the '@' only when some userinfo exists, so
    // username_end_ to password_begin_ covers the separator.
    if (!record.password.empty()) out += ':';
    url.password_begin_ = offset();
    out += record.password;
    url.password_end_ = offset();
    if (!record.username.empty() || !record.password.empty()) out += '@';
    url.host_begin_ = offset();
    out += *record.host;
    url.host_end_ = offset();
    url.has_host_ = true;
    // The port is written after host_end_, and its value is kept in port_ and not sliced from
    // href.
    if (record.port) out += ":" + std::to_string(*record.port);
  } else {
    // Without a host, all authority offsets point to the end of the scheme, so those accessors
    // return empty views.
    url.username_begin_ = url.username_end_ = url.password_begin_ = url.password_end_ = offset();
    url.host_begin_ = url.host_end_ = offset();
    // Keeps "//" at the start of a host-less path from reading as a host.
    if (!record.has_opaque_path && record.path.size() > 1 && record.path[0].empty()) out += "/.";
  }
  url.path_begin_ = offset();
  if (record.has_opaque_path) {
    out += record.opaque_path;
  } else {
    for (const std::string& segment : record.path) {
      out += '/';
      out += segment;
    }
  }
  url.path_end_ = offset();
  if (record.query) {
    out += '?';
    // query_begin_ points after the '?', and fragment_begin_ after the '#'.
    url.query_begin_ = offset();
    out += *record.query;
    url.has_query_ = true;
  }
  if (record.fragment) {
    out += '#';
    url.fragment_begin_ = offset();
    out += *record.fragment;
    url.has_fragment_ = true;
  }
  // The components are kept as 32-bit offsets into the serialization.
  if (out.size() > std::numeric_limits<std::uint32_t>::max()) return std::unexpected("URL too long");
  url.port_ = record.port;
  url.opaque_path_ = record.has_opaque_path;
  return url;
}

std::expected<Url, std::string> Url::parse(std::string_view input, const Url* base) {
  return Parser::run(input, base);
}

// Each accessor slices href with the offsets set in serialize, so it returns views that last only
// as long as the Url.
std::string_view Url::scheme() const { return std::string_view(href_).substr(0, scheme_end_); }

std::string_view Url::username() const {
  return std::string_view(href_).substr(username_begin_, username_end_ - username_begin_);
}

std::string_view Url::password() const {
  return std::string_view(href_).substr(password_begin_, password_end_ - password_begin_);
}

std::optional<std::string_view> Url::host() const {
  if (!has_host_) return std::nullopt;
  return std::string_view(href_).substr(host_begin_, host_end_ - host_begin_);
}

std::string_view Url::path() const {
  return std::string_view(href_).substr(path_begin_, path_end_ - path_begin_);
}

std::optional<std::string_view> Url::query() const {
  if (!has_query_) return std::nullopt;
  // The query ends one byte before fragment_begin_ so that the '#' is left out.
  const std::size_t end = has_fragment_ ? fragment_begin_ - 1 : href_.size();
  return std::string_view(href_).substr(query_begin_, end - query_begin_);
}

std::optional<std::string_view> Url::fragment() const {
  if (!has_fragment_) return std::nullopt;
  return std::string_view(href_).substr(fragment_begin_);
}

Origin Url::origin() const {
  // The path of a blob URL is parsed as a URL of its own, and its origin is used only when its
  // scheme is http or https.
  if (scheme() == "blob") {
    // A blob URL has the origin of the http(s) URL in its path.
    const auto inner = Url::parse(path());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
    return Origin{};
  }
  // File URLs and non-special schemes get a default-constructed Origin; every other special scheme
  // has a host, so dereferencing host() is valid here.
  if (scheme() == "file" || !find_special(scheme())) return Origin{};
  return Origin{.scheme = std::string(scheme()), .host = std::string(*host()), .port = port_, .opaque = false};
}

bool Origin::same_origin(const Origin& other) const {
  // Opaque origins are never the same origin as anything, not even as themselves.
  return !opaque && !other.opaque && scheme == other.scheme && host == other.host && port == other.port;
}

std::string Origin::serialize() const {
  if (opaque) return "null";
  std::string out = scheme + "://" + host;
  if (port) out += ":" + std::to_string(*port);
  return out;
}

}  // namespace shell::url
