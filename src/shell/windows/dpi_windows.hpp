#pragma once
// DPI awareness and scaling. The newer calls are looked up at run time, so
// the program still starts on systems that lack them and falls back to the
// older forms.

#include <functional>
#include <span>

#include <windows.h>

namespace shell::windows {

// What the system said to one way of declaring the process DPI aware.
enum class DpiAnswer {
  Declared,
  AlreadyAware,  // the awareness was set before (a manifest, the system): nothing to do
  Refused,       // this form is unknown or rejected: try the next
};
using DpiDeclaration = std::function<DpiAnswer()>;

// Tries the forms in order until one is declared or the process is found
// already aware; a refusal by every form leaves the system's default and is
// not a failure. Returns how many forms were tried.
std::size_t declare_first_accepted(std::span<const DpiDeclaration> forms);

// Per-monitor v2, then per-monitor (both SetProcessDpiAwarenessContext), then
// shcore's per-monitor SetProcessDpiAwareness, then SetProcessDPIAware.
void declare_per_monitor_dpi_awareness();

inline constexpr UINT kDefaultDpi = USER_DEFAULT_SCREEN_DPI;

// The primary monitor's effective DPI; 96 when it cannot be read.
UINT primary_monitor_dpi();
// The DPI the window is drawn at now.
UINT window_dpi(HWND window);

// Logical pixels at `dpi`, to the nearest whole physical pixel.
int physical_pixels(double logical, UINT dpi);
// The outer size of a window with the given styles whose client area has
// `inner` physical pixels at `dpi`.
SIZE outer_size(SIZE inner, DWORD style, DWORD ex_style, UINT dpi);

}  // namespace shell::windows
