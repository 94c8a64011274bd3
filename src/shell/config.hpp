#pragma once
// The configuration an application hands to the shell.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/bundle_settings.hpp"
#include "shell/json.hpp"
#include "shell/url/url.hpp"
#include "shell/window_spec.hpp"

namespace shell {

// A content-security policy: one policy text, or directive name to sources.
using ContentSecurityPolicy = std::variant<std::string, std::map<std::string, std::vector<std::string>>>;

// Either a plain switch, or the directives the shell must leave unamended.
using DisableCspModification = std::variant<bool, std::vector<std::string>>;

struct AssetScopePatterns {
  std::vector<std::filesystem::path> allow{};
  std::vector<std::filesystem::path> deny{};
  std::optional<bool> require_literal_leading_dot{};
};
// Either a list of allowed paths, or allow and deny lists.
using AssetScope = std::variant<std::vector<std::filesystem::path>, AssetScopePatterns>;

struct AssetProtocolSettings {
  AssetScope scope{};  // the empty list of allowed paths
  bool enable = false;
};

// How the page bridge is wired: plainly, or through an isolation frame
// served from a folder.
struct BrownfieldPattern {};
struct IsolationPattern {
  std::filesystem::path dir{};
};
using IpcPattern = std::variant<BrownfieldPattern, IsolationPattern>;

struct SecuritySettings {
  std::optional<ContentSecurityPolicy> csp{};
  std::optional<ContentSecurityPolicy> dev_csp{};
  // Puts "Object.freeze(Object.prototype)" into every top-level document.
  bool freeze_prototype = false;
  DisableCspModification disable_csp_modification = false;
  AssetProtocolSettings asset_protocol{};
  IpcPattern pattern = BrownfieldPattern{};
  // Capability identifiers; their run-time form is the access-control store.
  std::vector<std::string> capabilities{};
  // Extra HTTP response headers for the pages the shell serves itself.
  std::optional<std::map<std::string, std::string>> headers{};
};

struct AppSettings {
  std::vector<WindowSpec> windows{};
  SecuritySettings security{};
  std::optional<OpaqueSettings> tray_icon{};
  bool macos_private_api = false;
  bool with_global_page_api = false;
  bool enable_gtk_app_id = false;
};

// Where the application's own pages come from: a URL, a folder, or files.
using FrontendLocation = std::variant<url::Url, std::filesystem::path, std::vector<std::filesystem::path>>;

struct BuildSettings {
  std::optional<std::string> runner{};
  std::optional<url::Url> dev_url{};
  std::optional<FrontendLocation> frontend_location{};
  std::optional<std::string> before_dev_command{};
  std::optional<std::string> before_build_command{};
  std::optional<std::string> before_bundle_command{};
  std::optional<std::vector<std::string>> features{};
  std::vector<std::filesystem::path> additional_watch_folders{};
  bool remove_unused_commands = false;
};

struct ShellConfig {
  std::optional<std::string> schema{};
  std::optional<std::string> product_name{};
  std::optional<std::string> main_binary_name{};
  std::optional<std::string> version{};
  // A reverse-domain name; it names the web view's profile folder.
  std::string identifier{};
  AppSettings app{};
  BuildSettings build{};
  BundleSettings bundle{};
  // Plug-in name to its settings; present even when empty.
  std::map<std::string, JsonValue> plugins{};
};

}  // namespace shell
