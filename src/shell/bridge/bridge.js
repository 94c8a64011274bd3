// The page bridge, run at document start in every top-level document. It
// gives the page one global, `window.__shell`, whose `invoke` sends a command
// to the shell and returns a Promise of its answer. The per-start invoke key
// stays inside this closure.
(function () {
  "use strict";

  const processIpcMessage = __RAW_process_ipc_message_fn__;
  const osName = __TEMPLATE_os_name__;
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__;
  const invokeKey = __TEMPLATE_invoke_key__;

  const ipcBase = "ipc://localhost/";
  // Calls waiting for their answer, by callback id and by error id. Both ids
  // are random, so no other script can settle a call it did not make.
  const pending = new Map();
  // Set once the "ipc" scheme has failed; every later call takes the
  // message channel.
  let schemeFailed = false;

  function randomId() {
    const words = crypto.getRandomValues(new Uint32Array(4));
    return Array.from(words, (word) => word.toString(16).padStart(8, "0")).join("");
  }

  function settle(id, value) {
    const call = pending.get(id);
    if (call === undefined) {
      return;
    }
    pending.delete(call.callbackId);
    pending.delete(call.errorId);
    if (id === call.callbackId) {
      call.resolve(value);
    } else {
      call.reject(value);
    }
  }

  function forget(call) {
    pending.delete(call.callbackId);
    pending.delete(call.errorId);
  }

  function postToChannel(text) {
    if (osName === "windows") {
      window.chrome.webview.postMessage(text);
    } else {
      window.webkit.messageHandlers.ipc.postMessage(text);
    }
  }

  // The channel carries the arguments as the value they stand for: the JSON
  // value itself, or raw bytes as a list of numbers. A JSON text that
  // stringify could not make stays undefined, so the message has no body.
  function channelBody(message) {
    if (message.body instanceof Uint8Array) {
      return Array.from(message.body);
    }
    return typeof message.body === "string" ? JSON.parse(message.body) : undefined;
  }

  function sendOverChannel(call, command, message, headers) {
    const body = channelBody(message);
    postToChannel(JSON.stringify({
      command: command,
      callbackId: call.callbackId,
      errorId: call.errorId,
      invokeKey: invokeKey,
      contentType: message.contentType,
      body: body,
      headers: headers,
    }));
  }

  // Reads one answer of the "ipc" scheme. Our own "Invoke-Outcome" header
  // tells a success from an error; a response without it is the shell's
  // plain-text complaint about a malformed request.
  async function readHttpAnswer(call, response) {
    if (response.status === 403) {
      // The shell refused the key: the call is dropped unanswered.
      forget(call);
      return;
    }
    const outcome = response.headers.get("Invoke-Outcome");
    if (outcome === null) {
      settle(call.errorId, await response.text());
      return;
    }
    const type = response.headers.get("Content-Type") || "";
    const value = type.startsWith("application/octet-stream")
      ? await response.arrayBuffer()
      : JSON.parse(await response.text());
    settle(outcome === "ok" ? call.callbackId : call.errorId, value);
  }

  function sendOverScheme(call, command, message, headers) {
    const requestHeaders = Object.assign({}, headers, {
      "Content-Type": message.contentType,
      "Invoke-Key": invokeKey,
      "Callback-Id": call.callbackId,
      "Error-Id": call.errorId,
    });
    fetch(ipcBase + encodeURIComponent(command), {
      method: "POST",
      body: message.body,
      headers: requestHeaders,
    }).then(
      (response) => readHttpAnswer(call, response).catch((error) => settle(call.errorId, String(error))),
      () => {
        schemeFailed = true;
        sendOverChannel(call, command, message, headers);
      });
  }

  function invoke(command, args = {}, options = {}) {
    return new Promise((resolve, reject) => {
      const call = { callbackId: randomId(), errorId: randomId(), resolve, reject };
      pending.set(call.callbackId, call);
      pending.set(call.errorId, call);
      const message = processIpcMessage(args);
      const headers = Object.assign({}, options && options.headers);
      if (schemeFailed) {
        sendOverChannel(call, String(command), message, headers);
      } else {
        sendOverScheme(call, String(command), message, headers);
      }
    });
  }

  // Fetches the bytes the shell holds for one channel from its channel-data
  // queue.
  function fetchChannelData(channelId) {
    return invoke(fetchChannelDataCommand, {}, { headers: { "Channel-Id": String(channelId) } });
  }

  const api = {};
  const fixed = { writable: false, enumerable: false, configurable: false };
  Object.defineProperty(api, "invoke", Object.assign({ value: invoke }, fixed));
  // The shell's answers over the message channel call this with the id of
  // the call's callback or error.
  Object.defineProperty(api, "answer", Object.assign({ value: settle }, fixed));
  Object.defineProperty(api, "fetchChannelData", Object.assign({ value: fetchChannelData }, fixed));
  Object.defineProperty(window, "__shell", Object.assign({ value: api }, fixed));
})();
