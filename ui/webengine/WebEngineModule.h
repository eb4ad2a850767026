#pragma once

// The one entry of the web engine module (libquelmo_webengine.so), which the
// program loads when its first web page opens: the module holds Qt WebEngine
// and the web view made on it; the program lends it the view tree it draws
// into. Main thread only.

#include <memory>

namespace uikit {
class HostWidget;
class WebView;
struct Rect;
}  // namespace uikit

namespace webengine {

// The module's file name, next to the program.
inline constexpr const char* kModuleFileName = "libquelmo_webengine.so";
// The exported name of the entry, and its type: a new web view with `frame`,
// shown inside `host`, into `made`.
inline constexpr const char* kMakeViewSymbol = "quelmo_webengine_make_view";
using MakeView = void (*)(const uikit::Rect* frame, uikit::HostWidget* host, std::shared_ptr<uikit::WebView>* made);

}  // namespace webengine
