// The WebView2 SDK's header as the build provides it: it compiles with
// mingw-w64 through webview2_sdk.hpp, and interface ids reach __uuidof and
// IID_PPV_ARGS. (The loader is tested with the backend.)

#include "shell/windows/webview2_sdk.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring guid_text(const GUID& guid) {
  wchar_t text[39];
  return std::wstring(text, StringFromGUID2(guid, text, 39) - 1);
}

// The ids as the SDK's header spells them in MIDL_INTERFACE("...").
TEST(Webview2Sdk, UuidofGivesEachInterfaceTheIdOfItsDeclaration) {
  EXPECT_EQ(guid_text(__uuidof(ICoreWebView2)), L"{76ECEACB-0462-4D94-AC83-423A6793775E}");
  EXPECT_EQ(guid_text(__uuidof(ICoreWebView2Controller)), L"{4D00C0D1-9434-4EB6-8078-8697A560334F}");
  ICoreWebView2Settings9* settings = nullptr;
  auto&& [id, out] = std::pair(IID_PPV_ARGS(&settings));
  EXPECT_EQ(guid_text(id), L"{0528A73B-E92D-49F4-927A-E547DDDAA37D}");
  EXPECT_EQ(out, reinterpret_cast<void**>(&settings));
}

}  // namespace
