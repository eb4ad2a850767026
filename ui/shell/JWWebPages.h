#pragma once

// The in-app web pages. JWWebViewController is a small browser for any
// address: back, forward, reload or stop, an action button that offers the
// system browser, the page's title as the screen's, and a confirmation
// before a form is sent again. JWADWebController shows one page of the
// broker's web site by page ID inside JWADNavController, with back, forward,
// refresh and close; leaving it (its close button or a link to
// "http://close") tells the trade server the user accepted the free-quote
// offer. Main thread only.

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "ui/kit/JWActivityIndicatorView.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/kit/JWURLScreen.h"
#include "ui/uikit/ActionSheet.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/ViewController.h"
#include "ui/uikit/WebView.h"

// Run after each load: links open in the same page; yields the title.
inline constexpr const char* kJWPageScript =
    "try {var a = document.getElementsByTagName('a'); for (var i = 0; i < a.length; ++i) { "
    "a[i].setAttribute('target', '');}}catch (e){}; document.title";

// A web view from the registered maker, else the text stand-in.
std::shared_ptr<uikit::WebView> JWMakeWebView(const uikit::Rect& frame);

class JWWebViewController : public uikit::ViewController,
                            public JWURLScreen,
                            public uikit::WebViewDelegate,
                            public uikit::ActionSheetDelegate {
 public:
  static constexpr const char* kAppScheme = "devuvuviro://";
  static constexpr const char* kAppStoreURL = "https://apps.apple.com/cn/search?term=devuvuviro";

  explicit JWWebViewController(const std::string& urlString = {});
  // The registry's path: made by class name, then given its address.
  void initWithURLString(const std::string& urlString) override { urlToLoad_ = urlString; }

  void setURL(const std::string& url) { urlToLoad_ = url; }
  const std::string& currentURL() const { return currentURL_; }
  uikit::WebView* webView() const { return webView_.get(); }
  uikit::Button* backButton() const { return backButton_.get(); }
  uikit::Button* forwardButton() const { return forwardButton_.get(); }
  // The reload item while idle, the stop item while loading.
  uikit::Button* reloadOrStopButton() const { return reloadButton_.get(); }
  bool showsLoading() const { return loading_; }

  void updateToolbar(bool loading);
  void reload();
  void stop();
  void onAction();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  bool shouldStartLoadWithRequest(uikit::WebView& webView, const std::string& url, int navigationType) override;
  void webViewDidStartLoad(uikit::WebView& webView) override;
  void webViewDidFinishLoad(uikit::WebView& webView) override;
  void webViewDidFailLoad(uikit::WebView& webView, const std::string& error) override;
  void actionSheetClickedButtonAtIndex(uikit::ActionSheet& sheet, int buttonIndex) override;

 private:
  bool isResubmission(const std::string& url, int navigationType) const;
  void askBeforeResubmitting();

  std::string urlToLoad_;
  std::string currentURL_;
  bool allowResubmission_ = false;
  // Pages reached by posting a form: going back to or reloading one posts it again.
  std::set<std::string> postedPages_;
  std::shared_ptr<uikit::WebView> webView_;
  std::shared_ptr<uikit::View> toolbar_;
  std::shared_ptr<uikit::Button> backButton_, forwardButton_, reloadButton_, actionButton_;
  bool loading_ = false;
};

class JWADWebController : public JWBaseViewController, public uikit::WebViewDelegate {
 public:
  JWADWebController();

  const std::string& ADUrl() const { return adURL_; }
  void setADUrl(std::string url) { adURL_ = std::move(url); }
  void setClosed(std::function<void()> closed) { closed_ = std::move(closed); }
  uikit::WebView* webView() const { return webView_.get(); }
  uikit::Button* closeButton() const { return closeButton_.get(); }
  uikit::Button* gobackButton() const { return gobackButton_.get(); }
  uikit::Button* goforwardButton() const { return goforwardButton_.get(); }
  uikit::Button* refreshButton() const { return refreshButton_.get(); }

  void updateButtonsWithLoadingState(bool loading);
  void handleCloseButton();
  void handleGoBackButton();
  void handleGoForwardButton();
  void handleRefreshButton();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  bool shouldStartLoadWithRequest(uikit::WebView& webView, const std::string& url, int navigationType) override;
  void webViewDidStartLoad(uikit::WebView& webView) override;
  void webViewDidFinishLoad(uikit::WebView& webView) override;
  void webViewDidFailLoad(uikit::WebView& webView, const std::string& error) override;

 private:
  std::string adURL_;
  std::function<void()> closed_;
  std::shared_ptr<uikit::WebView> webView_;
  std::shared_ptr<uikit::Button> closeButton_, gobackButton_, goforwardButton_, refreshButton_;
  std::shared_ptr<JWActivityIndicatorView> indicator_;
};

// The free-quote (or any broker) page, presented by the root.
class JWADNavController : public JWBaseNavController {
 public:
  static std::shared_ptr<JWADNavController> initWithPageID(int pageID, std::function<void()> closed);
  int pageID() const { return pageID_; }
  JWADWebController* page() const;
  // The page's close button.
  void close();

 private:
  using JWBaseNavController::JWBaseNavController;
  int pageID_ = 0;
};
