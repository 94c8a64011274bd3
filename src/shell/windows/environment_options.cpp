/*
 * Supplies our own environment options object: a reference-counted COM object holding three
 * strings and a flag. The WebView2 loader reads them through get_ methods, which hand out
 * CoTaskMem copies the caller frees, and changes them through put_ methods.
 */
#include "shell/windows/environment_options.hpp"

#include <string>

namespace shell::windows {
namespace {

HRESULT hand_out(const std::wstring& text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = cotask_copy(text);
  // A failed copy leaves *out null and reports E_OUTOFMEMORY.
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT take(std::wstring& text, LPCWSTR value) {
  // A null value stores the empty string; setting never fails.
  text = value != nullptr ? value : L"";
  return S_OK;
}

class EnvironmentOptions final : public ComObject<ICoreWebView2EnvironmentOptions> {
 public:
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return hand_out(arguments_, value); }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override { return take(arguments_, value); }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return hand_out(language_, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return take(language_, value); }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return hand_out(target_version_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    return take(target_version_, value);
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (allow == nullptr) return E_POINTER;
    *allow = single_sign_on_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    single_sign_on_ = allow;
    return S_OK;
  }

 private:
  // These start from the header's constants, so a getter called before any put returns them.
  std::wstring arguments_{kBrowserArguments};
  std::wstring language_;
  std::wstring target_version_{kTargetBrowserVersion};
  BOOL single_sign_on_ = FALSE;
};

}  // namespace

UniqueCom<ICoreWebView2EnvironmentOptions> make_environment_options() {
  // The object starts with one reference, adopted here; the last Release deletes it.
  return UniqueCom<ICoreWebView2EnvironmentOptions>(new EnvironmentOptions);
}

}  // namespace shell::windows
