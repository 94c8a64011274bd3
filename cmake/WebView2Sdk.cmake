# Microsoft's WebView2 SDK (NuGet package Microsoft.Web.WebView2) for the
# Windows backend: its headers and its x64 loader DLL. Nothing of the package
# lives in the repository. Either ZELVO_WEBVIEW2_SDK_DIR names an unpacked
# copy of the package, or the NuGet client of the .NET SDK (`dotnet`) fetches
# the pinned version into the build tree. Without either the build stops.
#
# Gives the interface library `webview2_sdk` (the headers, with the shim folder
# webview2_sdk.hpp needs) and the variable ZELVO_WEBVIEW2_LOADER (the DLL).

set(ZELVO_WEBVIEW2_VERSION 1.0.2903.40)
set(ZELVO_WEBVIEW2_SDK_DIR "" CACHE PATH
  "Folder of an unpacked Microsoft.Web.WebView2 ${ZELVO_WEBVIEW2_VERSION} package; empty: fetch it with dotnet")

string(CONCAT zelvo_webview2_how_to
  "The Windows build needs Microsoft's WebView2 SDK, NuGet package Microsoft.Web.WebView2 ${ZELVO_WEBVIEW2_VERSION}. "
  "Either install the .NET SDK, whose `dotnet` client fetches it into the build tree, or unpack the package "
  "(a .nupkg is a zip file) and configure with -DZELVO_WEBVIEW2_SDK_DIR=<its folder>.")

# Fetches the pinned package into <build>/webview2-sdk/packages unless an
# earlier configure run already did, and sets `out_dir` to its folder.
function(zelvo_fetch_webview2_sdk out_dir)
  set(fetch_dir "${CMAKE_BINARY_DIR}/webview2-sdk")
  string(TOLOWER "${fetch_dir}/packages/Microsoft.Web.WebView2/${ZELVO_WEBVIEW2_VERSION}" package_dir)
  set(${out_dir} "${package_dir}" PARENT_SCOPE)
  if(EXISTS "${package_dir}/build/native/include/WebView2.h")
    return()
  endif()

  find_program(ZELVO_DOTNET dotnet)
  if(NOT ZELVO_DOTNET)
    message(FATAL_ERROR "No `dotnet` client found and ZELVO_WEBVIEW2_SDK_DIR is not set. ${zelvo_webview2_how_to}")
  endif()
  # A project needs a target framework to restore; the client's own major
  # version names one it knows.
  execute_process(COMMAND ${ZELVO_DOTNET} --version OUTPUT_VARIABLE dotnet_version
    RESULT_VARIABLE version_failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(version_failed OR NOT dotnet_version MATCHES "^([0-9]+)\\.")
    message(FATAL_ERROR "`${ZELVO_DOTNET} --version` gave no version (${dotnet_version}). ${zelvo_webview2_how_to}")
  endif()
  file(WRITE "${fetch_dir}/fetch/fetch.csproj" "<Project Sdk=\"Microsoft.NET.Sdk\">
  <PropertyGroup><TargetFramework>net${CMAKE_MATCH_1}.0</TargetFramework></PropertyGroup>
  <ItemGroup>
    <PackageDownload Include=\"Microsoft.Web.WebView2\" Version=\"[${ZELVO_WEBVIEW2_VERSION}]\" />
  </ItemGroup>
</Project>
")
  message(STATUS "Fetching Microsoft.Web.WebView2 ${ZELVO_WEBVIEW2_VERSION} with ${ZELVO_DOTNET}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1
            ${ZELVO_DOTNET} restore "${fetch_dir}/fetch/fetch.csproj" --packages "${fetch_dir}/packages"
    RESULT_VARIABLE restore_failed OUTPUT_VARIABLE restore_output ERROR_VARIABLE restore_output)
  if(restore_failed OR NOT EXISTS "${package_dir}/build/native/include/WebView2.h")
    message(FATAL_ERROR "`dotnet restore` could not fetch the WebView2 SDK:\n${restore_output}\n${zelvo_webview2_how_to}")
  endif()
endfunction()

if(ZELVO_WEBVIEW2_SDK_DIR)
  set(zelvo_webview2_dir "${ZELVO_WEBVIEW2_SDK_DIR}")
else()
  zelvo_fetch_webview2_sdk(zelvo_webview2_dir)
endif()

set(zelvo_webview2_include "${zelvo_webview2_dir}/build/native/include")
set(ZELVO_WEBVIEW2_LOADER "${zelvo_webview2_dir}/build/native/x64/WebView2Loader.dll")
foreach(needed "${zelvo_webview2_include}/WebView2.h" "${ZELVO_WEBVIEW2_LOADER}")
  if(NOT EXISTS "${needed}")
    message(FATAL_ERROR "The WebView2 SDK at ${zelvo_webview2_dir} has no ${needed}. ${zelvo_webview2_how_to}")
  endif()
endforeach()

# WebView2.h includes "EventToken.h", which mingw-w64 ships as eventtoken.h;
# on a case-sensitive file system a forwarding header under the SDK's name
# is the way to it.
set(zelvo_webview2_shims "${CMAKE_BINARY_DIR}/webview2-sdk/shims")
file(CONFIGURE OUTPUT "${zelvo_webview2_shims}/EventToken.h" CONTENT "#pragma once\n#include <eventtoken.h>\n")

add_library(webview2_sdk INTERFACE)
target_include_directories(webview2_sdk SYSTEM INTERFACE "${zelvo_webview2_include}" "${zelvo_webview2_shims}")

# zelvo_place_webview2_loader(<target>): the loader DLL beside the target's
# executable, where the program loads it from at run time.
function(zelvo_place_webview2_loader target)
  set(placed "$<TARGET_FILE_DIR:${target}>/WebView2Loader.dll")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${ZELVO_WEBVIEW2_LOADER}" "${placed}"
    COMMENT "Placing WebView2Loader.dll beside $<TARGET_FILE_NAME:${target}>")
endfunction()
