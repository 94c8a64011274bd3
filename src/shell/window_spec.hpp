#pragma once
// The settings of one window and the web view inside it. Every member's
// default is the value a window gets when the setting is left out.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/url/url.hpp"

namespace shell {

// The caption of a window whose title is left out.
inline constexpr std::string_view kDefaultWindowTitle = "Untitled window";

// Where a web view goes first: a page of the application's own content, an
// external URL, or a URL on one of the shell's custom protocols.
struct AppPath {
  std::filesystem::path path = "index.html";
  bool operator==(const AppPath&) const = default;
};
struct ExternalUrl {
  url::Url url{};
  bool operator==(const ExternalUrl&) const = default;
};
struct CustomProtocolUrl {
  url::Url url{};
  bool operator==(const CustomProtocolUrl&) const = default;
};
using WebviewUrl = std::variant<AppPath, ExternalUrl, CustomProtocolUrl>;

// A margin in physical pixels that keeps a window inside its monitor.
struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};
// Either a plain switch or a margin.
using PreventOverflow = std::variant<bool, PhysicalSize>;

struct LogicalPosition {
  double x = 0;
  double y = 0;
  bool operator==(const LogicalPosition&) const = default;
};

struct Color {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  bool operator==(const Color&) const = default;
};

enum class Theme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class BackgroundThrottling { Disabled, Suspend, Throttle };
enum class ScrollBarStyle { Default, FluentOverlay };

enum class WindowEffect { Mica, Acrylic, Blur, Tabbed };
enum class WindowEffectState { FollowsWindowActiveState, Active, Inactive };
struct WindowEffects {
  std::vector<WindowEffect> effects{};
  std::optional<WindowEffectState> state{};
  std::optional<double> radius{};
  std::optional<Color> color{};
  bool operator==(const WindowEffects&) const = default;
};

// Sizes and positions are logical pixels (physical pixels at 96 DPI).
struct WindowSpec {
  std::string label = "main";
  bool create = true;
  WebviewUrl url = AppPath{};
  std::optional<std::string> user_agent{};
  bool drag_drop_enabled = true;
  bool center = false;
  std::optional<double> x{};
  std::optional<double> y{};
  double width = 800;
  double height = 600;
  std::optional<double> min_width{};
  std::optional<double> min_height{};
  std::optional<double> max_width{};
  std::optional<double> max_height{};
  std::optional<PreventOverflow> prevent_overflow{};
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title{kDefaultWindowTitle};
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> window_class_name{};
  std::optional<Theme> theme{};
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  std::optional<LogicalPosition> traffic_light_position{};
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier{};
  std::optional<std::string> additional_browser_args{};
  bool shadow = true;
  std::optional<WindowEffects> window_effects{};
  bool incognito = false;
  std::optional<std::string> parent{};
  std::optional<url::Url> proxy_url{};
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  std::optional<bool> devtools{};
  std::optional<Color> background_color{};
  std::optional<BackgroundThrottling> background_throttling{};
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  std::optional<std::filesystem::path> data_directory{};
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier{};
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;
  std::optional<std::string> activity_name{};
  std::optional<std::string> created_by_activity_name{};
  std::optional<std::string> requested_by_scene_identifier{};
  bool general_autofill_enabled = true;

  bool operator==(const WindowSpec&) const = default;
};

}  // namespace shell
