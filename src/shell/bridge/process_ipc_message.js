// Prepares the arguments of one call for sending: raw bytes travel as they
// are (an ArrayBuffer, or the bytes a typed array or DataView looks at),
// everything else as JSON text.
function processIpcMessage(args) {
  if (args instanceof ArrayBuffer) {
    return { contentType: "application/octet-stream", body: new Uint8Array(args) };
  }
  if (ArrayBuffer.isView(args)) {
    const bytes = new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
    return { contentType: "application/octet-stream", body: bytes };
  }
  return { contentType: "application/json", body: JSON.stringify(args === undefined ? {} : args) };
}
