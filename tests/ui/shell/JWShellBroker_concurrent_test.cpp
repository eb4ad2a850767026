// The shell with the real engine against the development broker: a login
// typed into the login screen, an automatic login at launch (its first frame
// is the login), an hour away while the trade session reconnects (no unlock
// is sent and the next login replays no trade password), and a status the
// engine had queued before "取消" that never reaches the screen. The
// keychain is the real Secret Service under scripts/with-test-keyring.sh
// (QUELMO_TEST_KEYRING=1), else one in memory.

#include "tests/support/KeychainSettle.h"
#include "tests/ui/support/SessionUiTest.h"

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <mutex>
#include <vector>

#include "devbroker/WatchListService.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQUserData.h"
#include "engine/core/NSPathEx.h"
#include "platform/Keychain.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/shell/JWAppDelegate.h"
#include "ui/shell/JWLoginViewController.h"
#include "ui/quote/JWSymbolsController.h"
#include "ui/shell/JWMenuController.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Responder.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/TouchDispatcher.h"

namespace sessiontest {
namespace {

using namespace uikit;

bool realKeychain() {
  const char* v = std::getenv("QUELMO_TEST_KEYRING");
  return v && std::string(v) == "1";
}

class ShellBrokerTest : public uitest::SessionUiTest {
 protected:
  // The whole program's engine, as the shell builds it.
  std::shared_ptr<JQEngineParts> engineParts() override { return testengine::SessionParts::program(); }
  void SetUp() override {
    uitest::application();
    SessionUiTest::SetUp();
    if (HasFatalFailure()) return;
    Screen::setStatusBarHidden(false);
    Animator::setAnimationsEnabled(true);
    if (!realKeychain()) previousStore_ = platform::Keychain::setStore(std::make_shared<shelltest::MemoryKeychain>());
    JQAccount::saveAccounts({});
    JQAccount::setCurrentAccount(nullptr);
    auto& d = platform::UserDefaults::standardUserDefaults();
    d.setInteger(1, kGuideHadShowForOBVersion);
    responses_ = platform::NotificationCenter::defaultCenter().addObserver(
        kNotifyLoginResponse, nullptr, [this](const platform::Notification& n) {
          statuses_.push_back(int(n.userInfo.getInteger<uint32_t>(kKeyLoginResult).value_or(1000)));
        });
  }

  void TearDown() override {
    JWAlertView::clearSharedQueue();
    responses_.reset();
    frames(0.5);
    // A notice on the bar ends on this case's clock, or it would keep its
    // label from the next case's notices.
    JWStatusBarWindow::hide();
    frames(JWStatusBarWindow::kSlideDuration + JWStatusBarWindow::kShowDuration + JWStatusBarWindow::kFadeDuration);
    if (delegate_) delegate_->applicationWillTerminate();
    delegate_.reset();
    EXPECT_TRUE(testsupport::settleKeychain(*main_));
    main_->runUntilIdle();
    if (!realKeychain()) platform::Keychain::setStore(previousStore_);
    SessionUiTest::TearDown();
  }

  void launch() {
    JWAppDelegate::Services services;
    services.vendorIdentifier = [] { return std::optional<std::string>("VENDOR-TEST"); };
    delegate_ = JWAppDelegate::create(std::move(services));
    delegate_->didFinishLaunchingWithOptions();
    ASSERT_TRUE(waitFor([&] { return delegate_->isLaunchFinished(); }));
  }

  bool waitForStatus(int status) {
    return waitFor([&] { return std::find(statuses_.begin(), statuses_.end(), status) != statuses_.end(); });
  }

  JWLoginViewController* loginScreen() {
    auto* nav = dynamic_cast<NavigationController*>(delegate_->window()->rootViewController().get());
    return nav ? dynamic_cast<JWLoginViewController*>(nav->viewControllers().front().get()) : nullptr;
  }
  bool mainIsRoot() { return dynamic_cast<JWMenuController*>(delegate_->window()->rootViewController().get()); }

  void typeInto(TextField& field, const std::string& text) {
    frames(0.4);
    TouchDispatcher::instance().tap(uitest::centreOnScreen(field));
    ASSERT_TRUE(field.isFirstResponder());
    for (char c : text) Responder::firstResponder()->keyPressed({Key::Character, std::string(1, c)});
  }
  void tapLogin() {
    frames(0.4);
    auto* button = loginScreen()->loginButton();
    TouchDispatcher::instance().tap(uitest::centreOnScreen(*button));
  }
  // Types the demo account into the login screen, taps 登录 and waits for
  // the login's status 0.
  void typeLoginAndWait() {
    auto* login = loginScreen();
    ASSERT_TRUE(login);
    login->userNameTextField()->setText("");
    typeInto(*login->userNameTextField(), "demo");
    typeInto(*login->passwordTextField(), "demo1234");
    tapLogin();
    ASSERT_TRUE(waitForStatus(0));
  }

  std::optional<std::string> storedPassword(const std::string& account) {
    std::optional<std::optional<std::string>> answer;
    platform::Keychain::passwordForService(kKeychainService, account, [&](std::optional<std::string> p) { answer = p; });
    EXPECT_TRUE(waitFor([&] { return answer.has_value(); }));
    return answer.value_or(std::nullopt);
  }
  void storePassword(const std::string& account, const std::string& password) {
    std::optional<bool> done;
    platform::Keychain::setPassword(kKeychainService, account, password, [&](bool ok) { done = ok; });
    ASSERT_TRUE(waitFor([&] { return done.has_value(); }));
    ASSERT_TRUE(*done);
  }

  size_t unlocks() const {
    size_t n = 0;
    for (const auto& r : trade_->requests()) n += r.command == 2006;
    return n;
  }

  std::shared_ptr<JWAppDelegate> delegate_;
  std::shared_ptr<platform::KeychainStore> previousStore_;
  platform::ObserverToken responses_;
  std::vector<int> statuses_;
};

TEST_F(ShellBrokerTest, ATypedLoginReachesTheMainScreenAndStoresThePassword) {
  launch();
  typeLoginAndWait();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(mainIsRoot());
  EXPECT_EQ(brokerCommands().front(), 1001);
  EXPECT_EQ(storedPassword("demo"), std::optional<std::string>("demo1234"));
  ASSERT_TRUE(JQAccount::currentAccount());
  EXPECT_EQ(JQAccount::currentAccount()->userID(), 880001u);
}

TEST_F(ShellBrokerTest, AfterALoginTheDataFolderAndEveryFileInItAreTheUsersAlone) {
  // The usual umask, which would leave new files readable by every user.
  const mode_t previous = ::umask(022);
  launch();
  typeLoginAndWait();
  if (HasFatalFailure()) return;
  frames(2);
  // The stores written on the way out count too.
  delegate_->applicationWillTerminate();
  delegate_.reset();
  platform::UserDefaults::standardUserDefaults().synchronize();
  ::umask(previous);
  const auto root = platform::dataRoot();
  struct stat st {};
  ASSERT_EQ(::lstat(root.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u) << root;
  std::size_t files = 0, databases = 0, logs = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator();
       ++it) {
    ASSERT_EQ(::lstat(it->path().c_str(), &st), 0);
    if (S_ISDIR(st.st_mode)) {
      EXPECT_EQ(st.st_mode & 07777, 0700u) << it->path();
    } else if (S_ISREG(st.st_mode)) {
      EXPECT_EQ(st.st_mode & 07777, 0600u) << it->path();
      ++files;
      databases += it->path().extension() == ".db";
      logs += it->path().extension() == ".log";
    }
  }
  // The application database, the chart cache and the trading-time store,
  // the user defaults, the remembered accounts and the log at least.
  EXPECT_GE(databases, 3u);
  EXPECT_GE(logs, 1u);
  EXPECT_GE(files, 6u);
}

TEST_F(ShellBrokerTest, AnAutomaticLoginSendsTheLoginFirst) {
  JQAccount::saveAccounts({shelltest::rememberedAccount("demo", 880001, true)});
  storePassword("demo", "demo1234");
  // The broker holds the login until the activation below has been made.
  std::mutex mutex;
  std::condition_variable released;
  bool loginSeen = false;
  bool release = false;
  broker_->setRequestHook([&](devbroker::FrameConnection&, const devbroker::Frame& frame) {
    if (frame.head.command != 1001) return false;
    std::unique_lock lock(mutex);
    loginSeen = true;
    released.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
    return false;
  });
  launch();
  EXPECT_TRUE(mainIsRoot()) << "the main screen while the login runs";
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard lock(mutex);
    return loginSeen;
  }));
  // The first activation comes while the login connects, and counts as an
  // hour away: the trade password is forgotten, but no unlock goes out
  // before (or instead of) the login.
  delegate_->applicationDidBecomeActive();
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
  ASSERT_TRUE(waitForStatus(0));
  broker_->setRequestHook(nullptr);
  ASSERT_FALSE(trade_->requests().empty());
  EXPECT_EQ(trade_->requests().front().command, 1001) << "nothing goes before the login";
  frames(0.2);
  settleConnection();
  EXPECT_EQ(unlocks(), 0u);
}

TEST_F(ShellBrokerTest, AnHourAwayWhileReconnectingSendsNoUnlockAndTheNextLoginReplaysNone) {
  launch();
  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForStatus(0));
  // The user unlocks trading once; the session keeps the password.
  std::vector<int> replies;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyOrderPasswordResponse, nullptr,
      [&](const platform::Notification& n) { replies.push_back(n.userInfo.getInteger<int>(kJQResponseResultCode).value_or(-1)); });
  service().orderHandler()->orderPassowrd(std::string("135790"));
  ASSERT_TRUE(waitFor([&] { return !replies.empty(); }));
  ASSERT_EQ(replies[0], 0);
  ASSERT_EQ(unlocks(), 1u);

  // The network goes, the trade connection with it; the user is away an hour.
  // (Lost while a retry waits, the retry loop stays on for the network's return.)
  delegate_->applicationWillResignActive();
  broker_->connections(devbroker::PortKind::kTrade).front()->close();
  ASSERT_TRUE(waitFor([&] {
    return sessionsWaitOnTheClock() &&
           service().orderHandler()->connectionStatus() == JQHandlerConnectionStatusNotConnected;
  }));
  reachability().setStatus(platform::NotReachable);
  ASSERT_TRUE(waitForStatus(6));
  ASSERT_FALSE(service().orderHandler()->isLoginSuccess());
  JWAlertView::clearSharedQueue();
  {
    // An hour and a second later on the wall clock; the engine's pending
    // retry stays on the clock it was armed with.
    platform::ScopedClock later(std::make_shared<platform::ManualClock>(clock_->wallNow() + std::chrono::seconds(3601)));
    delegate_->applicationDidBecomeActive();
  }
  ASSERT_TRUE(waitFor([&] {
    auto user = JQAppData::shareInstance()->user();
    return user && !user->orderPassword().has_value();
  })) << "the kept trade password is dropped";
  EXPECT_EQ(unlocks(), 1u) << "nothing sent while logged out";

  // The network comes back: the session logs in again without replaying it.
  const size_t before = trade_->requests().size();
  statuses_.clear();
  reachability().setStatus(platform::ReachableViaWiFi);
  ASSERT_TRUE(advanceWhileWaiting([&] {
    const auto requests = trade_->requests();
    for (size_t i = before; i < requests.size(); ++i) {
      if (requests[i].command == 1001) return service().orderHandler()->isLoginSuccess();
    }
    return false;
  }));
  advance(1);
  EXPECT_EQ(unlocks(), 1u) << "the next login replays no password";
}
TEST_F(ShellBrokerTest, AStatusQueuedBeforeCancelNeverReachesTheScreen) {
  launch();
  auto* login = loginScreen();
  ASSERT_TRUE(login);
  typeInto(*login->userNameTextField(), "demo");
  typeInto(*login->passwordTextField(), "demo1234");
  tapLogin();
  ASSERT_FALSE(login->userNameTextField()->isEnabled());
  // The broker answers and the engine queues "logged in" for the main queue,
  // which the user's "取消" reaches first.
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!service().orderHandler()->isLoginSuccess() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  ASSERT_TRUE(service().orderHandler()->isLoginSuccess());
  settleConnection();
  login->onLogin();  // "取消"
  EXPECT_TRUE(login->userNameTextField()->isEnabled());
  main_->runUntilIdle();
  frames(0.5);
  EXPECT_EQ(std::count(statuses_.begin(), statuses_.end(), 0), 0);
  EXPECT_FALSE(mainIsRoot());
  EXPECT_FALSE(JQAccount::currentAccount());
  EXPECT_TRUE(login->userNameTextField()->isEnabled());
}

// The application database cut in half (a crash, a bad disk) and found so at
// the start: the program starts on the seed, the user logs in and reaches
// the watch list the server keeps, the search finds 00700 at once (no second
// restart), and the status bar says the local data was rebuilt.
class ShellHalfDatabaseTest : public ShellBrokerTest {
 protected:
  void SetUp() override {
    // Before anything opens it. The fixture is set up in any case, so that
    // its tear-down finds what it takes down.
    const auto file = std::filesystem::path(NSPathEx::docPath()) / "appdatav4.db";
    const auto seed = JQAppData::resourcePath("appdata", "db");
    std::error_code ec;
    // An earlier case's database (and its journal) may still be in the data folder.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file.string() + suffix, ec);
    bool damaged = seed && std::filesystem::copy_file(*seed, file, ec);
    if (damaged) {
      const auto size = std::filesystem::file_size(file, ec);
      if (!ec) std::filesystem::resize_file(file, size / 2, ec);
      // The user's alone, as every file the program keeps there: the copy
      // stays in the data folder for the cases after this one.
      if (!ec)
        std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::replace, ec);
      damaged = !ec;
    }
    ShellBrokerTest::SetUp();
    ASSERT_TRUE(damaged) << "no fresh application database to cut: " << ec.message();
  }
  void releaseBrokerServices() override { watch_.reset(); }

  std::unique_ptr<devbroker::WatchListService> watch_;
};

TEST_F(ShellHalfDatabaseTest, TheProgramStartsReachesTheWatchListAndFindsTencent) {
  openQuotes();
  watch_ = std::make_unique<devbroker::WatchListService>(*broker_, *quote_);
  const auto tencent = JQAppData::shareInstance()->stockByCode("00700");
  const auto hsbc = JQAppData::shareInstance()->stockByCode("00005");
  ASSERT_TRUE(tencent && hsbc);
  watch_->setWatchList(880001, {hsbc->ID(), tencent->ID()});

  launch();
  frames(0.4);
  // Told on the screen: showing now, or waiting behind a notice the quote
  // session may have put up first (the market's state), which ends on its time.
  auto* overlay = JWStatusBarWindow::sharedOverlay().get();
  std::vector<std::string> told;
  for (int i = 0; i < 2; ++i)
    if (overlay->messageLabel(i)->tag() == 1) told.push_back(overlay->messageLabel(i)->text());
  for (const auto& waiting : overlay->waitingMessages()) told.push_back(waiting.message());
  EXPECT_EQ(std::count(told.begin(), told.end(), "本地数据已重建"), 1) << ::testing::PrintToString(told);

  typeLoginAndWait();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(mainIsRoot());
  ASSERT_TRUE(waitFor([] {
    auto user = JQAppData::shareInstance()->user();
    return user && user->watchStocks().size() == 2;
  })) << "the watch list the server keeps";
  frames(0.2);
  auto* menu = dynamic_cast<JWMenuController*>(delegate_->window()->rootViewController().get());
  auto* nav = dynamic_cast<NavigationController*>(menu->defaultCenterController().get());
  ASSERT_TRUE(nav && !nav->viewControllers().empty());
  auto* symbols = dynamic_cast<JWSymbolsController*>(nav->viewControllers().front().get());
  ASSERT_TRUE(symbols);
  EXPECT_EQ(symbols->tableView()->numberOfRowsInSection(0), 3) << "two stocks and the row that adds one";
  const auto found = JQAppData::shareInstance()->matchedStockWithPattern("00700");
  ASSERT_TRUE(found && !found->empty());
  EXPECT_EQ(found->front()->code(), "00700");
}

}  // namespace
}  // namespace sessiontest
