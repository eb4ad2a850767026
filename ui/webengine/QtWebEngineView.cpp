#include "ui/webengine/QtWebEngineView.h"

#include <QEvent>
#include <QUrl>
#include <QVariant>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cmath>

#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "ui/uikit/HostWidget.h"
#include "ui/uikit/Window.h"

namespace webengine {

namespace {

// Hands each main-frame navigation to its view's delegate.
class WebEngineAskingPage final : public QWebEnginePage {
 public:
  WebEngineAskingPage(QtWebEngineView* owner, std::shared_ptr<bool> alive, QObject* parent)
      : QWebEnginePage(parent), owner_(owner), alive_(std::move(alive)) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (!isMainFrame || !*alive_) return true;
    int kind = uikit::WebViewDelegate::kOther;
    switch (type) {
      case NavigationTypeLinkClicked: kind = uikit::WebViewDelegate::kLinkClicked; break;
      case NavigationTypeFormSubmitted: kind = uikit::WebViewDelegate::kFormSubmitted; break;
      case NavigationTypeBackForward: kind = uikit::WebViewDelegate::kBackForward; break;
      case NavigationTypeReload: kind = uikit::WebViewDelegate::kReload; break;
      default: break;
    }
    return owner_->allowNavigation(url.toString(QUrl::FullyEncoded).toStdString(), kind);
  }

 private:
  QtWebEngineView* owner_;
  std::shared_ptr<bool> alive_;
};

// Places the page before each frame the host draws.
class WebEnginePagePlacer final : public QObject {
 public:
  WebEnginePagePlacer(QtWebEngineView* owner, std::shared_ptr<bool> alive, QObject* parent)
      : QObject(parent), owner_(owner), alive_(std::move(alive)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && *alive_) owner_->placePage();
    return false;
  }

 private:
  QtWebEngineView* owner_;
  std::shared_ptr<bool> alive_;
};

}  // namespace

void QtWebEngineView::install(uikit::HostWidget& host) {
  QPointer<uikit::HostWidget> weakHost(&host);
  registerMaker([weakHost](const uikit::Rect& frame) -> std::shared_ptr<uikit::WebView> {
    if (!weakHost) return nullptr;
    return std::make_shared<QtWebEngineView>(frame, *weakHost);
  });
}

QtWebEngineView::QtWebEngineView(const uikit::Rect& frame, uikit::HostWidget& host) : WebView(frame), host_(&host) {
  page_ = new QWebEngineView(&host);
  page_->setPage(new WebEngineAskingPage(this, alive_, page_));
  page_->setAttribute(Qt::WA_NativeWindow);
  page_->hide();
  host.installEventFilter(new WebEnginePagePlacer(this, alive_, page_));
  auto alive = alive_;
  QObject::connect(page_, &QWebEngineView::loadStarted, [this, alive] {
    if (!*alive) return;
    loading_ = true;
    didStartLoad();
  });
  QObject::connect(page_, &QWebEngineView::loadFinished, [this, alive](bool ok) {
    if (!*alive) return;
    loading_ = false;
    if (ok)
      didFinishLoad();
    else
      didFailLoad("the page did not load");
  });
}

QtWebEngineView::~QtWebEngineView() {
  *alive_ = false;
  if (page_) page_->deleteLater();
}

bool QtWebEngineView::allowNavigation(const std::string& url, int navigationType) {
  if (!allowedOnce_.empty() && url == allowedOnce_) {
    allowedOnce_.clear();
    return true;
  }
  allowedOnce_.clear();
  return shouldNavigate(url, navigationType);
}

void QtWebEngineView::startLoad(const std::string& url) {
  if (!page_) return;
  const QUrl target(QString::fromStdString(url));
  allowedOnce_ = target.toString(QUrl::FullyEncoded).toStdString();
  page_->load(target);
  placePage();
}

bool QtWebEngineView::canGoBack() const { return page_ && page_->history()->canGoBack(); }
bool QtWebEngineView::canGoForward() const { return page_ && page_->history()->canGoForward(); }
void QtWebEngineView::goBack() {
  if (canGoBack()) page_->back();
}
void QtWebEngineView::goForward() {
  if (canGoForward()) page_->forward();
}
void QtWebEngineView::reload() {
  if (page_) page_->reload();
}
void QtWebEngineView::stopLoading() {
  if (page_) page_->stop();
}
std::string QtWebEngineView::url() const {
  return page_ ? page_->url().toString(QUrl::FullyEncoded).toStdString() : std::string();
}

void QtWebEngineView::evaluateJavaScript(const std::string& script, ScriptCompletion completion) {
  if (!page_) {
    if (completion) platform::mainQueue()->async([completion] { completion(std::nullopt); });
    return;
  }
  auto alive = alive_;
  page_->page()->runJavaScript(QString::fromStdString(script), [alive, completion](const QVariant& result) {
    if (!*alive || !completion) return;
    completion(result.isValid() && !result.isNull() ? std::optional<std::string>(result.toString().toStdString())
                                                    : std::nullopt);
  });
}

void QtWebEngineView::placePage() {
  if (!page_ || !host_) return;
  uikit::Window* w = window();
  if (!w || isHidden() || w->isHidden()) {
    page_->hide();
    return;
  }
  const uikit::Rect inWindow = convertRectToView(bounds(), nullptr);
  const uikit::Rect onScreen{inWindow.x() + w->frame().x(), inWindow.y() + w->frame().y(), inWindow.width(),
                             inWindow.height()};
  // Where the host shows these points now (the window may have been resized).
  // Runs before every frame: only changes are passed on to the page.
  const QRect placed = host_->toWidget(onScreen).toRect();
  if (page_->geometry() != placed) page_->setGeometry(placed);
  const double zoom = host_->zoom();
  if (page_->zoomFactor() != zoom) page_->setZoomFactor(zoom);
  if (page_->isHidden()) page_->show();
}

void QtWebEngineView::drawRect(uikit::GraphicsContext&, const uikit::Rect&) { placePage(); }
void QtWebEngineView::didMoveToWindow() { placePage(); }
void QtWebEngineView::layoutSubviews() { placePage(); }

}  // namespace webengine
