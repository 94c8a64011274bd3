// Freezes Object.prototype, so no page script can add to or change what
// every object inherits.
Object.freeze(Object.prototype);
