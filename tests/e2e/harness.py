"""What the end-to-end tests run Zelvo in: a virtual X display with a window
manager, a local HTTPS test server that serves the fixture pages and
collects their reports, and helpers that read the window as X sees it.
Every wait has a deadline; nothing sleeps for a fixed time."""

import http.server
import json
import os
import pathlib
import re
import shutil
import ssl
import subprocess
import tempfile
import threading
import time

PAGES = pathlib.Path(__file__).parent / "pages"
DEADLINE = 30.0  # seconds for any one thing to happen
CONTENT_TYPES = {".html": "text/html", ".js": "text/javascript", ".css": "text/css"}
# The Content-Security-Policy of the application's page by scenario: each
# forbids calls on the "ipc" scheme, so that the bridge's calls take the
# message channel; the second lets the page (and the shell's app-region
# script) fetch from both origins.
CONNECT_OVER_HTTPS = "connect-src 'self' https:"
CHANNEL_POLICIES = {"csp": "default-src 'self' 'unsafe-inline'",
                    **dict.fromkeys(("regions", "linked", "limits-channel", "leave"), CONNECT_OVER_HTTPS)}


def wait_until(what, check, deadline=DEADLINE, interval=0.05):
    """Polls `check` until it returns something truthy; fails after `deadline`."""
    end = time.monotonic() + deadline
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(interval)


class Display:
    """Xvfb on a free display number, with openbox managing its windows."""

    def __init__(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
            pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as numbers:
            number = numbers.readline().strip()
        if not number:
            raise AssertionError("Xvfb did not start")
        self.name = ":" + number
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until("openbox to manage the display",
                   lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.x("xprop", "-root"))

    def x(self, *command):
        done = subprocess.run(command, env=self.env, capture_output=True, text=True)
        return done.stdout

    def windows_named(self, name):
        return self.x("xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(name)}$").split()

    def managed_windows(self):
        """Every window the window manager manages, as xdotool names them."""
        listed = self.x("xprop", "-root", "_NET_CLIENT_LIST").partition("#")[2]
        return [str(int(w.strip(), 16)) for w in listed.split(",") if w.strip()]

    def prop(self, window, name):
        return self.x("xprop", "-id", window, name)

    def inner_size(self, window):
        info = self.x("xwininfo", "-id", window)
        width = int(re.search(r"Width: (\d+)", info).group(1))
        height = int(re.search(r"Height: (\d+)", info).group(1))
        return width, height

    def position(self, window):
        """The top-left corner of the window's inner area on the screen."""
        info = self.x("xwininfo", "-id", window)
        x = int(re.search(r"Absolute upper-left X: +(-?\d+)", info).group(1))
        y = int(re.search(r"Absolute upper-left Y: +(-?\d+)", info).group(1))
        return x, y

    def screenshot(self, path, window="root"):
        subprocess.run(["import", "-window", window, str(path)], env=self.env, check=True,
                       capture_output=True)
        return path

    def colours(self, path, points):
        """The colours of a picture at `points` ((x, y) pairs), as RRGGBB."""
        form = " ".join(f"%[hex:p{{{x},{y}}}]" for x, y in points)
        shown = subprocess.run(["convert", str(path), "-format", form, "info:"], capture_output=True,
                               text=True, check=True).stdout.split()
        return [colour[:6] for colour in shown]

    def close(self):
        for process in (self.wm, self.xvfb):
            process.terminate()
            process.wait(timeout=10)


# The app's page for each scenario that has one of its own.
SCENARIO_PAGES = {"regions": "regions.html", "linked": "linked.html", "motion": "motion.html",
                  "download": "contained.html", "broken-download": "contained.html", "fullscreen": "contained.html",
                  **dict.fromkeys(("rewrite", "frames", "limits-http", "limits-channel", "leave"), "hostile.html")}
# Responses that are downloads, by path: (body, whether all of it is sent).
ATTACHMENT_NAME = "focus-notes.txt"
ATTACHMENTS = {"/attachment": (b"notes of the server\n", True), "/broken-attachment": (b"the first part", False)}


class _Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        # Recorded once answered, so a request in the log has had its whole
        # answer (its length is sent, so the client need not wait for the close).
        try:
            self.answer_get()
        finally:
            self.server.owner.record(self, None)

    def answer_get(self):
        server = self.server.owner
        path = self.path.split("?")[0]
        if path == "/key":
            self.send_text(server.key, "text/plain")
            return
        if path in ATTACHMENTS:
            self.send_attachment(*ATTACHMENTS[path])
            return
        app_page = SCENARIO_PAGES.get(server.scenario, "clock.html")
        page = {"/": app_page, "/frame": "foreign.html", "/other": "foreign.html",
                "/drag-frame": "drag_frame.html", "/hostile-frame": "hostile_frame.html", "/thief": "thief.html",
                "/report.js": "report.js", "/presses.js": "presses.js"}.get(path)
        if page is None and re.fullmatch(r"/sheets/[\w-]+\.css", path) and (PAGES / path[1:]).is_file():
            page = path[1:]
        if page is None:
            self.send_error(404)
            return
        body = (PAGES / page).read_text()
        body = body.replace("{{SCENARIO}}", server.scenario).replace("{{OTHER_ORIGIN}}", server.other_origin).encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Content-Type", CONTENT_TYPES[pathlib.Path(page).suffix])
        self.send_header("Cache-Control", "no-store")
        policy = CHANNEL_POLICIES.get(server.scenario) if path == "/" else None
        if policy or path == "/thief":
            # Calls on the "ipc" scheme are forbidden; the message channel is not.
            self.send_header("Content-Security-Policy", policy or CONNECT_OVER_HTTPS)
        if page == "sheets/shared.css":
            self.send_header("Access-Control-Allow-Origin", server.app_origin)
        self.end_headers()
        self.wfile.write(body)

    def send_attachment(self, body, complete):
        """A download of `body`; an incomplete one announces more than it
        sends and breaks off."""
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Disposition", f'attachment; filename="{ATTACHMENT_NAME}"')
        self.send_header("Content-Length", str(len(body) if complete else len(body) * 100))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        if not complete:
            self.close_connection = True

    def send_text(self, text, content_type):
        body = text.encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Content-Type", content_type)
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", 0))
        data = json.loads(self.rfile.read(length) or b"{}")
        self.server.owner.record(self, data)
        self.send_response(204)
        self.end_headers()


class TestServer:
    """The application host (on the port the build names) and another origin
    (same host and certificate, a second port), sharing one log."""

    def __init__(self, port, cert, key):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.scenario = "gate"
        self.key = ""  # the program's invoke key, served at /key once a test has read it
        self.requests = []  # (port, method, path, cookie header)
        self.reports = []
        self.changed = threading.Condition()
        self.servers = []
        for wanted in (port, 0):
            server = http.server.ThreadingHTTPServer(("127.0.0.1", wanted), _Handler)
            server.socket = context.wrap_socket(server.socket, server_side=True)
            server.owner = self
            threading.Thread(target=server.serve_forever, daemon=True).start()
            self.servers.append(server)
        self.app_origin = f"https://localhost:{port}"
        self.other_origin = f"https://localhost:{self.servers[1].server_address[1]}"

    def record(self, handler, report):
        with self.changed:
            port = handler.server.server_address[1]
            self.requests.append((port, handler.command, handler.path, handler.headers.get("Cookie")))
            if report is not None:
                report["received"] = time.monotonic()
                self.reports.append(report)
            self.changed.notify_all()

    def report(self, kind, origin=None, deadline=DEADLINE, **fields):
        """The first report of `kind` (from `origin`, when given) whose
        `fields` have the values given."""
        def found():
            return next((r for r in self.reports
                         if r.get("kind") == kind and (origin is None or r.get("origin") == origin)
                         and all(r.get(name) == value for name, value in fields.items())), None)
        with self.changed:
            if not self.changed.wait_for(found, timeout=deadline):
                raise AssertionError(f"no {kind!r} report within {deadline} s; got {self.reports}")
            return found()

    def times_requested(self, path):
        with self.changed:
            return sum(1 for _, _, requested, _ in self.requests if requested == path)

    def forget(self):
        with self.changed:
            self.reports.clear()
            self.requests.clear()

    def close(self):
        for server in self.servers:
            server.shutdown()
            server.server_close()


class Zelvo:
    """One run of the program, with a home and data folder of its own."""

    def __init__(self, binary, display_env, data_home, extra_env=None):
        env = dict(display_env, XDG_DATA_HOME=str(data_home), HOME=str(data_home.parent))
        env.update(extra_env or {})
        self.process = subprocess.Popen([binary], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True)

    def wait(self, deadline=DEADLINE):
        out, err = self.process.communicate(timeout=deadline)
        return self.process.returncode, err

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.communicate()


# The rendered page bridge holds the key as the literal of its one constant.
_KEY_IN_BRIDGE = re.compile(rb"""invokeKey = JSON\.parse\('"([0-9a-zA-Z.\-:+=^!/*?&<>()\[\]{}@%$#]{20})"'\)""")


def invoke_key_of(pid):
    """The invoke key of a running program, read from its memory: what a page
    must never learn, handed to hostile test pages so they hold the key."""
    with open(f"/proc/{pid}/maps") as maps:
        regions = [line.split() for line in maps]
    with open(f"/proc/{pid}/mem", "rb", buffering=0) as memory:
        for region in regions:
            if not region[1].startswith("rw") or (len(region) > 5 and not region[5].startswith("[heap")
                                                  and region[5] != ""):
                continue
            start, end = (int(bound, 16) for bound in region[0].split("-"))
            try:
                memory.seek(start)
                found = _KEY_IN_BRIDGE.search(memory.read(end - start))
            except OSError:
                continue
            if found:
                return found.group(1).decode()
    raise AssertionError("the invoke key is not in the program's memory")


class Workspace:
    """A temporary folder for one test class: data folders and artifacts."""

    def __init__(self):
        self.path = pathlib.Path(tempfile.mkdtemp(prefix="zelvo-e2e-"))

    def folder(self, name):
        path = self.path / name
        path.mkdir(parents=True, exist_ok=True)
        return path

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)
