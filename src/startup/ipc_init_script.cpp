/*
 * Fills the bridge template by replacing each placeholder in turn: the message function as raw
 * text, and the other texts as JSON.parse calls over a JSON string. write_json_string walks the
 * text one UTF-8 sequence at a time. It escapes single-byte characters and copies longer sequences
 * unchanged. A malformed sequence ends the whole render with a diagnostic naming its byte offset.
 */
#include "startup/ipc_init_script.hpp"

#include "shell/utf8.hpp"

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
    // The search resumes after the matched placeholder, so a replacement that itself contains the
    // placeholder is not expanded again in this pass.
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
    const auto sequence = shell::utf8::scan_sequence(text.substr(at));
    if (!sequence.well_formed) {
      return std::unexpected("invalid UTF-8 at byte " + std::to_string(at) + " of a JSON string");
    }
    if (sequence.length == 1) {
      append_json_character(out, text[at]);
    } else {
      out.append(text, at, sequence.length);
    }
    at += sequence.length;
  }
  out += '"';
  return out;
}

std::expected<std::string, std::string> script_literal(std::string_view text) {
  auto json = write_json_string(text);
  if (!json) return json;
  std::string literal = "JSON.parse('";
  for (char c : *json) {
    // This escapes the JSON text for a single-quoted script string, so JSON's \n reaches
    // JSON.parse as the two characters backslash and n.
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
      // On failure the function returns before any later placeholder is filled, so no partly
      // filled script is returned.
      if (!literal) return literal;
      replacement = std::move(*literal);
    }
    // Each pass works on the previous pass's output, so a placeholder name inside an earlier
    // filling's text is replaced as well.
    script = replace_all(script, bridge_script_placeholders[i], replacement);
  }
  return script;
}

}  // namespace zelvo
