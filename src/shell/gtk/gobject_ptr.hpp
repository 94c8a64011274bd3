#pragma once
// Owning handles for GLib's (and WebKitGTK's) reference-counted and heap-allocated objects.
// Each releases its object once; copying is deleted (they are unique_ptrs).

#include <glib-object.h>
#include <webkit2/webkit2.h>

#include <memory>

namespace shell::gtk {

// Releases an object with the GLib function that owns its kind.
template <auto release>
struct Release {
  template <class T>
  void operator()(T* object) const {
    release(object);
  }
};

// Holds one reference to a GObject.
template <class T>
using GObjectPtr = std::unique_ptr<T, Release<g_object_unref>>;
// A text or buffer GLib hands over for the caller to free.
template <class T>
using GMallocPtr = std::unique_ptr<T, Release<g_free>>;

using GErrorPtr = std::unique_ptr<GError, Release<g_error_free>>;
using GBytesPtr = std::unique_ptr<GBytes, Release<g_bytes_unref>>;
using WebKitUserScriptPtr = std::unique_ptr<WebKitUserScript, Release<webkit_user_script_unref>>;

}  // namespace shell::gtk
