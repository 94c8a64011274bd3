"""What a page asks for that must stay inside the window and the user's
say: downloads, full screen, and the profile it leaves on disk. Run one
class at a time: python3 contained_e2e.py <TestClass>."""

import os
import stat
import sys
import unittest

from harness import ATTACHMENT_NAME, ATTACHMENTS, wait_until
from zelvo_e2e import IDENTIFIER, ZelvoTest

SAVE_DIALOG = "Save the download"
# GTK's question whether to replace a file, answered with its mnemonic.
REPLACE = "alt+r"
MINE = "the user's own notes\n"
SAVED = ATTACHMENTS["/attachment"][0].decode()

# A download the page starts from a hidden frame: the file already in the
# download folder, the keys the user answers the save dialog with, and what
# the folder holds under the suggested name afterwards.
DOWNLOAD_TABLE = (
    ("cancelled: nothing is written and the file there stays", "download", MINE, ["Escape"], MINE),
    ("saved under the suggested name in the download folder", "download", None, ["Return"], SAVED),
    ("replacing the file there, as the user agreed", "download", MINE, ["Return", REPLACE], SAVED),
    ("replacing agreed, but the transfer breaks off: the file there stays", "broken-download", MINE,
     ["Return", REPLACE], MINE),
)


class ContainedTest(ZelvoTest):
    """Runs the program with the file-mode mask most users have."""

    def setUp(self):
        previous = os.umask(0o022)
        self.addCleanup(os.umask, previous)


class Downloads(ContainedTest):
    def test_a_download_waits_for_the_user_and_never_destroys_a_file(self):
        for number, (what, scenario, existing, keys, expected) in enumerate(DOWNLOAD_TABLE):
            with self.subTest(what):
                home, downloads, env = self.home(f"downloads/{number}")
                if existing is not None:
                    (downloads / ATTACHMENT_NAME).write_text(existing)
                before = sorted(p.name for p in downloads.iterdir())
                zelvo = self.start(scenario, home / "data", env)
                window = self.window_of(zelvo)
                dialog = wait_until("the save dialog", lambda: self.display.windows_named(SAVE_DIALOG))[0]
                self.assertEqual(sorted(p.name for p in downloads.iterdir()), before, "written before the choice")
                self.assertFalse((home / ATTACHMENT_NAME).exists())
                seen = {window, dialog}
                for key in keys:
                    self.display.x("xdotool", "windowactivate", "--sync", dialog)
                    self.display.x("xdotool", "key", "--clearmodifiers", key)
                    dialog = wait_until("the next dialog, or none", lambda: self.next_dialog(window, seen))
                    seen.add(dialog)
                self.assertEqual(dialog, "none")
                saved = downloads / ATTACHMENT_NAME
                if expected == SAVED:
                    wait_until("the download in place", lambda: saved.exists() and saved.read_text() == SAVED)
                    self.assertEqual(stat.S_IMODE(saved.stat().st_mode), 0o644)
                # The shell's folder for the transfer goes once the download is over.
                after = sorted(set(before) | ({ATTACHMENT_NAME} if expected is not None else set()))
                wait_until("the download to end", lambda: sorted(p.name for p in downloads.iterdir()) == after)
                self.assertEqual(saved.read_text() if saved.exists() else None, expected)
                self.close_and_expect_exit_0(zelvo, window)

    def home(self, name):
        """A home folder whose user-dirs settings name a download folder."""
        home = self.workspace.folder(name)
        downloads = self.workspace.folder(f"{name}/Downloads")
        config = self.workspace.folder(f"{name}/.config")
        (config / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        return home, downloads, {"XDG_CONFIG_HOME": str(config)}

    def next_dialog(self, window, seen):
        """A window besides `window` not in `seen`, or "none" once `window`
        is the only one left."""
        shown = [w for w in self.display.managed_windows() if w != window]
        if not shown:
            return "none"
        return next((w for w in shown if w not in seen), None)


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
        # Escape gives the page back its own layout.
        self.display.x("xdotool", "windowactivate", "--sync", window)
        self.display.x("xdotool", "key", "Escape")
        self.assertEqual(self.server.report("fullscreen-changed", element=None)["panel"], {"width": 200, "height": 100})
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
