#pragma once

// The article page: one news article of a stock in the in-app web page.
// Links through the news service's jump address that name a known Hong
// Kong code open that stock's quote screen on top of the navigation
// controller's root screen instead of loading; only http(s) loads inside
// the page.

#include <memory>
#include <optional>
#include <string>

#include "ui/kit/JWBaseViewController.h"
#include "ui/uikit/WebView.h"
#include "ui/quote/JWNewsDetailsShowing.h"
#include "ui/uikit/Button.h"

class JQStock;

class JWNewsDetailsController : public JWBaseViewController,
                                public JWNewsDetailsShowing,
                                public uikit::WebViewDelegate {
 public:
  static void registerScreen();

  JWNewsDetailsController();

  void setNewsItem(std::shared_ptr<JQStockInfoItem> item, const std::string& conTitle) override;
  // Keeps the item; loads nothing.
  void setNewsItem(std::shared_ptr<JQStockInfoItem> item) { newsItem_ = std::move(item); }
  const std::shared_ptr<JQStockInfoItem>& newsItem() const { return newsItem_; }
  void handleBackButton();

  // The code a jump link names: the text between the end of "symbol=" and
  // the first ".hk" after it, 4 to 7 characters; none for any other link.
  static std::optional<std::string> jumpCodeOfURL(const std::string& url, const std::string& jumpPrefix);
  static bool isWebScheme(const std::string& url);

  bool shouldStartLoadWithRequest(uikit::WebView& webView, const std::string& url, int navigationType) override;

  void loadView() override;
  void viewDidLoad() override;
  uikit::WebView* webView() const { return webView_.get(); }
  uikit::Button* backButton() const { return backButton_.get(); }

 private:
  bool openQuoteScreen(const std::shared_ptr<JQStock>& stock);

  std::shared_ptr<JQStockInfoItem> newsItem_;
  std::shared_ptr<uikit::WebView> webView_;
  std::shared_ptr<uikit::Button> backButton_;
};
