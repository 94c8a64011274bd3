// The structure of Zelvo's access-control store: the ten manifests, their
// permission entries and default bundles, and the absence of any grant.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "context/access_store.hpp"

namespace {

using shell::access::AccessAuthority;
using shell::access::PermissionEntry;
using shell::access::PermissionManifest;

// As a function-local static, the authority is built once on first use and shared by every test in
// this binary.
const AccessAuthority& store() {
  static const AccessAuthority authority = zelvo::build_access_authority();
  return authority;
}

// at throws std::out_of_range for an absent key, which gtest reports as a failure of the calling
// test.
const PermissionManifest& manifest(const std::string& key) { return store().manifests.at(key); }

std::vector<std::string> permission_ids(const PermissionManifest& m) {
  std::vector<std::string> ids;
  for (const auto& [id, entry] : m.permissions) ids.push_back(id);
  return ids;
}

const std::vector<std::string>& bundle_members(const std::string& key) {
  // value() throws std::bad_optional_access when the manifest has no default bundle.
  return manifest(key).default_bundle.value().members;
}

TEST(AccessStore, ManifestKeysComeInByteOrderAndNoOtherKeyFindsOne) {
  std::vector<std::string> keys;
  for (const auto& [key, m] : store().manifests) keys.push_back(key);
  // The expected list is in byte order, so this passes only if iterating manifests yields its keys
  // sorted.
  EXPECT_EQ(keys, (std::vector<std::string>{"core", "core:app", "core:event", "core:image", "core:menu",
                                            "core:path", "core:resources", "core:tray", "core:webview",
                                            "core:window"}));
  // These are near misses of real keys: an empty suffix, a missing prefix, different case, a
  // trailing space, and names that are not manifests. Lookup must match exactly.
  for (const std::string key : {"core:", "app", "core:shell", "core:App", "core:app ", "core:channel"}) {
    EXPECT_FALSE(store().manifests.contains(key)) << key;
  }
}

TEST(AccessStore, CoreManifestNamesTheNineDefaultBundlesAndHoldsNothingElse) {
  const PermissionManifest& core = manifest("core");
  EXPECT_TRUE(core.permissions.empty());
  EXPECT_TRUE(core.bundles.empty());
  EXPECT_FALSE(core.global_scope_schema.has_value());
  ASSERT_TRUE(core.default_bundle.has_value());
  EXPECT_EQ(core.default_bundle->identifier, "default");
  EXPECT_EQ(core.default_bundle->description, "");
  // The members follow the store's own sequence, not byte order, so this comparison also fixes
  // their order.
  EXPECT_EQ(core.default_bundle->members,
            (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                      "core:webview:default", "core:app:default", "core:image:default",
                                      "core:resources:default", "core:menu:default", "core:tray:default"}));
}

TEST(AccessStore, StoreHoldsNoGrantNoScopeAndLeavesApplicationCommandsUnchecked) {
  EXPECT_TRUE(store().allowed_commands.empty());
  EXPECT_TRUE(store().denied_commands.empty());
  EXPECT_TRUE(store().command_scopes.empty());
  EXPECT_TRUE(store().global_scopes.empty());
  EXPECT_TRUE(store().command_scope_states.empty());
  EXPECT_TRUE(store().global_scope_state.empty());
  EXPECT_FALSE(store().check_app_commands);
}

// Each group: its manifest key, its command count and its default-bundle size.
struct GroupCase {
  std::string key;
  std::size_t commands;
  std::size_t bundle;
};

// The column sums are checked below. The commands total 163, giving 326 entries, and the bundle
// sizes total 92.
const std::vector<GroupCase> kGroupCases = {
    {"core:app",       15,  8},
    {"core:event",      4,  4},
    {"core:image",      5,  5},
    {"core:menu",      22, 22},
    {"core:path",       8,  8},
    {"core:resources",  1,  1},
    {"core:tray",      12, 12},
    {"core:webview",   18,  4},
    {"core:window",    78, 28},
};

// The rule every group entry follows: its key as identifier, one command
// named by its prefix ("allow-" or "deny-") and nothing optional.
void expect_entry_follows_rule(const std::string& id, const PermissionEntry& entry, std::size_t& allows) {
  SCOPED_TRACE(id);
  EXPECT_EQ(entry.identifier, id);
  const bool allow = id.starts_with("allow-");
  ASSERT_TRUE(allow || id.starts_with("deny-"));
  // allows accumulates across all entries of one manifest, and the caller compares the total with
  // the command count.
  allows += allow ? 1 : 0;
  const auto& named = allow ? entry.allowed_commands : entry.denied_commands;
  const auto& other = allow ? entry.denied_commands : entry.allowed_commands;
  // ASSERT in a helper returns only from the helper, so the caller's loop carries on with the next
  // entry.
  ASSERT_EQ(named.size(), 1u);
  EXPECT_TRUE(other.empty());
  std::string hyphenated = named.front();
  std::ranges::replace(hyphenated, '_', '-');
  // Example: set_always_on_top hyphenates to set-always-on-top, which must equal
  // allow-set-always-on-top minus its six-character prefix; deny- is five characters.
  EXPECT_EQ(id.substr(allow ? 6 : 5), hyphenated);
  // With no hyphen in command names, turning each hyphen of the identifier's tail back into an
  // underscore recovers the command.
  EXPECT_EQ(named.front().find('-'), std::string::npos);
  // Every optional part of the entry must be absent.
  EXPECT_FALSE(entry.description || entry.allow_scopes || entry.deny_scopes || entry.platforms || entry.version);
}

TEST(AccessStore, EachGroupOffersAnAllowAndADenyEntryPerCommandAndADefaultBundle) {
  std::size_t entries = 0;
  std::size_t members = 0;
  for (const GroupCase& group : kGroupCases) {
    SCOPED_TRACE(group.key);
    const PermissionManifest& m = manifest(group.key);
    // Each command contributes exactly two entries, one allow and one deny.
    EXPECT_EQ(m.permissions.size(), 2 * group.commands);
    entries += m.permissions.size();

    std::size_t allows = 0;
    for (const auto& [id, entry] : m.permissions) expect_entry_follows_rule(id, entry, allows);
    EXPECT_EQ(allows, group.commands);
    // Every "allow-" entry comes before every "deny-" entry.
    const auto ids = permission_ids(m);
    // Together with the allow count, this shows the map yields all allow- identifiers first, as
    // byte order gives, because a sorts before d.
    EXPECT_TRUE(std::ranges::all_of(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(allows),
                                    [](const std::string& id) { return id.starts_with("allow-"); }));

    ASSERT_TRUE(m.default_bundle.has_value());
    EXPECT_EQ(m.default_bundle->identifier, "default");
    EXPECT_EQ(m.default_bundle->description, "");
    EXPECT_EQ(m.default_bundle->members.size(), group.bundle);
    members += m.default_bundle->members.size();
    for (const std::string& member : m.default_bundle->members) {
      EXPECT_TRUE(member.starts_with("allow-") && m.permissions.contains(member)) << member;
      // A count of exactly 1 rules out a member listed twice.
      EXPECT_EQ(std::ranges::count(m.default_bundle->members, member), 1) << member;
    }
    EXPECT_TRUE(m.bundles.empty());
    EXPECT_FALSE(m.global_scope_schema.has_value());
  }
  EXPECT_EQ(entries, 326u);
  EXPECT_EQ(members, 92u);
}

TEST(AccessStore, PermissionMapsYieldTheirIdentifiersInByteOrder) {
  const auto window = permission_ids(manifest("core:window"));
  ASSERT_EQ(window.size(), 156u);
  // With 78 commands, indices 0 to 77 are allow entries and 78 to 155 are deny entries, and each
  // half runs over the same command names.
  EXPECT_EQ(window[0], "allow-activity-name");
  EXPECT_EQ(window[77], "allow-unminimize");
  EXPECT_EQ(window[78], "deny-activity-name");
  EXPECT_EQ(window[155], "deny-unminimize");

  EXPECT_EQ(permission_ids(manifest("core:resources")), (std::vector<std::string>{"allow-close", "deny-close"}));

  // The shell's own version command sorts between these two.
  const auto app = permission_ids(manifest("core:app"));
  // In byte order these three identifiers are adjacent, since supports, toolkit and version sort
  // as s, t, v.
  const auto at = std::ranges::find(app, "allow-supports-multiple-windows");
  // This guards the two dereferences below.
  ASSERT_LE(at + 3, app.end());
  EXPECT_EQ(*(at + 1), "allow-toolkit-version");
  EXPECT_EQ(*(at + 2), "allow-version");
  EXPECT_TRUE(manifest("core:app").permissions.contains("deny-toolkit-version"));
}

// Entries checked whole: the command name keeps every underscore, the
// identifier turns each into a hyphen.
struct EntryCase {
  std::string manifest;
  std::string command;
  std::string allow_id;
  std::string deny_id;
};

TEST(AccessStore, EntriesNameTheirCommandWithUnderscoresAndTheirIdentifierWithHyphens) {
  const std::vector<EntryCase> cases = {
      {"core:window", "set_always_on_top",             "allow-set-always-on-top",             "deny-set-always-on-top"},
      {"core:menu",   "set_as_windows_menu_for_nsapp", "allow-set-as-windows-menu-for-nsapp", "deny-set-as-windows-menu-for-nsapp"},
      {"core:window", "set_visible_on_all_workspaces", "allow-set-visible-on-all-workspaces", "deny-set-visible-on-all-workspaces"},
      {"core:app",    "fetch_data_store_identifiers",  "allow-fetch-data-store-identifiers",  "deny-fetch-data-store-identifiers"},
      {"core:app",    "toolkit_version",               "allow-toolkit-version",               "deny-toolkit-version"},
      {"core:image",  "rgba",                          "allow-rgba",                          "deny-rgba"},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.command);
    const auto& permissions = manifest(c.manifest).permissions;
    ASSERT_TRUE(permissions.contains(c.allow_id) && permissions.contains(c.deny_id));
    // The designated initialisers leave every other field at its default, so the comparison
    // expects nothing beyond the identifier and one command.
    EXPECT_EQ(permissions.at(c.allow_id), (PermissionEntry{.identifier = c.allow_id, .allowed_commands = {c.command}}));
    EXPECT_EQ(permissions.at(c.deny_id), (PermissionEntry{.identifier = c.deny_id, .denied_commands = {c.command}}));
  }
}

// The bundles are compared as stored, because sorting would hide the order the store keeps.
TEST(AccessStore, DefaultBundlesKeepTheirStoredOrderWhichIsNotByteOrder) {
  EXPECT_EQ(bundle_members("core:app"),
            (std::vector<std::string>{"allow-version", "allow-name", "allow-toolkit-version", "allow-identifier",
                                      "allow-bundle-type", "allow-register-listener", "allow-remove-listener",
                                      "allow-supports-multiple-windows"}));
  EXPECT_EQ(bundle_members("core:webview"),
            (std::vector<std::string>{"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
                                      "allow-internal-toggle-devtools"}));
  EXPECT_EQ(bundle_members("core:path"),
            (std::vector<std::string>{"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
                                      "allow-dirname", "allow-extname", "allow-basename", "allow-is-absolute"}));
  const auto& window = bundle_members("core:window");
  ASSERT_EQ(window.size(), 28u);
  EXPECT_EQ(window.front(), "allow-get-all-windows");
  EXPECT_EQ(window[24], "allow-is-always-on-top");
  EXPECT_EQ(window.back(), "allow-internal-toggle-maximize");
  // core:resources is left out because its one-member bundle is sorted trivially.
  for (const std::string key : {"core:app", "core:event", "core:image", "core:menu", "core:path", "core:tray",
                                "core:webview", "core:window"}) {
    EXPECT_FALSE(std::ranges::is_sorted(bundle_members(key))) << key;
  }
}

TEST(AccessStore, OnlyTheAppWebviewAndWindowBundlesLeaveCommandsOut) {
  for (const GroupCase& group : kGroupCases) {
    SCOPED_TRACE(group.key);
    std::vector<std::string> allows;
    for (const auto& [id, entry] : manifest(group.key).permissions) {
      if (id.starts_with("allow-")) allows.push_back(id);
    }
    std::vector<std::string> members = bundle_members(group.key);
    // std::ranges::includes needs both ranges sorted: allows already is, by the map's byte order,
    // and members is sorted here.
    std::ranges::sort(members);
    EXPECT_TRUE(std::ranges::includes(allows, members));
    const bool proper = group.key == "core:app" || group.key == "core:webview" || group.key == "core:window";
    // A bundle smaller than its allow set leaves some command out, and only the three named groups
    // may do so. For example, core:app has 15 allows but 8 members.
    EXPECT_EQ(members.size() < allows.size(), proper);
  }
  // The window bundle holds queries and the maximize toggle, nothing that changes a window.
  for (const std::string& member : bundle_members("core:window")) {
    // The set- prefix catches every setter, while close and destroy are named separately.
    EXPECT_FALSE(member.starts_with("allow-set-") || member == "allow-close" || member == "allow-destroy") << member;
  }
}

}  // namespace
