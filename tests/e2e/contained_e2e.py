"""What a page asks for that must stay inside the window: full screen.
Run one class at a time: python3 contained_e2e.py <TestClass>."""

import sys
import unittest

from harness import wait_until
from zelvo_e2e import ZelvoTest


class FullScreen(ZelvoTest):
    def test_full_screen_fills_the_web_view_not_the_screen(self):
        zelvo = self.start("fullscreen")
        window = self.window_of(zelvo)
        centre = self.server.report("panel")["centre"]
        size = self.display.inner_size(window)
        x, y = self.display.position(window)
        self.display.x("xdotool", "mousemove", "--sync", str(x + round(centre["x"])), str(y + round(centre["y"])))
        self.display.x("xdotool", "click", "1")
        changed = self.server.report("fullscreen-changed")
        self.assertEqual(changed["element"], "panel")
        self.assertEqual(changed["panel"], changed["view"])
        self.assertTrue(self.server.report("fullscreen")["granted"])
        self.window_manager_caught_up(window)
        self.assertEqual(self.display.inner_size(window), size)
        self.assertNotIn("_NET_WM_STATE_FULLSCREEN", self.display.prop(window, "_NET_WM_STATE"))
        self.close_and_expect_exit_0(zelvo, window)

    def window_manager_caught_up(self, window):
        """Returns once the window manager has dealt with every request made
        before this call: it deals with them in order, and here with two
        moves of the window to another desktop and back."""
        for desktop in ("1", "0"):
            self.display.x("xdotool", "set_desktop_for_window", window, desktop)
            wait_until(f"the window on desktop {desktop}",
                       lambda: self.display.prop(window, "_NET_WM_DESKTOP").strip().endswith(f"= {desktop}"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
