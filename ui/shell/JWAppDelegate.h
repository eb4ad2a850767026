#pragma once

// The application delegate: the first object of the application that runs.
// It starts the engine, logs the remembered account in automatically when
// it may, makes the window with the login screen or the main screen as root,
// shows the first-run guide once, turns every login status into what the
// user sees (a notice, an alert, a way back to the login screen, an exit)
// and one "kNotifyLoginResponse", applies the life-cycle rules (an hour away
// forgets the trade password; termination saves and closes the stores) and
// routes URLs opened from the platforms' clients.
//
// Main thread only. The keychain is read off the main queue, so the launch
// finishes when its answer (or its time-out) arrives.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/JQNetConnectionManager.h"
#include "platform/Observable.h"
#include "platform/ObserverToken.h"
#include "ui/ipo/JWIPOManager.h"
#include "ui/quote/JWThemeFollower.h"
#include "ui/shell/JWGuideViewController.h"
#include "ui/shell/JWOpenPlatformsManager.h"
#include "ui/shell/JWShellEngine.h"
#include "ui/shell/JWStoreNotices.h"
#include "ui/uikit/ApplicationLifeCycle.h"
#include "ui/uikit/Window.h"

inline constexpr const char* kNotifyLoginResponse = "kNotifyLoginResponse";
inline constexpr const char* kKeyLoginResult = "kKeyLoginResult";

// User defaults of the shell (global keys).
inline constexpr const char* kSettingDefaultFirmOrder = "kSettingDefaultFirmOrder";
inline constexpr const char* kJWAutoSleep = "kJWAutoSleep";
inline constexpr const char* kGuideHadShowForOBVersion = "kGuideHadShowForOBVersion_2_8_209";
// The keychain service of the remembered login passwords.
inline constexpr const char* kKeychainService = "cn.quelmo.trader";

// Login statuses the login screen reports itself.
inline constexpr int kLoginStatusEmptyAccount = 8;
inline constexpr int kLoginStatusEmptyPassword = 9;

// The window's frame: the main screen's bounds.
uikit::Rect JWCurrentScreenBounds();
// A new UUID: 36 upper-case hexadecimal characters with hyphens.
std::string JWCreateUUIDString();

// The platforms' client libraries, each offered an opened URL in turn; none
// is on the desktop, so by default none accepts.
struct JWOpenURLClients {
  using Handler = std::function<bool(const std::string& url, JWOpenPlatformsManager& delegate)>;
  Handler weChat;
  Handler qqAuthorisation;
  Handler qqOpenApi;
  Handler qqMessageApi;
};

class JWAppDelegate final : public JQNetConnectionManagerDelegate,
                            public JWGuideControllerDelegate,
                            public uikit::ApplicationLifeCycleDelegate,
                            public platform::Observable,
                            public std::enable_shared_from_this<JWAppDelegate> {
 public:
  // The application's download page on the broker's web host, opened by
  // "马上更新" (the desktop has no application store).
  static std::string storePageURL();
  // An absence longer than this forgets the trade password.
  static constexpr double kLongAbsenceSeconds = 3600.0;

  struct Services {
    std::shared_ptr<JWShellEngine> engine;  // the engine's singletons when empty
    // The device's identifier for this vendor, if it has one.
    std::function<std::optional<std::string>()> vendorIdentifier;
    JWOpenURLClients openURLClients;
    // The IPO manager the IPO screens send through; the delegate makes one
    // when empty.
    std::shared_ptr<JWIPOManager> ipoManager;
    // What the shared open-platform manager is made with; the defaults
    // (JWOpenPlatformsManager::defaultSettings) when empty.
    std::optional<JWOpenPlatformsManager::Settings> openPlatforms;
  };

  // The delegate made last is the application's (sharedDelegate).
  static std::shared_ptr<JWAppDelegate> create(Services services = {});
  static JWAppDelegate* sharedDelegate();
  ~JWAppDelegate();

  // The machine's identifier, as this desktop offers one (/etc/machine-id).
  static std::optional<std::string> machineVendorIdentifier();

  // ---- launch (returns true; the window comes when the keychain answered)
  bool didFinishLaunchingWithOptions();
  bool isLaunchFinished() const { return launchFinished_; }
  // Called once the launch has finished.
  void setLaunchFinishedHandler(std::function<void()> handler) { onLaunched_ = std::move(handler); }

  void showLoginController();
  void showMainController();
  void showGuideController();
  void guideControllerDidFinishGuiding(JWGuideViewController& guide) override;

  // ---- properties
  const std::shared_ptr<uikit::Window>& window() const { return window_; }
  uint64_t launchTimeInterval() const { return launchTimeInterval_; }
  void setLaunchTimeInterval(uint64_t v) { setValue(launchTimeInterval_, v, "launchTimeInterval"); }
  // Observable: the IPO screens follow each activation.
  uint64_t becomeActiveTimeInterval() const { return becomeActiveTimeInterval_; }
  void setBecomeActiveTimeInterval(uint64_t v) { setValue(becomeActiveTimeInterval_, v, "becomeActiveTimeInterval"); }
  const std::shared_ptr<JWGuideViewController>& guideController() const { return guideController_; }
  // Seconds since 1970 of the last resignation of the active state.
  std::optional<double> deactiveTime() const { return deactiveTime_; }
  uint32_t forceQuitTimes() const { return forceQuitTimes_; }
  bool mainIsLoginVC() const { return mainIsLoginVC_; }
  bool idleTimerDisabled() const { return idleTimerDisabled_; }
  const std::string& deviceIdentifier() const { return deviceIdentifier_; }
  JWShellEngine& engine() const { return *engine_; }
  const std::shared_ptr<JWIPOManager>& ipoManager() const { return ipoManager_; }
  const std::optional<JWOpenPlatformsManager::Settings>& openPlatformsSettings() const { return openPlatforms_; }

  // ---- login statuses
  // While the connection manager retries a lost connection the user is told
  // so in the status bar: the loss once, then each new attempt. The
  // manager's network-status notification (kJQNotifyNetworkStatus) brings
  // the status (kJQKeyNetworkStatus: 1 not connected, 2 connecting, 3 both
  // sessions logged in) and the login server index it tries.
  static constexpr const char* kConnectionLostNotice = "与服务器的连接已断开";
  static constexpr const char* kReconnectingNotice = "正在重新连接服务器…";
  void networkStatusChanged(unsigned status);
  void sessionConnectionDidChangedLoginStatus(int status, const std::optional<std::string>& message) override;
  void userLoginResult(int status, const std::optional<std::string>& message);
  void netConnection(JQBaseHandler&, int, const platform::ErrorPtr&) override {}

  // ---- life cycle
  void applicationWillResignActive() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override {}
  void applicationDidBecomeActive() override;
  void applicationWillTerminate();
  void applicationDidReceiveMemoryWarning();

  // ---- remote notifications (nothing registers for them on the desktop)
  void registerPushNotification();
  // `tokenDescription`: the token's description, hexadecimal groups in angle brackets.
  void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& tokenDescription);
  void didFailToRegisterForRemoteNotificationsWithError(const std::string& error);
  void didReceiveRemoteNotification() {}

  // ---- URLs opened by other applications
  bool handleOpenURL(const std::string& url);
  bool openURL(const std::string& url, const std::string& sourceApplication);

 private:
  explicit JWAppDelegate(Services services);
  void continueLaunch(bool autoLoggedIn);
  void removeGuide();

  std::shared_ptr<JWShellEngine> engine_;
  std::function<std::optional<std::string>()> vendorIdentifier_;
  JWOpenURLClients openURLClients_;
  const std::shared_ptr<JWIPOManager> ipoManager_;
  // The application's IPO manager while this delegate lives.
  JWIPOManager::Shared ipoShared_;
  const std::optional<JWOpenPlatformsManager::Settings> openPlatforms_;

  std::shared_ptr<uikit::Window> window_;
  uint64_t launchTimeInterval_ = 0;
  uint64_t becomeActiveTimeInterval_ = 0;
  std::shared_ptr<JWGuideViewController> guideController_;
  std::optional<double> deactiveTime_;
  uint32_t forceQuitTimes_ = 0;
  bool mainIsLoginVC_ = false;
  bool idleTimerDisabled_ = false;
  std::string deviceIdentifier_;
  bool launchFinished_ = false;
  std::function<void()> onLaunched_;
  platform::ObserverToken networkStatusToken_;
  // What the stores left for the user, told once the launch is done.
  JWStoreNotices storeNotices_;
  std::optional<JWThemeFollower> themeFollower_;
  unsigned networkStatus_ = 0;
  bool connectionLost_ = false;  // since the last time both sessions were logged in
};
