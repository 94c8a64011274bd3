"""The page bridge against hostile pages, in the real window: a page that
rewrites its document to steal the key, child frames of another origin that
hold the key, calls over the size and nesting limits, and a page that leaves
while its answers are on their way. Run as zelvo_e2e.py is:
python3 bridge_e2e.py HostilePages."""

import sys
import unittest

from harness import invoke_key_of
from zelvo_e2e import APP_ORIGIN, ZelvoTest

NOT_FOUND = "Command ping not found"
TOO_DEEP = "JSON nests deeper than 128 levels"


class HostilePages(ZelvoTest):
    def start_holding_the_key(self, scenario):
        """Starts the program and hands its invoke key to the test pages."""
        zelvo = self.start(scenario)
        window = self.window_of(zelvo)
        self.server.key = invoke_key_of(zelvo.process.pid)
        self.addCleanup(setattr, self.server, "key", "")
        return zelvo, window

    def test_a_rewritten_document_never_gets_the_key(self):
        zelvo = self.start("rewrite")
        window = self.window_of(zelvo)
        rewrite = self.server.report("rewrite", APP_ORIGIN)
        # Every text the page's own JSON.parse saw fails as a key.
        self.assertTrue(all(status == 403 for status in rewrite["statuses"]), rewrite)
        self.assertEqual(rewrite["boundBridgeFunctions"], 0, rewrite)
        # The bridge of the window's first document still works, labels and all.
        self.assertEqual(rewrite["after"], {"error": NOT_FOUND})
        self.assertEqual(rewrite["labels"], {"window": "main", "webview": "main"})
        self.close_and_expect_exit_0(zelvo, window)

    def test_a_child_frame_with_the_key_is_not_the_window(self):
        zelvo, window = self.start_holding_the_key("frames")
        frame = self.server.report("frame", self.server.other_origin)
        self.assertEqual(frame["bridge"], "undefined")
        with self.subTest("the message channel is out of a frame's reach"):
            self.assertEqual(frame["channel"], "undefined")
        with self.subTest("the ipc scheme refuses a frame, key or not"):
            for call in (frame["keyed"], frame["keyless"]):
                # Refused, or stopped by the browser: the answers name the
                # window's origin, not the frame's.
                self.assertTrue(call == {"status": 403, "body": ""} or "failed" in call, call)
        # The window's own document is still answered: nothing crashed.
        self.assertEqual(self.server.report("after-frame", APP_ORIGIN)["after"], {"error": NOT_FOUND})
        self.close_and_expect_exit_0(zelvo, window)

    def test_calls_over_the_limits_on_the_ipc_scheme_get_a_plain_reason(self):
        zelvo, window = self.start_holding_the_key("limits-http")
        limits = self.server.report("limits-http", APP_ORIGIN, deadline=60)
        self.assertEqual(limits["deep"], {"status": 400, "body": TOO_DEEP})
        self.assertEqual(limits["huge"], {"status": 400, "body": "request body is larger than 16777216 bytes"})
        self.assertEqual(limits["fine"], {"status": 200, "body": f'"{NOT_FOUND}"'})
        self.close_and_expect_exit_0(zelvo, window)

    def test_calls_over_the_limits_on_the_message_channel_are_dropped(self):
        zelvo = self.start("limits-channel")
        window = self.window_of(zelvo)
        limits = self.server.report("limits-channel", APP_ORIGIN, deadline=60)
        self.assertEqual(limits["first"], {"error": NOT_FOUND})
        # Logged to the console and never answered; the calls after them are.
        self.assertEqual(limits["settled"], {"deep": False, "huge": False})
        self.assertEqual(limits["last"], {"error": NOT_FOUND})
        self.close_and_expect_exit_0(zelvo, window)

    def test_answers_never_reach_the_next_document(self):
        zelvo = self.start("leave")
        window = self.window_of(zelvo)
        thief = self.server.report("thief", self.server.other_origin)
        self.assertEqual(thief["own"], {"error": "Command ping not allowed by ACL"})
        self.assertEqual(thief["stolen"], [])
        self.close_and_expect_exit_0(zelvo, window)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
