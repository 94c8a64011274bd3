// Tells the page the labels of its window and its web view, as the
// read-only `window.__shell.labels`. Runs after the page bridge.
(function () {
  "use strict";
  // Only in the window's own document (`window` and `top` are unforgeable),
  // and once: a run again after document.open() finds the labels there.
  if (window.top !== window || window.__shell === undefined || "labels" in window.__shell) {
    return;
  }
  const labels = Object.freeze({
    window: __TEMPLATE_window_label__,
    webview: __TEMPLATE_webview_label__,
  });
  Object.defineProperty(window.__shell, "labels", {
    value: labels, writable: false, enumerable: false, configurable: false,
  });
})();
