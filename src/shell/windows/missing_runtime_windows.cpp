// The dialog shown over the window when no WebView2 runtime is installed.

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include "platform/platform.hpp"
#include "shell/windows/backend_windows.hpp"

namespace shell::windows {
namespace {

// Task dialogs come with Common Controls 6, which the program's manifest
// selects; looked up at run time, so a program without that manifest still
// starts and only this dialog fails.
using TaskDialogFunction = decltype(&TaskDialogIndirect);

HRESULT CALLBACK on_dialog_event(HWND dialog, UINT event, WPARAM, LPARAM, LONG_PTR) {
  // The dialog's only link is the download page.
  if (event == TDN_HYPERLINK_CLICKED)
    ShellExecuteW(dialog, L"open", std::wstring(kRuntimeDownloadUrl).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return S_OK;
}

}  // namespace

std::expected<void, std::string> show_missing_runtime_dialog(HWND owner, const std::wstring& title) {
  const ModuleHandle comctl32(LoadLibraryW(L"comctl32.dll"));
  const auto show = platform::find_export<TaskDialogFunction>(comctl32.get(), "TaskDialogIndirect");
  if (show == nullptr) return std::unexpected(std::string("the task dialog is not available"));
  // Short lines: some task dialogs (Wine's) break long ones inside words.
  const std::wstring content =
      L"This program needs the Microsoft Edge WebView2\n"
      L"runtime to show its page, and it is not installed\n"
      L"on this computer. Install it, then start the\n"
      L"program again.\n\n<a href=\"" +
      std::wstring(kRuntimeDownloadUrl) + L"\">Download the WebView2 runtime</a>";
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  // Escape, Alt+F4 and the title bar's close button close it too.
  config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_POSITION_RELATIVE_TO_WINDOW | TDF_ALLOW_DIALOG_CANCELLATION;
  config.dwCommonButtons = TDCBF_CLOSE_BUTTON;
  config.pszWindowTitle = title.c_str();
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszMainInstruction = L"The WebView2 runtime is missing";
  config.pszContent = content.c_str();
  config.pfCallback = on_dialog_event;
  if (const HRESULT result = show(&config, nullptr, nullptr, nullptr); FAILED(result))
    return std::unexpected("the dialog could not be shown (" + platform::OsError{.code = result}.describe() + ")");
  return {};
}

}  // namespace shell::windows
