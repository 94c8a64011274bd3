// The page bridge, run at document start in every top-level document. It
// gives the page one global, `window.__shell`, whose `invoke` sends a command
// to the shell and returns a Promise of its answer. The per-start invoke key
// stays inside this closure: everything it passes through is taken here, at
// document start before any page script runs, so a page that replaces a
// global later never sees it. The objects that carry it have no prototype,
// so no setter, getter or toJSON a page puts on Object.prototype is called
// with them.
(function () {
  "use strict";

  const objectAssign = Object.assign;
  const objectCreate = Object.create;
  const objectDefineProperty = Object.defineProperty;
  const jsonStringify = JSON.stringify;
  const jsonParse = JSON.parse;
  const arrayFrom = Array.from;
  const Uint8ArrayType = Uint8Array;
  const Uint32ArrayType = Uint32Array;
  const bind = (fn, self) => Function.prototype.bind.call(fn, self);
  const fetchRequest = bind(window.fetch, window);
  const getRandomValues = bind(crypto.getRandomValues, crypto);

  const processIpcMessage = __RAW_process_ipc_message_fn__;
  const osName = __TEMPLATE_os_name__;
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__;
  const invokeKey = __TEMPLATE_invoke_key__;
  const postToChannel = channelPoster();

  const ipcBase = osName === "windows" ? "http://ipc.localhost/" : "ipc://localhost/";
  // Calls waiting for their answer, by callback id and by error id. Both ids
  // are random, so no other script can settle a call it did not make.
  const pending = new Map();
  // Set once the "ipc" scheme has failed; every later call takes the
  // message channel.
  let schemeFailed = false;

  function randomId() {
    const words = getRandomValues(new Uint32ArrayType(4));
    return arrayFrom(words, (word) => word.toString(16).padStart(8, "0")).join("");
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

  // The message channel's postMessage, bound to its own object.
  function channelPoster() {
    const channel = osName === "windows" ? window.chrome.webview : window.webkit.messageHandlers.ipc;
    return bind(channel.postMessage, channel);
  }

  // A copy of `fields` and then `moreFields` on an object without a
  // prototype. (No spread: that would call the page's array iterator.)
  function plain(fields, moreFields) {
    return objectAssign(objectCreate(null), fields, moreFields);
  }

  // The channel carries the arguments as the value they stand for: the JSON
  // value itself, or raw bytes as a list of numbers. A JSON text that
  // stringify could not make stays undefined, so the message has no body.
  function channelBody(message) {
    if (message.body instanceof Uint8ArrayType) {
      return arrayFrom(message.body);
    }
    return typeof message.body === "string" ? jsonParse(message.body) : undefined;
  }

  function sendOverChannel(call, command, message, headers) {
    const body = channelBody(message);
    postToChannel(jsonStringify(plain({
      command: command,
      callbackId: call.callbackId,
      errorId: call.errorId,
      invokeKey: invokeKey,
      contentType: message.contentType,
      body: body,
      headers: headers,
    })));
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
      : jsonParse(await response.text());
    settle(outcome === "ok" ? call.callbackId : call.errorId, value);
  }

  function sendOverScheme(call, command, message, headers) {
    const requestHeaders = plain(headers, {
      "Content-Type": message.contentType,
      "Invoke-Key": invokeKey,
      "Callback-Id": call.callbackId,
      "Error-Id": call.errorId,
    });
    fetchRequest(ipcBase + encodeURIComponent(command), plain({
      method: "POST",
      body: message.body,
      headers: requestHeaders,
    })).then(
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
      const headers = plain(options && options.headers);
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
  objectDefineProperty(api, "invoke", plain({ value: invoke }, fixed));
  // The shell's answers over the message channel call this with the id of
  // the call's callback or error.
  objectDefineProperty(api, "answer", plain({ value: settle }, fixed));
  objectDefineProperty(api, "fetchChannelData", plain({ value: fetchChannelData }, fixed));
  objectDefineProperty(window, "__shell", plain({ value: api }, fixed));
})();
