// Runs the rendered page bridge as a page would meet it: the "ipc" message
// channel (WebKit's or WebView2's) is a stub that keeps what is posted, and the "ipc" scheme fails
// after its request was read, so a call goes out both ways. Usage:
//   node bridge_under_node.js <bridge file> <arguments expression> [page script]
// The page script runs after the bridge, before the call, as a page's own
// script would. Prints one JSON line: the request fetch was given, the
// message posted to the channel, and what the page script collected in
// `window.pageSaw`. What this driver keeps is on objects without a
// prototype, so a page script's traps on Object.prototype never see it.
"use strict";
const fs = require("fs");
const writeSync = fs.writeSync;
const stringify = JSON.stringify;
const arrayFrom = Array.from;
const objectKeys = Object.keys;
const objectAssign = Object.assign;
const objectCreate = Object.create;
const record = (fields) => objectAssign(objectCreate(null), fields);

const [bridgeFile, argumentsSource, pageScript = ""] = process.argv.slice(2);
// The members of a fetch init dictionary, which a browser reads one by one.
const initMembers = ["body", "cache", "credentials", "headers", "integrity", "keepalive", "method",
                     "mode", "priority", "redirect", "referrer", "referrerPolicy", "signal", "window"];

const seen = record({ request: null, posted: null });
globalThis.window = globalThis;
window.webkit = { messageHandlers: { ipc: { postMessage(message) { seen.posted = message; } } } };
window.chrome = { webview: { postMessage(message) { seen.posted = message; } } };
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

(0, eval)(fs.readFileSync(bridgeFile, "utf8"));
(0, eval)(pageScript);
window.__shell.invoke("echo", (0, eval)(argumentsSource));
setTimeout(() => {
  const pageSaw = arrayFrom(window.pageSaw || []);
  writeSync(1, stringify(record({ request: seen.request, posted: seen.posted, pageSaw: pageSaw })));
}, 0);
