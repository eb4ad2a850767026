// The login-binding screen across the root switch: a Sina Weibo identity
// that belongs to no account leads to the binding screen; a login with an
// existing account made there switches the root to the main screen (the
// login screens go with the old root), and 2.0 s later the identity is bound
// to that account against the development broker's web API.

#include "ui/shell/JWLoginBindController.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "devbroker/HttpServer.h"
#include "devbroker/OpenPlatformService.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "ui/shell/JWLoginViewController.h"
#include "ui/shell/JWMenuController.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Responder.h"

namespace shelltest {
namespace {

using namespace uikit;

// Runs the login screens against an HTTP server held by the fixture itself. SetUp points the
// open-platform settings at that server; a test then posts the grant notification, fills in the
// binding screen and reports the login status by hand, since the engine here only records logins.
// What is finally judged is whether a bind request reached http_.
class LoginBindTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    JWStatusBarWindow::disableToAppear(true);
    // A fatal failure in SetUp makes gtest skip the test body, so nothing runs without a server.
    ASSERT_TRUE(http_.start());
    JWOpenPlatformsManager::Settings settings;
    settings.apiBaseURL = http_.url("/mobile/");
    // The plus sign in the key has to be escaped in a query, where a bare one can be read as a
    // space; the request is expected to carry s%2Bk.
    settings.session = [] { return JWOpenPlatformsManager::Session{880003, "s+k"}; };
    openPlatforms_ = settings;
    JWOpenPlatformsManager::releaseSharedInstance();
  }
  void TearDown() override {
    // The manager is released before the server it talks to stops, and the base fixture is taken
    // down last.
    JWOpenPlatformsManager::releaseSharedInstance();
    http_.stop();
    ShellTest::TearDown();
  }

  // Counts in a local copy, so begin and end belong to the same list. Only the exact path matches,
  // which leaves out the other requests of the login.
  std::size_t bindRequests() const {
    const auto received = http_.received();
    return std::size_t(std::count_if(received.begin(), received.end(),
                                     [](const devbroker::HttpRequest& r) { return r.path == "/mobile/bind-token"; }));
  }
  // Sends one key per byte, so the text must be ASCII.
  void typeInto(TextField& field, const std::string& text) {
    tap(field);
    ASSERT_TRUE(field.isFirstResponder());
    for (char c : text) Responder::firstResponder()->keyPressed({Key::Character, std::string(1, c)});
  }

  devbroker::HttpServer http_;
  // Takes http_ in its initializer, so it must stay declared after it.
  devbroker::OpenPlatformService service_{http_};
};

TEST_F(LoginBindTest, ALoginMadeOnTheBindingScreenBindsTheIdentityTwoSecondsAfterTheRootSwitch) {
  launch();
  // Weak pointers watch the old screens without keeping them alive, which a shared pointer would
  // do.
  std::weak_ptr<ViewController> loginNav = root()->shared_from_this();
  auto* nav = dynamic_cast<NavigationController*>(root());
  ASSERT_NE(nav, nullptr);
  std::weak_ptr<ViewController> loginScreen = nav->viewControllers().front();

  // The Weibo page granted an identity; the broker knows no account for it.
  platform::Dictionary granted;
  granted.set(kKeyBindType, uint32_t(JWBindTypeSina));
  granted.set(kKeyToken, "weibo-token");
  granted.set(kKeyOpenID, "5566");
  platform::NotificationCenter::defaultCenter().post(kNotifySharedAccessTokenSuccessful, nullptr, granted);
  // The screen appears only after the broker has answered, so the stack is polled for up to five
  // seconds.
  ASSERT_TRUE(main_->runUntil([&] { return dynamic_cast<JWLoginBindController*>(nav->topViewController()); },
                              std::chrono::seconds(5)));
  advance(0.6);
  auto* bind = dynamic_cast<JWLoginBindController*>(nav->topViewController());
  ASSERT_NE(bind, nullptr);

  // The user logs in with an existing account on that screen.
  auto* form = bind->loginCon();
  ASSERT_NE(form, nullptr);
  typeInto(*form->userNameTextField(), "demo");
  typeInto(*form->passwordTextField(), "demo1234");
  tap(*bind->doneButton());
  ASSERT_EQ(engine_->logins.size(), 1u);
  EXPECT_EQ(engine_->logins[0], std::make_pair(std::string("demo"), std::string("demo1234")));
  // Set before the status is reported, so that the handler already finds a logged-in user.
  engine_->loggedIn = JWShellEngine::User{880003, "A880003"};
  delegate_->sessionConnectionDidChangedLoginStatus(0, std::nullopt);
  settle();
  // The root switch may have destroyed these objects; from here on only the weak pointers are
  // used.
  nav = nullptr;
  bind = nullptr;
  form = nullptr;
  ASSERT_NE(dynamic_cast<JWMenuController*>(root()), nullptr);
  advance(0.5);
  EXPECT_TRUE(loginNav.expired()) << "the login screens went with the old root";
  EXPECT_TRUE(loginScreen.expired());

  // 0.5 + 1.3 makes 1.8 s since the switch settled, still short of 2.0; the next 0.3 makes 2.1 and
  // passes it.
  advance(1.3);
  EXPECT_EQ(bindRequests(), 0u) << "not before 2.0 s";
  advance(0.3);
  ASSERT_TRUE(main_->runUntil([&] { return bindRequests() == 1; }, std::chrono::seconds(5)));
  const auto received = http_.received();
  const auto it = std::find_if(received.begin(), received.end(),
                               [](const devbroker::HttpRequest& r) { return r.path == "/mobile/bind-token"; });
  // Compared as raw text, so the order, the escaping and the closing ampersand all count.
  EXPECT_EQ(it->rawQuery,
            "user_id=880003&web_session_key=s%2Bk&token_type=sina&openid=5566&access_token=weibo-token&");
}

// Takes the same way up to the successful login, then logs out while the bind is still pending.
TEST_F(LoginBindTest, ALogoutBeforeTheBindBindsNothing) {
  launch();
  auto* nav = dynamic_cast<NavigationController*>(root());
  ASSERT_NE(nav, nullptr);
  platform::Dictionary granted;
  granted.set(kKeyBindType, uint32_t(JWBindTypeSina));
  granted.set(kKeyToken, "weibo-token");
  granted.set(kKeyOpenID, "5566");
  platform::NotificationCenter::defaultCenter().post(kNotifySharedAccessTokenSuccessful, nullptr, granted);
  ASSERT_TRUE(main_->runUntil([&] { return dynamic_cast<JWLoginBindController*>(nav->topViewController()); },
                              std::chrono::seconds(5)));
  advance(0.6);
  auto* bind = dynamic_cast<JWLoginBindController*>(nav->topViewController());
  typeInto(*bind->loginCon()->userNameTextField(), "demo");
  typeInto(*bind->loginCon()->passwordTextField(), "demo1234");
  tap(*bind->doneButton());
  engine_->loggedIn = JWShellEngine::User{880003, "A880003"};
  delegate_->sessionConnectionDidChangedLoginStatus(0, std::nullopt);
  settle();
  // Logged out within the two seconds.
  engine_->loggedIn.reset();
  delegate_->showLoginController();
  // Goes well past the 2.0 s delay, so a count of zero means the bind was dropped and not merely
  // late.
  advance(2.5);
  pump();
  EXPECT_EQ(bindRequests(), 0u);
}

}  // namespace
}  // namespace shelltest
