#pragma once

// Shared set-up of the shell's headless tests: a recording engine with a
// keychain in memory, the URL opener and exit hook recorded, and the
// remembered accounts and user defaults of the shell emptied.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/JQAccount.h"
#include "platform/Keychain.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "tests/support/KeychainSettle.h"
#include "tests/ui/support/EngineUiTest.h"
#include "tests/ui/kit/NoticeTestSupport.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/kit/JWTipsView.h"
#include "ui/shell/JWAppDelegate.h"
#include "ui/ipo/JWIPOManager.h"
#include "ui/shell/JWOpenPlatformsManager.h"
#include "ui/shell/JWShellEngine.h"
#include "ui/uikit/ApplicationExit.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/NavigationBar.h"
#include "ui/uikit/TouchDispatcher.h"
#include "ui/uikit/URLOpener.h"
#include "ui/uikit/Window.h"

namespace shelltest {

// Records every call; main thread only.
class RecordingEngine final : public JWShellEngine {
 public:
  void start(std::weak_ptr<JQNetConnectionManagerDelegate> d) override {
    delegate = std::move(d);
    calls.push_back("start");
  }
  void setAppMac(const std::string& mac) override { appMac = mac; }
  void sessionLogin(const std::string& u, const std::string& p) override {
    logins.push_back({u, p});
    calls.push_back("login:" + u);
  }
  void logout() override { calls.push_back("logout"); }
  void setManualSignout(bool) override { calls.push_back("manualSignout"); }
  void forgetOrderPassword() override { calls.push_back("forgetOrderPassword"); }
  void checkAndStartShortHandler() override { calls.push_back("checkShort"); }
  void cleanUnusedCachedChartData() override { calls.push_back("cleanCharts"); }
  void saveAndCloseStores() override { calls.push_back("saveAndClose"); }
  void pushNotificationTokenSet(const std::string& token) override { calls.push_back("token:" + token); }
  std::optional<User> user() const override { return loggedIn; }
  bool isTradeLoggedIn() const override { return tradeLoggedIn; }
  void quoteServerSwitch(int server) override { calls.push_back("quoteServerSwitch:" + std::to_string(server)); }
  void userAgreeToUseFreeQuote() override { calls.push_back("userAgreeToUseFreeQuote"); }
  void sessionSettingsUpload(std::map<uint16_t, platform::Value> settings) override {
    uploads.push_back(std::move(settings));
    calls.push_back("sessionSettingsUpload");
  }
  void changeTradePassword(const std::string& p) override { tradePasswords.push_back(p); }
  const platform::Keychain& keychain() const override { return *passwords; }

  int count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }

  std::weak_ptr<JQNetConnectionManagerDelegate> delegate;
  std::string appMac;
  std::vector<std::pair<std::string, std::string>> logins;
  std::vector<std::string> calls;
  std::optional<User> loggedIn;
  bool tradeLoggedIn = false;
  std::vector<std::map<uint16_t, platform::Value>> uploads;
  std::vector<std::string> tradePasswords;
  // The keychain the shell is handed.
  std::shared_ptr<const platform::Keychain> passwords;
};

// Passwords in memory; answers at once (on the keychain's thread).
class MemoryKeychain final : public platform::KeychainStore {
 public:
  std::optional<std::string> password(const std::string& s, const std::string& a, Cancellation*) override {
    std::lock_guard lock(mutex);
    auto it = entries.find(s + "/" + a);
    if (it == entries.end()) return std::nullopt;
    return it->second;
  }
  bool setPassword(const std::string& s, const std::string& a, const std::string& p, Cancellation*,
                   std::string*) override {
    std::lock_guard lock(mutex);
    entries[s + "/" + a] = p;
    ++writes;
    return true;
  }
  bool deletePassword(const std::string& s, const std::string& a, Cancellation*, std::string*) override {
    std::lock_guard lock(mutex);
    entries.erase(s + "/" + a);
    ++deletes;
    return true;
  }
  std::optional<std::string> stored(const std::string& account) {
    return password(kKeychainService, account, nullptr);
  }
  void store(const std::string& account, const std::string& password) {
    std::lock_guard lock(mutex);
    entries[std::string(kKeychainService) + "/" + account] = password;
  }

  std::mutex mutex;
  std::map<std::string, std::string> entries;
  int writes = 0;
  int deletes = 0;
};

// A keyring that is locked (or not there): nothing to read, writes refused.
// With `hang`, every call waits until released, as an unreachable service would.
class UnavailableKeychain final : public platform::KeychainStore {
 public:
  std::optional<std::string> password(const std::string&, const std::string&, Cancellation*) override {
    wait();
    return std::nullopt;
  }
  bool setPassword(const std::string&, const std::string&, const std::string&, Cancellation*,
                   std::string* error) override {
    wait();
    *error = "the keyring is locked";
    return false;
  }
  bool deletePassword(const std::string&, const std::string&, Cancellation*, std::string* error) override {
    wait();
    *error = "the keyring is locked";
    return false;
  }
  void hang() {
    std::lock_guard lock(mutex_);
    hanging_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      hanging_ = false;
    }
    wake_.notify_all();
  }

 private:
  void wait() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return !hanging_; });
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  bool hanging_ = false;
};

inline std::shared_ptr<JQAccount> rememberedAccount(const std::string& login, uint64_t userID, bool autoLogin) {
  auto account = std::make_shared<JQAccount>();
  account->setLogin(login);
  account->setUserID(userID);
  account->setAutoLogin(autoLogin);
  return account;
}

inline std::vector<std::string> rememberedLogins() {
  std::vector<std::string> out;
  for (const auto& a : JQAccount::accounts().value_or(JQAccount::Accounts{})) out.push_back(a->login());
  return out;
}

// The IPO manager, counting the list requests the delegate makes.
class CountingIpoManager final : public JWIPOManager {
 public:
  void requestIpoStockList() override { ++requests_; }
  int requestCount() const { return requests_; }

 private:
  int requests_ = 0;
};

class ShellTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    keychain_ = std::make_shared<MemoryKeychain>();
    JQAccount::saveAccounts({});
    JQAccount::setCurrentAccount(nullptr);
    auto& d = platform::UserDefaults::standardUserDefaults();
    for (const char* key : {kSettingDefaultFirmOrder, kJWFirmOrder, kJWAutoSleep, kGuideHadShowForOBVersion})
      d.removeObjectForKey(key);
    // The guide is finished unless a test wants it.
    d.setInteger(1, kGuideHadShowForOBVersion);
    JWOpenPlatformsManager::releaseSharedInstance();
    ipo_ = std::make_shared<CountingIpoManager>();
    opened_.clear();
    exits_.clear();
    uikit::URLOpener::setHandler([this](const std::string& url) {
      opened_.push_back(url);
      return true;
    });
    uikit::ApplicationExit::setHook([this](int code) { exits_.push_back(code); });
    responses_ = platform::NotificationCenter::defaultCenter().addObserver(
        kNotifyLoginResponse, nullptr, [this](const platform::Notification& n) {
          // An unsigned 32-bit number: a negative status comes back as itself.
          const auto code = n.userInfo.getInteger<uint32_t>(kKeyLoginResult);
          posted_.push_back(code ? int(*code) : 1000);
        });
    engine_ = recordingEngine();
  }

  void TearDown() override {
    JWAlertView::clearSharedQueue();
    JWStatusBarWindow::disableToAppear(false);
    JWStatusBarWindow::hide();
    JWTipsView::holdBack(false);
    responses_.reset();
    advance(1.0, 0.05);
    delegate_.reset();
    settle();
    // What a launch leaves in the process's own services: the shared
    // open-platform manager and its requests, the bars' look, the notices.
    JWOpenPlatformsManager::releaseSharedInstance();
    uikit::NavigationBar::setAppearanceBackgroundImage({});
    JWStatusBarWindow::hide();
    advance(kittest::kNoticeRunsOut);
    uikit::URLOpener::setHandler(nullptr);
    uikit::ApplicationExit::setHook(nullptr);
    EngineUiTest::TearDown();
  }

  // Lets every keychain request answer, and the main queue take the answers.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(testsupport::settleKeychain(*main_));
      pump();
    }
  }

  // A fresh engine over the case's keychain.
  std::shared_ptr<RecordingEngine> recordingEngine() const {
    auto engine = std::make_shared<RecordingEngine>();
    engine->passwords = std::make_shared<platform::Keychain>(keychain_);
    return engine;
  }

  // The application's delegate, made as the program makes it and not
  // launched yet, with the case's engine, IPO manager and open-platform
  // settings unless `services` names others.
  JWAppDelegate& makeDelegate(JWAppDelegate::Services services = {}) {
    if (!services.engine) services.engine = engine_;
    if (!services.vendorIdentifier) services.vendorIdentifier = [] { return std::optional<std::string>("VENDOR-1"); };
    if (!services.ipoManager) services.ipoManager = ipo_;
    if (!services.openPlatforms) services.openPlatforms = openPlatforms_;
    delegate_ = JWAppDelegate::create(std::move(services));
    return *delegate_;
  }

  // A delegate launched to the end (keychain answered).
  JWAppDelegate& launch(JWAppDelegate::Services services = {}) {
    makeDelegate(std::move(services));
    EXPECT_TRUE(delegate_->didFinishLaunchingWithOptions());
    settle();
    EXPECT_TRUE(delegate_->isLaunchFinished());
    return *delegate_;
  }

  uikit::ViewController* root() const {
    return delegate_ && delegate_->window() ? delegate_->window()->rootViewController().get() : nullptr;
  }

  // A tap as a user makes it: a moment after the previous one, so taps do
  // not count as a double tap.
  void tap(uikit::View& view) {
    advance(0.4);
    touches().tap(uitest::centreOnScreen(view));
  }

  // The alert on screen after its transition, or nullptr.
  std::shared_ptr<JWAlertView> shownAlert() {
    advance(0.5);
    auto alert = JWAlertView::currentAlertView();
    return alert && alert->isVisible() ? alert : nullptr;
  }
  static std::vector<std::string> buttonTitles(const JWAlertView& alert) {
    std::vector<std::string> out;
    for (const auto& item : alert.items()) out.push_back(item.title);
    return out;
  }
  void tapAlertButton(JWAlertView& alert, std::size_t index) {
    ASSERT_LT(index, alert.buttons().size());
    tap(*alert.buttons()[index]);
    advance(0.6);
  }

  std::shared_ptr<RecordingEngine> engine_;
  std::shared_ptr<MemoryKeychain> keychain_;
  std::shared_ptr<JWAppDelegate> delegate_;
  std::shared_ptr<CountingIpoManager> ipo_;
  // What the shared open-platform manager is made with (the delegate is
  // handed them): the program's defaults unless the case sets its own.
  std::optional<JWOpenPlatformsManager::Settings> openPlatforms_;
  std::vector<std::string> opened_;
  std::vector<int> exits_;
  std::vector<int> posted_;
  platform::ObserverToken responses_;
};

}  // namespace shelltest
