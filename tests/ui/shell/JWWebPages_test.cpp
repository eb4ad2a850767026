// The in-app web pages with a fake web view: the address loaded at each
// appearance, the confirmation before a form is posted again (decided on
// the page's own record of form posts), the app-scheme rule, the title from
// the page script, the system-browser action, and the broker page's close
// link and button.

#include "ui/shell/JWWebPages.h"

#include <gtest/gtest.h>

#include "tests/ui/shell/ShellTestSupport.h"
#include "tests/ui/support/FakeWebView.h"
#include "ui/quote/JWTextWebView.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/ScreenRegistry.h"

namespace shelltest {
namespace {

using uikit::WebViewDelegate;
using uitest::FakeWebView;

class WebPagesTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    uikit::WebView::registerMaker([](const uikit::Rect& frame) { return std::make_shared<FakeWebView>(frame); });
  }
  void TearDown() override {
    if (auto sheet = uikit::ActionSheet::visibleSheet()) sheet->dismissWithClickedButtonIndex(-1, false);
    uikit::WebView::registerMaker({});
    ShellTest::TearDown();
  }
  // A browser screen on a navigation stack in the key window.
  std::shared_ptr<JWWebViewController> showBrowser(const std::string& url) {
    launch();
    browser_ = std::make_shared<JWWebViewController>(url);
    auto* nav = dynamic_cast<uikit::NavigationController*>(root());
    EXPECT_NE(nav, nullptr);
    if (nav) nav->pushViewController(browser_, false);
    advance(0.5);
    web_ = dynamic_cast<FakeWebView*>(browser_->webView());
    EXPECT_NE(web_, nullptr);
    return browser_;
  }
  int freeQuoteAcceptances() const {
    return int(std::count(engine_->calls.begin(), engine_->calls.end(), "userAgreeToUseFreeQuote"));
  }

  std::shared_ptr<JWWebViewController> browser_;
  FakeWebView* web_ = nullptr;
};

TEST_F(WebPagesTest, ABrowserLoadsItsAddressTakesThePageTitleAndEmptyTitlesStayEmpty) {
  showBrowser("http://127.0.0.1:1/a");
  ASSERT_EQ(web_->loads, std::vector<std::string>{"http://127.0.0.1:1/a"});
  EXPECT_EQ(browser_->title(), "http://127.0.0.1:1/a");
  EXPECT_TRUE(browser_->showsLoading());
  EXPECT_EQ(browser_->reloadOrStopButton()->currentTitle(), "停止");
  web_->scriptResult = "行情页";
  web_->finish();
  EXPECT_EQ(web_->scripts, std::vector<std::string>{kJWPageScript});
  EXPECT_EQ(browser_->title(), "行情页");
  EXPECT_EQ(browser_->reloadOrStopButton()->currentTitle(), "刷新");
  EXPECT_FALSE(browser_->backButton()->isEnabled());
  ASSERT_TRUE(web_->navigate("http://127.0.0.1:1/b", WebViewDelegate::kLinkClicked));
  web_->scriptResult = "";
  web_->finish();
  EXPECT_EQ(browser_->title(), "");
  EXPECT_EQ(browser_->currentURL(), "http://127.0.0.1:1/b");
  EXPECT_TRUE(browser_->backButton()->isEnabled());
  // A failed load shows the idle state and nothing else.
  ASSERT_TRUE(web_->navigate("http://127.0.0.1:1/c", WebViewDelegate::kLinkClicked));
  web_->fail("refused");
  EXPECT_FALSE(browser_->showsLoading());
  EXPECT_EQ(JWAlertView::currentAlertView(), nullptr);
}

TEST_F(WebPagesTest, ScreensThatOpenAPageByClassNameGetTheBrowser) {
  // The delegate registers every screen, the IPO list's included.
  launch();
  auto page = uikit::ScreenRegistry::instantiateViewControllerWithIdentifier("JWWebViewController");
  auto* browser = dynamic_cast<JWWebViewController*>(page.get());
  ASSERT_NE(browser, nullptr);
  auto* target = dynamic_cast<JWURLScreen*>(page.get());
  ASSERT_NE(target, nullptr);
  target->initWithURLString("http://127.0.0.1:1/ipo/prospectus/02618.html");
  auto* nav = dynamic_cast<uikit::NavigationController*>(root());
  ASSERT_NE(nav, nullptr);
  nav->pushViewController(page, false);
  advance(0.5);
  auto* web = dynamic_cast<FakeWebView*>(browser->webView());
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(web->loads, std::vector<std::string>{"http://127.0.0.1:1/ipo/prospectus/02618.html"});
}

TEST_F(WebPagesTest, AFormIsPostedAgainOnlyAfterTheUserConfirmsOnce) {
  showBrowser("http://127.0.0.1:1/form");
  web_->finish();
  ASSERT_TRUE(web_->navigate("http://127.0.0.1:1/posted", WebViewDelegate::kFormSubmitted));
  web_->finish();
  const auto loads = web_->loads.size();
  // Reloading the posted page would post it again: asked first.
  web_->reload();
  EXPECT_EQ(web_->loads.size(), loads);
  auto alert = shownAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), "您确认再次提交");
  EXPECT_EQ(buttonTitles(*alert), (std::vector<std::string>{"取消", "提交"}));
  tapAlertButton(*alert, 0);
  EXPECT_EQ(web_->loads.size(), loads) << "cancel leaves the page as it was";
  EXPECT_FALSE(browser_->showsLoading());

  web_->reload();
  alert = shownAlert();
  ASSERT_NE(alert, nullptr);
  tapAlertButton(*alert, 1);
  ASSERT_EQ(web_->loads.size(), loads + 1) << "submit lets exactly that one through";
  EXPECT_EQ(web_->loads.back(), "http://127.0.0.1:1/posted");
  web_->finish();
  web_->reload();
  EXPECT_EQ(web_->loads.size(), loads + 1) << "the next one asks again";
  ASSERT_NE(shownAlert(), nullptr);
  tapAlertButton(*JWAlertView::currentAlertView(), 0);

  // A page reached by a link reloads without asking.
  ASSERT_TRUE(web_->navigate("http://127.0.0.1:1/plain", WebViewDelegate::kLinkClicked));
  web_->reload();
  EXPECT_EQ(web_->loads.back(), "http://127.0.0.1:1/plain");
  EXPECT_EQ(web_->loads.size(), loads + 3);
}

TEST_F(WebPagesTest, TheAppSchemeOpensTheAppOrItsStorePageButIsNoPageToLoad) {
  showBrowser("http://127.0.0.1:1/a");
  opened_.clear();
  // The page asks the screen, which opens the application; the view itself
  // loads web pages only, and shows its failure text for the rest.
  EXPECT_FALSE(web_->navigate("devuvuviro://open?x=1", WebViewDelegate::kLinkClicked));
  EXPECT_EQ(opened_, std::vector<std::string>{"devuvuviro://"});
  EXPECT_EQ(web_->loads, std::vector<std::string>{"http://127.0.0.1:1/a"});
  EXPECT_EQ(web_->failuresShown, 1);
  EXPECT_FALSE(browser_->showsLoading());
  uikit::URLOpener::setHandler([this](const std::string& url) {
    opened_.push_back(url);
    return url.rfind("devuvuviro", 0) != 0;  // no application serves the scheme
  });
  opened_.clear();
  EXPECT_FALSE(web_->navigate("devuvuviro://again", WebViewDelegate::kLinkClicked));
  EXPECT_EQ(opened_, (std::vector<std::string>{"devuvuviro://", JWWebViewController::kAppStoreURL}));
  opened_.clear();
  EXPECT_TRUE(web_->navigate("http://127.0.0.1:1/devuvuviro://", WebViewDelegate::kLinkClicked));
  EXPECT_TRUE(opened_.empty());
}

TEST_F(WebPagesTest, AServersLinkToALocalFileOrAScriptIsRefusedWithTheFailureText) {
  // An IPO prospectus of "file:///etc/passwd" opens the browser on it.
  showBrowser("file:///etc/passwd");
  EXPECT_TRUE(web_->loads.empty());
  EXPECT_EQ(web_->failuresShown, 1);
  EXPECT_FALSE(browser_->showsLoading());
  // A page's links of other schemes go the same way; web pages still load.
  for (const char* url : {"FILE:///etc/shadow", "javascript:alert(1)", "data:text/html,x", "ftp://h/x", "about:blank"})
    EXPECT_FALSE(web_->navigate(url, WebViewDelegate::kLinkClicked)) << url;
  EXPECT_EQ(web_->failuresShown, 6);
  EXPECT_TRUE(web_->loads.empty());
  EXPECT_TRUE(web_->navigate("HTTPS://127.0.0.1:1/ok", WebViewDelegate::kLinkClicked));
  EXPECT_EQ(web_->loads, std::vector<std::string>{"HTTPS://127.0.0.1:1/ok"});
}

TEST_F(WebPagesTest, TheTextPageShowsItsFailureTextForALocalFile) {
  // The page of the sanitizer builds, which fetches what it shows.
  JWTextWebView::registerAsWebView();
  launch();
  auto browser = std::make_shared<JWWebViewController>("file:///etc/passwd");
  auto* nav = dynamic_cast<uikit::NavigationController*>(root());
  ASSERT_NE(nav, nullptr);
  nav->pushViewController(browser, false);
  advance(0.5);
  auto* page = dynamic_cast<JWTextWebView*>(browser->webView());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->textLabel()->text(), "页面加载失败");
  EXPECT_FALSE(page->isLoading());
  EXPECT_EQ(page->textLabel()->text().find("root:"), std::string::npos);
}

TEST_F(WebPagesTest, TheBrokersPageRefusesOtherSchemesToo) {
  launch();
  auto nav = JWADNavController::initWithPageID(18006, [] {});
  auto* page = nav->page();
  ASSERT_NE(page, nullptr);
  page->view();
  auto* web = dynamic_cast<FakeWebView*>(page->webView());
  ASSERT_NE(web, nullptr);
  EXPECT_FALSE(web->navigate("file:///etc/passwd", WebViewDelegate::kLinkClicked));
  EXPECT_EQ(web->failuresShown, 1);
  EXPECT_TRUE(web->loads.empty());
}

TEST_F(WebPagesTest, TheActionOpensThePageInTheSystemBrowserAndCancelOpensNothing) {
  showBrowser("http://127.0.0.1:1/a");
  web_->finish();
  opened_.clear();
  browser_->onAction();
  advance(0.5);
  auto sheet = uikit::ActionSheet::visibleSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->numberOfButtons(), 2);
  EXPECT_EQ(sheet->buttonTitleAtIndex(0), "在浏览器中打开链接");
  EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->cancelButtonIndex()), "取消");
  sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
  EXPECT_TRUE(opened_.empty());
  browser_->onAction();
  advance(0.5);
  sheet = uikit::ActionSheet::visibleSheet();
  ASSERT_NE(sheet, nullptr);
  sheet->dismissWithClickedButtonIndex(0, false);
  EXPECT_EQ(opened_, std::vector<std::string>{"http://127.0.0.1:1/a"});
}

TEST_F(WebPagesTest, TheBrokerPageClosesOnItsCloseLinkAndButtonTellingTheServer) {
  launch();
  auto* host = root();
  ASSERT_NE(host, nullptr);
  int closed = 0;
  auto nav = JWADNavController::initWithPageID(18006, [&] { ++closed; });
  auto* page = nav->page();
  ASSERT_NE(page, nullptr);
  EXPECT_NE(page->ADUrl().find("url=18006"), std::string::npos);
  host->presentViewController(nav, false);
  advance(0.5);
  auto* web = dynamic_cast<FakeWebView*>(page->webView());
  ASSERT_NE(web, nullptr);
  ASSERT_EQ(web->loads, std::vector<std::string>{page->ADUrl()});
  EXPECT_TRUE(page->refreshButton()->isHidden());
  web->finish();
  EXPECT_FALSE(page->refreshButton()->isHidden());

  // The link tells the server twice (the link, then the close) and closes.
  EXPECT_TRUE(web->navigate("http://close?accept=1", WebViewDelegate::kLinkClicked));
  advance(1.0);
  EXPECT_EQ(freeQuoteAcceptances(), 2);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(host->presentedViewController(), nullptr);

  // The button tells it once; a page nobody presented is not dismissed.
  auto loose = JWADNavController::initWithPageID(18006, [&] { ++closed; });
  loose->page()->view();
  loose->page()->closeButton()->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  advance(1.0);
  EXPECT_EQ(freeQuoteAcceptances(), 3);
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace shelltest
