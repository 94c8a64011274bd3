// Shared by the app-region fixtures: they report where their areas are, and
// every press and release they see, numbered. A press is reported once the
// shell has dealt with whatever drag request it caused: the shell takes
// messages in the order they are posted, and answers a malformed one on the
// "ipc" channel with a console error, so that answer comes back after the
// drag request has been handled.
let presses = 0;
const shellAnswered = [];
const consoleError = console.error.bind(console);
console.error = (...args) => {
  consoleError(...args);
  const next = shellAnswered.shift();
  if (next) next();
};

// Runs `then` once the shell has dealt with every message posted before.
function afterTheShell(then) {
  shellAnswered.push(then);
  window.webkit.messageHandlers.ipc.postMessage("not a request");
}

// Reports the centres of the areas `ids`, with `more` fields of the fixture's own.
function reportAreas(ids, more = {}) {
  const centre = (id) => {
    const r = document.getElementById(id).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  };
  afterTheShell(() => report("areas", { centres: Object.fromEntries(ids.map((id) => [id, centre(id)])), ...more }));
}

function pressed(target) {
  const press = { n: ++presses, target: target };
  afterTheShell(() => report("press", press));
}
const released = () => report("release", { n: presses });
document.addEventListener("mousedown", (e) => pressed(e.target.id));
document.addEventListener("mouseup", released);
