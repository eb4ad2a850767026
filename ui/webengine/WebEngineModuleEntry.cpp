// The module's entry (see WebEngineModule.h).

#include <memory>
#include <type_traits>

#include "ui/uikit/HostWidget.h"
#include "ui/webengine/QtWebEngineView.h"
#include "ui/webengine/WebEngineModule.h"

// Creates the page view and hands it back through `made`, under an unmangled, exported name that
// the loader's dlsym can find.
extern "C" __attribute__((visibility("default"))) void quelmo_webengine_make_view(
    const uikit::Rect* frame, uikit::HostWidget* host, std::shared_ptr<uikit::WebView>* made) {
  // The loader casts dlsym's untyped result, so only this catches a signature drifting from
  // MakeView.
  static_assert(std::is_same_v<webengine::MakeView, decltype(&quelmo_webengine_make_view)>);
  // Leaves `made` untouched; the loader's starts empty.
  if (!frame || !host || !made) return;
  *made = std::make_shared<webengine::QtWebEngineView>(*frame, *host);
}
