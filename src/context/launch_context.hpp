#pragma once
// Zelvo's compiled-in application context.

#include <string_view>

#include "context/config.hpp"
#include "shell/launch_context.hpp"

namespace zelvo {

// One object each in the program image, which the package identity refers to.
inline constexpr char kAuthors[] = "Osrik";
inline constexpr char kDescription[] = "Focus-zelvo \u2014 always on top";
inline constexpr char kBuildName[] = "zelvo";

// The texts that are parsed while the context is built. Tests hand in
// malformed ones to reach the failing road.
struct ParsedTexts {
  std::string_view app_host = zelvo::app_host();
  std::string_view version = kVersion;
};

// Builds the complete context from constants. A text that does not parse is
// a fatal failure carrying the parser's diagnostic; everything built up to
// then is released and no partial context leaves.
shell::LaunchContext build_launch_context(shell::EmptyAssets assets, const ParsedTexts& texts = {});

}  // namespace zelvo
