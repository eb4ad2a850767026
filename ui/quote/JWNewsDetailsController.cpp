/*
 * Loads an article's address into a web view and decides for each request whether it may load
 * there. setNewsItem has the view made first, so that viewDidLoad sets the delegate before the
 * load begins. shouldStartLoadWithRequest refuses addresses that are not http or https, lets
 * ordinary pages through and hands jump links for known stocks to openQuoteScreen, which replaces
 * the pages above the root with a quote screen.
 */
#include "ui/quote/JWNewsDetailsController.h"

#include <algorithm>
#include <cctype>

#include "engine/core/JQAppData.h"
#include "engine/quote/JQStockInfo.h"
#include "engine/quote/JQStockInfoItem.h"
#include "platform/Log.h"
#include "ui/quote/JWQuoteController.h"
#include "ui/quote/JWTextWebView.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"

#include "ui/kit/JWControlsArtwork.h"
#include "ui/kit/JWKitArtwork.h"

using namespace uikit;

void JWNewsDetailsController::registerScreen() {
  ScreenRegistry::registerScreen(kIdentifier, [] { return std::make_shared<JWNewsDetailsController>(); });
}

std::shared_ptr<ViewController> JWNewsDetailsShowing::makeNewsDetailsController() {
  if (ScreenRegistry::contains(kIdentifier))
    return ScreenRegistry::instantiateViewControllerWithIdentifier(kIdentifier);
  return std::make_shared<JWNewsDetailsController>();
}

JWNewsDetailsController::JWNewsDetailsController() {
  jwartwork::registerKitArtwork();
  jwartwork::registerControlsArtwork();
  // A web view maker registered earlier is kept; the text view is registered only where there is
  // none. The check after make covers a maker that returns nothing, so webView_ is set either way.
  if (!WebView::hasMaker()) JWTextWebView::registerAsWebView();
  webView_ = WebView::make({0, 0, 320, Screen::isTall() ? 504.0 : 416.0});
  if (!webView_) webView_ = std::make_shared<JWTextWebView>(Rect{0, 0, 320, Screen::isTall() ? 504.0 : 416.0});
  webView_->setBackgroundColor(quotestyle::kScreenBackground);
  webView_->setOpaque(false);
  // The bar shows the item as it is at the push.
  navigationItem().hidesBackButton = true;
  backButton_ = std::make_shared<Button>(Rect{5, 8, 50, 28});
  backButton_->setBackgroundImage(Image::named("topbtn_back.png"), ControlStateNormal);
  backButton_->titleLabel()->setFont(Font::boldSystemFont(15));
  backButton_->setTitleEdgeInsets({0, 11, 0, 0});
  backButton_->setTitleColor(quotestyle::kCodeText, ControlStateNormal);
  auto item = std::make_shared<BarButtonItem>();
  item->customView = backButton_;
  navigationItem().leftBarButtonItem = item;
}

void JWNewsDetailsController::loadView() {
  setView(std::make_shared<View>(Rect{0, 0, 320, Screen::isTall() ? 504.0 : 416.0}));
}

void JWNewsDetailsController::viewDidLoad() {
  view()->setBackgroundColor(quotestyle::kScreenBackground);
  view()->addSubview(webView_);
  // This pointer shares ownership with the controller's existing owners and merely points at its
  // delegate base. A shared_ptr built from this alone would start a second count and delete the
  // page twice.
  webView_->setDelegate(std::shared_ptr<WebViewDelegate>(shared_from_this(), static_cast<WebViewDelegate*>(this)));
  // The action is added here, not where the button is made, because weak_from_this is still empty
  // in the constructor.
  std::weak_ptr<ViewController> weak = weak_from_this();
  backButton_->addTarget(
      [weak](Control&) {
        if (auto self = std::static_pointer_cast<JWNewsDetailsController>(weak.lock())) self->handleBackButton();
      },
      ControlEventTouchUpInside);
}

void JWNewsDetailsController::setNewsItem(std::shared_ptr<JQStockInfoItem> item, const std::string& conTitle) {
  setTitle(conTitle + "-" + localized("资讯"));
  // The title is already set by now, so the same item under another title renames the page without
  // loading it again.
  if (item == newsItem_) return;
  newsItem_ = std::move(item);
  if (!newsItem_) return;
  // The delegate is in place once the view is: load through it.
  view();
  webView_->loadRequest(newsItem_->strURL());
}

void JWNewsDetailsController::handleBackButton() {
  if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

bool JWNewsDetailsController::isWebScheme(const std::string& url) {
  std::string head = url.substr(0, 8);
  // tolower is undefined for negative values, hence the unsigned char for bytes above 127.
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

std::optional<std::string> JWNewsDetailsController::jumpCodeOfURL(const std::string& url,
                                                                  const std::string& jumpPrefix) {
  // An empty prefix would match every address, so it counts as no jump link.
  if (jumpPrefix.empty() || url.rfind(jumpPrefix, 0) != 0) return std::nullopt;
  static constexpr std::string_view kSymbol = "symbol=";
  const auto symbol = url.find(kSymbol);
  if (symbol == std::string::npos) return std::nullopt;
  const auto start = symbol + kSymbol.size();
  // Only a ".hk" after the code counts: one before "symbol=" is no jump link.
  const auto hk = url.find(".hk", start);
  if (hk == std::string::npos) return std::nullopt;
  // "symbol=00700.hk" gives 5 and the code "00700"; "symbol=1.hk" gives 1 and is refused. The
  // characters are not checked to be digits: the stock lookup decides whether the code exists.
  const auto length = hk - start;
  if (length < 4 || length > 7) return std::nullopt;
  return url.substr(start, length);
}

bool JWNewsDetailsController::shouldStartLoadWithRequest(WebView&, const std::string& url, int) {
  // Only web pages load inside the page: no file, javascript or app schemes.
  if (!isWebScheme(url)) {
    LOG_WARN("article page: not loading a non-web address");
    return false;
  }
  const auto code = jumpCodeOfURL(url, JQStockInfo::jumpNewsURLPrefix());
  if (!code) return true;
  const auto stock = JQAppData::shareInstance()->stockByCode(*code);
  // An unknown code opens nothing; the link loads as any other page.
  if (!stock) return true;
  // If the quote screen cannot be opened, the link loads as a page instead of doing nothing.
  return !openQuoteScreen(stock);
}

// Both failures return before the stack is touched, so on false this page still stands and the
// caller can load the link.
bool JWNewsDetailsController::openQuoteScreen(const std::shared_ptr<JQStock>& stock) {
  NavigationController* nav = navigationController();
  if (!nav) return false;
  auto quote = std::dynamic_pointer_cast<JWQuoteController>(
      ScreenRegistry::instantiateViewControllerWithIdentifier(JWQuoteController::kIdentifier));
  if (!quote) return false;
  quote->setStock(stock);
  // This page leaves the stack below: keep it alive through the calls.
  auto keep = shared_from_this();
  auto navKeep = nav->shared_from_this();
  // Not animated, so the push below is the one transition the user sees. nav was read beforehand,
  // as this page leaves the stack here.
  nav->popToRootViewControllerAnimated(false);
  nav->view()->setBackgroundColor(quotestyle::kScreenBackground);
  nav->pushViewController(quote, true);
  return true;
}
