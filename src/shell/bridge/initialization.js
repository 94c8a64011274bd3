// The shell's own start-of-document hardening, run in every top-level
// document before the page's scripts.
(function () {
  "use strict";
  // Only in the window's own document: `window` and `top` are unforgeable.
  if (window.top !== window) {
    return;
  }
  __RAW_freeze_prototype__
})();
