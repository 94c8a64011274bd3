// The page bridge, run at document start in every top-level document. It
// gives the page one global, `window.__shell`, whose `invoke` sends a command
// to the shell and returns a Promise of its answer. The per-start invoke key
// stays inside this closure: everything it passes through is taken here, at
// document start before any page script runs, so a page that replaces a
// global later never sees it. The objects that carry it have no prototype,
// so no setter, getter or toJSON a page puts on Object.prototype is called
// with them.
//
// That holds only on the bridge's first run in a window. WebKit runs
// document-start scripts again when a page rewrites its document with
// document.open(), in the same window, among the page's own replacements of
// JSON.parse and Function.prototype.bind. This global declaration is the
// check: a second declaration of the name in the same window is an error
// raised before any of the script runs, so the key's literal below is never
// evaluated again. The page can neither remove the binding nor intercept the
// check, and learns nothing from it.
const shellBridgeStarted = true;
(function () {
  "use strict";
  // Nothing outside the window's own document. `window` and `top` are
  // unforgeable, so no page script can make a child frame look like the top.
  if (window.top !== window) {
    return;
  }

  const objectAssign = Object.assign;
  const objectCreate = Object.create;
  const objectDefineProperty = Object.defineProperty;
  const jsonStringify = JSON.stringify;
  const jsonParse = JSON.parse;
  const arrayFrom = Array.from;
  const Uint8ArrayType = Uint8Array;
  const Uint32ArrayType = Uint32Array;
  const ArrayBufferType = ArrayBuffer;
  const CustomEventType = CustomEvent;
  const bind = (fn, self) => Function.prototype.bind.call(fn, self);
  const fetchRequest = bind(window.fetch, window);
  const getRandomValues = bind(crypto.getRandomValues, crypto);
  const consoleError = bind(console.error, console);

  const processIpcMessage = __RAW_process_ipc_message_fn__;
  const osName = __TEMPLATE_os_name__;
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__;
  const invokeKey = __TEMPLATE_invoke_key__;
  // The element on which this bridge and the shell's relay script exchange
  // channel messages (see relayElement).
  const relayTag = "zelvo-ipc-relay";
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

  // Settles the call a channel reply is for; logs a malformed message's
  // problem. The reply is this document's own, so reading it needs no care.
  function receiveReply(text) {
    if (typeof text !== "string" || text === "") {
      return;
    }
    const reply = jsonParse(text);
    if (typeof reply.problem === "string") {
      consoleError(reply.problem);
    } else if (reply.bytes !== undefined) {
      const buffer = new ArrayBufferType(reply.bytes.length);
      const view = new Uint8ArrayType(buffer);
      for (let i = 0; i < reply.bytes.length; i++) {
        view[i] = reply.bytes[i];
      }
      settle(reply.id, buffer);
    } else {
      settle(reply.id, reply.value);
    }
  }

  // On WebKitGTK the "ipc" channel is open only to the shell's relay script,
  // which runs in a script world of its own and only in the top-level frame,
  // so no child frame can post on it. The relay and this bridge meet at
  // document start, before any page script: whichever runs first leaves this
  // element under the root element, the other takes it out of the document.
  // Messages and replies then travel as events on an element no page script
  // can reach.
  function relayElement() {
    const root = document.documentElement;
    if (root === null) {
      return null;
    }
    for (const child of root.children) {
      if (child.localName === relayTag) {
        child.remove();
        return child;
      }
    }
    const element = document.createElement(relayTag);
    root.appendChild(element);
    return element;
  }

  // A function posting one text on the message channel; each reply goes to
  // receiveReply, and only the document that posted gets it.
  function channelPoster() {
    if (osName === "windows") {
      const channel = window.chrome.webview;
      bind(channel.addEventListener, channel)("message", (event) => receiveReply(event.data));
      return bind(channel.postMessage, channel);
    }
    const element = relayElement();
    if (element === null) {
      return () => {};
    }
    const dispatch = bind(element.dispatchEvent, element);
    bind(element.addEventListener, element)("zelvo-ipc-reply", (event) => receiveReply(event.detail));
    return (text) => dispatch(new CustomEventType("zelvo-ipc-message", plain({ detail: text })));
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
  objectDefineProperty(api, "fetchChannelData", plain({ value: fetchChannelData }, fixed));
  objectDefineProperty(window, "__shell", plain({ value: api }, fixed));
})();
