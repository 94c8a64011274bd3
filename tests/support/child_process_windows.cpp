#include "support/child_process.hpp"

#include "platform/windows_handle.hpp"
#include "platform/windows_text.hpp"

#include <windows.h>

namespace test_support {
namespace {

// __fastfail ends a process with this status.
constexpr DWORD status_stack_buffer_overrun = 0xC0000409;

// One command-line word as the C runtime splits it again: in quotes, with
// each quote and the backslashes before it escaped.
std::wstring quoted(const std::string& argument) {
  std::wstring word = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : platform::detail::widen(argument)) {
    if (c == L'\\') {
      ++backslashes;
    } else {
      if (c == L'"') word.append(backslashes + 1, L'\\');
      backslashes = 0;
    }
    word.push_back(c);
  }
  word.append(backslashes, L'\\');
  return word + L"\"";
}

}  // namespace

// The build has no sanitizers, so `asan_options` has nothing to replace.
Ended run_child(std::vector<std::string> arguments, const char*) {
  std::wstring command_line;
  for (const auto& argument : arguments) command_line += (command_line.empty() ? L"" : L" ") + quoted(argument);

  SECURITY_ATTRIBUTES inheritable{.nLength = sizeof(SECURITY_ATTRIBUTES), .lpSecurityDescriptor = nullptr,
                                  .bInheritHandle = TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) return Ended::not_started("CreatePipe failed");
  platform::UniqueHandle reader(read_end);
  platform::UniqueHandle writer(write_end);
  SetHandleInformation(reader.get(), HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writer.get();
  startup.hStdError = writer.get();
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &started)) {
    return Ended::not_started("CreateProcessW failed: " + std::to_string(GetLastError()));
  }
  platform::UniqueHandle process(started.hProcess);
  platform::UniqueHandle thread(started.hThread);
  writer.close();  // the child holds the only write end now, so reading ends with it

  Ended ended;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(reader.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) ended.output.append(buffer, got);
  // The C runtime writes text streams with CRLF line ends; read them as text.
  for (std::size_t at = 0; (at = ended.output.find("\r\n", at)) != std::string::npos;) ended.output.erase(at, 1);
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  // An exception status (0xC...) means the system ended the process.
  if (code < 0xC0000000) ended.exit_code = static_cast<int>(code);
  ended.failed_fast = code == status_stack_buffer_overrun;
  return ended;
}

}  // namespace test_support
