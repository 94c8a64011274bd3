// A small bridge template: each placeholder at least once, one of them twice.
(function () {
  const processIpcMessage = __RAW_process_ipc_message_fn__;
  const osName = __TEMPLATE_os_name__;
  const fetchCommand = __TEMPLATE_fetch_channel_data_command__;
  const invokeKey = __TEMPLATE_invoke_key__;
  window.__bridgeCheck = { processIpcMessage, osName, fetchCommand, invokeKey, again: __TEMPLATE_invoke_key__ };
})();
