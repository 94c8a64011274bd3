// A helper of the window tests, run under Wine beside zelvo.exe: Wine does
// not hand a window's size limits to X, so this program asks from the
// Windows side. It finds the top-level window with the given title that is
// not a dialog (the missing-runtime dialog has the same title), tries to
// shrink it to 1 x 1 pixels and to grow it to the given size, and prints the
// client size each attempt left ("shrunk 240x130", "grown 900x600").

#include <cstdio>
#include <cwchar>

#include <windows.h>

namespace {

void resize_and_report(HWND window, const char* attempt, int width, int height) {
  SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client{};
  GetClientRect(window, &client);
  std::printf("%s %ldx%ld\n", attempt, client.right, client.bottom);
}

HWND find_window(const wchar_t* title) {
  constexpr const wchar_t* kDialogClass = L"#32770";
  HWND found = nullptr;
  while ((found = FindWindowExW(nullptr, found, nullptr, title)) != nullptr) {
    wchar_t class_name[64];
    if (GetClassNameW(found, class_name, 64) == 0 || std::wcscmp(class_name, kDialogClass) != 0) return found;
  }
  return nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fputs("usage: window_limits <title> <grow width> <grow height>\n", stderr);
    return 2;
  }
  const HWND window = find_window(argv[1]);
  if (window == nullptr) {
    std::fputs("no such window\n", stderr);
    return 1;
  }
  resize_and_report(window, "shrunk", 1, 1);
  resize_and_report(window, "grown", std::wcstol(argv[2], nullptr, 10), std::wcstol(argv[3], nullptr, 10));
  return 0;
}
