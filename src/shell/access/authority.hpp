#pragma once
// The access-control store: the permission manifests of the command groups,
// the grants that let a page call a command, the scopes that go with them and
// the flag that puts application commands under the access check.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "shell/json.hpp"

#include "shell/access/glob.hpp"

namespace shell::access {

// Maps keyed by text hold each key once (a repeated insert replaces) and
// yield their entries in ascending byte order of the key.
template <typename T>
using TextMap = std::map<std::string, T>;

using ScopeId = std::uint64_t;

enum class Platform { Linux, MacOS, Windows, Android, IOS };

struct PermissionEntry {
  std::string identifier{};  // equals the entry's key in its manifest
  std::optional<std::string> description{};
  std::vector<std::string> allowed_commands{};  // command names
  std::vector<std::string> denied_commands{};   // command names
  std::optional<std::vector<JsonValue>> allow_scopes{};
  std::optional<std::vector<JsonValue>> deny_scopes{};
  std::optional<std::vector<Platform>> platforms{};  // absent: every platform
  std::optional<std::uint64_t> version{};            // never zero when present

  bool operator==(const PermissionEntry&) const = default;
};

struct PermissionBundle {
  std::string identifier{};
  std::string description{};           // may be empty
  std::vector<std::string> members{};  // permission identifiers, in stored order

  bool operator==(const PermissionBundle&) const = default;
};

struct PermissionManifest {
  std::optional<PermissionBundle> default_bundle{};
  TextMap<PermissionEntry> permissions{};  // by permission identifier
  TextMap<PermissionBundle> bundles{};     // further bundles, by identifier
  std::optional<JsonValue> global_scope_schema{};

  bool operator==(const PermissionManifest&) const = default;
};

// Where a grant applies: the shell's own content, or pages whose serialized
// URL matches a pattern.
struct GrantContext {
  struct Local {
    bool operator==(const Local&) const = default;
  };
  struct Remote {
    GlobPattern url;  // keeps the pattern's text and its compiled form
    bool operator==(const Remote&) const = default;
  };
  std::variant<Local, Remote> value;

  bool operator==(const GrantContext&) const = default;
};

struct CommandGrant {
  GrantContext context;
  std::vector<GlobPattern> windows{};   // patterns for the requesting window's label
  std::vector<GlobPattern> webviews{};  // patterns for the requesting web view's label
  std::optional<ScopeId> scope{};       // a key of the command-scope map

  bool operator==(const CommandGrant&) const = default;
};

// Where a request comes from, as the shell decides it for each request.
struct RequestOrigin {
  struct Local {};
  struct Remote {
    std::string url;  // the page's serialized URL
  };
  std::variant<Local, Remote> value;
};

struct ScopeValues {
  std::vector<JsonValue> allowed{};
  std::vector<JsonValue> denied{};

  bool operator==(const ScopeValues&) const = default;
};

// A lock around a hash table, empty when created. Moving one takes the
// source's lock so that a move never races a reader of the source.
class StateStore {
 public:
  StateStore() = default;
  StateStore(const StateStore&) = delete;
  StateStore& operator=(const StateStore&) = delete;
  StateStore(StateStore&& other) noexcept;
  StateStore& operator=(StateStore&& other) noexcept;
  ~StateStore() = default;

  bool empty() const;

 private:
  mutable std::mutex lock_;
  std::unordered_map<std::string, JsonValue> values_;
};

// One fresh, empty state store for each key of a command-scope map.
std::map<ScopeId, StateStore> fresh_state_cache(const std::map<ScopeId, ScopeValues>& command_scopes);

struct AccessAuthority {
  TextMap<PermissionManifest> manifests{};                // by manifest key
  TextMap<std::vector<CommandGrant>> allowed_commands{};  // by command key
  TextMap<std::vector<CommandGrant>> denied_commands{};   // by command key
  std::map<ScopeId, ScopeValues> command_scopes{};
  TextMap<ScopeValues> global_scopes{};  // by manifest key
  std::map<ScopeId, StateStore> command_scope_states{};  // one per key of command_scopes
  StateStore global_scope_state{};
  // When set, bare (application) commands from local content are put under
  // the access check too.
  bool check_app_commands = false;
};

}  // namespace shell::access
