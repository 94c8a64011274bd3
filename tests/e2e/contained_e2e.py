"""What a page asks for that must stay inside the window and the user's
say: full screen, and the profile it leaves on disk. Run one
class at a time: python3 contained_e2e.py <TestClass>."""

import os
import stat
import sys
import unittest

from harness import wait_until
from zelvo_e2e import IDENTIFIER, ZelvoTest


class ContainedTest(ZelvoTest):
    """Runs the program with the file-mode mask most users have."""

    def setUp(self):
        previous = os.umask(0o022)
        self.addCleanup(os.umask, previous)


class FullScreen(ContainedTest):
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


class PrivateProfile(ContainedTest):
    def test_the_profile_is_the_users_alone(self):
        # A new profile, and one an earlier run left open to others.
        for what, earlier_mode in (("new", None), ("left open by an earlier run", 0o755)):
            with self.subTest(what):
                data_home = self.workspace.folder(f"profile/{what}/data")
                profile = data_home / IDENTIFIER
                if earlier_mode is not None:
                    profile.mkdir(mode=earlier_mode)
                    profile.chmod(earlier_mode)
                zelvo = self.start("persist", data_home)
                window = self.window_of(zelvo)
                self.server.report("loaded")
                wait_until("the cookie store", lambda: (profile / "cookies.sqlite").exists())
                self.close_and_expect_exit_0(zelvo, window)
                folders = [profile] + [p for p in profile.rglob("*") if p.is_dir()]
                self.assertGreater(len(folders), 1, "the web view made no folders of its own")
                self.assertEqual({str(p.relative_to(data_home)): oct(stat.S_IMODE(p.stat().st_mode))
                                  for p in folders if stat.S_IMODE(p.stat().st_mode) != 0o700}, {})
                self.assertEqual([str(p.relative_to(data_home)) for p in profile.rglob("*")
                                  if p.is_file() and p.stat().st_mode & 0o077], [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
