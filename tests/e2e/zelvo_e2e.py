"""Zelvo run as a person runs it: its real window on a virtual display, its
page from a local HTTPS server, checked through X and through what the page
reports. Run one class at a time: python3 zelvo_e2e.py <TestClass>."""

import os
import pathlib
import subprocess
import sys
import unittest

from harness import DEADLINE, Display, TestServer, Workspace, Zelvo, wait_until

BINARY = os.environ["ZELVO_E2E_BINARY"]
PORT = int(os.environ["ZELVO_E2E_PORT"])
CERT = os.environ["ZELVO_E2E_CERT"]
KEY = os.environ["ZELVO_E2E_KEY"]
ARTIFACTS = pathlib.Path(os.environ["ZELVO_E2E_ARTIFACTS"])
IDENTIFIER = "com.quorbel.zelvo"
APP_ORIGIN = f"https://localhost:{PORT}"


def refused(command):
    return {"error": f"Command {command} not allowed by ACL"}


# What the page gets for each call, from its own origin and from another.
GATE_TABLE = {
    "plugin:app|version": (refused("plugin:app|version"), refused("plugin:app|version")),
    "plugin:tray|get_by_id": (refused("plugin:tray|get_by_id"), refused("plugin:tray|get_by_id")),
    "plugin:nosuch|thing": (refused("plugin:nosuch|thing"), refused("plugin:nosuch|thing")),
    "plugin:": (refused("plugin:"), refused("plugin:")),
    "ping": ({"error": "Command ping not found"}, refused("ping")),
    "plugin:__channel__|fetch": ({"error": "missing channel id header"}, {"error": "missing channel id header"}),
    "fetchChannelData": ({"error": "data not found"}, {"error": "data not found"}),
}
LOCAL, REMOTE = 0, 1


class ZelvoTest(unittest.TestCase):
    """A display, a server and a workspace per class; one Zelvo run at a time."""

    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        cls.server = TestServer(PORT, CERT, KEY)
        cls.workspace = Workspace()
        ARTIFACTS.mkdir(parents=True, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        cls.display.close()
        cls.workspace.remove()

    def start(self, scenario, data_home=None, extra_env=None):
        self.server.forget()
        self.server.scenario = scenario
        data_home = data_home or self.workspace.folder(f"{self.id()}/data")
        zelvo = Zelvo(BINARY, self.display.env, data_home, extra_env)
        self.addCleanup(zelvo.stop)
        return zelvo

    def window_of(self, zelvo):
        return wait_until("Zelvo's window", lambda: self.display.windows_named("Zelvo"))[0]

    def close_and_expect_exit_0(self, zelvo, window):
        # Alt+F4, as a person closes it; openbox asks the window to close.
        self.display.x("xdotool", "windowactivate", "--sync", window)
        self.display.x("xdotool", "key", "--clearmodifiers", "alt+F4")
        code, err = zelvo.wait()
        self.assertEqual(code, 0, err)

    def assert_gate(self, answers, column):
        for command, expected in GATE_TABLE.items():
            self.assertEqual(answers.get(command), expected[column], command)


class TheWindow(ZelvoTest):
    def test_window_page_and_bridge(self):
        data_home = self.workspace.folder("window/data")
        zelvo = self.start("gate", data_home)
        window = self.window_of(zelvo)
        # Above other windows from its first appearance, so read at once.
        self.assertIn("_NET_WM_STATE_ABOVE", self.display.prop(window, "_NET_WM_STATE"))
        self.assertIn('"Zelvo"', self.display.prop(window, "_NET_WM_NAME"))
        self.assertEqual(self.display.inner_size(window), (420, 210))
        hints = self.display.prop(window, "WM_NORMAL_HINTS")
        self.assertIn("minimum size: 240 by 130", hints)
        self.assertNotIn("maximum size", hints)
        self.assertIn("Icon (32 x 32)", self.display.prop(window, "_NET_WM_ICON"))

        loaded = self.server.report("loaded", APP_ORIGIN)
        self.assertEqual(loaded["href"], f"{APP_ORIGIN}/?minimal=1")
        self.assertEqual(loaded["bridge"], "object")
        self.assertEqual(loaded["labels"], {"window": "main", "webview": "main"})
        self.assertIn(("GET", "/?minimal=1"), [(m, p) for _, m, p, _ in self.server.requests])

        with self.subTest("the access rules' answers over the ipc scheme"):
            gate = self.server.report("gate", APP_ORIGIN)
            self.assert_gate(gate["answers"], LOCAL)
            self.assertEqual(gate["violations"], [])
        with self.subTest("a wrong invoke key gets nothing"):
            self.assertEqual(self.server.report("wrong-key")["status"], {"status": 403, "body": ""})
        with self.subTest("a child frame of another origin has no bridge and cannot call in"):
            self.assertEqual(self.server.report("frame", self.server.other_origin)["bridge"], "undefined")
            # Either refused for its missing key or stopped by the browser: no answer.
            call = self.server.report("frame-call", self.server.other_origin)["status"]
            self.assertTrue(call == {"status": 403, "body": ""} or "failed" in call, call)

        with self.subTest("the test certificate is trusted for the application's host only"):
            trust = self.server.report("trust")
            self.assertEqual((trust["sameHost"], trust["otherHost"]), (True, False))

        with self.subTest("the profile folder"):
            profile = data_home / IDENTIFIER
            self.assertTrue(profile.is_dir(), list(data_home.iterdir()))
            wait_until("the cookie store", lambda: (profile / "cookies.sqlite").exists())

        shot = self.display.screenshot(ARTIFACTS / "zelvo-window.png")
        print(f"screenshot: {shot}")
        self.close_and_expect_exit_0(zelvo, window)


    def test_sizes_are_logical_pixels(self):
        zelvo = self.start("persist", extra_env={"GDK_SCALE": "2"})
        window = self.window_of(zelvo)
        self.assertEqual(self.display.inner_size(window), (840, 420))
        self.assertIn("minimum size: 480 by 260", self.display.prop(window, "WM_NORMAL_HINTS"))
        self.close_and_expect_exit_0(zelvo, window)


class AnotherOrigin(ZelvoTest):
    def test_a_page_of_another_origin_is_refused_everything(self):
        zelvo = self.start("remote")
        window = self.window_of(zelvo)
        gate = self.server.report("gate", self.server.other_origin)
        self.assertEqual(gate["bridge"], "object")
        self.assert_gate(gate["answers"], REMOTE)
        self.close_and_expect_exit_0(zelvo, window)


class MessageChannel(ZelvoTest):
    def test_a_page_that_forbids_the_ipc_scheme_gets_answers_through_the_channel(self):
        zelvo = self.start("csp")
        window = self.window_of(zelvo)
        gate = self.server.report("gate", APP_ORIGIN)
        self.assertTrue(any(v.startswith("ipc") for v in gate["violations"]), gate["violations"])
        self.assert_gate(gate["answers"], LOCAL)
        self.close_and_expect_exit_0(zelvo, window)


class WhatThePageCannotDo(ZelvoTest):
    def test_window_open_opens_nothing(self):
        zelvo = self.start("popup")
        window = self.window_of(zelvo)
        self.assertFalse(self.server.report("popup")["opened"])
        self.assertEqual(self.display.managed_windows(), [window])
        self.assertNotIn("/popup", [p for _, _, p, _ in self.server.requests])
        self.close_and_expect_exit_0(zelvo, window)

    def test_the_page_title_leaves_the_caption(self):
        zelvo = self.start("title")
        window = self.window_of(zelvo)
        self.assertEqual(self.server.report("title")["title"], "A title of the page's own")
        self.assertIn('"Zelvo"', self.display.prop(window, "_NET_WM_NAME"))
        self.assertIn('"Zelvo"', self.display.prop(window, "WM_NAME"))
        self.close_and_expect_exit_0(zelvo, window)

    def test_window_close_leaves_the_window_open_and_empty(self):
        zelvo = self.start("close")
        window = self.window_of(zelvo)
        self.server.report("closing")

        def empty():
            shot = self.display.screenshot(ARTIFACTS / "zelvo-after-window-close.png", window)
            colours = self.display.x("identify", "-format", "%k", str(shot))
            return colours.strip() == "1"
        wait_until("the web view to go", empty)
        self.assertIsNone(zelvo.process.poll())
        self.assertEqual(self.display.windows_named("Zelvo"), [window])
        self.close_and_expect_exit_0(zelvo, window)


# Where a press lands in the app-region fixture, the key held with it, and
# whether pressing there and moving drags the window.
PRESS_TABLE = (
    ("a child of a drag area from a style sheet", "caption-text", None, True),
    ("a drag area from the style attribute", "handle", None, True),
    ("the no-drag hole in the drag area", "hole", None, False),
    ("plain page content", "plain", None, False),
    ("a drag area with shift held", "handle", "shift", False),
    ("a child frame of another origin that asks for a drag itself", "frame", None, False),
)
# The same in the fixture whose regions are all declared in linked sheets.
LINKED_PRESS_TABLE = (
    ("a drag area from a linked sheet", "caption-text", None, True),
    ("a drag area from an @imported sheet", "handle", None, True),
    ("a no-drag hole from another linked sheet", "hole", None, False),
    ("a drag area only a sheet the page may not read declares", "plain", None, False),
    ("a drag area from another origin's sheet the page may read", "shared", None, True),
    ("a drag area from a sheet inserted after load", "late", None, True),
)
LINKED_SHEETS = ("areas.css", "imported.css", "holes.css", "unreadable.css", "shared.css", "late.css")
DRAG_BY = (60, 40)


class DragAreas(ZelvoTest):
    def test_only_the_drag_areas_move_the_window(self):
        zelvo = self.start("regions")
        window = self.window_of(zelvo)
        areas = self.server.report("areas")
        centres = areas["centres"]
        with self.subTest("neither the page's code nor a frame's has the drag channel"):
            self.assertEqual(areas["dragChannel"], {"page": "undefined", "frame": "undefined"})
        self.press_each(window, centres, PRESS_TABLE)
        self.close_and_expect_exit_0(zelvo, window)

    def test_drag_areas_of_linked_sheets(self):
        zelvo = self.start("linked")
        window = self.window_of(zelvo)
        centres = self.server.report("areas")["centres"]
        # The shell reads each sheet once the page has loaded it: wait until
        # both have asked for every sheet, the one inserted after load too.
        wait_until("the sheets to be read twice", lambda: all(
            self.server.times_requested(f"/sheets/{sheet}") == 2 for sheet in LINKED_SHEETS))
        self.press_each(window, centres, LINKED_PRESS_TABLE)
        self.close_and_expect_exit_0(zelvo, window)

    def press_each(self, window, centres, table):
        for number, (what, area, modifier, moves) in enumerate(table, start=1):
            with self.subTest(what):
                before = self.display.position(window)
                after = self.press_move_release(window, centres[area], number, area, modifier, moves)
                expected = (before[0] + DRAG_BY[0], before[1] + DRAG_BY[1]) if moves else before
                self.assertEqual(after, expected)

    def press_move_release(self, window, centre, number, area, modifier, moves):
        """Presses the primary button on `centre` (page coordinates), moves
        the pointer by DRAG_BY and releases; returns the window's position
        once the gesture is over."""
        origin = self.display.position(window)
        x, y = origin[0] + round(centre["x"]), origin[1] + round(centre["y"])
        xdotool = lambda *args: self.display.x("xdotool", *map(str, args))
        xdotool("mousemove", "--sync", x, y)
        if modifier:
            xdotool("keydown", modifier)
        xdotool("mousedown", 1)
        try:
            # Reported once the shell has dealt with the press.
            self.assertEqual(self.server.report("press", n=number)["target"], area)
            xdotool("mousemove", "--sync", x + DRAG_BY[0], y + DRAG_BY[1])
            if moves:
                wait_until("the window to follow the pointer",
                           lambda: self.display.position(window) != origin)
        finally:
            xdotool("mouseup", 1)
            if modifier:
                xdotool("keyup", modifier)
        if not moves:
            # The page sees the release only while no window move holds the pointer.
            self.server.report("release", n=number)
        return self.display.position(window)


# Where the drawing fixture's window must show which colour.
DRAWN_TABLE = (
    ("the canvas's fill", (35, 35), "FF0000"),
    ("the square drawn over it", (85, 85), "0000FF"),
    ("the turned and moved box", (160, 110), "00C000"),
    ("beside the turned box, inside it unturned", (135, 85), "FFFFFF"),
    ("where the box is laid out", (160, 25), "FFFFFF"),
    ("where the sliding box ends", (365, 30), "FF00FF"),
    ("where the sliding box starts", (245, 30), "FFFFFF"),
)
BLINKING_AT, BLINKING_COLOURS = (250, 140), {"FF8000", "000080"}


class Drawing(ZelvoTest):
    def test_canvas_transforms_and_css_animations_are_drawn(self):
        zelvo = self.start("motion")
        window = self.window_of(zelvo)
        self.server.report("slid")
        shot = ARTIFACTS / "zelvo-drawing.png"
        points = [at for _, at, _ in DRAWN_TABLE]
        expected = [colour for _, _, colour in DRAWN_TABLE]

        def drawn():
            return self.display.colours(self.display.screenshot(shot, window), points) == expected
        try:
            wait_until("the fixture drawn as it should be", drawn, deadline=10)
        finally:
            for (what, _, colour), shown in zip(DRAWN_TABLE, self.display.colours(shot, points)):
                with self.subTest(what):
                    self.assertEqual(shown, colour)

        with self.subTest("the endless animation goes on being drawn"):
            seen = set()

            def both_seen():
                seen.update(self.display.colours(self.display.screenshot(shot, window), [BLINKING_AT]))
                return seen >= BLINKING_COLOURS
            wait_until(f"the blinking box in {BLINKING_COLOURS}", both_seen, deadline=10, interval=0.1)
            self.assertEqual(seen, BLINKING_COLOURS)
        self.close_and_expect_exit_0(zelvo, window)


class Persistence(ZelvoTest):
    def test_cookies_and_storage_survive_a_restart(self):
        data_home = self.workspace.folder("persist/data")
        first = self.start("persist", data_home)
        window = self.window_of(first)
        self.assertEqual(self.server.report("loaded")["cookie"], "")
        self.close_and_expect_exit_0(first, window)

        second = self.start("persist", data_home)
        window = self.window_of(second)
        loaded = self.server.report("loaded")
        self.assertEqual(loaded["cookie"], "zelvo_e2e=kept")
        self.assertEqual(loaded["stored"], "kept")
        self.assertIn("zelvo_e2e=kept", [c for _, _, _, c in self.server.requests if c])
        self.close_and_expect_exit_0(second, window)


class FailedStarts(ZelvoTest):
    def test_no_display(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        done = subprocess.run([BINARY], env=env, capture_output=True, text=True, timeout=DEADLINE)
        self.assertEqual(done.returncode, 101, done.stderr)
        self.assertIn("fout bij starten van de zelvo-app: ", done.stderr)
        self.assertIn("no display", done.stderr)

    def test_uncreatable_profile_folder(self):
        blocked = self.workspace.folder("blocked") / "data"
        blocked.write_text("a file where the data folder should be")
        zelvo = self.start("persist", blocked)
        code, err = zelvo.wait()
        self.assertEqual(code, 101, err)
        self.assertIn("profile folder", err)
        self.assertIn(str(blocked / IDENTIFIER), err)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
