/*
 * Formats COM result codes as hexadecimal text and copies wide text into CoTaskMem for callers
 * that free it.
 */
#include "shell/windows/com.hpp"

#include <cstdio>
#include <cstring>

#include "platform/windows_text.hpp"

namespace shell::windows {

std::string result_code(HRESULT result) {
  char code[11];
  // Two prefix characters, eight hex digits and the terminator fill the 11 chars; the cast keeps
  // the sign bit as a digit.
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return code;
}

std::string CoTaskString::text() const { return platform::detail::narrow(view()); }

LPWSTR cotask_copy(std::wstring_view text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
  copy[text.size()] = L'\0';
  return copy;
}

}  // namespace shell::windows
