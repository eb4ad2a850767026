// The share panel over a logged-in root: direct shares close it at once; a
// Weibo share without a bound identity opens the authorisation page, whose
// grant the panel binds, after which the editor opens; logged out it leaves
// authorisation to the login screen.

#include "ui/shell/JWSharedController.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "devbroker/HttpServer.h"
#include "devbroker/OpenPlatformService.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQUserData.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "tests/ui/support/FakeWebView.h"
#include "ui/shell/JWMenuController.h"

namespace shelltest {
namespace {

// Taps the panel's buttons by index and follows each share through the shared platforms manager to
// a recording WeChat client or to an HTTP server inside the test. The opener counts the panel's
// delegate calls, and scenes_ holds what the WeChat client was asked to send. SetUp prepares the
// settings, the application's delegate and a fresh manager, in that order, before the panel is
// built. A test then picks its state: logIn() puts a user and the main screen in place, while
// launch() alone leaves the shell logged out.
struct SharedPanelOpener final : JWSharedControllerDelegate {
  int cancels = 0;
  int shares = 0;
  void sharedControllerDidTouchedCancelButton(JWSharedController&) override { ++cancels; }
  void sharedControllerDidTouchedSharedButton(JWSharedController&) override { ++shares; }
};

struct SharedPanelWeChat : JWWeChatClient {
  // Borrowed from the fixture, so the record outlives the client; TearDown releases the manager
  // before the fixture's members are destroyed.
  std::vector<int>* scenes;
  explicit SharedPanelWeChat(std::vector<int>* s) : scenes(s) {}
  void registerApp(const std::string&) override {}
  bool sendImage(const std::string&, const uikit::Image&, const std::string&, int scene) override {
    scenes->push_back(scene);
    return true;
  }
};

class SharedPanelTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    JWStatusBarWindow::disableToAppear(true);
    uikit::WebView::registerMaker([](const uikit::Rect& frame) { return std::make_shared<uitest::FakeWebView>(frame); });
    ASSERT_TRUE(http_.start());
    JWOpenPlatformsManager::Settings settings;
    // Points the manager at the test's server, so a binding arrives there as "/mobile/bind-token".
    settings.apiBaseURL = http_.url("/mobile/");
    // The "+" is deliberate: unescaped it would read as a space in a query, so the bind test
    // expects "s%2Bk".
    settings.session = [] { return JWOpenPlatformsManager::Session{880001, "s+k"}; };
    settings.makeWeChatClient = [this] { return std::make_unique<SharedPanelWeChat>(&scenes_); };
    openPlatforms_ = settings;
    // The panel's shares go through the manager of the application's
    // delegate, made before any login.
    makeDelegate();
    // Drops a manager an earlier case may have left, along with any identity bound in it, before
    // the panel uses one.
    JWOpenPlatformsManager::releaseSharedInstance();
    panel_ = std::make_shared<JWSharedController>();
    panel_->setDelegate(opener_);
    panel_->view();
  }
  void TearDown() override {
    // The panel goes before the manager it shares through, and the server stops after both.
    panel_.reset();
    JWOpenPlatformsManager::releaseSharedInstance();
    uikit::WebView::registerMaker({});
    http_.stop();
    ShellTest::TearDown();
  }
  // Sets the logged-in state directly, without a login running: first the user, then the launch,
  // then the engine's account, and last the main screen. The final assertion stops a test that
  // would otherwise run over the wrong root.
  void logIn() {
    auto user = std::make_shared<JQUserData>();
    user->setIdentifier("A880001");
    JQAppData::shareInstance()->setUser(user);
    launch();
    engine_->loggedIn = JWShellEngine::User{880001, "A880001"};
    delegate_->showMainController();
    advance(0.1);
    ASSERT_NE(dynamic_cast<JWMenuController*>(root()), nullptr);
  }

  // Declared before service_, which is constructed from it; members are initialised in the order
  // of declaration.
  devbroker::HttpServer http_;
  devbroker::OpenPlatformService service_{http_};
  std::shared_ptr<SharedPanelOpener> opener_ = std::make_shared<SharedPanelOpener>();
  std::shared_ptr<JWSharedController> panel_;
  std::vector<int> scenes_;
};

TEST_F(SharedPanelTest, AWeChatShareGoesAtOnceAndClosesThePanel) {
  logIn();
  ASSERT_EQ(panel_->shareButtons().size(), 6u);
  panel_->shareButtons()[1]->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  // Button 1 sends scene 1, the timeline in WeChat's own numbering.
  EXPECT_EQ(scenes_, std::vector<int>{1});
  EXPECT_EQ(opener_->shares, 1);
  // One direct share makes both delegate calls, the share and the cancel, so an opener must expect
  // the second after a successful share as well.
  EXPECT_EQ(opener_->cancels, 1);
  EXPECT_EQ(panel_->navController(), nullptr);
}

TEST_F(SharedPanelTest, AnUnboundWeiboShareAuthorisesBindsThenOpensTheEditor) {
  logIn();
  panel_->shareButtons()[5]->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  advance(0.5);
  ASSERT_NE(panel_->bindController(), nullptr);
  EXPECT_EQ(panel_->bindController()->controllerType(), 2);
  EXPECT_EQ(panel_->bindController()->cancelButton()->currentTitle(), "取消");
  // The page catches the redirect; the panel binds what it grants.
  auto* web = dynamic_cast<uitest::FakeWebView*>(panel_->bindController()->webView());
  ASSERT_NE(web, nullptr);
  // Read from the page's own settings, so the test follows the configured redirect and repeats no
  // address.
  const std::string redirect = JWSharedBindController::weiboSettings().redirectURI;
  EXPECT_FALSE(web->navigate(redirect + "#access_token=weibo-token&uid=5566", uikit::WebViewDelegate::kOther));
  // The binding travels over real HTTP, so the main loop runs until the reply has put a second
  // controller on the stack, for five seconds at most. The null check covers polls at which there
  // is no navigation controller.
  ASSERT_TRUE(main_->runUntil(
      [&] {
        auto* nav = panel_->navController();
        return nav && nav->viewControllers().size() == 2;
      },
      std::chrono::seconds(5)));
  // Kept in a local so that both iterators point into the same list. The search is by path because
  // other requests may have arrived as well.
  const auto received = http_.received();
  const auto bindIt = std::find_if(received.begin(), received.end(),
                                   [](const devbroker::HttpRequest& r) { return r.path == "/mobile/bind-token"; });
  ASSERT_NE(bindIt, received.end());
  const auto& bind = *bindIt;
  // Compared raw, so the escaping, the order of the parameters and the closing "&" all count.
  EXPECT_EQ(bind.rawQuery,
            "user_id=880001&web_session_key=s%2Bk&token_type=sina&openid=5566&access_token=weibo-token&");
  auto* editor = dynamic_cast<JWSharedEditController*>(panel_->navController()->viewControllers().back().get());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->sharedType(), JWSharedTypeSinaWeibo);
  EXPECT_TRUE(JWOpenPlatformsManager::sharedInstance()->hadBindedSina());
}

TEST_F(SharedPanelTest, TheWeiboPageSitsUnderTheStatusBarAndSaysItsFailureInTheProgramsWords) {
  logIn();
  panel_->shareButtons()[5]->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  advance(0.5);
  ASSERT_NE(panel_->navController(), nullptr);
  auto& sheet = *panel_->navController()->view();
  ASSERT_NE(sheet.window(), nullptr);
  // With a null target the rectangle comes back in window coordinates, as in UIKit: 20 points of
  // status bar plus 460 of sheet fill a height of 480.
  EXPECT_EQ(sheet.convertRectToView(sheet.bounds(), nullptr), (uikit::Rect{0, 20, 320, 460}));
  auto* page = panel_->bindController();
  ASSERT_NE(page, nullptr);
  auto* web = dynamic_cast<uitest::FakeWebView*>(page->webView());
  ASSERT_NE(web, nullptr);
  ASSERT_NE(page->failureLabel(), nullptr);
  EXPECT_TRUE(page->failureLabel()->isHidden());
  // Offline: the web engine's own error page would be in English.
  web->fail("net::ERR_INTERNET_DISCONNECTED");
  EXPECT_FALSE(page->failureLabel()->isHidden());
  EXPECT_EQ(page->failureLabel()->text(), "页面加载失败");
  const uikit::Rect over = page->failureLabel()->convertRectToView(page->failureLabel()->bounds(), nullptr);
  // The union equals the label's rectangle only when the web view lies wholly inside it; one point
  // sticking out would enlarge the union.
  EXPECT_EQ(over.unionWith(web->convertRectToView(web->bounds(), nullptr)), over) << "it covers the page";
  // Tried again: the page loads, and the failure goes.
  web->reload();
  EXPECT_TRUE(page->failureLabel()->isHidden());
}

TEST_F(SharedPanelTest, LoggedOutThePanelLeavesAuthorisationAlone) {
  launch();
  panel_->shareButtons()[5]->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  advance(0.5);
  // Without a login the tap opens neither the page nor a navigation controller to hold it.
  EXPECT_EQ(panel_->bindController(), nullptr);
  EXPECT_EQ(panel_->navController(), nullptr);
}

TEST_F(SharedPanelTest, AnyShareTypeBindsASinaWeiboIdentity) {
  // The casts give the braced list a single element type, which the range loop needs to deduce it.
  // The bare 0 is expected to map to Sina like the named types.
  for (const int type : {int(JWSharedTypeWeChatSession), int(JWSharedTypeWeChatTimeline), int(JWSharedTypeQQFriend),
                         int(JWSharedTypeQZone), int(JWSharedTypeTencentWeibo), int(JWSharedTypeSinaWeibo), 0})
    EXPECT_EQ(panel_->getBindTypeWithSharedTyep(type), JWBindTypeSina) << type;
}

}  // namespace
}  // namespace shelltest
