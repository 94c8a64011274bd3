# What the cross build for Windows (cmake/mingw-w64-x86_64.cmake) adds to the
# project: the resource compiler, and Wine as the way to run what it builds.
enable_language(RC)

# Microsoft's WebView2 SDK, which the Windows backend is built against.
include(${CMAKE_CURRENT_LIST_DIR}/WebView2Sdk.cmake)

# Test programs run under Wine (Debian's wine64), in a prefix of the build's
# own that the test run creates (tests/windows). WINEDEBUG=-all keeps Wine's
# own diagnostics out of the test output; the overrides keep Wine from asking
# for its Mono and Gecko add-ons, which no test needs, and from starting its
# debugger when a test's child process crashes on purpose.
find_program(ZELVO_WINE NAMES wine64 wine PATHS /usr/lib/wine REQUIRED)
set(ZELVO_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix the Windows tests run in")
set(CMAKE_CROSSCOMPILING_EMULATOR
  env WINEPREFIX=${ZELVO_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winedbg.exe= ${ZELVO_WINE})

# nlohmann-json is header-only, so the build machine's copy serves Windows
# too. It is seen through a folder that holds nothing but it: the rest of
# /usr/include belongs to the build machine and must stay out of sight.
set(ZELVO_HOST_HEADERS "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY ${ZELVO_HOST_HEADERS})
file(CREATE_LINK /usr/include/nlohmann ${ZELVO_HOST_HEADERS}/nlohmann SYMBOLIC)
include_directories(SYSTEM ${ZELVO_HOST_HEADERS})
# find_package(nlohmann_json) finds this package file, whose target names
# the same folder (the build machine's package file names /usr/include).
file(WRITE ${ZELVO_HOST_HEADERS}/cmake/nlohmann_jsonConfig.cmake [=[
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/..")
endif()
]=])
set(nlohmann_json_DIR ${ZELVO_HOST_HEADERS}/cmake CACHE PATH "nlohmann-json's package file for the Windows build" FORCE)
