/*
 * Two browser screens built in code around a web view, plus the navigation controller that carries
 * the second. In both, the web view's delegate calls drive the toolbar: a started load switches it
 * to the loading state, a finished or failed one back to idle, and a finished one also runs a page
 * script whose result becomes the title. The first screen keeps its address apart from the one
 * being shown and holds back repeated form posts until the user agrees. The second gets its
 * address and its closing callback from its navigation controller before it appears. Callbacks
 * hold the controllers weakly, so a late one does nothing.
 */
#include "ui/shell/JWWebPages.h"

#include "engine/root/JQTradeService.h"
#include "platform/Log.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWFactory.h"
#include "ui/kit/JWLinkSheet.h"
#include "ui/quote/JWTextWebView.h"
#include "ui/shell/JWShellEngine.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/URLOpener.h"

using namespace uikit;

namespace {

const Color kWebPageBackground = palette::kScreenBackground;
constexpr double kWebToolbarHeight = 44;

// Makes a toolbar button of fixed size, 56 by 32, which leaves 6 points above and below it in the
// 44-point bar when y is 6. The button keeps the action for its lifetime, so callers pass closures
// that hold the controller weakly; a strong capture would form a cycle through the controller's
// button members.
std::shared_ptr<Button> webPageButton(const std::string& title, double x, double y, std::function<void()> action) {
  auto button = std::make_shared<Button>(Rect{x, y, 56, 32});
  button->setTitle(localized(title), ControlStateNormal);
  button->setTitleColor(palette::kEmphasisGrey, ControlStateNormal);
  button->setTitleColor(palette::kDisabledTitle, ControlStateDisabled);
  button->titleLabel()->setFont(Font::boldSystemFont(15));
  button->addTarget([action = std::move(action)](Control&) { action(); }, ControlEventTouchUpInside);
  return button;
}

}  // namespace

std::shared_ptr<WebView> JWMakeWebView(const Rect& frame) {
  if (auto view = WebView::make(frame)) return view;
  return std::make_shared<JWTextWebView>(frame);
}

// ---- any address

JWWebViewController::JWWebViewController(const std::string& urlString) : urlToLoad_(urlString) {}

void JWWebViewController::loadView() {
  setView(std::make_shared<View>(Rect{0, 0, 320, Screen::isTall() ? 504.0 : 416.0}));
}

void JWWebViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  navigationItem().leftBarButtonItem = JWFactory::backButtonAddTo(this);
  const Rect b = view()->bounds();
  view()->setBackgroundColor(kWebPageBackground);
  webView_ = JWMakeWebView({0, 0, b.width(), b.height() - kWebToolbarHeight});
  webView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  webView_->setBackgroundColor(kWebPageBackground);
  webView_->setOpaque(false);
  // The aliasing pointer is a delegate pointer that shares the controller's ownership. It needs
  // shared_from_this(), which works once a shared_ptr owns the controller, so this cannot move
  // into the constructor.
  webView_->setDelegate(std::shared_ptr<WebViewDelegate>(shared_from_this(), static_cast<WebViewDelegate*>(this)));
  view()->addSubview(webView_);

  toolbar_ = std::make_shared<View>(Rect{0, b.height() - kWebToolbarHeight, b.width(), kWebToolbarHeight});
  toolbar_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
  toolbar_->setBackgroundColor(palette::kPanelBackground);
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Turns a method into a closure that holds the controller weakly. A lock that fails gives null,
  // the cast keeps it null, and the tap is dropped.
  auto with = [weak](void (JWWebViewController::*method)()) {
    return [weak, method] {
      if (auto self = std::static_pointer_cast<JWWebViewController>(weak.lock())) ((*self).*method)();
    };
  };
  backButton_ = webPageButton("后退", 8, 6, [weak] {
    if (auto self = std::static_pointer_cast<JWWebViewController>(weak.lock())) self->webView_->goBack();
  });
  forwardButton_ = webPageButton("前进", 88, 6, [weak] {
    if (auto self = std::static_pointer_cast<JWWebViewController>(weak.lock())) self->webView_->goForward();
  });
  // One button serves both roles. It reads loading_ at the time of the tap, so updateToolbar()
  // changes the title and the effect together.
  reloadButton_ = webPageButton("刷新", 168, 6, [weak] {
    auto self = std::static_pointer_cast<JWWebViewController>(weak.lock());
    if (!self) return;
    if (self->loading_)
      self->stop();
    else
      self->reload();
  });
  actionButton_ = webPageButton("打开", 256, 6, with(&JWWebViewController::onAction));
  for (const auto& button : {backButton_, forwardButton_, reloadButton_, actionButton_}) toolbar_->addSubview(button);
  view()->addSubview(toolbar_);
  updateToolbar(false);
}

// The order counts: the view first, then the title and address, then the loading state, then the
// request. The delegate can change the title, address and state again while the request runs.
void JWWebViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // Asked for its effect alone: viewDidLoad() must have made webView_ before the request below
  // uses it.
  view();
  // Loaded again at every appearance.
  setTitle(urlToLoad_);
  currentURL_ = urlToLoad_;
  // The loading state first: a load refused at once shows the idle one.
  updateToolbar(true);
  webView_->loadRequest(urlToLoad_);
}

void JWWebViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // The web view is missing if the view was not loaded.
  if (webView_) webView_->stopLoading();
}

// The state is stored before the check, so it is kept even while there is no toolbar. The reload
// button is made after the web view, back and forward, so testing it alone covers the other three.
void JWWebViewController::updateToolbar(bool loading) {
  loading_ = loading;
  if (!reloadButton_) return;
  reloadButton_->setTitle(localized(loading ? "停止" : "刷新"), ControlStateNormal);
  backButton_->setEnabled(webView_->canGoBack());
  forwardButton_->setEnabled(webView_->canGoForward());
}

// The loading state is set after the call, so a reload held back by the question about posting
// again still shows the stop title until the user answers.
void JWWebViewController::reload() {
  webView_->reload();
  updateToolbar(true);
}

void JWWebViewController::stop() {
  webView_->stopLoading();
  updateToolbar(false);
}

// A form sent again counts at once; a reload or a move through the history counts if that exact
// address was posted to earlier. After a post to address A, reloading A asks first, while
// following an ordinary link to A does not.
bool JWWebViewController::isResubmission(const std::string& url, int navigationType) const {
  if (navigationType == kFormResubmitted) return true;
  return (navigationType == kReload || navigationType == kBackForward) && postedPages_.count(url) > 0;
}

// Cancelling returns the toolbar to idle, since reload() may have left it in the loading state
// with no load to end it.
void JWWebViewController::askBeforeResubmitting() {
  auto alert = std::make_shared<JWAlertView>("", "您确认再次提交");
  std::weak_ptr<ViewController> weak = weak_from_this();
  alert->addButtonWithTitle("取消", JWAlertViewButtonTypeCancel, [weak](JWAlertView&) {
    if (auto self = std::static_pointer_cast<JWWebViewController>(weak.lock())) self->updateToolbar(false);
  });
  alert->addButtonWithTitle("提交", JWAlertViewButtonTypeDefault, [weak](JWAlertView&) {
    auto self = std::static_pointer_cast<JWWebViewController>(weak.lock());
    if (!self) return;
    // Set before the reload, because that load comes back through shouldStartLoadWithRequest(),
    // which would otherwise ask again.
    self->allowResubmission_ = true;
    self->webView_->reload();
  });
  alert->show();
}

bool JWWebViewController::shouldStartLoadWithRequest(WebView&, const std::string& url, int navigationType) {
  if (isResubmission(url, navigationType) && !allowResubmission_) {
    askBeforeResubmitting();
    return false;
  }
  // One consent covers one load: the next repeated post asks again.
  allowResubmission_ = false;
  // Recorded on the first submission, so that isResubmission() can recognise later returns to this
  // address.
  if (navigationType == kFormSubmitted) postedPages_.insert(url);
  // rfind() from position 0 matches at the start of the address alone, so the scheme inside a
  // query does not count. If opening the app reports failure, the store page is opened instead.
  if (url.rfind(kAppScheme, 0) == 0) {
    if (!URLOpener::openURL(kAppScheme)) URLOpener::openURL(kAppStoreURL);
  }
  currentURL_ = url;
  setTitle(url);
  return true;
}

void JWWebViewController::webViewDidStartLoad(WebView&) { updateToolbar(true); }

void JWWebViewController::webViewDidFinishLoad(WebView& webView) {
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The title arrives through a callback, by which time the screen may be gone. Without a result
  // the address set at the start of the load stays as the title.
  webView.evaluateJavaScript(kJWPageScript, [weak](const std::optional<std::string>& title) {
    auto self = std::static_pointer_cast<JWWebViewController>(weak.lock());
    if (self && title) self->setTitle(*title);
  });
  // The web view's own address replaces the requested one, so the action button opens the page
  // that was reached.
  currentURL_ = webView.url();
  updateToolbar(false);
}

void JWWebViewController::webViewDidFailLoad(WebView&, const std::string&) { updateToolbar(false); }

void JWWebViewController::onAction() {
  // The temporary shared pointer ends with this statement, but it shares the controller's
  // ownership, so the weak pointer stays valid as long as the controller lives.
  std::weak_ptr<ActionSheetDelegate> delegate =
      std::shared_ptr<ActionSheetDelegate>(shared_from_this(), static_cast<ActionSheetDelegate*>(this));
  auto sheet = std::make_shared<ActionSheet>("", delegate, localized("取消"), "",
                                             std::vector<std::string>{localized("在浏览器中打开链接")});
  sheet->showInKeyWindow();
}

void JWWebViewController::actionSheetClickedButtonAtIndex(ActionSheet& sheet, int buttonIndex) {
  // Index 0 is the one action offered; comparing with the cancel index keeps a cancel from opening
  // the link. An empty address is ignored.
  if (buttonIndex == 0 && buttonIndex != sheet.cancelButtonIndex() && !currentURL_.empty())
    JWLinkSheet::openOrTell(currentURL_);
}

// ---- a page of the broker's site

JWADWebController::JWADWebController() {
  // Made here and not in viewDidLoad(), since the appearance methods use it unchecked. The frame
  // is provisional: viewDidLoad() shortens it to leave room for the toolbar, and sets the delegate
  // there too, when shared_from_this() can be used.
  webView_ = JWMakeWebView({0, 0, 320, Screen::isTall() ? 504.0 : 416.0});
}

void JWADWebController::loadView() {
  setView(std::make_shared<View>(Rect{0, 0, 320, Screen::isTall() ? 504.0 : 416.0}));
}

void JWADWebController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto with = [weak](void (JWADWebController::*method)()) {
    return [weak, method] {
      if (auto self = std::static_pointer_cast<JWADWebController>(weak.lock())) ((*self).*method)();
    };
  };
  closeButton_ = std::make_shared<Button>(Rect{270, 9, 45, 24});
  closeButton_->setBackgroundImage(Image::named("topbtn_edit.png").stretchableImage(10, 10), ControlStateNormal);
  closeButton_->setTitleEdgeInsets({0, 1, 0, 0});
  closeButton_->setTitle(localized("关闭"), ControlStateNormal);
  closeButton_->titleLabel()->setFont(Font::boldSystemFont(15));
  closeButton_->setTitleColor(palette::kEmphasisGrey, ControlStateNormal);
  closeButton_->addTarget([f = with(&JWADWebController::handleCloseButton)](Control&) { f(); },
                          ControlEventTouchUpInside);
  auto item = std::make_shared<BarButtonItem>();
  item->customView = closeButton_;
  navigationItem().rightBarButtonItem = item;

  const Rect b = view()->bounds();
  view()->setBackgroundColor(kWebPageBackground);
  webView_->setFrame({0, 0, b.width(), b.height() - kWebToolbarHeight});
  webView_->setDelegate(std::shared_ptr<WebViewDelegate>(shared_from_this(), static_cast<WebViewDelegate*>(this)));
  view()->addSubview(webView_);
  auto bar = std::make_shared<View>(Rect{0, b.height() - kWebToolbarHeight, b.width(), kWebToolbarHeight});
  bar->setBackgroundColor(palette::kPanelBackground);
  gobackButton_ = webPageButton("后退", 8, 6, with(&JWADWebController::handleGoBackButton));
  goforwardButton_ = webPageButton("前进", 88, 6, with(&JWADWebController::handleGoForwardButton));
  refreshButton_ = webPageButton("刷新", 168, 6, with(&JWADWebController::handleRefreshButton));
  // The point is the middle of the refresh button: 168 + 56 / 2 = 196 across and 6 + 32 / 2 = 22
  // down. The indicator takes that button's place during a load.
  indicator_ = std::make_shared<JWActivityIndicatorView>(Point{196, kWebToolbarHeight / 2});
  for (const auto& button : {gobackButton_, goforwardButton_, refreshButton_}) bar->addSubview(button);
  bar->addSubview(indicator_);
  view()->addSubview(bar);
  updateButtonsWithLoadingState(false);
}

void JWADWebController::viewWillAppear(bool animated) {
  JWBaseViewController::viewWillAppear(animated);
  // The address is empty when the trade service had none for the page ID; the screen then stays
  // blank instead of requesting nothing.
  if (!adURL_.empty()) webView_->loadRequest(adURL_);
}

void JWADWebController::viewDidDisappear(bool animated) {
  JWBaseViewController::viewDidDisappear(animated);
  webView_->stopLoading();
}

void JWADWebController::updateButtonsWithLoadingState(bool loading) {
  // Refresh is the last of the three buttons made, so once it exists the other two do as well.
  if (!refreshButton_) return;
  gobackButton_->setEnabled(webView_->canGoBack());
  goforwardButton_->setEnabled(webView_->canGoForward());
  refreshButton_->setHidden(loading);
  if (loading)
    indicator_->startAnimating();
  else
    indicator_->stopAnimating();
  indicator_->setHidden(!loading);
}

// The acceptance is reported before the presentation is checked, so it goes out even if there is
// nothing to dismiss. In that case the closing callback does not run.
void JWADWebController::handleCloseButton() {
  currentShellEngine().userAgreeToUseFreeQuote();
  auto* nav = navigationController();
  if (!nav || !nav->presentingViewController()) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  nav->dismissViewController(true, [weak] {
    auto self = std::static_pointer_cast<JWADWebController>(weak.lock());
    if (!self) return;
    // Runs after the dismissal has finished, and only if the page still exists then. The callback
    // is moved to a local first, so what it captured is released when this block ends and not when
    // the page is destroyed.
    if (auto closed = std::move(self->closed_)) closed();
  });
}

void JWADWebController::handleGoBackButton() {
  if (webView_->canGoBack()) webView_->goBack();
}
void JWADWebController::handleGoForwardButton() {
  if (webView_->canGoForward()) webView_->goForward();
}
void JWADWebController::handleRefreshButton() { webView_->reload(); }

bool JWADWebController::shouldStartLoadWithRequest(WebView&, const std::string& url, int) {
  // Compares the beginning of the address, so a path or query after it is accepted too.
  if (url.rfind("http://close", 0) == 0) {
    currentShellEngine().userAgreeToUseFreeQuote();
    handleCloseButton();
  }
  return true;
}

void JWADWebController::webViewDidStartLoad(WebView&) { updateButtonsWithLoadingState(true); }

void JWADWebController::webViewDidFinishLoad(WebView& webView) {
  updateButtonsWithLoadingState(false);
  std::weak_ptr<ViewController> weak = weak_from_this();
  webView.evaluateJavaScript(kJWPageScript, [weak](const std::optional<std::string>& title) {
    auto self = std::static_pointer_cast<JWADWebController>(weak.lock());
    if (self && title) self->setTitle(*title);
  });
}

void JWADWebController::webViewDidFailLoad(WebView&, const std::string&) { updateButtonsWithLoadingState(false); }

// ---- its navigation controller

std::shared_ptr<JWADNavController> JWADNavController::initWithPageID(int pageID, std::function<void()> closed) {
  auto page = std::make_shared<JWADWebController>();
  // A page ID without an address becomes an empty string, which viewWillAppear() skips.
  page->setADUrl(JQTradeService::tradeService().urlForPageID(pageID).value_or(std::string()));
  page->setClosed(std::move(closed));
  auto nav = std::shared_ptr<JWADNavController>(new JWADNavController(page));
  nav->pageID_ = pageID;
  return nav;
}

// The page is the bottom of the stack, even if other screens were pushed over it; null if the
// stack is empty or starts with another kind of screen.
JWADWebController* JWADNavController::page() const {
  return viewControllers().empty() ? nullptr : dynamic_cast<JWADWebController*>(viewControllers().front().get());
}

void JWADNavController::close() {
  if (auto* p = page()) p->handleCloseButton();
}
