/*
 * Checks what zelvo::build_launch_context produces with no overrides: the package identity and its
 * agreement with the config, and which optional parts stay absent. It also checks the compiled-in
 * window icon, an asset provider that holds nothing, and an authority store with ten manifests and
 * no grants. A malformed host or version override must end the process with code 101 and the
 * parser's own diagnostic.
 */
#include "context/launch_context.hpp"

#include "context/default_window_icon.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <type_traits>

namespace {

// Checked at compile time: the context is move-only, and its move constructor cannot throw.
static_assert(!std::is_copy_constructible_v<shell::LaunchContext>, "the context is moved, never copied");
static_assert(std::is_nothrow_move_constructible_v<shell::LaunchContext>);

TEST(LaunchContext, PackageIdentity) {
  const auto context = zelvo::build_launch_context({});
  const auto& package = context.package;
  EXPECT_EQ(package.name, "Zelvo");
  EXPECT_EQ(package.version, *shell::SemVer::parse("0.1.0"));
  EXPECT_TRUE(package.version.pre_release.empty());
  EXPECT_TRUE(package.version.build.empty());
  EXPECT_EQ(package.name, context.config.product_name);
  EXPECT_EQ(package.version.to_string(), context.config.version);
  EXPECT_EQ(package.authors, "Osrik");
  EXPECT_EQ(package.build_name, "zelvo");
  // The dash is U+2014: three bytes in UTF-8 for one character.
  EXPECT_EQ(package.description, "Focus-zelvo \xE2\x80\x94 always on top");
  // 29 bytes for 27 characters, because the three-byte dash adds two. The count below skips UTF-8
  // continuation bytes, whose top two bits are 10, so it counts characters.
  EXPECT_EQ(package.description.size(), 29u);
  EXPECT_EQ(std::count_if(package.description.begin(), package.description.end(),
                          [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }),
            27);
  // Referenced in place, not copied.
  EXPECT_EQ(package.description.data(), zelvo::kDescription);
}

TEST(LaunchContext, AbsentIsNotEmpty) {
  const auto context = zelvo::build_launch_context({});
  // Absent rather than present but empty: has_value must be false.
  EXPECT_FALSE(context.app_icon.has_value());
  EXPECT_FALSE(context.global_scripts.has_value());
  EXPECT_TRUE(std::holds_alternative<shell::BrownfieldPattern>(context.ipc_pattern));
}

TEST(LaunchContext, DefaultWindowIconIsTheCompiledInPixels) {
  const auto context = zelvo::build_launch_context({});
  ASSERT_TRUE(context.default_window_icon.has_value());
  const auto& icon = *context.default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  EXPECT_EQ(icon.rgba.size(), std::size_t{icon.width} * icon.height * 4);
  EXPECT_EQ(icon.rgba.data(), zelvo::default_window_icon_rgba().data());
}

TEST(LaunchContext, TheEmptyAssetProviderHoldsNothing) {
  const auto context = zelvo::build_launch_context({});
  ASSERT_NE(context.assets, nullptr);
  // The plain name, the empty key, a leading slash and a nested path all find nothing.
  for (const char* key : {"index.html", "", "/index.html", "assets/app.js"}) {
    EXPECT_FALSE(context.assets->get(key).has_value()) << key;
    EXPECT_TRUE(context.assets->csp_hashes(key).empty()) << key;
  }
  EXPECT_TRUE(context.assets->iterate().empty());
}

TEST(LaunchContext, StoreHoldsTenManifestsAndNoGrant) {
  const auto context = zelvo::build_launch_context({});
  EXPECT_EQ(context.authority.manifests.size(), 10u);
  EXPECT_TRUE(context.authority.allowed_commands.empty());
  EXPECT_TRUE(context.authority.denied_commands.empty());
}

// A malformed text ends the build with a fatal failure carrying the parser's
// diagnostic, as a real process: the context-builder road catches it, here
// the failure ends the process.
TEST(LaunchContextDeathTest, AMalformedTextIsAFatalFailureWithTheParsersDiagnostic) {
  // Parsing a URL with the bad host directly gives the diagnostic that the build's output must
  // contain, so the message is not spelled out here. EXPECT_EXIT runs the build in a child process
  // and matches its exit code and standard error.
  const auto bad_url = shell::url::Url::parse("https://bad host/?minimal=1");
  ASSERT_FALSE(bad_url);
  EXPECT_EXIT(zelvo::build_launch_context({}, {.app_host = "bad host"}), testing::ExitedWithCode(101),
              testing::HasSubstr(bad_url.error()));

  const auto bad_version = shell::SemVer::parse("0.1");
  ASSERT_FALSE(bad_version);
  EXPECT_EXIT(zelvo::build_launch_context({}, {.version = "0.1"}), testing::ExitedWithCode(101),
              testing::HasSubstr(bad_version.error()));
}

}  // namespace
