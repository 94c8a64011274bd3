#include "startup/ipc_init_script.hpp"

#include <cstddef>

namespace zelvo {
namespace {

struct ShortEscape {
  char character;
  std::string_view escape;
};

// Characters JSON writes as a two-character escape.
constexpr std::array<ShortEscape, 7> short_escapes{{
    {'"',  R"(\")"},
    {'\\', R"(\\)"},
    {'\b', R"(\b)"},
    {'\f', R"(\f)"},
    {'\n', R"(\n)"},
    {'\r', R"(\r)"},
    {'\t', R"(\t)"},
}};
static_assert(short_escapes.front().character == '"' && short_escapes.back().character == '\t');

constexpr std::string_view hex_digits = "0123456789abcdef";

// Length of the well-formed UTF-8 sequence that starts at `at`, or 0 when
// the bytes there are not one (overlong forms, surrogates and code points
// beyond U+10FFFF included).
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;   // overlong
    if (lead == 0xED) second_high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;   // overlong
    if (lead == 0xF4) second_high = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  if (at + length > text.size() || byte(at + 1) < second_low || byte(at + 1) > second_high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

void append_json_character(std::string& out, char c) {
  for (const auto& entry : short_escapes) {
    if (entry.character == c) {
      out += entry.escape;
      return;
    }
  }
  const auto code = static_cast<unsigned char>(c);
  if (code < 0x20) {
    out += "\\u00";
    out += hex_digits[code >> 4];
    out += hex_digits[code & 0xF];
    return;
  }
  out += c;
}

std::string replace_all(std::string_view text, std::string_view placeholder, std::string_view replacement) {
  std::string result;
  result.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t found = text.find(placeholder); found != std::string_view::npos;
       found = text.find(placeholder, from)) {
    result.append(text, from, found - from);
    result += replacement;
    from = found + placeholder.size();
  }
  result.append(text, from);
  return result;
}

}  // namespace

std::expected<std::string, std::string> write_json_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8_sequence_length(text, at);
    if (length == 0) return std::unexpected("invalid UTF-8 at byte " + std::to_string(at) + " of a JSON string");
    if (length == 1) {
      append_json_character(out, text[at]);
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
  out += '"';
  return out;
}

std::expected<std::string, std::string> script_literal(std::string_view text) {
  auto json = write_json_string(text);
  if (!json) return json;
  std::string literal = "JSON.parse('";
  for (char c : *json) {
    if (c == '\\' || c == '\'') literal += '\\';
    literal += c;
  }
  literal += "')";
  return literal;
}

std::expected<std::string, std::string> render_ipc_init_script(const BridgeScriptTexts& texts) {
  struct Filling {
    std::string_view text;
    bool as_script_literal;
  };
  // In the order of bridge_script_placeholders.
  const std::array<Filling, bridge_script_placeholders.size()> fillings{{
      {texts.process_ipc_message_fn,     false},
      {texts.os_name,                    true},
      {texts.fetch_channel_data_command, true},
      {texts.invoke_key,                 true},
  }};

  std::string script(texts.bridge_template);
  for (std::size_t i = 0; i < fillings.size(); ++i) {
    std::string replacement(fillings[i].text);
    if (fillings[i].as_script_literal) {
      auto literal = script_literal(fillings[i].text);
      if (!literal) return literal;
      replacement = std::move(*literal);
    }
    script = replace_all(script, bridge_script_placeholders[i], replacement);
  }
  return script;
}

}  // namespace zelvo
