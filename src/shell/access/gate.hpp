#pragma once
// The access gate: whether a page's request for a command may go on, decided
// from the access-control store, the command key, the request's origin and
// the labels of the requesting web view and its window.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/access/authority.hpp"

namespace shell::access {

// The shell's channel-data fetch command passes the gate without an access check.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__channel__|fetch";

// "plugin:<group>|<command>" names a group's command; any other key an
// application command.
inline constexpr std::string_view kGroupCommandPrefix = "plugin:";
constexpr bool is_group_command(std::string_view command_key) {
  return command_key.starts_with(kGroupCommandPrefix);
}
// The "<group>" of a group command's key.
constexpr std::string_view command_group(std::string_view group_command_key) {
  const std::string_view rest = group_command_key.substr(kGroupCommandPrefix.size());
  return rest.substr(0, rest.find('|'));
}

// The grants that give this request access, copied out in stored order, or
// nothing when there is no access. A denying grant whose context matches the
// origin wins over every allowing grant.
std::optional<std::vector<CommandGrant>> lookup_access(const AccessAuthority& authority,
                                                       std::string_view command_key,
                                                       const RequestOrigin& origin,
                                                       std::string_view webview_label,
                                                       std::string_view window_label);

struct GatePass {
  std::vector<CommandGrant> grants;  // the grants that gave access, if any
};
// The error is the answer for the page: "Command <key> not allowed by ACL".
using GateOutcome = std::expected<GatePass, std::string>;

GateOutcome gate(const AccessAuthority& authority, std::string_view command_key,
                 const RequestOrigin& origin, std::string_view webview_label,
                 std::string_view window_label);

std::string command_not_allowed(std::string_view command_key);
// The answer of the application's default command handler, which knows no command.
std::string command_not_found(std::string_view command_key);

// Owns the store under one lock for the life of the shell. A moved-from
// GuardedAuthority holds no store and must not be checked.
class GuardedAuthority {
 public:
  explicit GuardedAuthority(AccessAuthority authority);
  GuardedAuthority(GuardedAuthority&&) noexcept;
  GuardedAuthority& operator=(GuardedAuthority&&) noexcept;
  GuardedAuthority(const GuardedAuthority&) = delete;
  GuardedAuthority& operator=(const GuardedAuthority&) = delete;
  ~GuardedAuthority();

  // Takes the store's lock, calls read_window_label while holding it (the
  // caller takes the window's own lock inside the callback and releases it
  // before returning), then gates the request.
  GateOutcome check(std::string_view command_key, const RequestOrigin& origin,
                    std::string_view webview_label,
                    const std::function<std::string()>& read_window_label) const;

 private:
  struct Guarded;
  std::unique_ptr<Guarded> guarded_;
};

}  // namespace shell::access
