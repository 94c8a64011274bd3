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


class _Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        server = self.server.owner
        server.record(self, None)
        path = self.path.split("?")[0]
        app_page = {"regions": "regions.html", "motion": "motion.html"}.get(server.scenario, "clock.html")
        page = {"/": app_page, "/frame": "foreign.html", "/other": "foreign.html",
                "/report.js": "report.js"}.get(path)
        if page is None:
            self.send_error(404)
            return
        body = (PAGES / page).read_text()
        body = body.replace("{{SCENARIO}}", server.scenario).replace("{{OTHER_ORIGIN}}", server.other_origin)
        self.send_response(200)
        self.send_header("Content-Type", "text/javascript" if page.endswith(".js") else "text/html")
        self.send_header("Cache-Control", "no-store")
        if path == "/" and server.scenario == "csp":
            # Calls on the "ipc" scheme are forbidden; the message channel is not.
            self.send_header("Content-Security-Policy", "default-src 'self' 'unsafe-inline'")
        self.end_headers()
        self.wfile.write(body.encode())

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
