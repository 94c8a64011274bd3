#pragma once
// The options the WebView2 environment is created with. The SDK's own
// options object needs WRL, which mingw-w64 lacks, so this is ours: it
// implements the first options interface only, and the loader takes the
// defaults of the later ones (which it asks for and is refused).

#include <string_view>

#include "shell/windows/com.hpp"
#include "shell/windows/webview2_sdk.hpp"

namespace shell::windows {

// Three browser features off, and media allowed to play without a gesture.
inline constexpr std::wstring_view kBrowserArguments =
    L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
    L"--autoplay-policy=no-user-gesture-required";

// The runtime release the SDK of this build was made for (its
// CORE_WEBVIEW_TARGET_PRODUCT_VERSION), which WebView2's own options object
// also asks the loader for.
inline constexpr std::wstring_view kTargetBrowserVersion = L"131.0.2903.40";

// Options with kBrowserArguments, the user's interface language (an empty
// language), kTargetBrowserVersion and no single sign-on.
UniqueCom<ICoreWebView2EnvironmentOptions> make_environment_options();

}  // namespace shell::windows
