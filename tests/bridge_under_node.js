// Runs the rendered page bridge as a page would meet it: the shell's relay
// for the "ipc" message channel is a stub element that keeps what is
// dispatched on it, and the "ipc" scheme fails after its request was read,
// so a call goes out both ways. Usage:
//   node bridge_under_node.js <bridge file> <arguments expression> [page script [top|child-frame|relay-second [reply]]]
// The bridge runs as a document-start script does, into the global scope;
// the page script may run it again with `runBridgeAgain()`. The page script
// runs after the bridge, before the call, as a page's own script would; in
// a child frame (`top` is another window) it runs before the bridge, as a
// parent's script may in a window the frame's document takes over. The
// relay runs before the bridge, unless it runs second. WebView2's channel,
// `window.chrome.webview`, is there too: it keeps what is posted and, given
// a reply, hands it back as the data of a "message" event once a message is
// posted. Random ids come from a counter, so two runs make the same ids.
// Prints one JSON line: the request fetch was given, the message posted to
// the channel, what the page script collected in `window.pageSaw`, the type
// of `window.__shell` and how the call settled. What this driver keeps is on
// objects without a prototype, so a page script's traps on Object.prototype
// never see it.
"use strict";
const fs = require("fs");
const vm = require("vm");
const writeSync = fs.writeSync;
const stringify = JSON.stringify;
const arrayFrom = Array.from;
const objectKeys = Object.keys;
const objectAssign = Object.assign;
const objectCreate = Object.create;
const record = (fields) => objectAssign(objectCreate(null), fields);

const [bridgeFile, argumentsSource, pageScript = "", where = "top", reply = ""] = process.argv.slice(2);
// The members of a fetch init dictionary, which a browser reads one by one.
const initMembers = ["body", "cache", "credentials", "headers", "integrity", "keepalive", "method",
                     "mode", "priority", "redirect", "referrer", "referrerPolicy", "signal", "window"];

const seen = record({ request: null, posted: null, leftForTheRelay: null, settled: null });
globalThis.window = globalThis;
window.top = where === "child-frame" ? record({}) : window;
// The relay's element: left under the root element when the relay runs
// first; when it runs second, made by the bridge, and taken out of the
// document by the relay after the bridge has run.
const relayElement = () => ({
  localName: "zelvo-ipc-relay",
  remove() { root.children = root.children.filter((child) => child !== this); },
  addEventListener() {},
  dispatchEvent(event) { seen.posted = event.detail; return true; },
});
const root = {
  children: where === "relay-second" ? [] : [relayElement()],
  appendChild(child) { root.children = [...root.children, child]; },
};
window.document = { documentElement: root, createElement: () => relayElement() };
window.CustomEvent = class { constructor(type, init) { this.type = type; this.detail = init.detail; } };
const messageListeners = [];
window.chrome = { webview: {
  addEventListener(type, listener) { if (type === "message") messageListeners.push(listener); },
  postMessage(message) {
    seen.posted = message;
    if (reply !== "") queueMicrotask(() => messageListeners.forEach((listener) => listener({ data: reply })));
  },
} };
let nextRandom = 0;
Object.defineProperty(window, "crypto", { value: { getRandomValues: (words) => words.map(() => ++nextRandom) } });
window.fetch = function (url, init) {
  const read = record({});
  for (const name of initMembers) {
    read[name] = init[name];
  }
  const headers = record({});
  for (const name of objectKeys(read.headers)) {
    headers[name] = read.headers[name];
  }
  const body = read.body;
  seen.request = record({
    url: url,
    method: read.method,
    headers: headers,
    body: typeof body === "string" ? record({ text: body }) : record({ bytes: arrayFrom(body || []) }),
  });
  return Promise.reject(new TypeError("the ipc scheme is not there"));
};

const bridgeSource = fs.readFileSync(bridgeFile, "utf8");
window.runBridgeAgain = () => vm.runInThisContext(bridgeSource);
if (where === "child-frame") {
  (0, eval)(pageScript);
  vm.runInThisContext(bridgeSource);
} else {
  vm.runInThisContext(bridgeSource);
  seen.leftForTheRelay = root.children.length;
  if (where === "relay-second") {
    root.children[0].remove();
  }
  (0, eval)(pageScript);
}
const bridge = typeof window.__shell;
if (bridge === "object") {
  const outcome = (ok) => (value) => {
    seen.settled = record({ ok: ok, value: value instanceof ArrayBuffer ? arrayFrom(new Uint8Array(value)) : value });
  };
  window.__shell.invoke("echo", (0, eval)(argumentsSource)).then(outcome(true), outcome(false));
}
setTimeout(() => {
  const pageSaw = arrayFrom(window.pageSaw || []);
  writeSync(1, stringify(record({ request: seen.request, posted: seen.posted, pageSaw: pageSaw, bridge: bridge,
                                  leftForTheRelay: seen.leftForTheRelay, settled: seen.settled })));
}, 0);
