// The shell's relay for the page bridge's messages on the "ipc" channel. It
// runs in a script world of the shell's own, which alone sees the channel,
// and only in the top-level frame, so no child frame can post a message.
// It meets the bridge at document start, before any page script: whichever
// runs first leaves an element under the root element and the other takes
// it out of the document. The bridge's messages arrive as events on that
// element; each reply goes back the same way, to that document alone.
//
// Declared once per window: after document.open() WebKit runs this script
// again, and the second declaration stops it before it leaves an element
// that the page could reach.
const shellRelayStarted = true;
(function () {
  "use strict";
  const relayTag = "zelvo-ipc-relay";
  const root = document.documentElement;
  if (window.top !== window || root === null) {
    return;
  }
  const channel = window.webkit.messageHandlers.ipc;

  let element = null;
  for (const child of root.children) {
    if (child.localName === relayTag) {
      element = child;
    }
  }
  if (element === null) {
    element = document.createElement(relayTag);
    root.appendChild(element);
  } else {
    element.remove();
  }

  element.addEventListener("zelvo-ipc-message", (event) => {
    if (typeof event.detail !== "string") {
      return;
    }
    channel.postMessage(event.detail).then((reply) => {
      element.dispatchEvent(new CustomEvent("zelvo-ipc-reply", { detail: String(reply) }));
    }, () => {});
  });
})();
