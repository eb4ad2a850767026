#pragma once

// The in-app web page: a view that loads an address, keeps a history to go
// back and forward in, tells its delegate when a load starts, finishes or
// fails, and asks it before every navigation (the first load, link taps,
// form posts and history moves alike) whether it goes ahead. Only web pages
// (http and https) load: an address of another scheme that a page or a
// server hands over (a file, a script, an application) is refused after the
// delegate has seen it, and the view shows its failure text instead.
// Implementations register a maker; screens make theirs with make(), which
// answers nullptr while none is registered. Main thread only.

#include <functional>
#include <memory>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ui/uikit/View.h"

namespace uikit {

class WebView;

class WebViewDelegate {
 public:
  enum NavigationType { kLinkClicked = 0, kFormSubmitted, kBackForward, kReload, kFormResubmitted, kOther };
  virtual ~WebViewDelegate() = default;
  // False: the request is not loaded.
  virtual bool shouldStartLoadWithRequest(WebView& webView, const std::string& url, int navigationType) = 0;
  virtual void webViewDidStartLoad(WebView&) {}
  virtual void webViewDidFinishLoad(WebView&) {}
  virtual void webViewDidFailLoad(WebView&, const std::string& /*error*/) {}
};

class WebView : public View {
 public:
  using Maker = std::function<std::shared_ptr<WebView>(const Rect&)>;
  // The result of a page script as text; nullopt when it yields none.
  using ScriptCompletion = std::function<void(const std::optional<std::string>&)>;

  // What a page that could not be loaded shows.
  static constexpr const char* kLoadFailedText = "页面加载失败";

  explicit WebView(const Rect& frame) : View(frame) {}

  // An http or https address (the scheme in any case).
  static bool isWebAddress(const std::string& url) {
    auto startsWith = [&url](std::string_view scheme) {
      if (url.size() < scheme.size()) return false;
      for (std::size_t i = 0; i < scheme.size(); ++i)
        if (char(std::tolower(static_cast<unsigned char>(url[i]))) != scheme[i]) return false;
      return true;
    };
    return startsWith("http://") || startsWith("https://");
  }

  static void registerMaker(Maker maker) { maker_() = std::move(maker); }
  static bool hasMaker() { return bool(maker_()); }
  static std::shared_ptr<WebView> make(const Rect& frame) { return maker_() ? maker_()(frame) : nullptr; }

  void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }

  // Asks the delegate, then loads unless it refused.
  void loadRequest(const std::string& url, int navigationType = WebViewDelegate::kOther) {
    if (!shouldNavigate(url, navigationType)) return;
    startLoad(url);
  }

  virtual bool canGoBack() const = 0;
  virtual bool canGoForward() const = 0;
  virtual void goBack() = 0;
  virtual void goForward() = 0;
  virtual void reload() = 0;
  virtual void stopLoading() = 0;
  virtual bool isLoading() const = 0;
  // The address of the page shown (or being loaded).
  virtual std::string url() const = 0;
  // Runs a script in the page; the completion runs later on the main queue.
  virtual void evaluateJavaScript(const std::string& script, ScriptCompletion completion) = 0;

 protected:
  // The load itself, once allowed.
  virtual void startLoad(const std::string& url) = 0;

  // Shows the failure text in place of the page.
  virtual void showLoadFailure() = 0;

  // For implementations: the delegate's say on a navigation, and the news of
  // a load. A delegate gone allows everything but addresses that are no web
  // pages, which fail.
  bool shouldNavigate(const std::string& url, int navigationType) {
    if (auto d = delegate_.lock(); d && !d->shouldStartLoadWithRequest(*this, url, navigationType)) return false;
    if (isWebAddress(url)) return true;
    showLoadFailure();
    didFailLoad("not a web page address");
    return false;
  }
  void didStartLoad() {
    if (auto d = delegate_.lock()) d->webViewDidStartLoad(*this);
  }
  void didFinishLoad() {
    if (auto d = delegate_.lock()) d->webViewDidFinishLoad(*this);
  }
  void didFailLoad(const std::string& error) {
    if (auto d = delegate_.lock()) d->webViewDidFailLoad(*this, error);
  }

 private:
  static Maker& maker_() {
    static Maker maker;
    return maker;
  }
  std::weak_ptr<WebViewDelegate> delegate_;
};

}  // namespace uikit
