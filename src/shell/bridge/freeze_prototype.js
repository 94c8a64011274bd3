// Freezes Object.prototype, so no page script can add to or change what
// every object inherits; only in the window's own document (`window` and
// `top` are unforgeable).
if (window.top === window) {
  Object.freeze(Object.prototype);
}
