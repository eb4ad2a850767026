#pragma once

// The in-app web page on Qt WebEngine: the page shows as a native child
// widget of the host widget, placed over the view's frame on screen (times
// the host's zoom) before every frame the host draws, and hidden while the
// view is off screen. Every main-frame
// navigation the page starts asks the delegate first; a load we start has
// asked already. Main thread only.

#include <QPointer>

#include <memory>
#include <string>

#include "ui/uikit/WebView.h"

class QWebEngineView;

namespace uikit {
class HostWidget;
}

namespace webengine {

class QtWebEngineView : public uikit::WebView {
 public:
  // Makes every web view of the program one of these, inside `host`.
  static void install(uikit::HostWidget& host);

  QtWebEngineView(const uikit::Rect& frame, uikit::HostWidget& host);
  ~QtWebEngineView() override;

  bool canGoBack() const override;
  bool canGoForward() const override;
  void goBack() override;
  void goForward() override;
  void reload() override;
  void stopLoading() override;
  bool isLoading() const override { return loading_; }
  std::string url() const override;
  void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override;

  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;
  void didMoveToWindow() override;
  void layoutSubviews() override;

  // The page's own navigations (called by its page object).
  bool allowNavigation(const std::string& url, int navigationType);
  // Puts the page where the view is now (also before each frame of the host:
  // a screen that slid in while another covered it draws nothing of its own).
  void placePage();

 protected:
  void startLoad(const std::string& url) override;

 private:
  QPointer<uikit::HostWidget> host_;
  QPointer<QWebEngineView> page_;
  std::string allowedOnce_;  // a load we started: already asked
  bool loading_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace webengine
