#pragma once
// Owned Windows handles, each released once when dropped (move-only), and
// functions of DLLs looked up at run time.

#include <memory>
#include <type_traits>
#include <utility>

#include <windows.h>

namespace platform {

// Releases a handle with the system function that owns its kind.
template <auto release>
struct ReleaseWith {
  template <class T>
  void operator()(T* handle) const {
    release(handle);
  }
};

// A handle of a pointer type (HWND, HICON, HMODULE, ...) and the function
// that releases it: Owned<HWND, DestroyWindow>.
template <class Handle, auto release>
  requires std::is_pointer_v<Handle>
using Owned = std::unique_ptr<std::remove_pointer_t<Handle>, ReleaseWith<release>>;

// A function that a DLL may or may not export, found at run time; null when
// the module is null or lacks it. GetProcAddress hands back a generic function
// pointer; the cast goes through void(*)(), the one function type every other
// may be cast from and back.
template <class Function>
Function find_export(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// A kernel handle (a thread, a process, a pipe end), closed when dropped.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { close(); }

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

  // Closes the handle now rather than when dropped.
  void close() {
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace platform
