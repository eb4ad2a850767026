#include "ui/webengine/WebEngineLoader.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QPointer>

#include <dlfcn.h>

#include <memory>
#include <utility>

#include "platform/Log.h"
#include "ui/uikit/HostWidget.h"
#include "ui/uikit/WebView.h"
#include "ui/webengine/WebEngineModule.h"

// Exported by QtGui (and called by Qt WebEngine itself when it starts with
// the application): the context every GL context of the process shares with.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace webengine {

namespace {

struct Loader {
  QPointer<uikit::HostWidget> host;
  std::string modulePath;
  MakeView make = nullptr;
  bool failed = false;
};

Loader& loader() {
  static Loader instance;
  return instance;
}

// Qt WebEngine draws through a GL context shared with the widgets'; made
// before the engine loads, as the application would have made it at start.
bool makeSharedContext() {
  if (QOpenGLContext::globalShareContext()) return true;
  // The engine checks the attribute when it loads. Qt warns that it must be
  // set before the application: that only matters for the shared context
  // the application would make at start, made here instead. Set at start, it
  // would load and keep the GL library (software GL: some 60 MB resident)
  // from the first picture on, with no page open.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  auto context = std::make_unique<QOpenGLContext>();
  if (!context->create()) {
    LOG_WARN("web pages show as text: no OpenGL context can be made here");
    return false;
  }
  // Lives as long as the process, as the one the application makes would.
  qt_gl_set_global_share_context(context.release());
  return true;
}

MakeView load(Loader& l) {
  if (!makeSharedContext()) return nullptr;
  // Never closed: the engine's threads and pages live until the process ends.
  void* module = ::dlopen(l.modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = ::dlerror();
    LOG_WARN("web pages show as text: {} does not load: {}", l.modulePath, why ? why : "");
    return nullptr;
  }
  auto make = reinterpret_cast<MakeView>(::dlsym(module, kMakeViewSymbol));
  if (!make)
    LOG_WARN("web pages show as text: {} has no {}", l.modulePath, kMakeViewSymbol);
  else
    LOG_INFO("web engine loaded for the first page: {}", l.modulePath);
  return make;
}

}  // namespace

void installOnFirstPage(uikit::HostWidget& host, std::string modulePath) {
  Loader& l = loader();
  l.host = &host;
  l.modulePath = std::move(modulePath);
  uikit::WebView::registerMaker([](const uikit::Rect& frame) -> std::shared_ptr<uikit::WebView> {
    Loader& l = loader();
    if (!l.host) return nullptr;
    if (!l.make && !l.failed) {
      l.make = load(l);
      l.failed = l.make == nullptr;
    }
    if (!l.make) return nullptr;
    std::shared_ptr<uikit::WebView> made;
    l.make(&frame, l.host.data(), &made);
    return made;
  });
}

bool isLoaded() { return loader().make != nullptr; }

}  // namespace webengine
