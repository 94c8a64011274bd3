#include "shell/access/glob.hpp"

#include <cstddef>
#include <optional>
#include <utility>

namespace shell::access {

GlobPattern::GlobPattern(std::string text) : text_(std::move(text)) {
  for (const char c : text_) {
    if (c == '*') {
      if (tokens_.empty() || tokens_.back().kind != Token::Kind::AnyRun) {
        tokens_.push_back({Token::Kind::AnyRun, {}});
      }
    } else if (c == '?') {
      tokens_.push_back({Token::Kind::AnyByte, {}});
    } else {
      if (tokens_.empty() || tokens_.back().kind != Token::Kind::Literal) {
        tokens_.push_back({Token::Kind::Literal, {}});
      }
      tokens_.back().literal.push_back(c);
    }
  }
}

// Walks the tokens over the subject; on a mismatch it lets the latest "*"
// swallow one more byte and retries from there. Going back to the latest "*"
// alone suffices, since every earlier token already matched at the earliest
// place it could.
bool GlobPattern::matches(std::string_view subject) const {
  std::size_t token = 0;
  std::size_t at = 0;
  std::optional<std::size_t> run_token;
  std::size_t run_end = 0;

  while (true) {
    if (token < tokens_.size()) {
      const Token& current = tokens_[token];
      switch (current.kind) {
        case Token::Kind::AnyRun:
          if (token + 1 == tokens_.size()) return true;  // a trailing "*" takes the rest
          run_token = token;
          run_end = at;
          ++token;
          continue;
        case Token::Kind::AnyByte:
          if (at < subject.size()) {
            ++at;
            ++token;
            continue;
          }
          break;
        case Token::Kind::Literal:
          if (subject.substr(at).starts_with(current.literal)) {
            at += current.literal.size();
            ++token;
            continue;
          }
          break;
      }
    } else if (at == subject.size()) {
      return true;
    }
    if (!run_token || run_end >= subject.size()) return false;
    ++run_end;
    at = run_end;
    token = *run_token + 1;
  }
}

}  // namespace shell::access
