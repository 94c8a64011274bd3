// The window and the child window its web view lives in, from the window's
// settings. Sizes in the settings are logical pixels, scaled here by the DPI.
// No position is set: Windows places the window. Settings this backend does
// not list here stay unapplied.

#include <cstdint>
#include <list>
#include <vector>

#include "platform/platform.hpp"
#include "platform/windows_text.hpp"
#include "shell/launch_context.hpp"
#include "shell/window_spec.hpp"
#include "shell/windows/backend_windows.hpp"
#include "shell/windows/dpi_windows.hpp"

namespace shell::windows {
namespace {

using BitmapHandle = platform::Owned<HBITMAP, DeleteObject>;

// The record stored in the window's user data; it is null before WM_NCCREATE stores it and after
// WM_NCDESTROY clears it.
OpenWindow* open_window_of(HWND window) {
  return reinterpret_cast<OpenWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Both classes hand their record over in CreateWindowExW's last argument.
OpenWindow* keep_record(HWND window, UINT message, LPARAM lparam) {
  // WM_NCCREATE is where CREATESTRUCTW arrives, so the record is stored once here and read back
  // for every later message; messages sent earlier, such as a top-level window's WM_GETMINMAXINFO,
  // find none.
  if (message == WM_NCCREATE) {
    const auto* created = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
  }
  return open_window_of(window);
}

// Routes the top-level window's messages to its record: size limits, DPI changes, fitting and
// moving the web view, focus, and a two-step teardown.
LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  OpenWindow* open = keep_record(window, message, lparam);
  if (open == nullptr) return DefWindowProcW(window, message, wparam, lparam);  // before WM_NCCREATE
  switch (message) {
    case WM_GETMINMAXINFO:
      // lparam points to Windows' MINMAXINFO, which limit_tracking edits in place.
      open->limit_tracking(*reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_DPICHANGED: {
      // The suggested rectangle is already scaled for the new DPI; applying it resizes the window,
      // and the WM_SIZE that follows refits the web view area.
      const RECT& suggested = *reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE:
      open->fit_webview_area();
      return 0;
    case WM_MOVE:
      // The host can be absent, before create_window starts it or after WM_DESTROY resets it.
      if (open->webview) open->webview->moved();
      return 0;
    case WM_SETFOCUS:
      if (open->webview) open->webview->focus();
      return 0;
    case WM_DESTROY:
      open->webview.reset();  // while its window is still there
      return 0;
    case WM_NCDESTROY: {
      // The window's last message: its record goes with it.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      // The default handling runs while the record is still in place, and forget is the last use
      // of the record in this call.
      const LRESULT result = DefWindowProcW(window, message, wparam, lparam);
      open->backend->forget(*open);
      return result;
    }
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

// The child window that hosts the web view. Its only own work is to clear webview_area when it is
// destroyed, so that fit_webview_area stops using it.
LRESULT CALLBACK webview_area_procedure(HWND area, UINT message, WPARAM wparam, LPARAM lparam) {
  OpenWindow* open = keep_record(area, message, lparam);
  if (open != nullptr && message == WM_NCDESTROY) open->webview_area = nullptr;
  return DefWindowProcW(area, message, wparam, lparam);
}

// The window's frame from its settings.
DWORD window_style(const WindowSpec& spec) {
  // WS_CLIPCHILDREN keeps the window from painting over its child window.
  DWORD style = WS_CLIPCHILDREN;
  // A decorated window gets a caption and system menu; an undecorated one is a popup, which
  // WS_THICKFRAME can still give a sizing border.
  if (spec.decorations) style |= WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  else style |= WS_POPUP;
  if (spec.resizable) style |= WS_THICKFRAME;
  if (spec.minimizable) style |= WS_MINIMIZEBOX;
  if (spec.maximizable) style |= WS_MAXIMIZEBOX;
  return style;
}

DWORD window_ex_style(const WindowSpec& spec) {
  // A tool window stays off the taskbar; WS_EX_APPWINDOW puts the window on it.
  DWORD style = spec.skip_taskbar ? WS_EX_TOOLWINDOW : WS_EX_APPWINDOW;
  if (spec.always_on_top) style |= WS_EX_TOPMOST;
  return style;
}

}  // namespace

// Builds an icon from straight RGBA pixels. The byte count must be exactly width × height × 4; for
// example, 32×32 needs 4096 bytes.
std::expected<IconHandle, std::string> icon_from_pixels(const DefaultWindowIcon& icon) {
  const auto width = static_cast<LONG>(icon.width);
  const auto height = static_cast<LONG>(icon.height);
  if (icon.rgba.size() != static_cast<std::size_t>(width) * height * 4)
    return std::unexpected(std::string("the window icon's pixels do not match its size"));
  // A top-down 32-bit colour bitmap with its alpha channel, and an all-zero
  // mask, so the alpha channel alone decides what shows.
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = width;
  // A negative height makes the rows run top to bottom, the same order as the RGBA data.
  header.bV5Height = -height;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  // With these masks, each 32-bit pixel sits in memory as blue, green, red and alpha bytes, which
  // the loop below fills.
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  const BitmapHandle color(
      CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!color) return std::unexpected(std::string("unable to make the window icon's bitmap"));
  auto* bgra = static_cast<std::uint8_t*>(bits);
  for (std::size_t at = 0; at < icon.rgba.size(); at += 4) {
    // Red and blue swap places, while green and alpha stay: RGBA (10,20,30,255) becomes BGRA
    // (30,20,10,255).
    bgra[at + 0] = icon.rgba[at + 2];
    bgra[at + 1] = icon.rgba[at + 1];
    bgra[at + 2] = icon.rgba[at + 0];
    bgra[at + 3] = icon.rgba[at + 3];
  }
  // Monochrome rows are padded to 16 bits.
  const std::vector<std::uint8_t> zeros(static_cast<std::size_t>((width + 15) / 16 * 2) * height, 0);
  const BitmapHandle mask(CreateBitmap(width, height, 1, 1, zeros.data()));
  ICONINFO parts{.fIcon = TRUE, .xHotspot = 0, .yHotspot = 0, .hbmMask = mask.get(), .hbmColor = color.get()};
  IconHandle made(CreateIconIndirect(&parts));
  if (!made) return std::unexpected(std::string("unable to make the window icon"));
  return made;
}

// The icon is built first, so a bad icon fails before any class is registered. Both classes share
// one WNDCLASSEXW and differ in procedure, name and icon.
std::expected<std::unique_ptr<WindowClasses>, std::string> WindowClasses::register_classes(
    const DefaultWindowIcon* icon) {
  IconHandle made;
  if (icon != nullptr) {
    auto from_pixels = icon_from_pixels(*icon);
    if (!from_pixels) return std::unexpected(std::move(from_pixels.error()));
    made = std::move(*from_pixels);
  }
  // From here the classes object owns the icon, which the window class uses for as long as it is
  // registered.
  std::unique_ptr<WindowClasses> classes(new WindowClasses(std::move(made)));
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const WNDCLASSEXW window{
      .cbSize = sizeof(WNDCLASSEXW),
      .style = CS_HREDRAW | CS_VREDRAW,
      .lpfnWndProc = window_procedure,
      .cbClsExtra = 0,
      .cbWndExtra = 0,
      .hInstance = instance,
      .hIcon = classes->icon_.get(),
      .hCursor = LoadCursorW(nullptr, IDC_ARROW),
      .hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1),
      .lpszMenuName = nullptr,
      .lpszClassName = kWindow,
      .hIconSm = classes->icon_.get(),
  };
  // Each registration is recorded on its own. When one fails and classes is dropped, the
  // destructor unregisters only the class that did register.
  classes->window_registered_ = RegisterClassExW(&window) != 0;
  WNDCLASSEXW area = window;
  area.lpfnWndProc = webview_area_procedure;
  // The child class has no icon.
  area.hIcon = area.hIconSm = nullptr;
  area.lpszClassName = kWebviewArea;
  classes->area_registered_ = RegisterClassExW(&area) != 0;
  if (!classes->window_registered_ || !classes->area_registered_)
    return std::unexpected("unable to register the window classes: " + platform::last_os_error().describe());
  return classes;
}

WindowClasses::~WindowClasses() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  if (window_registered_) UnregisterClassW(kWindow, instance);
  if (area_registered_) UnregisterClassW(kWebviewArea, instance);
}

void OpenWindow::limit_tracking(MINMAXINFO& limits) const {
  // When neither minimum is set, Windows' own tracking limits stay.
  if (!min_width && !min_height) return;
  const HWND handle = window.get();
  const UINT dpi = window_dpi(handle);
  const SIZE inner{physical_pixels(min_width.value_or(0), dpi), physical_pixels(min_height.value_or(0), dpi)};
  const SIZE outer = outer_size(inner, static_cast<DWORD>(GetWindowLongPtrW(handle, GWL_STYLE)),
                                static_cast<DWORD>(GetWindowLongPtrW(handle, GWL_EXSTYLE)), dpi);
  // Only a minimum that was set is written. The 0 that was converted for a missing one never
  // reaches the limits.
  if (min_width) limits.ptMinTrackSize.x = outer.cx;
  if (min_height) limits.ptMinTrackSize.y = outer.cy;
}

// Keeps the child window and the web view at the parent's full client area. It runs on WM_SIZE and
// once after the child is made.
void OpenWindow::fit_webview_area() const {
  // webview_area is null before the child exists and after its WM_NCDESTROY.
  if (webview_area == nullptr) return;
  RECT client{};
  GetClientRect(window.get(), &client);
  MoveWindow(webview_area, 0, 0, client.right, client.bottom, TRUE);
  // The child sits at 0,0, so the parent's client rectangle is also the web view's bounds inside
  // the child.
  if (webview) webview->resize(RECT{0, 0, client.right, client.bottom});
}

// Registers the classes on first use, creates the window at its logical size scaled for the
// primary monitor, makes the child area, shows the window and starts the web view. Web view
// failures arrive later through webview_failed.
std::expected<void, std::string> WindowsBackend::create_window(const WindowSetup& setup) {
  // The classes are registered once, with the icon from the first window's setup; icons in later
  // setups are not read.
  if (!classes_) {
    auto registered = WindowClasses::register_classes(setup.icon);
    if (!registered) return std::unexpected(std::move(registered.error()));
    classes_ = std::move(*registered);
  }
  const WindowSpec& spec = setup.spec;
  const DWORD style = window_style(spec);
  const DWORD ex_style = window_ex_style(spec);
  // With no position of its own the window opens on the primary monitor.
  const UINT dpi = primary_monitor_dpi();
  const SIZE outer = outer_size({physical_pixels(spec.width, dpi), physical_pixels(spec.height, dpi)}, style,
                                ex_style, dpi);

  // The record is added before CreateWindowExW because the window procedure gets its address
  // during creation, and it keeps using that address until WM_NCDESTROY.
  OpenWindow& open = windows_.emplace_back(OpenWindow{.backend = this,
                                                      .min_width = spec.min_width,
                                                      .min_height = spec.min_height,
                                                      .window = {},
                                                      .webview_area = nullptr,
                                                      .webview = {}});
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const HWND window = CreateWindowExW(ex_style, WindowClasses::kWindow, platform::detail::widen(spec.title).c_str(),
                                      style, CW_USEDEFAULT, CW_USEDEFAULT, outer.cx, outer.cy, nullptr, nullptr,
                                      instance, &open);
  // Removing the record here leaves windows_ with no entry that lacks a window.
  if (window == nullptr) {
    // Unless a window that got as far as its last message took its record along.
    std::erase_if(windows_, [&open](const OpenWindow& made) { return &made == &open; });
    return std::unexpected("unable to create the window: " + platform::last_os_error().describe());
  }
  // Only now does the record take ownership of the handle; until this point it held an empty one.
  open.window.reset(window);
  if (spec.always_on_top)  // topmost again, in front of every topmost window
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Greying SC_CLOSE also disables the close button on the title bar.
  if (!spec.closable) EnableMenuItem(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);

  // The child starts at 0×0 and is sized by fit_webview_area just below. It gets the same record
  // so that its procedure can clear webview_area.
  open.webview_area = CreateWindowExW(0, WindowClasses::kWebviewArea, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                      0, 0, 0, 0, window, nullptr, instance, &open);
  if (open.webview_area == nullptr)
    return std::unexpected("unable to create the web view's window: " + platform::last_os_error().describe());
  open.fit_webview_area();

  if (spec.visible) {
    // SW_SHOWNOACTIVATE shows the window without taking activation from the window that has it.
    ShowWindow(window, spec.focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE);
    UpdateWindow(window);
  }
  if (missing_runtime_) end_for_missing_runtime(window, *missing_runtime_);
  // The failure callback holds the window handle, not the record, and can run before start
  // returns.
  open.webview = WebviewHost::start(loader_.create_environment, open.webview_area, setup,
                                    [this, window](const WebviewFailure& failure) { webview_failed(window, failure); });
  return {};
}

}  // namespace shell::windows
