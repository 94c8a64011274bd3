#include "shell/bridge/scripts.hpp"

#include "shell/json.hpp"

#include "embedded/bridge_js.hpp"
#include "embedded/process_ipc_message_js.hpp"
#include "embedded/labels_js.hpp"
#include "embedded/initialization_js.hpp"
#include "embedded/freeze_prototype_js.hpp"

namespace shell::bridge {
namespace {

// Replaces every occurrence of `placeholder` in `script`.
std::string fill(std::string script, std::string_view placeholder, std::string_view value) {
  for (auto at = script.find(placeholder); at != std::string::npos; at = script.find(placeholder, at + value.size())) {
    script.replace(at, placeholder.size(), value);
  }
  return script;
}

// A JSON string is a script string literal; escaping every non-ASCII
// character keeps line and paragraph separators out of the script text.
std::string string_literal(std::string_view text) {
  return JsonValue(std::string(text)).dump(-1, ' ', /*ensure_ascii=*/true, JsonValue::error_handler_t::replace);
}

}  // namespace

std::string_view bridge_template() { return embedded::bridge_js; }

std::string_view process_ipc_message_fn() { return embedded::process_ipc_message_js; }

std::string labels_script(std::string_view window_label, std::string_view webview_label) {
  std::string script = fill(std::string(embedded::labels_js), "__TEMPLATE_window_label__",
                            string_literal(window_label));
  return fill(std::move(script), "__TEMPLATE_webview_label__", string_literal(webview_label));
}

std::string initialization_script(bool freeze_prototype) {
  return fill(std::string(embedded::initialization_js), "__RAW_freeze_prototype__",
              freeze_prototype ? embedded::freeze_prototype_js : "");
}

}  // namespace shell::bridge
