// Runs the rendered page bridge as a page would meet it: the "ipc" message
// channel is a stub that keeps what is posted, and the "ipc" scheme fails
// after its request was read, so a call goes out both ways. Usage:
//   node bridge_under_node.js <bridge file> <arguments expression> [page script]
// The page script runs after the bridge, before the call, as a page's own
// script would. Prints one JSON line: the request fetch was given, the
// message posted to the channel, and what the page script collected in
// `window.pageSaw`.
"use strict";
const fs = require("fs");
const stringify = JSON.stringify;
const arrayFrom = Array.from;

const [bridgeFile, argumentsSource, pageScript = ""] = process.argv.slice(2);
// The members of a fetch init dictionary, which a browser reads one by one.
const initMembers = ["body", "cache", "credentials", "headers", "integrity", "keepalive", "method",
                     "mode", "priority", "redirect", "referrer", "referrerPolicy", "signal", "window"];

const seen = { request: null, posted: null };
globalThis.window = globalThis;
window.webkit = { messageHandlers: { ipc: { postMessage(message) { seen.posted = message; } } } };
window.fetch = function (url, init) {
  const read = {};
  for (const name of initMembers) {
    read[name] = init[name];
  }
  const headers = {};
  for (const name of Object.keys(read.headers)) {
    headers[name] = read.headers[name];
  }
  const body = read.body;
  seen.request = {
    url: url,
    method: read.method,
    headers: headers,
    body: typeof body === "string" ? { text: body } : { bytes: arrayFrom(body || []) },
  };
  return Promise.reject(new TypeError("the ipc scheme is not there"));
};

(0, eval)(fs.readFileSync(bridgeFile, "utf8"));
(0, eval)(pageScript);
window.__shell.invoke("echo", (0, eval)(argumentsSource));
setTimeout(() => {
  process.stdout.write(stringify({ request: seen.request, posted: seen.posted, pageSaw: window.pageSaw || [] }));
}, 0);
