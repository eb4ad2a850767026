#pragma once

// The in-app web page on Qt WebEngine: the page shows as a child widget of
// the host widget (drawn through the host's own GL composition, so a second
// page draws like the first on software GL), placed over the view's frame on
// screen (times the host's zoom) before every frame the host draws, and
// hidden while the view is off screen or something of the screen is drawn
// over it (an alert, a sheet, a keyboard), which the page would cover. It
// lives in the web engine module, loaded with the first page
// (WebEngineLoader.h). Every main-frame
// navigation the page starts asks the delegate first; a load we start has
// asked already; frames inside a page load web pages only. While a page
// loads, the memory of its page process is watched: a page that takes more
// than kMostPageMemory (a page of hundreds of megabytes) is dropped and the
// view shows its failure text. The pages share a profile kept while any
// view lives; kReleaseAfterLastPageMs after the last view goes, the profile
// (with its page processes) is let go and the freed memory handed back.
// Main thread only.

#include <QPointer>

#include <memory>
#include <string>

#include "ui/uikit/WebView.h"

class QTimer;
class QWebEngineProfile;
class QWebEngineView;

namespace uikit {
class HostWidget;
}

namespace webengine {

class QtWebEngineView : public uikit::WebView {
 public:
  static constexpr long long kMostPageMemory = 512ll << 20;
  static constexpr int kMemoryCheckMs = 250;
  static constexpr int kReleaseAfterLastPageMs = 30'000;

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
  void showLoadFailure() override;

 private:
  void makePage();
  // Drops a page over its memory bound.
  void checkPageMemory();
  // Something of the screen is drawn over the page.
  bool isCovered() const;
  static constexpr double kShownAlpha = 0.01;

  QPointer<uikit::HostWidget> host_;
  QPointer<QWebEngineView> page_;
  QPointer<QWebEngineProfile> profile_;
  std::string allowedOnce_;  // a load we started: already asked
  bool loading_ = false;
  bool failed_ = false;  // the failure text shows in place of a page
  QPointer<QTimer> memoryTimer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace webengine
