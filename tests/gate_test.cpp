// The access gate over Zelvo's store, the access lookup over grants built
// here, glob matching, and the store's lock.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "context/access_store.hpp"
#include "shell/access/gate.hpp"

namespace {

using namespace shell::access;

// The two origins every gate row is checked from: the application's own content, and a remote
// page.
const RequestOrigin kLocal{RequestOrigin::Local{}};
const RequestOrigin kRemote{RequestOrigin::Remote{.url = "https://elsewhere.example/page?x=1"}};

// What the page is answered: refused by the gate, the application's default
// handler's answer for a bare command, or going on to the command's group.
enum class Answer { NotAllowed, NotFound, GoesOn };

// Turns an expected Answer into the exact text answer() produces, so rows compare strings and a
// mismatch prints the wording; the key is spliced in whole.
std::string text_of(Answer expected, const std::string& key) {
  switch (expected) {
    case Answer::NotAllowed: return "Command " + key + " not allowed by ACL";
    case Answer::NotFound: return "Command " + key + " not found";
    case Answer::GoesOn: return "";
  }
  // Unreachable for the three enumerators; it only lets the function end with a return.
  return "?";
}

// Mirrors what the page receives: the gate's refusal message, or, once the gate passes, nothing
// for a group command (it goes on to its group) or the not-found text for a bare command. Example:
// a passing "greet" yields "Command greet not found".
std::string answer(const GateOutcome& outcome, std::string_view key) {
  if (!outcome) return outcome.error();
  return is_group_command(key) ? "" : command_not_found(key);
}

struct GateRow {
  std::string key;
  Answer from_local;
  Answer from_remote;
};

TEST(Gate, ZelvoStoreAnswersEveryKindOfRequest) {
  using enum Answer;
  // Per the rows below, this store grants no group command from either origin, lets only the
  // channel fetch command through, and passes bare commands locally but refuses them from a remote
  // page.
  const AccessAuthority authority = zelvo::build_access_authority();
  const std::vector<GateRow> rows = {
      {"plugin:app|version",              NotAllowed, NotAllowed},
      {"plugin:app|toolkit_version",      NotAllowed, NotAllowed},
      {"plugin:event|listen",             NotAllowed, NotAllowed},
      {"plugin:image|new",                NotAllowed, NotAllowed},
      {"plugin:menu|popup",               NotAllowed, NotAllowed},
      {"plugin:path|join",                NotAllowed, NotAllowed},
      {"plugin:resources|close",          NotAllowed, NotAllowed},
      {"plugin:tray|new",                 NotAllowed, NotAllowed},  // a group the shell does not register
      {"plugin:webview|print",            NotAllowed, NotAllowed},
      {"plugin:window|set_always_on_top", NotAllowed, NotAllowed},
      {"plugin:window|no_such_command",   NotAllowed, NotAllowed},
      {"plugin:no_such_group|thing",      NotAllowed, NotAllowed},
      {"plugin:__channel__|other",        NotAllowed, NotAllowed},
      {"plugin:",                         NotAllowed, NotAllowed},
      {"plugin:|",                        NotAllowed, NotAllowed},
      {"plugin:__channel__|fetch",        GoesOn,     GoesOn},
      {"greet",                           NotFound,   NotAllowed},
      {"plugin",                          NotFound,   NotAllowed},
      {"Plugin:app|version",              NotFound,   NotAllowed},
      {"app|version",                     NotFound,   NotAllowed},
      {"",                                NotFound,   NotAllowed},
  };
  // Each key is gated from both origins with the same web-view and window labels, so the origin
  // alone decides between the two columns.
  for (const GateRow& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(answer(gate(authority, row.key, kLocal, "main", "main"), row.key), text_of(row.from_local, row.key));
    EXPECT_EQ(answer(gate(authority, row.key, kRemote, "main", "main"), row.key), text_of(row.from_remote, row.key));
  }
  // The placeholder takes the whole key, written out once in full.
  EXPECT_EQ(gate(authority, "plugin:app|version", kLocal, "main", "main").error(),
            "Command plugin:app|version not allowed by ACL");
}

// Window and web-view labels are stored as glob patterns; an empty list adds no pattern of that
// kind.
CommandGrant local_grant(std::vector<std::string> windows, std::vector<std::string> webviews = {}) {
  CommandGrant grant{.context = {GrantContext::Local{}}};
  for (auto& w : windows) grant.windows.emplace_back(std::move(w));
  for (auto& v : webviews) grant.webviews.emplace_back(std::move(v));
  return grant;
}

CommandGrant remote_grant(std::string url, std::vector<std::string> windows) {
  CommandGrant grant = local_grant(std::move(windows));
  // Reuses local_grant for the window patterns and then replaces the context, so a remote grant
  // differs only in carrying a URL glob.
  grant.context = {GrantContext::Remote{.url = GlobPattern(std::move(url))}};
  return grant;
}

// A store with grants for three commands, to drive the lookup with.
AccessAuthority granted_store() {
  AccessAuthority authority;
  // Five grants in this order; the Lookup rows refer to them by index 0 to 4, and grant 3 with no
  // label pattern never appears in any expected result.
  authority.allowed_commands["plugin:window|close"] = {
      local_grant({"main"}),
      local_grant({}, {"side-?"}),
      local_grant({"pop*"}),
      local_grant({}),  // no pattern: serves no request
      remote_grant("https://zelvo.quorbel.com/*", {"*"}),
  };
  // A denial for remote pages under any subdomain of one host, from any window.
  authority.denied_commands["plugin:window|close"] = {remote_grant("https://*.evil.example/*", {"*"})};
  authority.allowed_commands["plugin:window|hide"] = {remote_grant("*", {"*"})};
  authority.allowed_commands["plugin:window|show"] = {local_grant({"*"})};
  // The denial's window pattern matches no label used here, yet the "denial needs only its
  // context" row expects it to refuse a local request from window "main".
  authority.denied_commands["plugin:window|show"] = {local_grant({"nothing-matches-this-label"})};
  return authority;
}

// Builds a remote origin for one URL, as the lookup rows need several.
RequestOrigin remote(std::string url) { return {RequestOrigin::Remote{.url = std::move(url)}}; }

struct LookupRow {
  std::string what;
  std::string key;
  RequestOrigin origin;
  std::string webview;
  std::string window;
  std::optional<std::vector<std::size_t>> granted;  // indices into the allowed grants; nullopt: no access
};

TEST(Lookup, SelectsMatchingGrantsInStoredOrderAndDenialWins) {
  const AccessAuthority authority = granted_store();
  const auto& close = authority.allowed_commands.at("plugin:window|close");
  const auto& hide = authority.allowed_commands.at("plugin:window|hide");
  const std::vector<LookupRow> rows = {
      {"window label",                 "plugin:window|close", kLocal,  "main",   "main",  {{0}}},
      {"web-view label",               "plugin:window|close", kLocal,  "side-1", "other", {{1}}},
      {"either label, in stored order","plugin:window|close", kLocal,  "side-1", "main",  {{0, 1}}},
      {"window glob",                  "plugin:window|close", kLocal,  "x",      "popup", {{2}}},
      {"? takes exactly one byte",     "plugin:window|close", kLocal,  "side-10","other", std::nullopt},
      {"no label matches",             "plugin:window|close", kLocal,  "x",      "other", std::nullopt},
      {"Local grants skip a Remote page", "plugin:window|close", remote("https://other.example/"), "main", "main", std::nullopt},
      {"URL pattern matches",          "plugin:window|close", remote("https://zelvo.quorbel.com/?minimal=1"), "x", "x", {{4}}},
      {"URL pattern is anchored",      "plugin:window|close", remote("https://zelvo.quorbel.com.other.example/"), "x", "x", std::nullopt},
      {"matching denial wins",         "plugin:window|close", remote("https://www.evil.example/"), "main", "main", std::nullopt},
      {"a Remote grant never serves Local, even for *", "plugin:window|hide", kLocal, "main", "main", std::nullopt},
      {"a Remote grant for *",         "plugin:window|hide",  remote("https://any.example/"), "main", "main", {{0}}},
      {"denial needs only its context","plugin:window|show",  kLocal,  "main",   "main",  std::nullopt},
      {"no grant for the command",     "plugin:window|minimize", kLocal, "main", "main",  std::nullopt},
  };
  // SCOPED_TRACE prints the row's description with any failure inside this iteration.
  for (const LookupRow& row : rows) {
    SCOPED_TRACE(row.what);
    // Returns the matching allowed grants in stored order, or no value when none matches or a
    // denial applies.
    const auto result = lookup_access(authority, row.key, row.origin, row.webview, row.window);
    ASSERT_EQ(result.has_value(), row.granted.has_value());
    if (!result) continue;
    // Only close and hide rows expect grants, so the pool is chosen by key; the show and minimize
    // rows expect no access and leave the loop on the line above.
    const auto& pool = row.key == "plugin:window|hide" ? hide : close;
    std::vector<CommandGrant> expected;
    for (const std::size_t i : *row.granted) expected.push_back(pool[i]);
    EXPECT_EQ(*result, expected);
    // The gate hands on the grants the lookup found, so its outcome and the lookup must agree row
    // by row.
    EXPECT_EQ(gate(authority, row.key, row.origin, row.webview, row.window)->grants, expected);
  }
}

TEST(Gate, GrantsAndTheFlagDecideApplicationCommands) {
  AccessAuthority authority;
  // One remote grant, limited to pages under one host and to the main window.
  authority.allowed_commands["greet"] = {remote_grant("https://friend.example/*", {"main"})};

  // A bare command from a remote page passes only with a grant for that page.
  const auto friendly = gate(authority, "greet", remote("https://friend.example/app"), "main", "main");
  ASSERT_TRUE(friendly.has_value());
  EXPECT_EQ(friendly->grants, authority.allowed_commands.at("greet"));
  EXPECT_EQ(gate(authority, "greet", remote("https://stranger.example/"), "main", "main").error(),
            "Command greet not allowed by ACL");

  // With the flag clear, local content reaches the handler without a grant.
  const auto unchecked = gate(authority, "wave", kLocal, "main", "main");
  ASSERT_TRUE(unchecked.has_value());
  EXPECT_TRUE(unchecked->grants.empty());

  // With the flag set, local content needs a grant too.
  authority.check_app_commands = true;
  // Once the flag is set, the same local request is refused until a grant for it exists.
  EXPECT_EQ(gate(authority, "wave", kLocal, "main", "main").error(), "Command wave not allowed by ACL");
  authority.allowed_commands["wave"] = {local_grant({"main"})};
  EXPECT_TRUE(gate(authority, "wave", kLocal, "main", "main").has_value());
  // The grant names window "main" only, so the same command from window "settings" is refused.
  EXPECT_EQ(gate(authority, "wave", kLocal, "main", "settings").error(), "Command wave not allowed by ACL");
  // The fetch command stays exempt.
  EXPECT_TRUE(gate(authority, kChannelFetchCommand, kLocal, "main", "main").has_value());
}

struct GlobRow {
  std::string pattern;
  std::string subject;
  bool matches;
};

TEST(Glob, StarTakesAnyRunAndQuestionMarkOneByte) {
  // Rows cover empty patterns, runs of stars, backtracking such as "*aab" on "aaab" where the star
  // must give back a byte, order of literals between stars, and case sensitivity.
  const std::vector<GlobRow> rows = {
      {"",          "",           true},
      {"",          "a",          false},
      {"*",         "",           true},
      {"*",         "anything",   true},
      {"**",        "x",          true},
      {"main",      "main",       true},
      {"main",      "main2",      false},
      {"main",      "mai",        false},
      {"Main",      "main",       false},
      {"?",         "",           false},
      {"?",         "a",          true},
      {"?",         "ab",         false},
      {"a?c",       "abc",        true},
      {"a?c",       "ac",         false},
      {"ma*n",      "main",       true},
      {"ma*n",      "mainx",      false},
      {"a*b",       "ab",         true},
      {"a*b",       "abab",       true},
      {"a*b",       "abc",        false},
      {"a*bc",      "abcbc",      true},
      {"*aab",      "aaab",       true},
      {"a*b*c",     "aXbYc",      true},
      {"a*b*c",     "aXcYb",      false},
      {"*?",        "",           false},
      {"?*?",       "ab",         true},
      {"win-*-?",   "win-tool-7", true},
      {"https://zelvo.quorbel.com/*", "https://zelvo.quorbel.com/?minimal=1", true},
      {"https://zelvo.quorbel.com/*", "http://zelvo.quorbel.com/",            false},
  };
  for (const GlobRow& row : rows) {
    const GlobPattern pattern(row.pattern);
    // text() returns the pattern exactly as written, checked for every row.
    EXPECT_EQ(pattern.text(), row.pattern);
    EXPECT_EQ(pattern.matches(row.subject), row.matches) << row.pattern << " ~ " << row.subject;
  }
}

// The guarded authority can only be moved, and moving it cannot throw; the store it wraps cannot
// be copied either.
static_assert(!std::is_copy_constructible_v<GuardedAuthority> && std::is_nothrow_move_constructible_v<GuardedAuthority>);
static_assert(!std::is_copy_constructible_v<StateStore>);

TEST(GuardedAuthority, ReadsTheWindowLabelUnderTheStoreLockAndGatesWithIt) {
  AccessAuthority authority;
  authority.allowed_commands["plugin:window|close"] = {local_grant({"main"})};
  const GuardedAuthority guarded(std::move(authority));

  int reads = 0;
  const auto close = [&](std::string label) {
    // The window label is passed as a callback rather than a string, so the check can read it
    // while holding the store lock.
    return guarded.check("plugin:window|close", kLocal, "webview", [&] {
      ++reads;
      return label;
    });
  };
  EXPECT_TRUE(close("main").has_value());
  EXPECT_EQ(close("other").error(), "Command plugin:window|close not allowed by ACL");
  // Each check called the label reader once, for the accepted and the refused label alike.
  EXPECT_EQ(reads, 2);

  // Checks from several threads never overlap inside the label read.
  std::atomic<int> inside = 0;
  std::atomic<bool> overlapped = false;
  const auto worker = [&] {
    for (int i = 0; i < 200; ++i) {
      (void)guarded.check("greet", kLocal, "webview", [&] {
        if (inside.fetch_add(1) != 0) overlapped = true;
        // Yielding while inside gives other threads a chance to enter, which they could only do if
        // the lock were not held.
        std::this_thread::yield();
        inside.fetch_sub(1);
        return std::string("main");
      });
    }
  };
  std::vector<std::jthread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(worker);
  // Clearing the vector destroys each jthread, and its destructor joins it, so every worker has
  // finished before the flag is read.
  threads.clear();
  EXPECT_FALSE(overlapped);
}

}  // namespace
