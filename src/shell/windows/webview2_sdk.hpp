#pragma once
// Microsoft's WebView2.h as the Windows backend includes it. The header is
// written for MSVC; with mingw-w64 two things need help, both kept here:
//  - it includes "EventToken.h", which mingw-w64 ships as <eventtoken.h>: the
//    build's forwarding header of that name (cmake/WebView2Sdk.cmake) leads
//    there on a case-sensitive file system;
//  - its interfaces are declared with MIDL_INTERFACE("guid"), which carries
//    the GUID into __uuidof only under MSVC. mingw-w64 emulates __uuidof (and
//    so IID_PPV_ARGS) with a template that needs a specialisation per
//    interface, or the link fails. The header itself defines each IID_<name>
//    constant, so each interface listed below is tied to its own constant and
//    no GUID is written out twice.
// The options header (WebView2EnvironmentOptions.h) is never included: it
// needs WRL, which mingw-w64 lacks.

#include <windows.h>

#include <WebView2.h>

// Every interface the backend (or a test fake of one) names by __uuidof or
// IID_PPV_ARGS, the handler interfaces of its COM objects included. An
// interface missing here fails to link as __mingw_uuidof<interface>.
#define ZELVO_WEBVIEW2_INTERFACES(X)                     \
  X(ICoreWebView2)                                      \
  X(ICoreWebView2_4)                                    \
  X(ICoreWebView2_22)                                   \
  X(ICoreWebView2Controller)                            \
  X(ICoreWebView2Controller4)                           \
  X(ICoreWebView2Environment)                           \
  X(ICoreWebView2EnvironmentOptions)                    \
  X(ICoreWebView2Settings)                              \
  X(ICoreWebView2Settings3)                             \
  X(ICoreWebView2Settings4)                             \
  X(ICoreWebView2Settings5)                             \
  X(ICoreWebView2Settings9)                             \
  X(ICoreWebView2Frame2)                                \
  X(ICoreWebView2WebResourceRequestedEventArgs)         \
  X(ICoreWebView2WebResourceRequestedEventArgs2)        \
  X(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler) \
  X(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler)  \
  X(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler) \
  X(ICoreWebView2NewWindowRequestedEventHandler)        \
  X(ICoreWebView2WindowCloseRequestedEventHandler)      \
  X(ICoreWebView2WebResourceRequestedEventHandler)      \
  X(ICoreWebView2WebMessageReceivedEventHandler)        \
  X(ICoreWebView2WebMessageReceivedEventArgs)           \
  X(ICoreWebView2NewWindowRequestedEventArgs)           \
  X(ICoreWebView2WebResourceRequest)                    \
  X(ICoreWebView2WebResourceResponse)                   \
  X(ICoreWebView2HttpRequestHeaders)                    \
  X(ICoreWebView2HttpHeadersCollectionIterator)         \
  X(ICoreWebView2Controller2)                           \
  X(ICoreWebView2Controller3)                           \
  X(ICoreWebView2Settings2)                             \
  X(ICoreWebView2Settings6)                             \
  X(ICoreWebView2Settings7)                             \
  X(ICoreWebView2Settings8)

#define ZELVO_WEBVIEW2_UUIDOF(Interface)                                                     \
  template <>                                                                               \
  constexpr const GUID& __mingw_uuidof<Interface>() {                                       \
    return IID_##Interface;                                                                 \
  }                                                                                         \
  template <>                                                                               \
  constexpr const GUID& __mingw_uuidof<Interface*>() {                                      \
    return IID_##Interface;                                                                 \
  }

extern "C++" {
ZELVO_WEBVIEW2_INTERFACES(ZELVO_WEBVIEW2_UUIDOF)
}

#undef ZELVO_WEBVIEW2_UUIDOF
