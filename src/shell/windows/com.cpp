#include "shell/windows/com.hpp"

#include <cstring>

#include "platform/windows_text.hpp"

namespace shell::windows {

std::string CoTaskString::text() const { return platform::detail::narrow(view()); }

LPWSTR cotask_copy(std::wstring_view text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
  copy[text.size()] = L'\0';
  return copy;
}

}  // namespace shell::windows
