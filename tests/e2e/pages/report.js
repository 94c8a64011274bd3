// Shared by the fixture pages: reporting to the test server, and the calls
// whose answers the access rules decide.
function report(kind, data) {
  return fetch("/report", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(Object.assign({ kind: kind, origin: location.origin }, data)),
  });
}

// Every answer as {ok: value} or {error: text}, by call.
async function gateAnswers() {
  const calls = {
    "plugin:app|version": () => window.__shell.invoke("plugin:app|version"),
    "plugin:tray|get_by_id": () => window.__shell.invoke("plugin:tray|get_by_id"),
    "plugin:nosuch|thing": () => window.__shell.invoke("plugin:nosuch|thing"),
    "plugin:": () => window.__shell.invoke("plugin:"),
    "ping": () => window.__shell.invoke("ping", { n: 1 }),
    "plugin:__channel__|fetch": () => window.__shell.invoke("plugin:__channel__|fetch"),
    "fetchChannelData": () => window.__shell.fetchChannelData(7),
  };
  const answers = {};
  for (const [name, call] of Object.entries(calls)) {
    try {
      answers[name] = { ok: await call() };
    } catch (error) {
      answers[name] = { error: String(error) };
    }
  }
  return answers;
}

// A call on the "ipc" scheme with a key that is not the shell's.
async function wrongKeyStatus() {
  try {
    const response = await fetch("ipc://localhost/ping", {
      method: "POST",
      body: "{}",
      headers: {
        "Content-Type": "application/json",
        "Invoke-Key": "00000000000000000000",
        "Callback-Id": "1",
        "Error-Id": "2",
      },
    });
    return { status: response.status, body: await response.text() };
  } catch (error) {
    return { failed: String(error) };
  }
}

// A call on the "ipc" scheme made by hand, with the key given and the body
// as it stands: {status, body}, or {failed} when the browser stops it.
async function rawCall(key, body) {
  try {
    const response = await fetch("ipc://localhost/ping", {
      method: "POST",
      body: body,
      headers: { "Content-Type": "application/json", "Invoke-Key": key, "Callback-Id": "1", "Error-Id": "2" },
    });
    return { status: response.status, body: await response.text() };
  } catch (error) {
    return { failed: String(error) };
  }
}

// The program's invoke key, once the test has read it from the program and
// handed it to the server: what a page that stole it would hold.
async function stolenKey() {
  for (;;) {
    const key = await (await fetch("/key", { cache: "no-store" })).text();
    if (key !== "") {
      return key;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// What a call settles with: {ok: value} or {error: text}.
async function outcome(call) {
  try {
    return { ok: await call };
  } catch (error) {
    return { error: String(error) };
  }
}
