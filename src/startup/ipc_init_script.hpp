#pragma once
// Renders the page bridge script: the shell's bridge template with its
// placeholders filled with this start's texts.

#include <array>
#include <expected>
#include <string>
#include <string_view>

namespace zelvo {

// A text written as a JSON string by RFC 8259: in double quotes, with the
// double quote, the backslash and control characters escaped (\b \f \n \r \t
// short, others as \u00xx in lower-case hex); the solidus and non-ASCII
// characters stay as they are. A text that is not well-formed UTF-8 cannot
// be a JSON string and is refused with a diagnostic naming the byte offset.
std::expected<std::string, std::string> write_json_string(std::string_view text);

// The text as a script expression yielding it: its JSON string placed
// between "JSON.parse('" and "')" with a backslash before every backslash
// and single quote of the JSON text.
std::expected<std::string, std::string> script_literal(std::string_view text);

struct BridgeScriptTexts {
  std::string_view bridge_template;
  std::string_view process_ipc_message_fn;  // script text, inserted unchanged
  std::string_view os_name;
  std::string_view fetch_channel_data_command;
  std::string_view invoke_key;
};

// The template's placeholders in the order they are replaced.
inline constexpr std::array<std::string_view, 4> bridge_script_placeholders{
    "__RAW_process_ipc_message_fn__",
    "__TEMPLATE_os_name__",
    "__TEMPLATE_fetch_channel_data_command__",
    "__TEMPLATE_invoke_key__",
};

// Replaces every occurrence of each placeholder, in the order above and each
// on the result of the one before: the message-processing function as it
// stands, the other three as script literals. Fails with the JSON writer's
// diagnostic if one of those texts cannot be written as JSON.
std::expected<std::string, std::string> render_ipc_init_script(const BridgeScriptTexts& texts);

}  // namespace zelvo
