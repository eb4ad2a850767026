// The application delegate without an engine: the launch paths, the status
// table and its buttons, the hour-away rule, the forced-logout count, the
// life-cycle calls, the guide's overlay and fade, and the open-URL chain.

#include "ui/shell/JWAppDelegate.h"

#include <gtest/gtest.h>

#include <regex>

#include <QApplicationStateChangeEvent>
#include <QCoreApplication>

#include "engine/chart/JQTimeTableTradeController.h"
#include "engine/core/DataFolderStores.h"
#include "engine/core/JQAccount.h"
#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQNetConnectionManager.h"
#include "engine/core/JQSessionSettings.h"
#include "engine/core/JQUserData.h"
#include "engine/core/JQUserDefaults.h"
#include "platform/AtomicFile.h"
#include "platform/NotificationCenter.h"
#include "platform/SerialQueue.h"
#include "tests/support/TestHome.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "ui/ipo/JWIPOManager.h"
#include "ui/ipo/JWIPOSSubscribeController.h"
#include "ui/shell/JWLoginViewController.h"
#include "ui/shell/JWMenuController.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/kit/JWTipsView.h"
#include "ui/quote/JWSymbolsController.h"
#include "ui/uikit/ApplicationLifeCycle.h"
#include "ui/uikit/NavigationBar.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Screen.h"

namespace shelltest {
namespace {

using uikit::Screen;

// The login screen counts as root only inside a navigation controller, and the check reads the
// bottom of its stack, so screens pushed over it do not change the answer. A null root fails the
// cast and gives false; the empty check keeps front() off an empty stack.
bool isLoginRoot(uikit::ViewController* root) {
  auto* nav = dynamic_cast<uikit::NavigationController*>(root);
  return nav && !nav->viewControllers().empty() &&
         dynamic_cast<JWLoginViewController*>(nav->viewControllers().front().get());
}
// A null root gives false here as well, so a window without a root is neither login nor main.
bool isMainRoot(uikit::ViewController* root) { return dynamic_cast<JWMenuController*>(root) != nullptr; }

// The watch list at the bottom of the main screen's centre, or null.
JWSymbolsController* watchListScreen(uikit::ViewController* root) {
  // Each step may come out null, and the result is then null too: another root, a centre that is
  // no navigation controller, an empty stack, or another screen at the bottom. The pointer
  // returned is borrowed from the stack; do not use it after the root has been replaced.
  auto* menu = dynamic_cast<JWMenuController*>(root);
  auto* nav = menu ? dynamic_cast<uikit::NavigationController*>(menu->defaultCenterController().get()) : nullptr;
  if (!nav || nav->viewControllers().empty()) return nullptr;
  return dynamic_cast<JWSymbolsController*>(nav->viewControllers().front().get());
}

// Adds nothing to ShellTest but a suite name; the recording engine, the keychain, the clock and
// the lists the tests read all come from that base.
class AppDelegateTest : public ShellTest {};

// ---- launch

struct LaunchCase {
  // One row of the launch table. With remember false no account is saved and autoLogin has no
  // effect. In stored, nullopt means no keychain entry at all, while "" is an entry whose text is
  // empty.
  const char* name;
  bool remember;
  bool autoLogin;
  std::optional<std::string> stored;
  bool logsIn;
};

// Runs a whole launch per row and reads the outcome in two places: the logins the engine recorded
// and the kind of root. Only the row with an account, automatic login and a non-empty password may
// log in; each other row lacks exactly one of these, or all of them.
TEST_F(AppDelegateTest, LaunchLogsInOnlyWithAutomaticLoginAndAStoredPassword) {
  const LaunchCase cases[] = {
      {"no account", false, true, std::nullopt, false},
      {"automatic login and a password", true, true, "demo1234", true},
      {"automatic login off", true, false, "demo1234", false},
      {"no password", true, true, std::nullopt, false},
      {"an empty stored password counts as none", true, true, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs an engine with empty records, or the login of the second row would still be
    // in the list when the third expects none. The keychain stays the same object, so its entries
    // are cleared by hand.
    engine_ = recordingEngine();
    keychain_->entries.clear();
    // Saved in every row, also when the list is empty, so that the accounts read by the launch are
    // this row's own.
    JQAccount::saveAccounts(c.remember ? JQAccount::Accounts{rememberedAccount("demo", 880001, c.autoLogin)}
                                       : JQAccount::Accounts{});
    // Tests whether the optional holds a value, not whether its text is empty, so the last row
    // does store "" and the launch itself has to treat it as no password.
    if (c.stored) keychain_->store("demo", *c.stored);
    auto& delegate = launch();
    if (c.logsIn) {
      ASSERT_EQ(engine_->logins.size(), 1u);
      EXPECT_EQ(engine_->logins[0], std::make_pair(std::string("demo"), std::string("demo1234")));
      EXPECT_TRUE(isMainRoot(root()));
      EXPECT_FALSE(delegate.mainIsLoginVC());
    } else {
      EXPECT_TRUE(engine_->logins.empty());
      EXPECT_TRUE(isLoginRoot(root()));
      EXPECT_TRUE(delegate.mainIsLoginVC());
    }
    EXPECT_EQ(engine_->calls.front(), "start") << "the engine is up before any login";
    // The delegate ends here, before the next round swaps the engine and clears the keychain it
    // was launched with.
    delegate_.reset();
  }
}

// The launch gives every navigation bar the "nav_bg.png" look: the login
// screen's bar shows the painted background, dark with a dark bottom line.
TEST_F(AppDelegateTest, TheLaunchGivesTheBarsTheirBackground) {
  // Without this, a look left by an earlier launch in the same process would satisfy the null
  // check below, even if this launch had set none.
  uikit::NavigationBar::setAppearanceBackgroundImage({});  // the look is the process's
  launch();
  const uikit::Image look = uikit::NavigationBar::appearanceBackgroundImage();
  ASSERT_FALSE(look.isNull());
  EXPECT_EQ(look.leftCapWidth(), 5);
  EXPECT_EQ(look.topCapHeight(), 5);
  auto* nav = dynamic_cast<uikit::NavigationController*>(root());
  ASSERT_NE(nav, nullptr);
  // The bar must have its size before the snapshot, because the colours are read at fixed pixel
  // positions.
  nav->view()->layoutIfNeeded();
  // The snapshot is at scale 2, so the 44-point bar has 88 pixel rows; the bottom line is read in
  // the last of them, row 2 * 44 - 1 = 87.
  const uikit::Image bar = nav->navigationBar()->snapshotImage(2, true);
  const auto top = uitest::rgbAt(bar, 200, 10);
  const auto bottom = uitest::rgbAt(bar, 200, 2 * 44 - 1);
  EXPECT_TRUE(uitest::near(top, {51, 56, 67}, 6)) << top;
  EXPECT_LT(bottom.r, 20) << "the bottom line " << bottom;
}

// Puts a keychain that hangs under the engine and looks at the launch at three moments: after the
// call returns, just before the time-out and just after it. The launch must neither block the main
// queue nor wait for ever.
TEST_F(AppDelegateTest, AKeyringThatDoesNotAnswerDelaysTheLaunchOnlyUntilTheTimeOut) {
  auto unreachable = std::make_shared<UnavailableKeychain>();
  unreachable->hang();
  engine_->passwords = std::make_shared<platform::Keychain>(unreachable);
  JQAccount::saveAccounts({rememberedAccount("demo", 880001, true)});
  // The delegate is made step by step here so that checks can stand between the return of
  // didFinishLaunchingWithOptions and the end of the launch.
  JWAppDelegate::Services services;
  services.engine = engine_;
  services.vendorIdentifier = [] { return std::optional<std::string>("VENDOR-1"); };
  services.ipoManager = ipo_;
  delegate_ = JWAppDelegate::create(std::move(services));
  EXPECT_TRUE(delegate_->didFinishLaunchingWithOptions()) << "returns at once";
  pump();
  EXPECT_FALSE(delegate_->isLaunchFinished());
  // With a time-out of T seconds, this check falls at T - 0.1 and the next, after 0.2 s more, at T
  // + 0.1, so the launch has to finish within that window.
  advance(engine_->keychain().timeout() - 0.1, 0.05);
  EXPECT_FALSE(delegate_->isLaunchFinished()) << "the main queue runs on meanwhile, the launch waits";
  advance(0.2, 0.05);
  EXPECT_TRUE(delegate_->isLaunchFinished());
  EXPECT_TRUE(engine_->logins.empty());
  EXPECT_TRUE(isLoginRoot(root())) << "an unanswered keychain reads as no password";
  // Lets the hung lookup answer after all. The launch has already settled on the login screen, and
  // a late answer must not start a login from there.
  unreachable->release();
  settle();
  EXPECT_TRUE(engine_->logins.empty());
}

// Both accounts have automatic login and a stored password, so nothing but their order can decide.
// The current account is set apart from the saved list, and the single login shows that the other
// is not tried as well.
TEST_F(AppDelegateTest, TheCurrentAccountGoesBeforeTheFirstRemembered) {
  JQAccount::saveAccounts({rememberedAccount("first", 1, true)});
  JQAccount::setCurrentAccount(rememberedAccount("current", 2, true));
  keychain_->store("first", "p1");
  keychain_->store("current", "p2");
  launch();
  ASSERT_EQ(engine_->logins.size(), 1u);
  EXPECT_EQ(engine_->logins[0].first, "current");
}

// The first launch sets two flags: the setting itself and kSettingDefaultFirmOrder, which stays
// true and marks that the default has been given. The second launch must then leave the setting
// alone, even though it reads false.
TEST_F(AppDelegateTest, TheFirstLaunchTurnsOrderConfirmationOnOnce) {
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  launch();
  EXPECT_TRUE(defaults.boolForKey(kJWFirmOrder));
  EXPECT_TRUE(defaults.boolForKey(kSettingDefaultFirmOrder));
  delegate_.reset();
  defaults.setBool(false, kJWFirmOrder);
  launch();
  EXPECT_FALSE(defaults.boolForKey(kJWFirmOrder)) << "the user's choice stays";
}

// The launch hands the tips this application's version and the shipped
// version table: a marked version brings the tips back once.
TEST_F(AppDelegateTest, TheLaunchResetsTheTipsOnceForAMarkedVersion) {
  // The version string serves twice: as the key into the shipped table and as the user-defaults
  // key that records that the reset for this version has been done.
  const std::string version = JQAppData::shareInstance()->appVersionString();
  ASSERT_TRUE(JWTipsView::versionTable(JQAppData::resourcePath("TipsFlagForVersion", "plist"))[version])
      << "the shipped table marks the shipped version";
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  // Makes the version look as if it had never been launched. The tip flag is then set to true, so
  // that only a reset by the launch can bring it back to false.
  defaults.removeObjectForKey(version);
  const std::string shown = std::string(kTipsKeyPrefix) + "5";
  defaults.setBool(true, shown);
  launch();
  EXPECT_FALSE(defaults.boolForKey(shown)) << "shown again after the first launch of this version";
  EXPECT_TRUE(defaults.boolForKey(version));
  delegate_.reset();
  // Sets the shown flag again with the version key still true from the first launch. A second
  // reset would clear it and make the user see old tips at every start.
  defaults.setBool(true, shown);
  launch();
  EXPECT_TRUE(defaults.boolForKey(shown)) << "once only";
  // Leaves no shown flag in the defaults for the tests that follow.
  defaults.removeObjectForKey(shown);
}

// The launch makes the follower of the user's rise colours: a user already
// logged in with green rises sees them, the switch's notice is heard, and
// the default comes back with the delegate gone.
TEST_F(AppDelegateTest, TheLaunchFollowsTheLoggedInUsersRiseColours) {
  constexpr uint64_t kUser = 880077;
  auto user = std::make_shared<JQUserData>();
  user->setUserID(kUser);
  // The user is set before the launch, so the follower has to read the colours when it is made; no
  // notice is posted before the first check.
  JQAppData::shareInstance()->setUser(user);
  JQUserDefaults::setBoolForUserKey(true, kUser, JWPhoneTheme::kGreenIncreaseUserKey);
  auto* theme = JWPhoneTheme::currentTheme();
  // The test relies on starting from red rises; if an earlier test had left the theme green, the
  // check after the launch would prove nothing.
  ASSERT_TRUE(theme->redIncrease());
  launch();
  EXPECT_FALSE(theme->redIncrease()) << "the logged-in user's green rises";
  // Storing the value and posting the notice are separate steps, and both are needed: the store
  // holds the choice and the notice makes the follower read it again.
  JQUserDefaults::setBoolForUserKey(false, kUser, JWPhoneTheme::kGreenIncreaseUserKey);
  platform::NotificationCenter::defaultCenter().post(kJQNotifyGreenIncreaseChange);
  EXPECT_TRUE(theme->redIncrease()) << "the switch turned off";
  JQUserDefaults::setBoolForUserKey(true, kUser, JWPhoneTheme::kGreenIncreaseUserKey);
  platform::NotificationCenter::defaultCenter().post(kJQNotifyGreenIncreaseChange);
  EXPECT_FALSE(theme->redIncrease());
  // The user's setting still says green at this point, so the return to red can come only from the
  // end of the delegate.
  delegate_.reset();
  EXPECT_TRUE(theme->redIncrease()) << "no delegate, no user's colours";
  // The user setting and the current user are held outside the fixture's delegate, so both are put
  // back by hand.
  JQUserDefaults::setBoolForUserKey(false, kUser, JWPhoneTheme::kGreenIncreaseUserKey);
  JQAppData::shareInstance()->setUser(nullptr);
}

// Covers both sources of the identifier handed to the engine. With a vendor identifier it is an
// MD5 digest, 32 lower-case hex digits and the same at each launch; without one it is a random
// UUID, new at each launch.
TEST_F(AppDelegateTest, TheDeviceIdentifierIsTheVendorDigestOrAFreshUUID) {
  launch();
  const std::string withVendor = engine_->appMac;
  EXPECT_EQ(withVendor, md5Digest("VENDOR-1"));
  EXPECT_TRUE(std::regex_match(withVendor, std::regex("[0-9a-f]{32}")));
  delegate_.reset();
  launch();
  EXPECT_EQ(engine_->appMac, withVendor) << "the same at each launch";

  std::vector<std::string> fresh;
  for (int i = 0; i < 2; ++i) {
    delegate_.reset();
    JWAppDelegate::Services services;
    // Returns an empty optional, the case of a device without a vendor identifier, which sends the
    // launch to the UUID branch.
    services.vendorIdentifier = [] { return std::optional<std::string>(); };
    launch(std::move(services));
    fresh.push_back(engine_->appMac);
    // The pattern is that of a version 4 UUID in capitals: the third group starts with the version
    // digit 4, the fourth with 8, 9, A or B for the variant.
    EXPECT_TRUE(std::regex_match(fresh.back(), std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << fresh.back();
  }
  EXPECT_NE(fresh[0], fresh[1]);
}

TEST_F(AppDelegateTest, LaunchTimeIsSetAndActivationsAreObservable) {
  auto& delegate = launch();
  // Times are compared as whole seconds; the cast drops the fraction of the clock's value.
  EXPECT_EQ(delegate.launchTimeInterval(), uint64_t(clock_->secondsSince1970()));
  std::vector<uint64_t> seen;
  // With the option None, registering makes no call of its own, so the single entry in seen
  // belongs to the activation. The callback reads the property from the delegate, which must
  // already hold the new time when observers are told.
  auto token = delegate.observe("becomeActiveTimeInterval", platform::ObservingOptions::None,
                                [&](const platform::ObservedChange&) { seen.push_back(delegate.becomeActiveTimeInterval()); });
  advance(10);
  delegate.applicationDidBecomeActive();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], uint64_t(clock_->secondsSince1970()));
}

// Checks that asking for a root of the kind already shown keeps the object, while the side effects
// of showing the login screen, the logout and the end of the shared open-platforms manager, happen
// all the same.
TEST_F(AppDelegateTest, ShowControllersKeepARootOfTheRightKind) {
  auto& delegate = launch();
  auto* login = root();
  ASSERT_TRUE(isLoginRoot(login));
  const int logoutsBefore = engine_->count("logout");
  // Makes the shared manager exist first; otherwise the check that showLoginController drops it
  // would hold without anything having been dropped.
  JWOpenPlatformsManager::sharedInstance();
  delegate.showLoginController();
  EXPECT_EQ(root(), login) << "the login screen stays";
  EXPECT_EQ(engine_->count("logout"), logoutsBefore + 1) << "but the user is logged out all the same";
  EXPECT_FALSE(JWOpenPlatformsManager::hasSharedInstance());

  delegate.showMainController();
  // Held as a shared pointer on purpose: the old main screen stays alive while the new one is
  // made, so the new one cannot land at the same address and make the comparison below misleading.
  auto main = delegate.window()->rootViewController();
  ASSERT_TRUE(isMainRoot(main.get()));
  delegate.showLoginController();
  delegate.showMainController();
  EXPECT_NE(root(), main.get()) << "a new main screen after a logout";
  main = delegate.window()->rootViewController();
  delegate.showMainController();
  EXPECT_EQ(root(), main.get());
  EXPECT_FALSE(delegate.mainIsLoginVC());
}

TEST_F(AppDelegateTest, TheMainScreenShowsTheWatchList) {
  auto& delegate = launch();
  // The engine has to report a logged-in user before the main screen is shown, as it would after a
  // real login.
  engine_->loggedIn = JWShellEngine::User{880001, "A880001"};
  delegate.showMainController();
  advance(0.1);
  auto* symbols = watchListScreen(root());
  ASSERT_TRUE(symbols);
  EXPECT_EQ(symbols->title(), "自选股");
  // The image is taken at scale 2, so the point (5, 300) on the left edge is read at pixel (10,
  // 600). The file written to the temporary folder is there to be looked at; only the pixel is
  // checked.
  const uikit::Image png = uikit::Window::screenImage(2);
  ASSERT_TRUE(png.writePng(testing::TempDir() + "main_screen.png"));
  EXPECT_TRUE(uitest::near(uitest::rgbAt(png, 2 * 5, 2 * 300), {30, 33, 39})) << uitest::rgbAt(png, 10, 600);
}

// ---- login statuses

struct StatusCase {
  // One row of the status table. Message is what arrives with the status; without a title no alert
  // is expected, and shownMessage and buttons are then not read.
  int status;
  std::optional<std::string> message;
  std::optional<std::string> title;  // none: no alert
  std::string shownMessage;
  std::vector<std::string> buttons;
};

TEST_F(AppDelegateTest, EachStatusShowsItsAlertAndPostsItsCode) {
  // The rows fix which texts win. Statuses 1, 8 and 11 show the message that came along; status 1
  // without one falls back to the general connection text. Status 7 drops its message, so
  // "Connection refused" never reaches the user, and -3, which has no text of its own, gets the
  // general one.
  const StatusCase cases[] = {
      {1, "密码错误", "通知", "密码错误", {"确定"}},
      {1, std::nullopt, "通知", "无法连接服务器，请稍后重试", {"确定"}},
      {2, std::nullopt, "通知", "网络繁忙，请稍后重试", {"确定"}},
      {3, std::nullopt, "新版提示", "发现新版本，是否更新？", {"以后再说", "马上更新"}},
      {4, std::nullopt, "版本更新", "当前版本需升级为最新版本才能登录", {"退出", "马上更新"}},
      {5, std::nullopt, "通知", "很抱歉，由于账号在别处登录，您被迫下线", {"知道了"}},
      {6, std::nullopt, "通知", "无法连接服务器，请稍后重试", {"确定"}},
      {7, "Connection refused", "通知", "无法连接服务器，请稍后重试", {"确定"}},
      {8, "请输入账号", "通知", "请输入账号", {"确定"}},
      {9, std::nullopt, std::nullopt, "", {}},
      {10, std::nullopt, std::nullopt, "", {}},
      {0, std::nullopt, std::nullopt, "", {}},
      {11, "服务器维护", "通知", "服务器维护", {"确定"}},
      {-3, std::nullopt, "通知", "无法连接服务器，请稍后重试", {"确定"}},
  };
  auto& delegate = launch();
  for (const auto& c : cases) {
    SCOPED_TRACE("status " + std::to_string(c.status));
    // The list is emptied per row, so that the comparison below can ask for exactly one code, also
    // for statuses 0, 9 and 10, which show no alert.
    posted_.clear();
    delegate.sessionConnectionDidChangedLoginStatus(c.status, c.message);
    auto alert = shownAlert();
    if (c.title) {
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->title(), *c.title);
      EXPECT_EQ(alert->message(), c.shownMessage);
      EXPECT_EQ(buttonTitles(*alert), c.buttons);
      // The first button has the cancel type in every alert, even when it is the only one; a
      // second button has the default type.
      EXPECT_EQ(alert->items()[0].type, JWAlertViewButtonTypeCancel);
      if (c.buttons.size() > 1) {
        EXPECT_EQ(alert->items()[1].type, JWAlertViewButtonTypeDefault);
      }
      EXPECT_EQ(alert->cornerRadius(), 8.0f);
    } else {
      EXPECT_FALSE(alert);
    }
    EXPECT_EQ(posted_, std::vector<int>{c.status}) << "one notification for every status";
    // Removes this row's alert from the shared queue, or the next row would find it in place of
    // its own.
    JWAlertView::clearSharedQueue();
  }
}

TEST_F(AppDelegateTest, ConnectedShowsANoticeAndAsksForTheIPOs) {
  auto& delegate = launch();
  delegate.sessionConnectionDidChangedLoginStatus(0, std::nullopt);
  auto* overlay = JWStatusBarWindow::sharedOverlay().get();
  std::string shown;
  // The overlay has two labels that take turns; the one tagged 1 carries the line on show.
  for (int i = 0; i < 2; ++i) {
    if (overlay->messageLabel(i)->tag() == 1) shown = overlay->messageLabel(i)->text();
  }
  EXPECT_EQ(shown, "已连接到服务器");
  EXPECT_FALSE(JWAlertView::currentAlertView());
  // Together with the 0 sent above, six statuses go in. Status 0 gives the first request and 3 the
  // second, while 1, 2, 5 and 10 add none, which makes 2.
  for (int status : {1, 2, 3, 5, 10}) delegate.sessionConnectionDidChangedLoginStatus(status, std::nullopt);
  EXPECT_EQ(ipo_->requestCount(), 2) << "statuses 0 and 3 only";
}

// The IPO manager the delegate is handed is the application's while that
// delegate lives, and the one the IPO screens it registers send through; a
// delegate made later takes over, and an ended one leaves none behind.
TEST_F(AppDelegateTest, TheDelegatesIpoManagerIsTheApplicationsWhileItLives) {
  EXPECT_EQ(JWIPOManager::sharedInstance(), nullptr);
  // The delegate is only made here, not launched, so both the shared manager and the screen
  // registration have to be in place from its creation.
  makeDelegate();
  EXPECT_EQ(JWIPOManager::sharedInstance(), ipo_);
  // The screen comes from the registry and the test hands it no manager, so the request counted
  // below can have reached ipo_ only through what the delegate registered.
  auto screen = std::dynamic_pointer_cast<JWIPOSSubscribeController>(
      uikit::ScreenRegistry::instantiateViewControllerWithIdentifier(JWIPOSSubscribeController::kIdentifier));
  ASSERT_NE(screen, nullptr);
  screen->doneReloadData();
  EXPECT_EQ(ipo_->requestCount(), 1) << "the registered screen asks the delegate's manager";

  // Keeps the first delegate alive while makeDelegate replaces delegate_, so that the two overlap
  // and the older one ends last. Its end must not clear a shared manager that is no longer its
  // own.
  auto first = delegate_;
  auto later = std::make_shared<CountingIpoManager>();
  makeDelegate({.ipoManager = later});
  EXPECT_EQ(JWIPOManager::sharedInstance(), later);
  first.reset();
  EXPECT_EQ(JWIPOManager::sharedInstance(), later) << "the earlier delegate's end leaves the later's";
  delegate_.reset();
  EXPECT_EQ(JWIPOManager::sharedInstance(), nullptr);
}

// While the connection manager retries a lost connection, the status bar
// says so: the loss once, then every new attempt; the network-status
// notification carries the status and the server index it tries.
TEST_F(AppDelegateTest, ALostConnectionIsToldWhileTheManagerRetries) {
  // Plays network statuses against the delegate and reads the bar after each. The same number can
  // mean different things: what is shown depends on the status before it, so the order of the
  // posts is the substance of the test.
  auto& delegate = launch();
  engine_->loggedIn = JWShellEngine::User{880001, "A880001"};
  delegate.showMainController();
  advance(0.1);
  auto post = [](unsigned status, int index) {
    platform::Dictionary info;
    info.set(kJQKeyNetworkStatus, status);
    info.set(kJQKeyNetworkStatusServerIndex, index);
    platform::NotificationCenter::defaultCenter().post(kJQNotifyNetworkStatus, nullptr, info);
  };
  auto* overlay = JWStatusBarWindow::sharedOverlay().get();
  // Gives the bar 0.4 s to bring a notice in before it is read. The text is that of the label
  // tagged 1, or "" when there is none on show.
  auto shown = [&] {
    advance(0.4);
    std::string text;
    for (int i = 0; i < 2; ++i)
      if (overlay->messageLabel(i)->tag() == 1) text = overlay->messageLabel(i)->text();
    return text;
  };
  // Waits until the current notice has run out. Two steps below expect the same reconnecting text,
  // and without the wait the second would pass on the leftover of the first.
  auto outlast = [&] { advance(JWStatusBarWindow::kShowDuration + 1.0); };

  // Logging in says nothing here (the login status does).
  post(2, 0);
  // Nothing was connected before this pair, so 2 and then 3 is a first login and not a recovery.
  post(3, 0);
  EXPECT_EQ(shown(), "");
  // The broker goes away: the trade connection is lost, then retried.
  post(1, 0);
  EXPECT_EQ(shown(), JWAppDelegate::kConnectionLostNotice);
  outlast();
  post(2, 0);
  EXPECT_EQ(shown(), JWAppDelegate::kReconnectingNotice);
  outlast();
  // The loss has been told already, so a 1 that follows a 2 stays silent; the next 2 is a new
  // attempt and is told again.
  post(1, 0);
  EXPECT_EQ(shown(), "") << "a failed attempt is no news";
  post(2, 1);
  EXPECT_EQ(shown(), JWAppDelegate::kReconnectingNotice) << "the next attempt, on the next server";
  outlast();
  // Back: the login status tells it ("已连接到服务器"), not this notice.
  post(3, 1);
  EXPECT_EQ(shown(), "");
  // The quote connection alone lost: prices freeze, the user is told too.
  post(2, 1);
  // Here 2 comes straight after 3, without a 1 between them. A connection that was up has gone, so
  // the text is the loss and not the reconnecting notice that 2 gave above.
  EXPECT_EQ(shown(), JWAppDelegate::kConnectionLostNotice);
  outlast();
  // On the login screen the screen itself tells the outcome.
  post(3, 0);
  // The 3 before this puts the connection back up, so the following 1 is a fresh loss that the
  // main screen would have told. Only the login root keeps it off the bar.
  delegate.showLoginController();
  post(1, 0);
  EXPECT_EQ(shown(), "");
}

// Taps the first button in four situations. For status 1 the root decides: login stays as it is,
// main goes back to login with one logout. Status 3 keeps the main screen, and status 5 leaves it.
TEST_F(AppDelegateTest, TheFirstButtonGoesBackToLoginOnlyFromTheMainScreen) {
  auto& delegate = launch();
  // From the login screen: the alert only closes.
  delegate.sessionConnectionDidChangedLoginStatus(1, std::nullopt);
  auto alert = shownAlert();
  ASSERT_TRUE(alert);
  // Compared by address afterwards, so that a login screen replaced by a new one would be noticed
  // too.
  auto* login = root();
  tapAlertButton(*alert, 0);
  EXPECT_EQ(root(), login);

  // From the main screen: back to login, logged out.
  delegate.showMainController();
  const int logouts = engine_->count("logout");
  delegate.sessionConnectionDidChangedLoginStatus(1, std::nullopt);
  alert = shownAlert();
  ASSERT_TRUE(alert);
  tapAlertButton(*alert, 0);
  EXPECT_TRUE(isLoginRoot(root()));
  EXPECT_EQ(engine_->count("logout"), logouts + 1);

  // An upgrade offer never leaves the main screen; a forced logout always does.
  delegate.showMainController();
  delegate.sessionConnectionDidChangedLoginStatus(3, std::nullopt);
  alert = shownAlert();
  ASSERT_TRUE(alert);
  tapAlertButton(*alert, 0);
  EXPECT_TRUE(isMainRoot(root()));
  delegate.sessionConnectionDidChangedLoginStatus(5, std::nullopt);
  alert = shownAlert();
  ASSERT_TRUE(alert);
  tapAlertButton(*alert, 0);
  EXPECT_TRUE(isLoginRoot(root()));
}

// Button 1 is the update and button 0 the exit. The fixture records opened pages and exit codes,
// so the exit can be checked without ending the test process.
TEST_F(AppDelegateTest, ForcedUpgradeExitsOrOpensTheStorePage) {
  auto& delegate = launch();
  delegate.showMainController();
  delegate.sessionConnectionDidChangedLoginStatus(4, std::nullopt);
  auto alert = shownAlert();
  ASSERT_TRUE(alert);
  tapAlertButton(*alert, 1);
  EXPECT_EQ(opened_, std::vector<std::string>{JWAppDelegate::storePageURL()});
  EXPECT_TRUE(exits_.empty());
  EXPECT_TRUE(isMainRoot(root())) << "the update changes nothing else";

  // The first alert closed with its tap, so the status is sent again. The exit uses code 1 and
  // opens no page, which is why opened_ still has one entry.
  delegate.sessionConnectionDidChangedLoginStatus(4, std::nullopt);
  alert = shownAlert();
  ASSERT_TRUE(alert);
  tapAlertButton(*alert, 0);
  EXPECT_EQ(exits_, std::vector<int>{1});
  EXPECT_EQ(opened_.size(), 1u);
}

// Two accounts with passwords show whose is deleted: the first in the saved list, and only at the
// second forced logout. The second account's entry has to survive.
TEST_F(AppDelegateTest, TheSecondForcedLogoutDeletesTheFirstAccountsPassword) {
  JQAccount::saveAccounts({rememberedAccount("first", 1, true), rememberedAccount("second", 2, true)});
  keychain_->store("first", "p1");
  keychain_->store("second", "p2");
  auto& delegate = launch();
  // The launch has just logged in with the first account. The list is emptied now because the same
  // engine serves the relaunch, where it is expected to stay empty.
  engine_->logins.clear();
  delegate.sessionConnectionDidChangedLoginStatus(5, std::nullopt);
  // Lets pending work finish before the keychain is read; a deletion still under way would
  // otherwise look like a password kept.
  settle();
  EXPECT_EQ(delegate.forceQuitTimes(), 1u);
  EXPECT_EQ(keychain_->stored("first"), std::optional<std::string>("p1")) << "the first forced logout keeps it";
  delegate.sessionConnectionDidChangedLoginStatus(5, std::nullopt);
  settle();
  EXPECT_EQ(delegate.forceQuitTimes(), 2u);
  EXPECT_EQ(keychain_->stored("first"), std::nullopt) << "deleted, not overwritten with an empty text";
  EXPECT_EQ(keychain_->stored("second"), std::optional<std::string>("p2"));

  // The next launch finds no password and sends no login.
  JWAlertView::clearSharedQueue();
  delegate_.reset();
  launch();
  // The second account still has automatic login and its password, yet no login goes out: the
  // launch looks at the first account and does not move on to the next.
  EXPECT_TRUE(engine_->logins.empty());
  EXPECT_TRUE(isLoginRoot(root()));
}

// ---- life cycle

TEST_F(AppDelegateTest, AnHourAwayKeepsTheTradePasswordOneSecondMoreForgetsIt) {
  auto& delegate = launch();
  delegate.applicationDidBecomeActive();
  // No time of leaving has been noted yet, and that is treated like an absence of more than an
  // hour.
  EXPECT_EQ(engine_->count("forgetOrderPassword"), 1) << "the first activation counts as a long absence";
  EXPECT_EQ(engine_->count("checkShort"), 1);

  // Raises the forced-logout count to 1, so that the same absence rule can be seen acting on it:
  // kept after 3,600 s, back to 0 after 3,601 s.
  delegate.sessionConnectionDidChangedLoginStatus(5, std::nullopt);
  JWAlertView::clearSharedQueue();
  delegate.applicationWillResignActive();
  advance(3600);
  delegate.applicationDidBecomeActive();
  EXPECT_EQ(engine_->count("forgetOrderPassword"), 1) << "exactly 3,600 s keeps it";
  EXPECT_EQ(delegate.forceQuitTimes(), 1u);

  delegate.applicationWillResignActive();
  // One second over the limit. The comparison is strict: 3,600 is not more than an hour, 3,601 is.
  advance(3601);
  delegate.applicationDidBecomeActive();
  EXPECT_EQ(engine_->count("forgetOrderPassword"), 2);
  EXPECT_EQ(engine_->count("checkShort"), 2);
  EXPECT_EQ(delegate.forceQuitTimes(), 0u);
}

// The desktop host turns the window's activation (Qt's application state)
// into the delegate's calls and the platform's notifications; the trading-
// time tables, which have no line to the delegate, re-check on the
// activation notification while the quote session is logged in.
TEST_F(AppDelegateTest, TheWindowsActivationReachesTheDelegateAndTheTradingTimeTables) {
  auto& delegate = launch();
  uikit::ApplicationLifeCycle lifeCycle(delegate);
  int asked = 0;
  // The controller gets no reference to the delegate; it is here to show that the activation
  // notification alone reaches it.
  auto tables = JQTimeTableTradeController::create(platform::SerialQueue::create("time-tables"),
                                                   testsupport::freshFolder("time-tables").string(), nullptr);
  // Counts how often the tables ask for the login state and answers yes, which stands for a
  // logged-in quote session.
  tables->setQuoteLoginCheck([&asked] {
    ++asked;
    return true;
  });
  // Sends the state change straight to the application object, without a real window losing focus.
  // sendEvent delivers before it returns, so the counts can be read on the next line.
  auto stateBecomes = [](Qt::ApplicationState state) {
    QApplicationStateChangeEvent event(state);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
  };

  stateBecomes(Qt::ApplicationActive);
  EXPECT_EQ(engine_->count("forgetOrderPassword"), 1) << "the launch's activation";
  EXPECT_EQ(asked, 1);
  stateBecomes(Qt::ApplicationActive);
  EXPECT_EQ(asked, 1) << "no change, no call";

  // Another window takes the focus for an hour and a second.
  stateBecomes(Qt::ApplicationInactive);
  EXPECT_TRUE(delegate.deactiveTime());
  // The clock moves 3,601 s, in larger steps than the default, so the return below falls under the
  // hour-away rule.
  advance(3601, 60);
  stateBecomes(Qt::ApplicationActive);
  EXPECT_EQ(engine_->count("forgetOrderPassword"), 2);
  EXPECT_EQ(asked, 2);

  // Hidden: the background's clean-up, once; back again, active again.
  stateBecomes(Qt::ApplicationHidden);
  stateBecomes(Qt::ApplicationSuspended);
  EXPECT_EQ(engine_->count("cleanCharts"), 1);
  stateBecomes(Qt::ApplicationActive);
  EXPECT_EQ(asked, 3);
}

TEST_F(AppDelegateTest, BackgroundMemoryWarningAndTerminationReachTheStores) {
  auto& delegate = launch();
  delegate.applicationDidEnterBackground();
  delegate.applicationDidReceiveMemoryWarning();
  // One clean-up from entering the background and one from the memory warning.
  EXPECT_EQ(engine_->count("cleanCharts"), 2);
  delegate.applicationWillTerminate();
  EXPECT_EQ(engine_->count("saveAndClose"), 1);
}

TEST_F(AppDelegateTest, TheDeviceTokenGoesOutWithoutBracketsOrBlanks) {
  auto& delegate = launch();
  delegate.didRegisterForRemoteNotificationsWithDeviceToken("<0a1B2c3d 4E5f6071 8293a4b5>");
  // The angle brackets and blanks go, while the letters keep their case. The token has to be the
  // last call the engine recorded.
  EXPECT_EQ(engine_->calls.back(), "token:0a1B2c3d4E5f60718293a4b5");
}

// ---- open URLs

TEST_F(AppDelegateTest, AnOpenedURLGoesToTheClientsInTurnUntilOneTakesIt) {
  std::vector<std::string> asked;
  // Makes a client that notes the URL and answers as told. The name and the answer are captured by
  // value because the parameters are gone when the client is called; the list is captured by
  // reference and must outlive the delegate's use of it.
  auto client = [&](const char* name, bool accepts) {
    return [&asked, name, accepts](const std::string& url, JWOpenPlatformsManager&) {
      asked.push_back(std::string(name) + ":" + url);
      return accepts;
    };
  };
  JWAppDelegate::Services services;
  // The third client accepts, and so would the fourth. That the fourth is missing from the list
  // shows that the chain stops at the first yes.
  services.openURLClients = {client("wechat", false), client("qqauth", false), client("qqapi", true),
                             client("qqmessage", true)};
  auto& delegate = launch(std::move(services));
  EXPECT_TRUE(delegate.openURL("tencent207418953://x", "com.tencent.mqq"));
  EXPECT_EQ(asked, (std::vector<std::string>{"wechat:tencent207418953://x", "qqauth:tencent207418953://x",
                                             "qqapi:tencent207418953://x"}));
  EXPECT_TRUE(JWOpenPlatformsManager::hasSharedInstance()) << "asking for the manager makes one";

  delegate_.reset();
  // Launched without clients of the test's own, so the delegate falls back on its standard set.
  auto& plain = launch();
  EXPECT_FALSE(plain.handleOpenURL("weibo://none")) << "no client on the desktop takes it";
}

// ---- the guide over the root

TEST_F(AppDelegateTest, TheGuideLiesOverTheRootOnceAndFadesOut) {
  // A stored 0 means that the guide has not been shown yet; without it the login screen would not
  // bring the guide up.
  platform::UserDefaults::standardUserDefaults().setInteger(0, kGuideHadShowForOBVersion);
  auto& delegate = launch();
  ASSERT_TRUE(isLoginRoot(root()));
  delegate.showGuideController();
  auto guide = delegate.guideController();
  ASSERT_TRUE(guide) << "the login screen asked for it on appearing";
  EXPECT_EQ(guide->view()->frame(), (uikit::Rect{0, 0, 320, 480}));
  EXPECT_TRUE(guide->view()->isDescendantOfView(delegate.window().get()));

  // Notices wait while the guide is up.
  JWStatusBarWindow::displayMessage("一条通知");
  EXPECT_TRUE(JWStatusBarWindow::sharedOverlay()->isDisabled());

  // Starts the fade: a delay of 0.2 s, then 0.7 s from opaque to clear. After 0.2 + 0.35 = 0.55 s
  // the alpha is 1 - 0.35 / 0.7 = 0.5, and at 0.95 s the fade, due to end at 0.9 s, is over.
  delegate.guideControllerDidFinishGuiding(*guide);
  advance(0.2);
  EXPECT_NEAR(guide->view()->presentationState().alpha, 1.0, 0.03) << "0.2 s before the fade starts";
  advance(0.35);
  EXPECT_NEAR(guide->view()->presentationState().alpha, 0.5, 0.05) << "linear over 0.7 s";
  // Still 0 in the middle of the fade: the guide is recorded as shown only when it has gone.
  EXPECT_EQ(platform::UserDefaults::standardUserDefaults().integerForKey(kGuideHadShowForOBVersion), 0);
  advance(0.4);
  EXPECT_EQ(guide->view()->superview(), nullptr);
  EXPECT_EQ(delegate.guideController(), nullptr);
  EXPECT_EQ(platform::UserDefaults::standardUserDefaults().integerForKey(kGuideHadShowForOBVersion), 1);
  EXPECT_FALSE(JWStatusBarWindow::sharedOverlay()->isDisabled());

  delegate.showGuideController();
  EXPECT_EQ(delegate.guideController(), nullptr) << "once per installation";
}

// The line the status bar shows now, or "".
std::string shownNotice() {
  // A label may keep its text after the bar has gone, so a hidden overlay gives "" whatever its
  // labels hold.
  auto* overlay = JWStatusBarWindow::sharedOverlay().get();
  for (int i = 0; i < 2; ++i)
    if (overlay->messageLabel(i)->tag() == 1 && !overlay->isHidden()) return overlay->messageLabel(i)->text();
  return "";
}

// Remembered accounts that no longer read at the start: told once the first
// screen is up, and not under the first-run guide, which hides every notice,
// but as soon as it has faded.
TEST_F(AppDelegateTest, AResetAtTheStartIsToldOnceAfterTheGuide) {
  ASSERT_TRUE(platform::writeFileAtomically(JQAccount::accountsFile(), std::string_view("not an archive")));
  // Throws away notices collected before the launch, so that the one told later can stem only from
  // the damaged file.
  engine().stores().takeNotices();
  platform::UserDefaults::standardUserDefaults().setInteger(0, kGuideHadShowForOBVersion);
  auto& delegate = launch();
  auto guide = delegate.guideController();
  ASSERT_TRUE(guide);
  advance(1.0);
  EXPECT_EQ(shownNotice(), "");
  delegate.guideControllerDidFinishGuiding(*guide);
  // 1.2 s covers the 0.9 s of delay and fade and leaves 0.3 s for the waiting notice to come in.
  advance(1.2);
  EXPECT_EQ(shownNotice(), "登录记录已重置");
  advance(6.0);
  EXPECT_EQ(shownNotice(), "");
  // Neither the bar's queue nor the stores may still hold the notice, or it would be told a second
  // time.
  EXPECT_TRUE(JWStatusBarWindow::sharedOverlay()->waitingMessages().empty());
  EXPECT_FALSE(engine().stores().hasNotices());
}

// A settings reset brings back the guide and every coach mark: the watch
// list's coach mark waits under the guide, unseen and unspent, and shows
// once the guide has gone.
TEST_F(AppDelegateTest, AfterASettingsResetTheWatchListsCoachMarkWaitsForTheGuide) {
  // Together with the reset of the tips this makes the state that a settings reset leaves: no
  // guide shown and no coach mark spent.
  platform::UserDefaults::standardUserDefaults().setInteger(0, kGuideHadShowForOBVersion);
  JWTipsView::resetKeyToShowTipsAgain();
  // The remembered account logs in by itself: the main screen comes first.
  JQAccount::saveAccounts(JQAccount::Accounts{rememberedAccount("demo", 880001, true)});
  keychain_->store("demo", "demo1234");
  engine_->loggedIn = JWShellEngine::User{880001, "A880001"};
  auto& delegate = launch();
  ASSERT_TRUE(isMainRoot(root()));
  advance(0.1);
  auto guide = delegate.guideController();
  ASSERT_TRUE(guide) << "the main screen asked for it on appearing";
  auto* symbols = watchListScreen(root());
  ASSERT_TRUE(symbols);
  // The watch list grew (its download came in): its coach mark goes up.
  JWTipsView::eligibleDisplayWithID(JWSymbolsController::kEditTips);
  // Called directly in place of the download that would lead to it. The coach mark must exist
  // afterwards although the guide covers it.
  symbols->showEditTips();
  ASSERT_TRUE(JWTipsView::existTipsWithTipsID(JWSymbolsController::kEditTips));
  // Starts at the topmost view that takes a touch at the point and climbs its superviews, since
  // the hit may land on a child of the coach mark. This tells what is on top, not merely what
  // exists.
  auto tipAt = [&](uikit::Point p) {
    for (uikit::View* v = delegate.window()->hitTest(p); v; v = v->superview())
      if (dynamic_cast<JWTipsView*>(v)) return true;
    return false;
  };
  const uikit::Point middle{160, 300};
  EXPECT_FALSE(tipAt(middle)) << "the guide is on top, the coach mark not in its way";
  EXPECT_TRUE(guide->view()->isDescendantOfView(delegate.window().get()));
  // The key is the common prefix followed by the tip's number. It has to stay false under the
  // guide, or the mark would count as seen without the user having seen it.
  const std::string flag = std::string(kTipsKeyPrefix) + std::to_string(JWSymbolsController::kEditTips);
  EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().boolForKey(flag));
  delegate.guideControllerDidFinishGuiding(*guide);
  advance(1.2);
  EXPECT_EQ(delegate.guideController(), nullptr);
  EXPECT_TRUE(tipAt(middle)) << "the coach mark shows once the guide has gone";
  EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().boolForKey(flag));
}

// A reset found while a notice is on the bar is told next, before the
// market states that came after it.
TEST_F(AppDelegateTest, AResetIsToldBeforeTheMarketStatesThatCameAfterIt) {
  launch();
  JWStatusBarWindow::displayMessage("已连接到服务器");
  advance(1.0);
  // The remembered accounts turn out damaged when next read.
  ASSERT_TRUE(platform::writeFileAtomically(JQAccount::accountsFile(), std::string_view("not an archive")));
  // The damage is noticed only by reading, so the accounts are read here while the first notice is
  // still on the bar.
  EngineUiTest::engine().stores().readAccounts();
  advance(0.5);
  // As the main screen posts a market's state.
  for (const auto& [state, topic] :
       {std::pair{"港股已开盘", "marketState"}, std::pair{"美股已收盘", "usMarketState"}}) {
    JWStatusMessage notice(state);
    notice.setTopic(topic);
    JWStatusBarWindow::displayMessage(notice);
  }
  // Samples the bar every 0.1 s for up to 240 rounds, 24 s in all, and notes a line only when it
  // differs from the last one noted, so a notice that stays for many samples counts once. It stops
  // at four lines.
  std::vector<std::string> seen;
  for (int i = 0; i < 4 * 60 && seen.size() < 4; ++i) {
    const std::string now = shownNotice();
    if (!now.empty() && (seen.empty() || seen.back() != now)) seen.push_back(now);
    advance(0.1);
  }
  // The reset comes straight after the notice already on show. The market states follow with the
  // later one first: the waiting line posted last is told before the one posted ahead of it.
  const std::vector<std::string> told{"已连接到服务器", "登录记录已重置", "美股已收盘", "港股已开盘"};
  EXPECT_EQ(seen, told);
}

TEST_F(AppDelegateTest, TheGuideIsTallOnTheTallScreen) {
  // The bounds must be set before the launch, so that the window and the guide are made at the
  // tall size.
  Screen::setBounds({320, 568});
  platform::UserDefaults::standardUserDefaults().setInteger(0, kGuideHadShowForOBVersion);
  auto& delegate = launch();
  delegate.showGuideController();
  ASSERT_TRUE(delegate.guideController());
  EXPECT_EQ(delegate.guideController()->view()->frame(), (uikit::Rect{0, 0, 320, 568}));
  // The test ends with the guide still up, which has the bar switched off. The overlay is shared
  // by the process, so it is switched on again for later tests.
  JWStatusBarWindow::disableToAppear(false);
}

}  // namespace
}  // namespace shelltest
