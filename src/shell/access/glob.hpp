#pragma once
// Glob patterns over labels and over a page URL's serialized text: "*" stands
// for any run of bytes (the empty one too), "?" for exactly one byte, and
// every other byte for itself. There is no escape character.

#include <string>
#include <string_view>
#include <vector>

namespace shell::access {

class GlobPattern {
 public:
  explicit GlobPattern(std::string text);

  const std::string& text() const { return text_; }
  bool matches(std::string_view subject) const;

  // Two patterns are the same when their texts are; the compiled form follows.
  friend bool operator==(const GlobPattern& a, const GlobPattern& b) { return a.text_ == b.text_; }

 private:
  // The compiled form: literal runs, single-byte wildcards and run wildcards,
  // with neighbouring "*" folded into one.
  struct Token {
    enum class Kind { Literal, AnyByte, AnyRun } kind;
    std::string literal;  // only for Kind::Literal
  };

  std::string text_;
  std::vector<Token> tokens_;
};

}  // namespace shell::access
