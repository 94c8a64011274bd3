/*
 * Checks the shell configuration built by zelvo::shell_config from a host name, and the bundle
 * settings from zelvo::bundle_settings, against fixed expected values. zelvo_config unwraps the
 * expected-style result and reports the error text to the calling test if building failed. Two
 * accessors pull the frontend and window URLs out of their variants for the URL checks. The tests
 * compare the built window with a default-constructed WindowSpec, compare URL parts and origins,
 * tell empty containers apart from absent optionals, and follow a malformed host through to the
 * URL parser's own diagnostic.
 */
#include "context/config.hpp"

#include <gtest/gtest.h>

namespace {

using shell::url::Url;

shell::ShellConfig zelvo_config() {
  auto config = zelvo::shell_config("zelvo.example");
  // EXPECT rather than ASSERT, because gtest's fatal assertions only compile inside functions
  // returning void; the failure is still recorded against the test that called this helper.
  EXPECT_TRUE(config) << config.error();
  return std::move(*config);
}

const Url& frontend_of(const shell::ShellConfig& config) {
  // std::get throws std::bad_variant_access if the frontend location holds another alternative,
  // which fails the calling test with an exception instead of a comparison message.
  return std::get<Url>(*config.build.frontend_location);
}

const Url& window_url_of(const shell::WindowSpec& window) {
  // Throws the same way if the window's URL is not an ExternalUrl, so the URL tests rely on the
  // built window pointing at an external address.
  return std::get<shell::ExternalUrl>(window.url).url;
}

// Pins the value every WindowSpec field takes when left out, so the next test's count of seven
// differences rests on known defaults.
TEST(WindowSpec, LeftOutSettingsTakeTheShellsDefaults) {
  const shell::WindowSpec left_out{};
  EXPECT_EQ(left_out.label, "main");
  EXPECT_TRUE(left_out.create);
  EXPECT_EQ(left_out.url, shell::WebviewUrl{shell::AppPath{"index.html"}});
  EXPECT_EQ(left_out.width, 800);
  EXPECT_EQ(left_out.height, 600);
  // Each size bound is an optional that stays empty by default; any one of them set would make
  // this true.
  EXPECT_FALSE(left_out.min_width || left_out.min_height || left_out.max_width || left_out.max_height);
  EXPECT_EQ(left_out.title, shell::kDefaultWindowTitle);
  EXPECT_FALSE(left_out.always_on_top);
  EXPECT_TRUE(left_out.resizable && left_out.decorations && left_out.visible && left_out.focus &&
              left_out.shadow && left_out.drag_drop_enabled && left_out.general_autofill_enabled);
  EXPECT_FALSE(left_out.devtools.has_value());
  EXPECT_FALSE(left_out.x.has_value() || left_out.y.has_value());
}

TEST(WindowSpec, ZelvosWindowDiffersFromTheDefaultInExactlySevenSettings) {
  const auto config = zelvo_config();
  ASSERT_EQ(config.app.windows.size(), 1u);
  const auto& window = config.app.windows.front();
  EXPECT_TRUE(window.create);

  // The default record with the seven settings changed is Zelvo's record;
  // each of the seven really differs from its default.
  const shell::WindowSpec left_out{};
  // Starting from a copy of the defaults and changing only seven fields makes the equality below
  // fail if any other field of the built window departs from its default.
  shell::WindowSpec expected = left_out;
  expected.url = shell::ExternalUrl{*Url::parse("https://zelvo.example/?minimal=1")};
  expected.width = 420;
  expected.height = 210;
  expected.min_width = 240;
  expected.min_height = 130;
  expected.title = "Zelvo";
  expected.always_on_top = true;
  EXPECT_EQ(window, expected);

  // These guard the other direction: a field listed above but set back to its default value would
  // still pass the equality, so each is checked to really differ.
  EXPECT_NE(window.url, left_out.url);
  EXPECT_NE(window.width, left_out.width);
  EXPECT_NE(window.height, left_out.height);
  EXPECT_NE(window.min_width, left_out.min_width);
  EXPECT_NE(window.min_height, left_out.min_height);
  EXPECT_NE(window.title, left_out.title);
  EXPECT_NE(window.always_on_top, left_out.always_on_top);
}

TEST(ShellConfig, IdentityAndUrls) {
  const auto config = zelvo_config();
  EXPECT_EQ(config.product_name, "Zelvo");
  EXPECT_EQ(config.version, "0.1.0");
  EXPECT_EQ(config.identifier, "com.quorbel.zelvo");
  // schema and main_binary_name are optionals the built configuration leaves empty.
  EXPECT_FALSE(config.schema || config.main_binary_name);

  const auto& page = window_url_of(config.app.windows.front());
  const auto& frontend = frontend_of(config);
  EXPECT_EQ(page.href(), "https://zelvo.example/?minimal=1");
  EXPECT_EQ(frontend.href(), "https://zelvo.example/");
  // Both URLs have the root path; only the page carries a query, and query() gives its text
  // without the leading '?', while the frontend's is an empty optional.
  EXPECT_EQ(page.path(), "/");
  EXPECT_EQ(frontend.path(), "/");
  EXPECT_EQ(page.query(), "minimal=1");
  EXPECT_FALSE(frontend.query().has_value());
}

TEST(ShellConfig, TheWindowsPageSharesTheFrontendsOriginAndOtherHostsDoNot) {
  const auto config = zelvo_config();
  const auto local = frontend_of(config).origin();
  EXPECT_TRUE(window_url_of(config.app.windows.front()).origin().same_origin(local));
  // Each case differs from the frontend's origin in exactly one part: the host, the scheme, the
  // port, or a host that merely starts with the frontend's host.
  for (const char* other : {"https://other.example/", "http://zelvo.example/", "https://zelvo.example:8443/",
                            "https://zelvo.example.other/"}) {
    EXPECT_FALSE(Url::parse(other)->origin().same_origin(local)) << other;
  }
}

// Each check separates a value that is present but empty (an empty container, a cleared flag) from
// an optional left absent.
TEST(ShellConfig, PresentButEmptyIsNotAbsent) {
  const auto config = zelvo_config();
  EXPECT_TRUE(config.plugins.empty());
  EXPECT_TRUE(config.app.security.capabilities.empty());
  EXPECT_FALSE(config.app.tray_icon.has_value());
  EXPECT_FALSE(config.app.security.freeze_prototype);
  EXPECT_FALSE(config.app.security.csp.has_value());
  EXPECT_TRUE(std::holds_alternative<shell::BrownfieldPattern>(config.app.security.pattern));
  // The asset scope is a variant; std::get throws unless it holds a path list, which must then be
  // empty.
  const auto& scope = std::get<std::vector<std::filesystem::path>>(config.app.security.asset_protocol.scope);
  EXPECT_TRUE(scope.empty());
  EXPECT_FALSE(config.app.security.asset_protocol.enable);
  EXPECT_FALSE(config.build.dev_url.has_value());
}

TEST(BundleSettings, IconsAndInstallModeAndEmptyMaps) {
  const auto bundle = zelvo::bundle_settings();
  EXPECT_TRUE(bundle.active);
  EXPECT_EQ(bundle.icon, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                    "icons/128x128@2x.png", "icons/icon.ico"}));
  EXPECT_FALSE(std::holds_alternative<shell::FixedRuntime>(bundle.windows_bundle.webview2_install_mode));
  // The silent flag is part of the comparison, so a bootstrapper without it would not match.
  EXPECT_EQ(bundle.windows_bundle.webview2_install_mode,
            shell::Webview2InstallMode{shell::DownloadBootstrapper{.silent = true}});
  EXPECT_TRUE(bundle.linux_bundle.appimage.files.empty());
  EXPECT_TRUE(bundle.linux_bundle.deb.files.empty());
  EXPECT_TRUE(bundle.linux_bundle.rpm.files.empty());
  EXPECT_TRUE(bundle.macos_bundle.files.empty());
  EXPECT_FALSE(bundle.macos_bundle.dmg.window_position.has_value());
  EXPECT_EQ(bundle.macos_bundle.minimum_system_version, "10.13");
  EXPECT_EQ(bundle.linux_bundle.rpm.release, "1");
  EXPECT_EQ(bundle.android_bundle.min_sdk_version, 24u);
}

TEST(ShellConfig, AMalformedHostStopsAtTheWindowUrlWithTheParsersDiagnostic) {
  auto config = zelvo::shell_config("bad host");
  ASSERT_FALSE(config);
  auto direct = Url::parse("https://bad host/?minimal=1");
  ASSERT_FALSE(direct);
  // The error is the parser's diagnostic for the same URL, prefixed with the quoted URL, which
  // shows the builder stops at the window URL and passes the parser's text through unchanged.
  EXPECT_EQ(config.error(), "window URL \"https://bad host/?minimal=1\": " + direct.error());
}

}  // namespace
