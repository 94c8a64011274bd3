// The shell's own start-of-document hardening, run in every top-level
// document before the page's scripts.
(function () {
  "use strict";
  __RAW_freeze_prototype__
})();
