#pragma once
// COM as the web-view host uses it: an owned interface reference, an owned
// CoTaskMem wide string (how WebView2 hands out texts), and the reference
// counting and interface lookup of the COM objects we implement ourselves.
// All of them move-only.

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <windows.h>

namespace shell::windows {

// A COM result as its code, "0x80070002".
std::string result_code(HRESULT result);

// One reference to a COM interface, released when dropped.
template <class Interface>
class UniqueCom {
 public:
  UniqueCom() = default;
  // Takes over the reference the caller holds.
  explicit UniqueCom(Interface* adopted) : ptr_(adopted) {}
  // Takes a reference of its own to an interface lent for a call.
  static UniqueCom share(Interface* lent) {
    if (lent != nullptr) lent->AddRef();
    return UniqueCom(lent);
  }
  UniqueCom(UniqueCom&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  UniqueCom& operator=(UniqueCom&& other) noexcept {
    if (this != &other) {
      reset();
      ptr_ = std::exchange(other.ptr_, nullptr);
    }
    return *this;
  }
  UniqueCom(const UniqueCom&) = delete;
  UniqueCom& operator=(const UniqueCom&) = delete;
  ~UniqueCom() { reset(); }

  Interface* get() const { return ptr_; }
  Interface* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

  // For an out parameter: drops what is held and receives the new reference.
  Interface** put() {
    reset();
    return &ptr_;
  }
  void reset() {
    if (ptr_ != nullptr) std::exchange(ptr_, nullptr)->Release();
  }

  // The object's `Other` interface, or nothing when it has none (a runtime
  // older than the interface).
  template <class Other>
  UniqueCom<Other> query() const {
    UniqueCom<Other> other;
    if (ptr_ != nullptr) ptr_->QueryInterface(__uuidof(Other), reinterpret_cast<void**>(other.put()));
    return other;
  }

 private:
  Interface* ptr_ = nullptr;
};

// A wide string allocated with CoTaskMemAlloc, freed when dropped.
class CoTaskString {
 public:
  CoTaskString() = default;
  CoTaskString(CoTaskString&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
  CoTaskString& operator=(CoTaskString&& other) noexcept {
    if (this != &other) {
      CoTaskMemFree(text_);
      text_ = std::exchange(other.text_, nullptr);
    }
    return *this;
  }
  CoTaskString(const CoTaskString&) = delete;
  CoTaskString& operator=(const CoTaskString&) = delete;
  ~CoTaskString() { CoTaskMemFree(text_); }

  LPWSTR* put() {
    CoTaskMemFree(std::exchange(text_, nullptr));
    return &text_;
  }
  // Empty when nothing was received.
  std::wstring_view view() const { return text_ != nullptr ? std::wstring_view(text_) : std::wstring_view(); }
  // UTF-8.
  std::string text() const;

 private:
  LPWSTR text_ = nullptr;
};

// A CoTaskMem copy of `text`, for a getter that hands out a string its
// caller frees; null when memory runs out.
LPWSTR cotask_copy(std::wstring_view text);

// IUnknown for an object of ours that implements `Interface` and, through
// it, the interfaces it derives from, named in `Bases`. It starts with one
// reference, which its creator adopts.
template <class Interface, class... Bases>
class ComObject : public Interface {
 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (!implements(id)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *out = static_cast<Interface*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;
  virtual bool implements(REFIID id) const {
    return id == __uuidof(IUnknown) || id == __uuidof(Interface) || ((id == __uuidof(Bases)) || ...);
  }

 private:
  std::atomic<ULONG> references_{1};
};

// A WebView2 completion or event handler: every one is an interface with the
// single method Invoke(first, second), which here calls a function.
template <class Handler, class Method = decltype(&Handler::Invoke)>
class Callback;
template <class Handler, class Declaring, class First, class Second>
class Callback<Handler, HRESULT (Declaring::*)(First, Second)> final : public ComObject<Handler> {
 public:
  using Function = std::function<HRESULT(First, Second)>;
  explicit Callback(Function function) : function_(std::move(function)) {}

  HRESULT STDMETHODCALLTYPE Invoke(First first, Second second) override { return function_(first, second); }

 private:
  Function function_;
};

template <class Handler>
UniqueCom<Handler> callback(typename Callback<Handler>::Function function) {
  return UniqueCom<Handler>(new Callback<Handler>(std::move(function)));
}

}  // namespace shell::windows
