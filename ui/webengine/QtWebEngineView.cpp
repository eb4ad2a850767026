#include "ui/webengine/QtWebEngineView.h"

#include <QEvent>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "ui/uikit/GraphicsContext.h"
#include "ui/uikit/HostWidget.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Window.h"

namespace webengine {

namespace {

// The resident memory of a process, in bytes; 0 when it cannot be read.
long long residentBytesOf(qint64 pid) {
  if (pid <= 0) return 0;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%lld/statm", static_cast<long long>(pid));
  std::FILE* file = std::fopen(path, "r");
  if (!file) return 0;
  long long size = 0, resident = 0;
  const int read = std::fscanf(file, "%lld %lld", &size, &resident);
  std::fclose(file);
  return read == 2 ? resident * static_cast<long long>(::sysconf(_SC_PAGESIZE)) : 0;
}

// The pages' profile, off the record like the default one, shared by the
// views alive at once and let go a while after the last one goes: with it
// go its page processes (the spare one the engine keeps ready for the next
// page too) and its caches, and the memory the engine freed is handed back.
class PageProfile {
 public:
  static PageProfile& shared() {
    static PageProfile* p = new PageProfile;  // main thread only; lives for the process
    return *p;
  }

  QWebEngineProfile* take() {
    ++views_;
    if (releaseTimer_) releaseTimer_->stop();
    if (!profile_) profile_ = new QWebEngineProfile();
    return profile_;
  }

  void giveBack() {
    if (views_ > 0) --views_;
    if (views_ > 0) return;
    if (!releaseTimer_) {
      releaseTimer_ = new QTimer();
      releaseTimer_->setSingleShot(true);
      releaseTimer_->setInterval(QtWebEngineView::kReleaseAfterLastPageMs);
      QObject::connect(releaseTimer_, &QTimer::timeout, [this] { release(); });
    }
    releaseTimer_->start();
  }

 private:
  void release() {
    if (views_ > 0 || !profile_) return;
    const long long before = residentBytesOf(::getpid());
    // The pages went with their views long before (deleted later, on the
    // next turn of the event loop).
    delete profile_.data();
    ::malloc_trim(0);
    LOG_INFO("web pages closed {} s ago: their profile let go, {} MB resident before, {} MB now",
             QtWebEngineView::kReleaseAfterLastPageMs / 1000, before >> 20, residentBytesOf(::getpid()) >> 20);
  }

  int views_ = 0;
  QPointer<QWebEngineProfile> profile_;
  QTimer* releaseTimer_ = nullptr;
};

// Hands each main-frame navigation to its view's delegate.
class WebEngineAskingPage final : public QWebEnginePage {
 public:
  WebEngineAskingPage(QtWebEngineView* owner, std::shared_ptr<bool> alive, QWebEngineProfile* profile, QObject* parent)
      : QWebEnginePage(profile, parent), owner_(owner), alive_(std::move(alive)) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (!*alive_) return true;
    // A frame inside a page loads web pages only (an empty frame too).
    if (!isMainFrame) {
      const QString scheme = url.scheme().toLower();
      return scheme == "http" || scheme == "https" || scheme == "about" || scheme == "data";
    }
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

QtWebEngineView::QtWebEngineView(const uikit::Rect& frame, uikit::HostWidget& host)
    : WebView(frame), host_(&host), profile_(PageProfile::shared().take()) {
  makePage();
}

void QtWebEngineView::makePage() {
  if (!host_ || !profile_) return;
  page_ = new QWebEngineView(host_);
  page_->setPage(new WebEngineAskingPage(this, alive_, profile_, page_));
  // Not a native window of its own: a second native page stays undrawn on
  // software GL while the first page's picture shows.
  page_->hide();
  host_->installEventFilter(new WebEnginePagePlacer(this, alive_, page_));
  memoryTimer_ = new QTimer(page_);
  memoryTimer_->setInterval(kMemoryCheckMs);
  auto alive = alive_;
  QObject::connect(memoryTimer_, &QTimer::timeout, [this, alive] {
    if (*alive) checkPageMemory();
  });
  QObject::connect(page_, &QWebEngineView::loadStarted, [this, alive] {
    if (!*alive) return;
    loading_ = true;
    if (memoryTimer_) memoryTimer_->start();
    didStartLoad();
  });
  QObject::connect(page_, &QWebEngineView::loadFinished, [this, alive](bool ok) {
    if (!*alive) return;
    loading_ = false;
    if (memoryTimer_) memoryTimer_->stop();
    checkPageMemory();
    if (!page_) return;  // dropped: its failure is told already
    if (ok)
      didFinishLoad();
    else
      didFailLoad("the page did not load");
  });
}

QtWebEngineView::~QtWebEngineView() {
  *alive_ = false;
  if (page_) page_->deleteLater();
  PageProfile::shared().giveBack();
}

void QtWebEngineView::checkPageMemory() {
  if (!page_) return;
  const long long resident = residentBytesOf(page_->page()->renderProcessPid());
  if (resident <= kMostPageMemory) return;
  LOG_WARN("web page dropped: its page process holds {} MB", resident >> 20);
  // Deleting the page ends its process's work on it and gives the memory back.
  page_->hide();
  page_->deleteLater();
  page_ = nullptr;
  loading_ = false;
  showLoadFailure();
  didFailLoad("the page is too large");
}

void QtWebEngineView::showLoadFailure() {
  failed_ = true;
  if (page_) {
    page_->stop();
    page_->hide();
  }
  setNeedsDisplay();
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
  if (!page_) makePage();
  if (!page_) return;
  failed_ = false;
  setNeedsDisplay();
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
  if (!w || isHidden() || w->isHidden() || failed_ || isCovered()) {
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

bool QtWebEngineView::isCovered() const {
  uikit::Window* w = window();
  if (!w) return false;
  const uikit::Rect mine = convertRectToView(bounds(), nullptr);
  const uikit::Rect onScreen = mine.offsetBy(w->frame().x(), w->frame().y());
  // A window above that shows anything over the page: an alert, the dimming
  // under it, a progress overlay.
  const auto windows = uikit::Window::windows();
  for (auto it = std::find(windows.begin(), windows.end(), w); it != windows.end(); ++it) {
    if (*it == w) continue;
    const uikit::Window& above = **it;
    if (!above.isHidden() && above.alpha() > kShownAlpha && above.frame().intersects(onScreen)) return true;
  }
  // What is drawn above the page in its own window: at every level from the
  // page up, the views in front of its branch (a sheet, a keyboard, a tip).
  for (const uikit::View* branch = this; branch->superview(); branch = branch->superview()) {
    const auto& siblings = branch->superview()->subviews();
    auto at = std::find_if(siblings.begin(), siblings.end(), [branch](const auto& v) { return v.get() == branch; });
    if (at == siblings.end()) continue;
    for (++at; at != siblings.end(); ++at) {
      const uikit::View& v = **at;
      if (v.isHidden() || !(v.alpha() > kShownAlpha)) continue;
      if (v.convertRectToView(v.bounds(), nullptr).intersects(mine)) return true;
    }
  }
  return false;
}

void QtWebEngineView::drawRect(uikit::GraphicsContext& context, const uikit::Rect&) {
  placePage();
  if (!failed_) return;
  uikit::TextStyle style;
  style.font = uikit::Font::systemFont(15);
  style.color = uikit::palette::kValueSilver;
  style.alignment = uikit::TextAlignment::Center;
  context.drawText(uikit::localized(kLoadFailedText), bounds().insetBy(10, bounds().height() / 2 - 12), style);
}
void QtWebEngineView::didMoveToWindow() { placePage(); }
void QtWebEngineView::layoutSubviews() { placePage(); }

}  // namespace webengine
