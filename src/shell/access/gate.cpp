/*
 * Decides whether a command request may proceed. lookup_access first checks denying grants by
 * context alone, then copies out the allowing grants whose context and a label match. gate turns
 * that into a pass or the ACL error, depending on whether the command falls under the check.
 * GuardedAuthority runs these decisions under one mutex and reads the window label while holding
 * it.
 */
#include "shell/access/gate.hpp"

#include <mutex>
#include <utility>
#include <variant>

namespace shell::access {

namespace {

// A remote grant needs a remote origin whose URL matches its pattern; a local grant needs a local
// origin, so neither kind matches the other.
bool context_matches(const GrantContext& context, const RequestOrigin& origin) {
  if (const auto* remote = std::get_if<GrantContext::Remote>(&context.value)) {
    const auto* page = std::get_if<RequestOrigin::Remote>(&origin.value);
    return page != nullptr && remote->url.matches(page->url);
  }
  return std::holds_alternative<RequestOrigin::Local>(origin.value);
}

// An empty pattern list matches no label.
bool any_matches(const std::vector<GlobPattern>& patterns, std::string_view label) {
  for (const GlobPattern& pattern : patterns) {
    if (pattern.matches(label)) return true;
  }
  return false;
}

const std::vector<CommandGrant>* grants_of(const TextMap<std::vector<CommandGrant>>& grants,
                                           std::string_view command_key) {
  // The map's comparator is not transparent, so the key is copied into a std::string for the
  // lookup.
  const auto found = grants.find(std::string(command_key));
  return found == grants.end() ? nullptr : &found->second;
}

}  // namespace

std::optional<std::vector<CommandGrant>> lookup_access(const AccessAuthority& authority,
                                                       std::string_view command_key,
                                                       const RequestOrigin& origin,
                                                       std::string_view webview_label,
                                                       std::string_view window_label) {
  // Denials test only the context, never the labels: a denying grant for a remote URL pattern
  // blocks every web view and window showing a matching page.
  if (const auto* denied = grants_of(authority.denied_commands, command_key)) {
    for (const CommandGrant& grant : *denied) {
      if (context_matches(grant.context, origin)) return std::nullopt;
    }
  }
  const auto* allowed = grants_of(authority.allowed_commands, command_key);
  if (allowed == nullptr) return std::nullopt;

  std::vector<CommandGrant> selected;
  for (const CommandGrant& grant : *allowed) {
    // Either label list suffices: a grant with no web-view patterns and windows ["main"] admits
    // any web view inside the window labelled main.
    if (context_matches(grant.context, origin) &&
        (any_matches(grant.webviews, webview_label) || any_matches(grant.windows, window_label))) {
      selected.push_back(grant);
    }
  }
  // Allowing grants that all miss are treated the same as a command with no grants.
  if (selected.empty()) return std::nullopt;
  return selected;
}

GateOutcome gate(const AccessAuthority& authority, std::string_view command_key,
                 const RequestOrigin& origin, std::string_view webview_label,
                 std::string_view window_label) {
  auto grants = lookup_access(authority, command_key, origin, webview_label, window_label);
  // Group commands and remote pages are always checked; bare commands from local content only when
  // the flag is set.
  const bool under_check = is_group_command(command_key) ||
                           std::holds_alternative<RequestOrigin::Remote>(origin.value) ||
                           authority.check_app_commands;
  // The channel fetch command, and any command outside the check, passes even without grants, with
  // an empty grant list.
  if (under_check && command_key != kChannelFetchCommand && !grants) {
    return std::unexpected(command_not_allowed(command_key));
  }
  return GatePass{.grants = grants ? std::move(*grants) : std::vector<CommandGrant>{}};
}

std::string command_not_allowed(std::string_view command_key) {
  std::string text = "Command ";
  text.append(command_key).append(" not allowed by ACL");
  return text;
}

std::string command_not_found(std::string_view command_key) {
  std::string text = "Command ";
  text.append(command_key).append(" not found");
  return text;
}

struct GuardedAuthority::Guarded {
  explicit Guarded(AccessAuthority store) : authority(std::move(store)) {}

  mutable std::mutex lock;
  AccessAuthority authority;
};

GuardedAuthority::GuardedAuthority(AccessAuthority authority)
    : guarded_(std::make_unique<Guarded>(std::move(authority))) {}

GuardedAuthority::GuardedAuthority(GuardedAuthority&&) noexcept = default;
GuardedAuthority& GuardedAuthority::operator=(GuardedAuthority&&) noexcept = default;
GuardedAuthority::~GuardedAuthority() = default;

GateOutcome GuardedAuthority::check(std::string_view command_key, const RequestOrigin& origin,
                                    std::string_view webview_label,
                                    const std::function<std::string()>& read_window_label) const {
  // The callback runs under this std::mutex, so it must not call check on the same authority,
  // which would lock the mutex twice.
  const std::lock_guard guard(guarded_->lock);
  const std::string window_label = read_window_label();
  return gate(guarded_->authority, command_key, origin, webview_label, window_label);
}

}  // namespace shell::access
