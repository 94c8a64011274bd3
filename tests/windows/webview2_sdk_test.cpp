// The WebView2 SDK as the build provides it: its header compiles with
// mingw-w64 through webview2_sdk.hpp, interface ids reach __uuidof and
// IID_PPV_ARGS, and the loader placed beside zelvo.exe offers the two entry
// points the backend looks up.

#include "shell/windows/webview2_sdk.hpp"

#include <gtest/gtest.h>

#include <filesystem>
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

TEST(Webview2Sdk, TheLoaderBesideTheProgramOffersTheBackendsEntryPoints) {
  const auto loader = std::filesystem::path(ZELVO_EXE).parent_path() / "WebView2Loader.dll";
  HMODULE module = LoadLibraryW(loader.c_str());
  ASSERT_NE(module, nullptr) << loader;
  const auto version_query = reinterpret_cast<decltype(&GetAvailableCoreWebView2BrowserVersionString)>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "GetAvailableCoreWebView2BrowserVersionString")));
  ASSERT_NE(version_query, nullptr);
  EXPECT_NE(GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions"), nullptr);

  // This test bed has no WebView2 runtime: the query says the files are missing.
  LPWSTR version = nullptr;
  EXPECT_EQ(version_query(nullptr, &version), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(version, nullptr);
  FreeLibrary(module);
}

}  // namespace
