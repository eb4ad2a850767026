// The Weibo authorisation page with a fake web view: what it loads, which
// navigation counts as the redirect, what a redirect grants, and that the
// redirect itself is never loaded.

#include "ui/shell/JWSharedBindController.h"

#include <gtest/gtest.h>

#include "platform/NotificationCenter.h"
#include "tests/ui/support/FakeWebView.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/shell/JWOpenPlatformsManager.h"

namespace {

using uitest::FakeWebView;

// Drives the page from both ends: navigate() on the fake web view plays the web engine asking
// whether a URL may load, and the button plays the user. What the page grants arrives as a
// notification and is collected in posted_. The order in SetUp matters: the fake's maker must be
// registered before view() builds the web view, and the observer before a redirect can post. web_
// is a bare pointer taken from page_, so use it only while page_ lives.
class WeiboPageTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    JWStatusBarWindow::disableToAppear(true);
    uikit::WebView::registerMaker([](const uikit::Rect& frame) { return std::make_shared<FakeWebView>(frame); });
    JWSharedBindController::WeiboSettings settings;
    settings.appKey = "397160284";
    settings.authorizeURL = "https://weibo.test/oauth2/authorize";
    settings.redirectURI = "http://broker.test:8080/oauth/get-sina-callback";
    grants_ = platform::NotificationCenter::defaultCenter().addObserver(
        kNotifySharedAccessTokenSuccessful, nullptr, [this](const platform::Notification& n) { posted_.push_back(n); });
    page_ = std::make_shared<JWSharedBindController>(settings);
    // Type 2 gives the button "取消"; the first test builds a page of type 1 to see "返回".
    page_->setControllerType(2, JWBindTypeSina);
    page_->view();
    web_ = dynamic_cast<FakeWebView*>(page_->webView());
    ASSERT_NE(web_, nullptr);
  }
  void TearDown() override {
    // The observer captures this fixture, so it goes first and nothing posted during the rest of
    // the teardown reaches it.
    grants_.reset();
    page_.reset();
    // An empty maker displaces the fake, so later cases in this process do not inherit it.
    uikit::WebView::registerMaker({});
    JWStatusBarWindow::hide();
    JWStatusBarWindow::disableToAppear(false);
    EngineUiTest::TearDown();
  }

  std::shared_ptr<JWSharedBindController> page_;
  FakeWebView* web_ = nullptr;
  platform::ObserverToken grants_;
  std::vector<platform::Notification> posted_;
};

TEST_F(WeiboPageTest, LoadsTheAuthorisationWithTheRedirectEncoded) {
  // view() in SetUp already started this load, so the test itself triggers nothing. The redirect's
  // own separators must be escaped, "://" to "%3A%2F%2F" and ":8080" to "%3A8080", or they would
  // mix with the outer query.
  ASSERT_EQ(web_->loads.size(), 1u);
  EXPECT_EQ(web_->loads[0],
            "https://weibo.test/oauth2/authorize?client_id=397160284&redirect_uri=http%3A%2F%2Fbroker.test%3A8080%2Foauth%"
            "2Fget-sina-callback&response_type=token&display=mobile");
  EXPECT_EQ(page_->cancelButton()->currentTitle(), "取消");
  auto login = std::make_shared<JWSharedBindController>();
  login->setControllerType(1, JWBindTypeSina);
  login->view();
  EXPECT_EQ(login->cancelButton()->currentTitle(), "返回");
}

TEST_F(WeiboPageTest, OnlyTheConfiguredRedirectGrantsAndItIsNeverLoaded) {
  struct Case {
    const char* what;
    std::string url;
    bool loads;
    // Independent of loads: the redirect without a uid or a token is still refused, yet posts
    // nothing. Values are expected decoded, so "2.00a%2Bb" in the URL becomes "2.00a+b" here.
    std::optional<std::pair<std::string, std::string>> grant;  // token, uid
  } cases[] = {
      {"fragment", "http://broker.test:8080/oauth/get-sina-callback#access_token=2.00a%2Bb&remind_in=157679999&uid=1234",
       false, std::make_pair("2.00a+b", "1234")},
      {"query", "http://BROKER.test:8080/oauth/get-sina-callback?uid=77&access_token=tok", false,
       std::make_pair("tok", "77")},
      {"no uid", "http://broker.test:8080/oauth/get-sina-callback#access_token=tok&remind_in=1", false, std::nullopt},
      {"no token", "http://broker.test:8080/oauth/get-sina-callback#uid=1", false, std::nullopt},
      {"forged elsewhere", "https://evil.test/x?token=stolen&remind_in=1&uid=666", true, std::nullopt},
      {"longer path", "http://broker.test:8080/oauth/get-sina-callback-x#access_token=t&uid=1", true, std::nullopt},
      {"other port", "http://broker.test:9090/oauth/get-sina-callback#access_token=t&uid=1", true, std::nullopt},
      {"other scheme", "https://broker.test:8080/oauth/get-sina-callback#access_token=t&uid=1", true, std::nullopt},
      {"host as prefix", "http://broker.test.evil.test:8080/oauth/get-sina-callback#access_token=t&uid=1", true,
       std::nullopt},
      {"user info", "http://broker.test@evil.test:8080/oauth/get-sina-callback#access_token=t&uid=1", true,
       std::nullopt},
      {"a page of the flow", "https://weibo.test/oauth2/authorize?step=2", true, std::nullopt},
  };
  // All cases run on one page, so each takes its own baselines for loads and stops, and posted_ is
  // emptied first. A grant must not keep the page from judging the next URL.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    posted_.clear();
    const auto loadsBefore = web_->loads.size();
    const int stopsBefore = web_->stops;
    const bool loaded = web_->navigate(c.url, uikit::WebViewDelegate::kLinkClicked);
    EXPECT_EQ(loaded, c.loads);
    // The count grows by one just when the page lets the navigation through, which catches a page
    // that answers no but loads anyway.
    EXPECT_EQ(web_->loads.size(), loadsBefore + (c.loads ? 1 : 0));
    if (!c.grant) {
      EXPECT_TRUE(posted_.empty());
      continue;
    }
    ASSERT_EQ(posted_.size(), 1u);
    const auto& info = posted_[0].userInfo;
    EXPECT_EQ(info.getInteger<int>(kKeyBindType), JWBindTypeSina);
    // getString returns a pointer, so it is asserted before being dereferenced; a missing key then
    // fails the test and does not crash it.
    ASSERT_NE(info.getString(kKeyToken), nullptr);
    EXPECT_EQ(*info.getString(kKeyToken), c.grant->first);
    ASSERT_NE(info.getString(kKeyOpenID), nullptr);
    EXPECT_EQ(*info.getString(kKeyOpenID), c.grant->second);
    // Reached just by the granting cases, since the others continue above: a grant stops the web
    // view exactly once.
    EXPECT_EQ(web_->stops, stopsBefore + 1);
  }
}

TEST_F(WeiboPageTest, TheBackButtonAsksItsDelegateToDismiss) {
  struct Dismisser final : JWSharedBindControllerDelegate {
    int asked = 0;
    // Counts and closes nothing: the page asks, and the closing is left to its delegate.
    void bindControllerShouldDismiss(JWSharedBindController&) override { ++asked; }
  };
  auto delegate = std::make_shared<Dismisser>();
  page_->setDelegate(delegate);
  page_->cancelButton()->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  EXPECT_EQ(delegate->asked, 1);
}

}  // namespace
