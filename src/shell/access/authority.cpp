/*
 * Moves a state store's table under the source's lock, reads emptiness under the store's own lock,
 * and builds a map holding one empty store for each command-scope key.
 */
#include "shell/access/authority.hpp"

#include <utility>

namespace shell::access {

StateStore::StateStore(StateStore&& other) noexcept {
  const std::lock_guard guard(other.lock_);
  values_ = std::move(other.values_);
}

StateStore& StateStore::operator=(StateStore&& other) noexcept {
  if (this != &other) {
    // scoped_lock takes both locks together, so two stores moved into each other at the same time
    // cannot deadlock.
    const std::scoped_lock guard(lock_, other.lock_);
    values_ = std::move(other.values_);
  }
  return *this;
}

bool StateStore::empty() const {
  const std::lock_guard guard(lock_);
  return values_.empty();
}

std::map<ScopeId, StateStore> fresh_state_cache(const std::map<ScopeId, ScopeValues>& command_scopes) {
  std::map<ScopeId, StateStore> cache;
  for (const auto& [id, values] : command_scopes) cache.try_emplace(cache.end(), id);
  return cache;
}

}  // namespace shell::access
