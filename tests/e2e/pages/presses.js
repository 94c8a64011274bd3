// Shared by the app-region fixtures: they report where their areas are, and
// every press and release they see, numbered. A press is reported once the
// shell has dealt with whatever drag request it caused: the shell takes
// messages in the order they are posted, and these pages forbid the "ipc"
// scheme, so the bridge's calls take the "ipc" channel and a call's answer
// comes back after the drag request has been handled.
let presses = 0;

// Runs `then` once the shell has dealt with every message posted before.
function afterTheShell(then) {
  window.__shell.invoke("ping").catch(then);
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
