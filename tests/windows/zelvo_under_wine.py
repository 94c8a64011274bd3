"""zelvo.exe under Wine, as a person meets it. Wine has no WebView2 runtime,
so this is the missing-runtime road: the window appears above other windows,
sized by the DPI, with Zelvo's icon and its minimum size; a dialog owned by
it says the runtime is missing, and its link opens Microsoft's download page
in the browser; closing the dialog ends the program with 101, and the web
view's profile folder is there. Every program start gets an X display and
window manager of its own, so nothing typed at one start reaches the next.

Run as `zelvo_under_wine.py prepare` to make the Wine prefix these tests share,
else `zelvo_under_wine.py <test class>`. The environment names the programs
and files: ZELVO_EXE, ZELVO_WINDOW_LIMITS, ZELVO_WINDOW_LOOP_TESTS, ZELVO_WINE, ZELVO_WINESERVER,
ZELVO_WINEPREFIX, ZELVO_ICON_PIXELS, ZELVO_ARTIFACTS."""

import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "e2e"))
from harness import DEADLINE, Display, Zelvo, wait_until  # noqa: E402

EXE = pathlib.Path(os.environ["ZELVO_EXE"])
WINDOW_LIMITS = os.environ["ZELVO_WINDOW_LIMITS"]
WINDOW_LOOP_TESTS = os.environ["ZELVO_WINDOW_LOOP_TESTS"]
WINE = os.environ["ZELVO_WINE"]
WINESERVER = os.environ["ZELVO_WINESERVER"]
PREFIX = pathlib.Path(os.environ["ZELVO_WINEPREFIX"])
ICON_PIXELS = pathlib.Path(os.environ["ZELVO_ICON_PIXELS"])
ARTIFACTS = pathlib.Path(os.environ["ZELVO_ARTIFACTS"])

TITLE = "Zelvo"
IDENTIFIER = "com.quorbel.zelvo"
DOWNLOAD_URL = "https://go.microsoft.com/fwlink/p/?LinkId=2124703"
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"


def wine_env(extra=None):
    env = dict(os.environ, WINEPREFIX=str(PREFIX), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe=")
    env.update(extra or {})
    return env


def wine(*command):
    subprocess.run([WINE, *command], env=wine_env(), check=True, capture_output=True)


def wait_for_wineserver():
    """Waits until the prefix's Wine server has ended: what a start changed
    (a registry value) is then saved, and nothing of it lingers on its display."""
    subprocess.run([WINESERVER, "-w"], env=wine_env(), check=True, timeout=DEADLINE)


def prepare_prefix():
    shutil.rmtree(PREFIX, ignore_errors=True)
    wine("wineboot", "--init")
    wait_for_wineserver()


def expected_icon():
    """The compiled-in 32 x 32 RGBA pixels as X's ARGB cardinals."""
    text = re.sub(r"//[^\n]*", "", ICON_PIXELS.read_text())
    rgba = [int(value, 16) for value in re.findall(r"0x[0-9a-fA-F]{2}", text)]
    assert len(rgba) == 32 * 32 * 4
    return [a << 24 | r << 16 | g << 8 | b for r, g, b, a in zip(*[iter(rgba)] * 4)]


def icons_of(display, window):
    """Every icon in the window's _NET_WM_ICON: {(width, height): cardinals}."""
    listed = display.x("xprop", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON")
    values = [int(v) for v in listed.partition("=")[2].replace(",", " ").split()]
    icons = {}
    while len(values) >= 2:
        width, height = values[0], values[1]
        icons[(width, height)] = values[2:2 + width * height]
        values = values[2 + width * height:]
    return icons


def link_position(display, window):
    """A point on the window's link: on the longest row of link-blue pixels
    (its underline), at the middle, a little above it."""
    display.screenshot(ARTIFACTS / "dialog.png", window)
    pixels = subprocess.run(["import", "-window", window, "txt:-"], env=display.env, capture_output=True,
                            text=True, check=True).stdout
    rows = {}
    for match in re.finditer(r"^(\d+),(\d+): \((\d+),(\d+),(\d+)", pixels, re.MULTILINE):
        x, y, red, _, blue = map(int, match.groups())
        if blue > 200 and blue - red > 120:
            rows.setdefault(y, []).append(x)
    assert rows, "no link drawn in the dialog"
    y, xs = max(rows.items(), key=lambda row: len(row[1]))
    return xs[len(xs) // 2], y - 3


def main_window(display):
    """The window titled "Zelvo" that belongs to no other window, with its
    _NET_WM_STATE as it was the first time it was seen mapped."""
    def found():
        for window in display.windows_named(TITLE):
            if "WM_TRANSIENT_FOR(WINDOW)" not in display.prop(window, "WM_TRANSIENT_FOR"):
                return window, display.prop(window, "_NET_WM_STATE")
        return None
    return wait_until("the window", found, interval=0.01)


def dialog_of(display, window):
    owner = f"window id # {int(window):#x}"
    return wait_until("the dialog owned by the window", lambda: next(
        (w for w in display.windows_named(TITLE) if owner in display.prop(w, "WM_TRANSIENT_FOR")), None))


def close_dialog(display, dialog):
    """Alt+F4: the window manager asks the dialog to close."""
    display.x("xdotool", "windowactivate", "--sync", dialog, "key", "alt+F4")


class ZelvoUnderWine(Zelvo):
    """One run of zelvo.exe, started from its folder, where its loader is."""

    def __init__(self, env):
        self.process = subprocess.Popen([WINE, str(EXE)], cwd=EXE.parent, env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)


class Start:
    """One start of zelvo.exe on its own display; `opened` collects what the
    program asks the system's browser to open (a stand-in xdg-open, which
    Wine's browser bridge runs from PATH)."""

    def __init__(self):
        self.display = Display()
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="zelvo-wine-"))
        self.opened = self.folder / "opened"
        stand_in = self.folder / "bin" / "xdg-open"
        stand_in.parent.mkdir()
        stand_in.write_text(f'#!/bin/sh\nprintf "%s\\n" "$*" >> "{self.opened}"\n')
        stand_in.chmod(0o755)
        self.env = wine_env(dict(self.display.env, PATH=f"{stand_in.parent}:{os.environ['PATH']}"))
        self.zelvo = ZelvoUnderWine(self.env)

    def window_limits(self, grow_to):
        """The client size after shrinking the window to 1 x 1 and after
        growing it to `grow_to` (outer pixels), as Windows reports them."""
        done = subprocess.run([WINE, WINDOW_LIMITS, TITLE, *map(str, grow_to)], env=self.env,
                              capture_output=True, text=True, timeout=DEADLINE)
        sizes = dict(re.findall(r"^(\w+) (\d+x\d+)$", done.stdout, re.MULTILINE))
        return sizes.get("shrunk"), sizes.get("grown")

    def stop(self):
        self.zelvo.stop()
        self.display.close()
        wait_for_wineserver()
        shutil.rmtree(self.folder, ignore_errors=True)


class MissingRuntime(unittest.TestCase):
    def setUp(self):
        ARTIFACTS.mkdir(parents=True, exist_ok=True)
        self.start = Start()
        self.addCleanup(self.start.stop)

    def test_the_window_its_dialog_and_the_download_link(self):
        start = self.start
        window, first_state = main_window(start.display)
        self.assertIn("_NET_WM_STATE_ABOVE", first_state)
        self.assertEqual(start.display.inner_size(window), (420, 210))
        self.assertEqual(icons_of(start.display, window).get((32, 32)), expected_icon())

        dialog = dialog_of(start.display, window)
        start.display.screenshot(ARTIFACTS / "missing-runtime.png")
        shrunk, grown = start.window_limits(grow_to=(1000, 700))
        self.assertEqual(shrunk, "240x130")
        width, height = map(int, grown.split("x"))
        self.assertGreater((width, height), (900, 600))  # no maximum of its own

        x, y = link_position(start.display, dialog)
        start.display.x("xdotool", "mousemove", "--window", dialog, str(x), str(y), "click", "1")
        wait_until("the browser to be asked for the download page",
                   lambda: start.opened.exists() and start.opened.read_text().splitlines())
        self.assertEqual(start.opened.read_text().splitlines(), [DOWNLOAD_URL])

        close_dialog(start.display, dialog)
        code, err = start.zelvo.wait()
        self.assertEqual(code, 101, err)
        self.assertIn("the WebView2 runtime is missing", err)
        profiles = list((PREFIX / "drive_c" / "users").glob(f"*/AppData/Local/{IDENTIFIER}"))
        self.assertEqual(len(profiles), 1, "the profile folder in the local application-data folder")
        self.assertTrue(profiles[0].is_dir())


class ScaledBy144Dpi(unittest.TestCase):
    """The primary monitor at 144 DPI (scale 1.5), set in the prefix."""

    def setUp(self):
        ARTIFACTS.mkdir(parents=True, exist_ok=True)
        wine("reg", "add", DESKTOP_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "144", "/f")
        wait_for_wineserver()
        self.addCleanup(lambda: (wine("reg", "delete", DESKTOP_KEY, "/v", "LogPixels", "/f"),
                                 wait_for_wineserver()))
        self.start = Start()
        self.addCleanup(self.start.stop)

    def test_sizes_are_scaled(self):
        start = self.start
        window, _ = main_window(start.display)
        self.assertEqual(start.display.inner_size(window), (630, 315))
        dialog = dialog_of(start.display, window)
        start.display.screenshot(ARTIFACTS / "missing-runtime-144dpi.png")
        shrunk, _ = start.window_limits(grow_to=(1000, 700))
        self.assertEqual(shrunk, "360x195")
        close_dialog(start.display, dialog)
        code, err = start.zelvo.wait()
        self.assertEqual(code, 101, err)


class WindowLoop(unittest.TestCase):
    """The backend's window and message loop with stand-in loaders
    (window_loop_test.cpp), each case in a process and on a display of its own."""

    def run_case(self, name, while_running=None):
        display = Display()
        self.addCleanup(wait_for_wineserver)
        self.addCleanup(display.close)
        process = subprocess.Popen([WINE, WINDOW_LOOP_TESTS, f"--gtest_filter={name}"], env=wine_env(display.env),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        if while_running:
            while_running(display)
        out, err = process.communicate(timeout=DEADLINE)
        return process.returncode, out + err

    def test_closing_the_window_ends_the_loop_with_zero(self):
        code, output = self.run_case("WindowLoop.*")
        self.assertEqual(code, 0, output)
        self.assertIn("[  PASSED  ] 1 test", output)

    def test_no_runtime_found_by_webview2_gives_the_dialog_then_101(self):
        def close_the_dialog(display):
            window, _ = main_window(display)
            close_dialog(display, dialog_of(display, window))
        code, output = self.run_case("WebviewFailure.NoRuntimeFoundByTheEnvironment", close_the_dialog)
        self.assertEqual(code, 101, output)
        self.assertIn("the WebView2 runtime is missing", output)

    def test_any_other_failure_ends_with_101_and_its_message(self):
        code, output = self.run_case("WebviewFailure.EnvironmentRefused")
        self.assertEqual(code, 101, output)
        self.assertIn("the web view could not be set up: ", output)
        self.assertNotIn("the WebView2 runtime is missing", output)


if __name__ == "__main__":
    if sys.argv[1:] == ["prepare"]:
        prepare_prefix()
    else:
        unittest.main(argv=[sys.argv[0], *sys.argv[1:]], verbosity=2)
