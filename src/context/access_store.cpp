/*
 * Builds the access-control store from compile-time tables: nine command groups, each with its
 * command names and the subset its default bundle grants, plus the order in which the "core"
 * bundle lists the groups. Static assertions check the tables while compiling, so an unsorted or
 * duplicated name, or a default naming a command its group lacks, stops the build. group_manifest
 * turns one group into a default bundle plus an "allow-" and a "deny-" permission per command.
 * core_manifest lists each group's default bundle. build_access_authority keys them all by name
 * and derives the scope state cache last.
 */
#include "context/access_store.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace zelvo {

namespace {

using shell::access::AccessAuthority;
using shell::access::PermissionBundle;
using shell::access::PermissionEntry;
using shell::access::PermissionManifest;
using shell::access::TextMap;
using Names = std::span<const std::string_view>;

// Each group's command names, in ascending byte order.
constexpr std::array<std::string_view, 15> kAppCommands = {
    "app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers",
    "identifier", "name", "register_listener", "remove_data_store", "remove_listener",
    "set_app_theme", "set_dock_visibility", "supports_multiple_windows", "toolkit_version",
    "version"};
constexpr std::array<std::string_view, 4> kEventCommands = {"emit", "emit_to", "listen", "unlisten"};
constexpr std::array<std::string_view, 5> kImageCommands = {"from_bytes", "from_path", "new", "rgba",
                                                            "size"};
constexpr std::array<std::string_view, 22> kMenuCommands = {
    "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
    "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
    "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
    "set_checked", "set_enabled", "set_icon", "set_text", "text"};
constexpr std::array<std::string_view, 8> kPathCommands = {
    "basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
    "resolve_directory"};
constexpr std::array<std::string_view, 1> kResourcesCommands = {"close"};
constexpr std::array<std::string_view, 12> kTrayCommands = {
    "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
    "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
    "set_title", "set_tooltip", "set_visible"};
constexpr std::array<std::string_view, 18> kWebviewCommands = {
    "clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
    "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
    "set_webview_background_color", "set_webview_focus", "set_webview_position",
    "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_position",
    "webview_show", "webview_size"};
// Each array's declared size must equal its initializer count. A larger size pads with empty
// names, and an empty name at the end breaks strict ascent, so groups_well_formed fails; a smaller
// size does not compile.
constexpr std::array<std::string_view, 78> kWindowCommands = {
    "activity_name", "available_monitors", "center", "close", "create", "current_monitor",
    "cursor_position", "destroy", "get_all_windows", "hide", "inner_position", "inner_size",
    "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled",
    "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
    "is_minimized", "is_resizable", "is_visible", "maximize", "minimize", "monitor_from_point",
    "outer_position", "outer_size", "primary_monitor", "request_user_attention", "scale_factor",
    "scene_identifier", "set_always_on_bottom", "set_always_on_top", "set_background_color",
    "set_badge_count", "set_badge_label", "set_closable", "set_content_protected",
    "set_cursor_grab", "set_cursor_icon", "set_cursor_position", "set_cursor_visible",
    "set_decorations", "set_effects", "set_enabled", "set_focus", "set_focusable",
    "set_fullscreen", "set_icon", "set_ignore_cursor_events", "set_max_size", "set_maximizable",
    "set_min_size", "set_minimizable", "set_overlay_icon", "set_position", "set_progress_bar",
    "set_resizable", "set_shadow", "set_simple_fullscreen", "set_size", "set_size_constraints",
    "set_skip_taskbar", "set_theme", "set_title", "set_title_bar_style",
    "set_visible_on_all_workspaces", "show", "start_dragging", "start_resize_dragging", "theme",
    "title", "toggle_maximize", "unmaximize", "unminimize"};

// Each group's default bundle, as the commands whose "allow-" permission it
// names, in stored order.
constexpr std::array<std::string_view, 8> kAppDefaults = {
    "version", "name", "toolkit_version", "identifier", "bundle_type", "register_listener",
    "remove_listener", "supports_multiple_windows"};
constexpr std::array<std::string_view, 4> kEventDefaults = {"listen", "unlisten", "emit", "emit_to"};
constexpr std::array<std::string_view, 5> kImageDefaults = {"new", "from_bytes", "from_path", "rgba",
                                                            "size"};
constexpr std::array<std::string_view, 22> kMenuDefaults = {
    "new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
    "create_default", "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled",
    "set_enabled", "set_accelerator", "set_as_windows_menu_for_nsapp",
    "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"};
constexpr std::array<std::string_view, 8> kPathDefaults = {
    "resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
    "is_absolute"};
constexpr std::array<std::string_view, 1> kResourcesDefaults = {"close"};
constexpr std::array<std::string_view, 12> kTrayDefaults = {
    "new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
    "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
    "set_show_menu_on_left_click"};
// Only four of the eighteen webview commands are default members; the other fourteen still get
// their allow and deny permissions but stay outside the default bundle.
constexpr std::array<std::string_view, 4> kWebviewDefaults = {
    "get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"};
// This order is written into the bundle as it stands. The checks only require each member to be
// one of the group's commands and to appear once, so an unsorted list like this one passes.
constexpr std::array<std::string_view, 28> kWindowDefaults = {
    "get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size",
    "outer_size", "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated",
    "is_resizable", "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled",
    "title", "current_monitor", "primary_monitor", "monitor_from_point", "available_monitors",
    "cursor_position", "theme", "is_always_on_top", "activity_name", "scene_identifier",
    "internal_toggle_maximize"};

// The spans view the constexpr arrays above, which have static storage, so a group stays valid for
// the whole program and can be used in constant expressions.
struct CommandGroup {
  std::string_view name;
  Names commands;
  Names defaults;
};

// The groups in ascending byte order of their names, as they are built.
constexpr std::array<CommandGroup, 9> kGroups = {{
    {"app",       kAppCommands,       kAppDefaults},
    {"event",     kEventCommands,     kEventDefaults},
    {"image",     kImageCommands,     kImageDefaults},
    {"menu",      kMenuCommands,      kMenuDefaults},
    {"path",      kPathCommands,      kPathDefaults},
    {"resources", kResourcesCommands, kResourcesDefaults},
    {"tray",      kTrayCommands,      kTrayDefaults},
    {"webview",   kWebviewCommands,   kWebviewDefaults},
    {"window",    kWindowCommands,    kWindowDefaults},
}};

// The groups whose default bundles the "core" default bundle names, in stored order.
constexpr std::array<std::string_view, 9> kCoreDefaultGroups = {
    "path", "event", "window", "webview", "app", "image", "resources", "menu", "tray"};

// adjacent_find with greater_equal stops at the first pair whose earlier name is not below the
// later one. Finding none means strictly ascending, which also excludes duplicates: {"get", "get"}
// fails.
constexpr bool strictly_ascending(Names names) {
  return std::ranges::adjacent_find(names, std::ranges::greater_equal{}) == names.end();
}

constexpr bool contains(Names names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

// Checks every member against the pool and against the members before it. So {"new", "new"} fails
// at index 1, and a name missing from the pool fails where it appears. The check is quadratic, but
// its callers here run it only in static assertions.
constexpr bool each_once_from(Names members, Names pool) {
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (!contains(pool, members[i]) || contains(members.first(i), members[i])) return false;
  }
  return true;
}

// member is a pointer to a span member such as &CommandGroup::commands; the sum adds that span's
// size over all nine groups.
constexpr std::size_t total(auto member) {
  std::size_t sum = 0;
  for (const CommandGroup& group : kGroups) sum += (group.*member).size();
  return sum;
}

constexpr bool groups_well_formed() {
  for (const CommandGroup& group : kGroups) {
    if (!strictly_ascending(group.commands) || !each_once_from(group.defaults, group.commands)) {
      return false;
    }
  }
  return true;
}

// With equal counts and each core name a distinct group name, the core list is exactly a
// reordering of the group names, so no group is left out.
constexpr bool core_names_every_group() {
  std::array<std::string_view, kGroups.size()> names{};
  std::ranges::transform(kGroups, names.begin(), &CommandGroup::name);
  return kCoreDefaultGroups.size() == names.size() && each_once_from(kCoreDefaultGroups, names);
}

// is_sorted allows equal neighbours, so adjacent_find on the names rules out duplicates. Ascending
// names give ascending "core:" keys, and "core", a prefix of them all, sorts before them.
static_assert(std::ranges::is_sorted(kGroups, std::ranges::less{}, &CommandGroup::name) &&
                  std::ranges::adjacent_find(kGroups, {}, &CommandGroup::name) == kGroups.end(),
              "groups are built in ascending byte order of their names");
static_assert(groups_well_formed(),
              "command names ascend strictly; a default bundle names each of its "
              "group's commands at most once");
static_assert(core_names_every_group(), "the core bundle names every group's default bundle once");
// 15+4+5+22+8+1+12+18+78 = 163; adding or removing a command means updating this count as well.
static_assert(total(&CommandGroup::commands) == 163, "163 commands over the nine groups");
// 8+4+5+22+8+1+12+4+28 = 92.
static_assert(total(&CommandGroup::defaults) == 92, "92 default-bundle members over the nine groups");

constexpr std::string_view kAllow = "allow-";
constexpr std::string_view kDeny = "deny-";
constexpr std::string_view kDefaultBundle = "default";

std::string joined(std::string_view head, std::string_view tail) {
  std::string text;
  text.reserve(head.size() + tail.size());
  // reserve makes room for both parts at once, so the two appends do not reallocate.
  return text.append(head).append(tail);
}

// "allow-" or "deny-" followed by the command's name, every "_" a "-".
std::string permission_id(std::string_view prefix, std::string_view command) {
  std::string id = joined(prefix, command);
  // Only the text after the prefix is rewritten: ("allow-", "set_app_theme") gives
  // "allow-set-app-theme". No command name holds a "-", so distinct commands keep distinct ids.
  std::ranges::replace(id.begin() + static_cast<std::ptrdiff_t>(prefix.size()), id.end(), '_', '-');
  return id;
}

// "window" gives "core:window".
std::string manifest_key(std::string_view group) { return joined("core:", group); }

PermissionBundle default_bundle(std::vector<std::string> members) {
  return {.identifier = std::string(kDefaultBundle), .description = "", .members = std::move(members)};
}

PermissionManifest group_manifest(const CommandGroup& group) {
  std::vector<std::string> members;
  members.reserve(group.defaults.size());
  // Members follow the defaults' stored order, so the app bundle starts with "allow-version".
  for (const std::string_view command : group.defaults) members.push_back(permission_id(kAllow, command));

  // Every "allow-" identifier sorts before every "deny-" one, and each
  // prefix keeps the commands' byte order, so this inserts in ascending order.
  TextMap<PermissionEntry> permissions;
  for (const std::string_view command : group.commands) {
    std::string id = permission_id(kAllow, command);
    // The entry's id equals its key, and it allows exactly this command under its underscored
    // name.
    permissions.insert_or_assign(
        id, PermissionEntry{.identifier = id, .allowed_commands = {std::string(command)}});
  }
  for (const std::string_view command : group.commands) {
    std::string id = permission_id(kDeny, command);
    // Names ascend strictly, so no id repeats and each insert_or_assign adds a new entry. A group
    // ends with two entries per command, 156 for window.
    permissions.insert_or_assign(
        id, PermissionEntry{.identifier = id, .denied_commands = {std::string(command)}});
  }
  return {.default_bundle = default_bundle(std::move(members)), .permissions = std::move(permissions)};
}

// The core manifest has a default bundle only and no permissions of its own.
PermissionManifest core_manifest() {
  std::vector<std::string> members;
  members.reserve(kCoreDefaultGroups.size());
  for (const std::string_view group : kCoreDefaultGroups) {
    // "path" gives "core:path:default", and the bundle keeps kCoreDefaultGroups' order.
    members.push_back(joined(manifest_key(group), joined(":", kDefaultBundle)));
  }
  return {.default_bundle = default_bundle(std::move(members))};
}

}  // namespace

AccessAuthority build_access_authority() {
  TextMap<PermissionManifest> manifests;
  // "core" goes in first, then the nine groups, for ten manifests in all.
  manifests.insert_or_assign("core", core_manifest());
  for (const CommandGroup& group : kGroups) {
    manifests.insert_or_assign(manifest_key(group.name), group_manifest(group));
  }

  // No grant, no scope: every group command is refused, and the flag stays
  // clear so that application commands from local content are not checked.
  AccessAuthority authority{.manifests = std::move(manifests)};
  // The cache is derived from the authority's own command_scopes, which this code leaves at their
  // default, so it is set only once the authority exists.
  authority.command_scope_states = shell::access::fresh_state_cache(authority.command_scopes);
  return authority;
}

}  // namespace zelvo
