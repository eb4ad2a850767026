#pragma once

// The in-app web page: a view that loads an address and asks its delegate
// before every navigation (the first load included) whether it goes ahead.
// Implementations register a maker; screens make theirs with make(), which
// answers nullptr while none is registered. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "ui/uikit/View.h"

class WebView;

class WebViewDelegate {
 public:
  enum NavigationType { kLinkClicked = 0, kFormSubmitted, kBackForward, kReload, kFormResubmitted, kOther };
  virtual ~WebViewDelegate() = default;
  // False: the request is not loaded.
  virtual bool shouldStartLoadWithRequest(WebView& webView, const std::string& url, int navigationType) = 0;
};

class WebView : public uikit::View {
 public:
  using Maker = std::function<std::shared_ptr<WebView>(const uikit::Rect&)>;

  explicit WebView(const uikit::Rect& frame) : uikit::View(frame) {}

  static void registerMaker(Maker maker) { maker_() = std::move(maker); }
  static bool hasMaker() { return bool(maker_()); }
  static std::shared_ptr<WebView> make(const uikit::Rect& frame) { return maker_() ? maker_()(frame) : nullptr; }

  void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }

  // Asks the delegate, then loads unless it refused.
  void loadRequest(const std::string& url, int navigationType = WebViewDelegate::kOther) {
    if (auto d = delegate_.lock(); d && !d->shouldStartLoadWithRequest(*this, url, navigationType)) return;
    startLoad(url);
  }

 protected:
  // The load itself, once allowed.
  virtual void startLoad(const std::string& url) = 0;

 private:
  static Maker& maker_() {
    static Maker maker;
    return maker;
  }
  std::weak_ptr<WebViewDelegate> delegate_;
};
