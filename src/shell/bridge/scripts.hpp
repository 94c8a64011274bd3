#pragma once
// The page scripts the shell puts into every top-level document: the page
// bridge (rendered at start-up from its template), the labels script and the
// initialisation script.

#include <string>
#include <string_view>

namespace shell::bridge {

// The page bridge with its four placeholders, each once:
// "__RAW_process_ipc_message_fn__" (replaced by process_ipc_message_fn() as
// it stands) and "__TEMPLATE_os_name__",
// "__TEMPLATE_fetch_channel_data_command__", "__TEMPLATE_invoke_key__"
// (each replaced by a script expression yielding the text).
std::string_view bridge_template();

// The script function that prepares a call's arguments for sending.
std::string_view process_ipc_message_fn();

// Gives the page `window.__shell.labels`; to run after the page bridge.
std::string labels_script(std::string_view window_label, std::string_view webview_label);

// The shell's initialisation script; it freezes `Object.prototype` only when
// `freeze_prototype` is set.
std::string initialization_script(bool freeze_prototype);

}  // namespace shell::bridge
