/*
 * Declares the process DPI aware by trying ways from newest to oldest until the system accepts one
 * or reports that awareness is already set. It also converts logical sizes to physical pixels at a
 * window's DPI and adds the window frame. Newer functions are found by name in user32.dll or
 * shcore.dll at run time, so each has an older fallback.
 */
#include "shell/windows/dpi_windows.hpp"

#include <array>
#include <cmath>

#include <shellscalingapi.h>

#include "platform/windows_handle.hpp"

namespace shell::windows {
namespace {

HMODULE user32() { return GetModuleHandleW(L"user32.dll"); }

// shcore.dll came with Windows 8.1; it is loaded on first use and kept.
HMODULE shcore() {
  // Held in a function-local static, so the library is loaded once and freed at process exit.
  static const platform::Owned<HMODULE, FreeLibrary> module(LoadLibraryW(L"shcore.dll"));
  return module.get();
}

DpiAnswer declare_context(DPI_AWARENESS_CONTEXT context) {
  static const auto set_context = platform::find_export<decltype(&SetProcessDpiAwarenessContext)>(
      user32(), "SetProcessDpiAwarenessContext");
  if (set_context == nullptr) return DpiAnswer::Refused;
  if (set_context(context)) return DpiAnswer::Declared;
  // Access denied means the awareness was already set, which stops the chain instead of trying an
  // older form.
  return GetLastError() == ERROR_ACCESS_DENIED ? DpiAnswer::AlreadyAware : DpiAnswer::Refused;
}

DpiAnswer declare_through_shcore() {
  const auto set_awareness =
      platform::find_export<decltype(&SetProcessDpiAwareness)>(shcore(), "SetProcessDpiAwareness");
  if (set_awareness == nullptr) return DpiAnswer::Refused;
  const HRESULT result = set_awareness(PROCESS_PER_MONITOR_DPI_AWARE);
  if (SUCCEEDED(result)) return DpiAnswer::Declared;
  return result == E_ACCESSDENIED ? DpiAnswer::AlreadyAware : DpiAnswer::Refused;
}

DpiAnswer declare_system_aware() { return SetProcessDPIAware() ? DpiAnswer::Declared : DpiAnswer::Refused; }

}  // namespace

// The count includes the accepted form: refused, refused, then declared gives 3; four refusals
// give 4; an empty span gives 0.
std::size_t declare_first_accepted(std::span<const DpiDeclaration> forms) {
  std::size_t tried = 0;
  for (const DpiDeclaration& form : forms) {
    ++tried;
    if (form() != DpiAnswer::Refused) break;
  }
  return tried;
}

void declare_per_monitor_dpi_awareness() {
  const std::array<DpiDeclaration, 4> forms = {
      [] { return declare_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2); },
      [] { return declare_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE); },
      declare_through_shcore,
      declare_system_aware,
  };
  declare_first_accepted(forms);
}

UINT primary_monitor_dpi() {
  // The primary monitor is the one at the origin of the virtual screen.
  const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  if (const auto get_dpi = platform::find_export<decltype(&GetDpiForMonitor)>(shcore(), "GetDpiForMonitor")) {
    UINT dpi_x = 0;
    UINT dpi_y = 0;
    // Only the horizontal DPI is used; a zero counts as unreadable.
    if (SUCCEEDED(get_dpi(primary, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) && dpi_x != 0) return dpi_x;
  }
  // Before Windows 8.1 every monitor has the system's DPI.
  const platform::Owned<HDC, [](HDC dc) { ReleaseDC(nullptr, dc); }> screen(GetDC(nullptr));
  const int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSX) : 0;
  // A failed GetDC or a non-positive reading falls back to kDefaultDpi.
  return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

UINT window_dpi(HWND window) {
  static const auto get_dpi = platform::find_export<decltype(&GetDpiForWindow)>(user32(), "GetDpiForWindow");
  if (get_dpi != nullptr) {
    // Zero, as for a handle that is not a window, falls back to the primary monitor's DPI.
    if (const UINT dpi = get_dpi(window); dpi != 0) return dpi;
  }
  return primary_monitor_dpi();
}

int physical_pixels(double logical, UINT dpi) {
  // For example, 101 logical pixels at 120 DPI is 126.25, which rounds to 126.
  return static_cast<int>(std::lround(logical * dpi / kDefaultDpi));
}

SIZE outer_size(SIZE inner, DWORD style, DWORD ex_style, UINT dpi) {
  RECT frame{0, 0, inner.cx, inner.cy};
  static const auto adjust_for_dpi =
      platform::find_export<decltype(&AdjustWindowRectExForDpi)>(user32(), "AdjustWindowRectExForDpi");
  // Without the DPI-aware call, the frame is measured with the system's metrics and `dpi` goes
  // unused.
  if (adjust_for_dpi != nullptr)
    adjust_for_dpi(&frame, style, FALSE, ex_style, dpi);
  else
    AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

}  // namespace shell::windows
