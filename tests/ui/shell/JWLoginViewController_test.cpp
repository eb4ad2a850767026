// The login screen as the user drives it, with a recording engine and a
// keychain in memory: the form's own checks, a login under way and its
// cancel, what a success remembers (and what reaches the keychain), the
// keychain password that is never shown, the drop-down of remembered
// accounts with deletion, and how the form looks.

#include "ui/shell/JWLoginViewController.h"

#include <gtest/gtest.h>

#include "tests/ui/shell/ShellTestSupport.h"
#include "tests/ui/support/HostDriver.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/shell/JWMenuController.h"
#include "ui/shell/JWOpenPlatformsManager.h"
#include "ui/shell/JWRegisterController.h"
#include "ui/uikit/NavigationController.h"
#include "platform/Log.h"
#include "ui/uikit/Responder.h"

namespace shelltest {
namespace {

using namespace uikit;

// Plays both sides of the login screen: the user, through taps and keys, and the server, through
// status(). The engine only records the logins it is given, so a login stays under way until a
// test reports a final status or taps the button again to cancel. Results are then read from the
// form, the root controller, the remembered accounts and the keychain in memory.
class LoginScreenTest : public ShellTest {
 protected:
  // Takes the bottom of the navigation stack, not its top, so it finds the login screen even with
  // another one pushed over it. After a successful login the root is the main screen and this no
  // longer applies.
  JWLoginViewController& screen() {
    auto* nav = dynamic_cast<NavigationController*>(root());
    EXPECT_TRUE(nav);
    auto* login = nav ? dynamic_cast<JWLoginViewController*>(nav->viewControllers().front().get()) : nullptr;
    EXPECT_TRUE(login);
    return *login;
  }
  // The tap is part of what is tested: it moves the focus and also wipes a password filled in from
  // the keychain. The keys then go to whichever field is first responder, one byte each, so the
  // text must be ASCII.
  void typeInto(TextField& field, const std::string& text) {
    tap(field);
    ASSERT_TRUE(field.isFirstResponder());
    for (char c : text) Responder::firstResponder()->keyPressed({Key::Character, std::string(1, c)});
  }
  // The name field may already show a remembered account, so it is emptied before typing. The
  // password field needs no such step, because the tap in typeInto wipes a filled-in password.
  void typedLogin(const std::string& name, const std::string& password) {
    auto& s = screen();
    s.userNameTextField()->setText("");
    typeInto(*s.userNameTextField(), name);
    typeInto(*s.passwordTextField(), password);
    tap(*s.loginButton());
  }
  // Reports what the engine would. In these tests 0 and 3 end a login with success, 1 with a
  // failure, and 10 means it is still connecting.
  void status(int code, std::optional<std::string> message = std::nullopt) {
    delegate_->sessionConnectionDidChangedLoginStatus(code, message);
    settle();
  }
  // Lays the screen out, as a frame drawn would.
  void layout() { delegate_->window()->layoutIfNeeded(); }
  // Unlike screen(), this may be asked when the main screen is the root; it then gives false
  // without failing the test.
  bool isLoginScreenRoot() {
    auto* nav = dynamic_cast<NavigationController*>(root());
    return nav && dynamic_cast<JWLoginViewController*>(nav->viewControllers().front().get());
  }
  // The name field answers for the whole form, and the other controls are checked to agree with
  // it. The one button both logs in and cancels, so its title has to follow the state.
  bool formEnabled() {
    auto& s = screen();
    const bool enabled = s.userNameTextField()->isEnabled();
    EXPECT_EQ(s.passwordTextField()->isEnabled(), enabled);
    EXPECT_EQ(s.loginButton()->currentTitle(), enabled ? "登录" : "取消");
    EXPECT_EQ(s.processView()->isHidden(), enabled);
    return enabled;
  }
};

TEST_F(LoginScreenTest, TheFormChecksNameAndPasswordBeforeSendingAnything) {
  launch();
  auto& s = screen();
  tap(*s.loginButton());
  auto alert = shownAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), "请输入账号");
  // An empty name is reported as status 8; the missing password below adds a 9.
  EXPECT_EQ(posted_, std::vector<int>{8});
  // Without this the first alert would still be in the queue when the second one is looked up.
  JWAlertView::clearSharedQueue();

  typeInto(*s.userNameTextField(), "demo");
  tap(*s.loginButton());
  alert = shownAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), "请输入您的登录密码！");
  EXPECT_EQ(posted_, (std::vector<int>{8, 9}));
  EXPECT_TRUE(s.passwordTextField()->isFirstResponder());
  EXPECT_TRUE(engine_->logins.empty());
  EXPECT_TRUE(formEnabled()) << "the reported status re-enables the form";
}

// Goes through three outcomes of a login in turn: still connecting, cancelled by the user, and
// refused by the server.
TEST_F(LoginScreenTest, ALoginUnderWayCanBeCancelledAndOnlyAFinalStatusEndsIt) {
  launch();
  auto& s = screen();
  typedLogin("demo", "demo1234");
  ASSERT_EQ(engine_->logins.size(), 1u);
  EXPECT_EQ(engine_->logins[0], std::make_pair(std::string("demo"), std::string("demo1234")));
  EXPECT_FALSE(formEnabled());

  status(10);
  EXPECT_FALSE(formEnabled()) << "connecting leaves it disabled";

  // Launching may have logged out already, so only the increase caused by the tap is checked.
  const int logouts = engine_->count("logout");
  tap(*s.loginButton());  // "取消"
  EXPECT_EQ(engine_->count("logout"), logouts + 1);
  EXPECT_TRUE(formEnabled());
  EXPECT_EQ(engine_->logins.size(), 1u) << "the cancel sends no new login";

  // The cancel left both fields filled in, so a single tap sends the second login.
  tap(*s.loginButton());
  EXPECT_EQ(engine_->logins.size(), 2u);
  status(1, "密码错误");
  EXPECT_TRUE(formEnabled());
  EXPECT_TRUE(isLoginScreenRoot());
  EXPECT_EQ(keychain_->writes, 0) << "a failed login stores nothing";
}

// The typed account must land in front of the one remembered before, with its password stored
// under the typed name.
TEST_F(LoginScreenTest, ATypedLoginRemembersTheAccountAndItsPasswordOnce) {
  JQAccount::saveAccounts({rememberedAccount("other", 7, false)});
  launch();
  // The user ID saved with the account comes from here and not from the form, so it must be set
  // before the status arrives.
  engine_->loggedIn = JWShellEngine::User{880001, "A880001"};
  typedLogin("demo", "demo1234");
  status(0);
  EXPECT_TRUE(dynamic_cast<JWMenuController*>(root()));
  EXPECT_EQ(keychain_->stored("demo"), std::optional<std::string>("demo1234"));
  EXPECT_EQ(rememberedLogins(), (std::vector<std::string>{"demo", "other"}));
  auto current = JQAccount::currentAccount();
  ASSERT_TRUE(current);
  EXPECT_EQ(current->userID(), 880001u);
  EXPECT_TRUE(current->autoLogin());

  // Again, with another spelling of the same user: moved up, not doubled.
  delegate_->showLoginController();
  typedLogin("DEMO", "demo1234");
  // The engine still reports user 880001, so "DEMO" takes the place of "demo" and the list stays
  // at two entries. The change also shows that status 3 counts as a success.
  status(3);
  EXPECT_EQ(rememberedLogins(), (std::vector<std::string>{"DEMO", "other"}));
}

// From the desktop keyboard alone: Tab from the name to the password, a
// paste, Ctrl+A and typing in place of a wrong name, Enter to log in.
TEST_F(LoginScreenTest, TheFormFromTheDesktopKeyboard) {
  launch();
  auto& s = screen();
  uitest::HostDriver keys;
  s.userNameTextField()->setText("");
  // A field that still had the focus would make Tab move on from there instead of starting at the
  // name.
  if (auto* first = Responder::firstResponder()) first->resignFirstResponder();
  keys.key(Qt::Key_Tab);  // nothing has the keys: Tab starts at the first field
  ASSERT_TRUE(s.userNameTextField()->isFirstResponder());
  keys.type("wrong");
  // Selects "wrong" so that the next key replaces it; without the selection the name would come
  // out as "wrongdemo".
  keys.key(Qt::Key_A, Qt::ControlModifier);
  keys.type("demo");
  keys.key(Qt::Key_Tab);
  ASSERT_TRUE(s.passwordTextField()->isFirstResponder());
  keys.paste("demo1234");
  // Steps back to the name and forward again, so both directions are covered and Return is pressed
  // in the password field.
  keys.key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(s.userNameTextField()->isFirstResponder());
  keys.key(Qt::Key_Tab);
  keys.key(Qt::Key_Return);
  settle();
  ASSERT_EQ(engine_->logins.size(), 1u);
  EXPECT_EQ(engine_->logins[0], std::make_pair(std::string("demo"), std::string("demo1234")));
}

// The test posts both the grant and the failed result itself, so no server takes part.
TEST_F(LoginScreenTest, AnOpenIDCheckThatFailsGivesTheFormBackWithANotice) {
  launch();
  auto& s = screen();
  auto* nav = dynamic_cast<NavigationController*>(root());
  ASSERT_TRUE(nav);
  platform::Dictionary granted;
  granted.set(kKeyBindType, int(JWBindTypeQQ));
  granted.set(kKeyToken, "qq-token");
  granted.set(kKeyOpenID, "qq-open-id");
  platform::NotificationCenter::defaultCenter().post(kNotifySharedAccessTokenSuccessful, nullptr, granted);
  // Checked without running the loop first: the form is already disabled when post() returns.
  EXPECT_FALSE(s.userNameTextField()->isEnabled());
  EXPECT_FALSE(s.processView()->isHidden());
  platform::Dictionary failed;
  failed.set(kKeyFailure, "timed out");
  platform::NotificationCenter::defaultCenter().post(kNotifyCheckOpenIDResultRespons, nullptr, failed);
  pump();
  EXPECT_TRUE(s.userNameTextField()->isEnabled());
  EXPECT_TRUE(s.processView()->isHidden());
  EXPECT_EQ(nav->viewControllers().size(), 1u) << "no login-and-bind screen";
  EXPECT_TRUE(engine_->logins.empty());
  const auto& bar = JWStatusBarWindow::sharedOverlay();
  // The overlay has two message labels and a list of waiting messages, and the notice may be in
  // any of them at this moment.
  const bool shown = bar->messageLabel(0)->text() == "验证失败，请稍后再试" ||
                     bar->messageLabel(1)->text() == "验证失败，请稍后再试" ||
                     std::any_of(bar->waitingMessages().begin(), bar->waitingMessages().end(),
                                 [](const JWStatusMessage& m) { return m.message() == "验证失败，请稍后再试"; });
  EXPECT_TRUE(shown);
  // Takes the shared overlay's notice down, so it does not stay up after this test.
  JWStatusBarWindow::hide();
}

// For an identity that already has an account, the token serves as both name and password of the
// login.
TEST_F(LoginScreenTest, AnOpenPlatformLoginIsRememberedWithoutAPassword) {
  launch();
  engine_->loggedIn = JWShellEngine::User{880002, "A880002"};
  platform::Dictionary info;
  info.set("user_exist", 1);
  info.set("uid", "42");
  info.set("login_token", "token-123");
  platform::NotificationCenter::defaultCenter().post(kNotifyCheckOpenIDResultRespons, nullptr, info);
  ASSERT_EQ(engine_->logins.size(), 1u);
  EXPECT_EQ(engine_->logins[0], std::make_pair(std::string("token-123"), std::string("token-123")));
  EXPECT_TRUE(screen().isOpenPlatformsLogin());
  // Kept alive past the switch to the main screen.
  auto kept = dynamic_cast<NavigationController*>(root())->viewControllers().front();
  auto* login = dynamic_cast<JWLoginViewController*>(kept.get());
  // Success replaces the root, and without the shared pointer in kept the login screen could be
  // gone before the next line reads it.
  status(0);
  EXPECT_FALSE(login->isOpenPlatformsLogin());
  // Remembered under the engine's user name, not the token. With no password to store, automatic
  // login stays off and the keychain is not written.
  EXPECT_EQ(rememberedLogins(), std::vector<std::string>{"A880002"});
  EXPECT_FALSE(JQAccount::currentAccount()->autoLogin());
  EXPECT_EQ(keychain_->writes, 0);
}

TEST_F(LoginScreenTest, AKeychainPasswordFillsInMaskedAndTheFirstTapWipesIt) {
  JQAccount::saveAccounts({rememberedAccount("demo", 880001, true)});
  keychain_->store("demo", "demo1234");
  // Automatic login happens at launch: the form is met after a logout.
  launch();
  delegate_->showLoginController();
  settle();
  auto& s = screen();
  EXPECT_EQ(s.userNameTextField()->text(), "demo");
  EXPECT_EQ(s.passwordTextField()->text(), "demo1234");
  EXPECT_TRUE(s.passwordTextField()->isSecureTextEntry());
  // One dot for each of the eight characters of "demo1234".
  EXPECT_EQ(s.passwordTextField()->displayText(), "●●●●●●●●");

  // Turning the switch off keeps a keychain password masked.
  tap(*s.secureSwitch()->button());
  advance(0.4);
  EXPECT_FALSE(s.secureSwitch()->on());
  EXPECT_TRUE(s.passwordTextField()->isSecureTextEntry());

  // The first tap wipes it; what the user types then shows with the switch off.
  typeInto(*s.passwordTextField(), "abc");
  // Just "abc", not "demo1234abc": the tap emptied the field before the first key. From then on
  // the password counts as typed by the user, and the switch decides whether it is masked.
  EXPECT_EQ(s.passwordTextField()->text(), "abc");
  EXPECT_TRUE(s.reInputPassword());
  EXPECT_FALSE(s.passwordTextField()->isSecureTextEntry());
  tap(*s.secureSwitch()->button());
  advance(0.4);
  EXPECT_TRUE(s.passwordTextField()->isSecureTextEntry());
}

// An empty entry is treated like a missing one: no automatic login at launch, and only the name is
// filled in.
TEST_F(LoginScreenTest, AnEmptyStoredPasswordIsNotFilledIn) {
  JQAccount::saveAccounts({rememberedAccount("demo", 880001, true)});
  keychain_->store("demo", "");
  launch();
  EXPECT_TRUE(engine_->logins.empty());
  EXPECT_EQ(screen().userNameTextField()->text(), "demo");
  EXPECT_EQ(screen().passwordTextField()->text(), "");
}

TEST_F(LoginScreenTest, TheDropDownChoosesAndDeletesRememberedAccounts) {
  JQAccount::saveAccounts({rememberedAccount("demo", 880001, true), rememberedAccount("trader2", 880002, true)});
  keychain_->store("trader2", "p2");
  keychain_->store("demo", "");  // no automatic login
  launch();
  auto& s = screen();
  tap(*s.loginHistoryButton());
  // The frame and the cells are read straight afterwards, so the list has to be laid out first.
  layout();
  ASSERT_FALSE(s.historyView()->isHidden());
  EXPECT_EQ(s.historyView()->frame(), (Rect{20, 55, 280, 108}));
  EXPECT_EQ(s.historyTableView()->numberOfRowsInSection(0), 2);
  // The path is section, then row, so {0, 1} is the second remembered account.
  auto* row = dynamic_cast<JWAccountCell*>(s.historyTableView()->cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->label()->text(), "trader2");

  // Choosing a row: its name, an empty masked password to type.
  tap(*row->label());
  settle();
  EXPECT_TRUE(s.historyView()->isHidden());
  // Only the name is taken over; the keychain does hold "p2" for this account, but it is not
  // filled in.
  EXPECT_EQ(s.userNameTextField()->text(), "trader2");
  EXPECT_EQ(s.passwordTextField()->text(), "") << "the user types the password of a chosen account";
  EXPECT_TRUE(s.passwordTextField()->isSecureTextEntry());

  // Deleting the shown account: gone from the list, its password gone, the form empty.
  tap(*s.loginHistoryButton());
  layout();
  // Fetched again, because the cell from the first opening need not be the one now shown.
  row = dynamic_cast<JWAccountCell*>(s.historyTableView()->cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(row);
  tap(*row->deleteButton());
  settle();
  EXPECT_EQ(rememberedLogins(), std::vector<std::string>{"demo"});
  // No entry at all, which differs from the empty password stored for "demo".
  EXPECT_EQ(keychain_->stored("trader2"), std::nullopt);
  EXPECT_EQ(s.userNameTextField()->text(), "");
  EXPECT_FALSE(s.historyView()->isHidden()) << "one account is left";
  EXPECT_EQ(s.historyTableView()->numberOfRowsInSection(0), 1);

  // The remaining account has moved up to row 0, so the list is laid out again before its cell is
  // fetched.
  layout();
  row = dynamic_cast<JWAccountCell*>(s.historyTableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(row);
  tap(*row->deleteButton());
  settle();
  EXPECT_TRUE(rememberedLogins().empty());
  EXPECT_TRUE(s.historyView()->isHidden()) << "none left";
}

// With a keychain that cannot be used, the login must still succeed, and the error log must
// mention the failure without giving away the password.
TEST_F(LoginScreenTest, ALockedKeyringStillLetsATypedLoginInAndLogsTheFailedWrite) {
  auto locked = std::make_shared<UnavailableKeychain>();
  // Replaced before launch(), which already looks for a stored password.
  engine_->passwords = std::make_shared<platform::Keychain>(locked);
  JQAccount::saveAccounts({rememberedAccount("demo", 880001, true)});
  std::vector<std::string> errors;
  // The hook writes into the local errors list, so it must be removed before the test ends.
  const int hook = platform::log::addRecordHook([&](const platform::log::Record& r) {
    if (r.flag == platform::log::kError) errors.push_back(r.message);
  });
  launch();
  EXPECT_TRUE(engine_->logins.empty()) << "no password: no automatic login";
  auto& s = screen();
  EXPECT_EQ(s.userNameTextField()->text(), "demo");
  EXPECT_EQ(s.passwordTextField()->text(), "") << "the login screen without a password";
  engine_->loggedIn = JWShellEngine::User{880001, "A880001"};
  // The name is already filled in from the remembered account, so only the password is typed.
  typeInto(*s.passwordTextField(), "demo1234");
  tap(*s.loginButton());
  ASSERT_EQ(engine_->logins.size(), 1u);
  status(0);
  EXPECT_TRUE(dynamic_cast<JWMenuController*>(root())) << "the login goes on";
  EXPECT_EQ(rememberedLogins(), std::vector<std::string>{"demo"});
  // Flushed while the hook is still installed, so that records not yet delivered reach the list.
  platform::log::flush();
  platform::log::removeRecordHook(hook);
  // Also keeps the loop below from passing over an empty list.
  ASSERT_FALSE(errors.empty()) << "the failed write is logged";
  for (const auto& e : errors) EXPECT_EQ(e.find("demo1234"), std::string::npos) << e;
}

TEST_F(LoginScreenTest, LogoutKeepsTheStoredPassword) {
  launch();
  engine_->loggedIn = JWShellEngine::User{880001, "A880001"};
  typedLogin("demo", "demo1234");
  status(0);
  delegate_->showLoginController();
  settle();
  EXPECT_EQ(keychain_->stored("demo"), std::optional<std::string>("demo1234"));
  // Counting the deletes shows the entry was never touched, not merely put back afterwards.
  EXPECT_EQ(keychain_->deletes, 0);
}

// With nothing to list, the tap on the arrow must not open an empty drop-down.
TEST_F(LoginScreenTest, WithoutRememberedAccountsTheDropDownStaysHidden) {
  launch();
  auto& s = screen();
  EXPECT_EQ(s.userNameTextField()->text(), "");
  tap(*s.loginHistoryButton());
  EXPECT_TRUE(s.historyView()->isHidden());
}

TEST_F(LoginScreenTest, RegisterOpensTheRegistrationScreen) {
  launch();
  auto* nav = dynamic_cast<NavigationController*>(root());
  ASSERT_TRUE(nav);
  tap(*screen().registerButton());
  advance(0.5);
  auto* reg = dynamic_cast<JWRegisterController*>(nav->topViewController());
  ASSERT_TRUE(reg) << "a stand-in, not a dead button";
  EXPECT_EQ(reg->controllerFrom(), 1);
}

// Checks colours at chosen points of a rendered image instead of comparing a whole picture, with
// tolerances for small differences in drawing.
TEST_F(LoginScreenTest, TheFormLooksAsDrawn) {
  launch();
  auto& s = screen();
  typeInto(*s.userNameTextField(), "demo");
  // Ends the editing, so that neither the focus nor a caret is in the picture.
  s.view()->endEditing(true);
  advance(0.5);
  const Image png = Window::screenImage(2);
  ASSERT_TRUE(png.writePng(testing::TempDir() + "login_form.png"));
  // Takes a point in a view's own coordinates to window coordinates and then to pixels. The image
  // is drawn at scale 2, so a window point of (5, 300) is read at pixel (10, 600).
  auto at = [&](const View& v, double x, double y) {
    const Point p = v.convertPointToView({x, y}, nullptr);
    return uitest::rgbAt(png, int(p.x * 2), int(p.y * 2));
  };
  EXPECT_TRUE(uitest::near(at(*s.view(), 5, 300), {30, 33, 39})) << at(*s.view(), 5, 300);
  EXPECT_TRUE(uitest::near(at(*s.loginView(), 150, 120), {44, 48, 57}, 6)) << at(*s.loginView(), 150, 120);
  // The login button's grey face at its left end, clear of the title.
  const auto face = at(*s.loginButton(), 10, 20);
  // Bright enough to stand out from the dark form, with red and blue close together, as in a grey.
  EXPECT_GT(face.r, 90) << face;
  EXPECT_TRUE(std::abs(face.r - face.b) < 40) << "grey: " << face;
  // The register link is blue.
  bool blue = false;
  const Rect b = s.registerButton()->bounds();
  // The strokes of the link text are thin, so no fixed point is sure to hit one. A step of 0.5
  // points is one pixel at scale 2, and the search stops at the first blue one.
  for (double x = 5; x < b.width() && !blue; x += 0.5) {
    for (double y = 5; y < b.height() - 5 && !blue; y += 0.5) blue = uitest::near(at(*s.registerButton(), x, y), {66, 153, 254}, 25);
  }
  EXPECT_TRUE(blue);
}

}  // namespace
}  // namespace shelltest
