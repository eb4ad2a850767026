/*
 * Runs the application's shell: it starts the engine, puts the login or main screen at the
 * window's root, and turns login and network statuses into alerts, status-bar messages and a
 * notification. Launch has two halves: didFinishLaunchingWithOptions prepares artwork, identifier
 * and engine, and continueLaunch builds the window, at once or after the keychain has answered.
 * mainIsLoginVC_ records which root was last asked for, and the status handlers read it to decide
 * what the user is told and where an alert leads. Callbacks hold weak references, so the object
 * must be owned by a shared_ptr, as create returns it.
 */
#include "ui/shell/JWAppDelegate.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

#include "engine/core/JQAccount.h"
#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQServerConfig.h"
#include "engine/root/JQTradeService.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "ui/ipo/JWIPOManager.h"
#include "ui/ipo/JWIPOScreens.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/quote/JWIndexController.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/kit/JWTipsView.h"
#include "ui/shell/JWLoginViewController.h"
#include "ui/shell/JWMenuController.h"
#include "ui/uikit/IdleTimer.h"
#include "ui/shell/JWOpenPlatformsManager.h"
#include "ui/shell/JWShellArtwork.h"
#include "ui/shell/JWShellMetrics.h"
#include "ui/shell/JWShellScreens.h"
#include "ui/shell/JWStoreNotices.h"
#include "ui/trade/TradeScreens.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/ApplicationExit.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/NavigationBar.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/URLOpener.h"

using namespace uikit;

namespace {

// Holds the shared delegate without owning it: create sets it and the destructor clears it.
JWAppDelegate*& current() {
  static JWAppDelegate* delegate = nullptr;
  return delegate;
}

// A clock reading of zero or less gives 0, because converting a negative double to an unsigned
// integer is undefined. Fractions are cut off: 12.9 becomes 12.
uint64_t nowSeconds() {
  const double now = platform::clock()->secondsSince1970();
  return now > 0 ? uint64_t(now) : 0;
}

platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }

// The remembered account the launch may log in: the current one, else the
// first remembered.
std::shared_ptr<JQAccount> launchAccount() {
  if (auto account = JQAccount::currentAccount()) return account;
  auto accounts = JQAccount::accounts();
  if (accounts && !accounts->empty()) return accounts->front();
  return nullptr;
}

// The login screen counts whether it is the root itself or the first controller of a navigation
// root; screens pushed on top of it do not change the answer.
bool isLoginRoot(const std::shared_ptr<ViewController>& root) {
  if (!root) return false;
  if (dynamic_cast<JWLoginViewController*>(root.get())) return true;
  auto* nav = dynamic_cast<NavigationController*>(root.get());
  return nav && !nav->viewControllers().empty() &&
         dynamic_cast<JWLoginViewController*>(nav->viewControllers().front().get());
}

// One row of the status table.
struct StatusRow {
  std::string title = "通知";
  std::optional<std::string> message;
  std::string firstButton = "确定";
  std::optional<std::string> secondButton;
  // Says whether the first button leads to the login screen; WhenMainIsRoot does so only while the
  // main screen was the last one asked for.
  enum class Back { Never, WhenMainIsRoot, Always } back = Back::WhenMainIsRoot;
};

constexpr const char* kCannotConnect = "无法连接服务器，请稍后重试";

// The row starts with the default title, button and return rule, so a case sets only what differs.
// A row left without a message shows no alert.
StatusRow rowForStatus(int status, const std::optional<std::string>& message) {
  StatusRow row;
  switch (status) {
    case 2:
      row.message = "网络繁忙，请稍后重试";
      break;
    case 3:
      row.title = "新版提示";
      row.message = "发现新版本，是否更新？";
      row.firstButton = "以后再说";
      row.secondButton = "马上更新";
      row.back = StatusRow::Back::Never;
      break;
    case 4:
      row.title = "版本更新";
      row.message = "当前版本需升级为最新版本才能登录";
      row.firstButton = "退出";
      row.secondButton = "马上更新";
      row.back = StatusRow::Back::Never;
      break;
    case 5:
      row.message = "很抱歉，由于账号在别处登录，您被迫下线";
      row.firstButton = "知道了";
      row.back = StatusRow::Back::Always;
      break;
    case 6:
    case 7:
      row.message = kCannotConnect;
      break;
    case kLoginStatusEmptyAccount:
    case kLoginStatusEmptyPassword:
      row.message = message;  // none: no alert
      row.back = StatusRow::Back::Never;
      break;
    default:  // 1 and every status no row names
      // An empty message counts as none: status 1 with "" shows the cannot-connect text, while
      // status 1 with a text shows that text.
      row.message = message && !message->empty() ? message : std::optional<std::string>(kCannotConnect);
      break;
  }
  return row;
}

}  // namespace

Rect JWCurrentScreenBounds() { return Screen::bounds(); }

// Draws 32 random hex digits and puts a dash before digits 8, 12, 16 and 20, which gives groups of
// 8, 4, 4, 4 and 12. The variant digit keeps only its two low bits: a drawn 14 becomes 8 | 2,
// which is 10, written A.
std::string JWCreateUUIDString() {
  std::random_device device;
  std::uniform_int_distribution<int> nibble(0, 15);
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) out += '-';
    int v = nibble(device);
    if (i == 12) v = 4;                  // version 4
    if (i == 16) v = 8 | (v & 3);        // variant 10xx
    out += kHex[v];
  }
  return out;
}

std::string JWAppDelegate::storePageURL() {
  // All trailing slashes are dropped before the path is added, so a host ending in "//" still
  // gives a single slash before "download".
  auto config = JQServerConfig::current();
  std::string host = config ? config->webHost : std::string();
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host + "/download";
}

// Reads the first word of the machine id file and accepts it only if it is exactly 32 hex digits.
// A missing file or any other content gives nullopt, and the launch then makes a random identifier
// instead.
std::optional<std::string> JWAppDelegate::machineVendorIdentifier() {
  std::ifstream in("/etc/machine-id");
  std::string id;
  if (!(in >> id) || id.size() != 32) return std::nullopt;
  if (!std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  // In the canonical UUID form, as the vendor identifier reads.
  std::string uuid;
  for (size_t i = 0; i < id.size(); ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) uuid += '-';
    uuid += char(std::toupper(static_cast<unsigned char>(id[i])));
  }
  return uuid;
}

std::shared_ptr<JWAppDelegate> JWAppDelegate::create(Services services) {
  auto delegate = std::shared_ptr<JWAppDelegate>(new JWAppDelegate(std::move(services)));
  // The latest delegate made becomes the shared one. Only the raw pointer is kept here, so the
  // caller's shared_ptr decides how long it lives.
  current() = delegate.get();
  return delegate;
}

JWAppDelegate* JWAppDelegate::sharedDelegate() { return current(); }

// Each of the engine, vendor identifier and IPO manager that the caller leaves empty gets its
// standard implementation; the URL clients and open platforms are taken as given.
JWAppDelegate::JWAppDelegate(Services services)
    : engine_(services.engine ? std::move(services.engine) : makeEngineSingletons()),
      vendorIdentifier_(services.vendorIdentifier
                            ? std::move(services.vendorIdentifier)
                            : std::function<std::optional<std::string>()>(machineVendorIdentifier)),
      openURLClients_(std::move(services.openURLClients)),
      ipoManager_(services.ipoManager ? std::move(services.ipoManager) : std::make_shared<JWIPOManager>()),
      ipoShared_(ipoManager_),
      openPlatforms_(std::move(services.openPlatforms)) {
  // Screens are registered here because showLoginController and showMainController later ask the
  // registry for them by identifier. The session key goes in as a function, so it is read when
  // asked for and not fixed now.
  registerShellScreens();
  registerIpoScreens([] { return JQTradeService::tradeService().webSessionKey(); }, ipoManager_);
  JWIndexController::registerScreen();
  registerTradeScreens();
}

JWAppDelegate::~JWAppDelegate() {
  // The comparison matters when a newer delegate or window has taken over: destroying the old one
  // must not clear the newer pointer.
  if (current() == this) current() = nullptr;
  if (window_ && Window::applicationWindow() == window_.get()) Window::setApplicationWindow(nullptr);
}

// ---- launch

bool JWAppDelegate::didFinishLaunchingWithOptions() {
  // 1. The bar appearance: every navigation bar draws "nav_bg.png" (the
  //    toolkit has no tab bars).
  jwartwork::registerShellArtwork();
  // The artwork is registered just before this, since the bar image is looked up by name here.
  NavigationBar::setAppearanceBackgroundImage(Image::named("nav_bg.png").stretchableImage(5, 5));
  // 2. The device identifier; the data singleton opens its database on this first use.
  const auto vendor = vendorIdentifier_();
  // A digest of the vendor identifier is the same at each launch on one machine; without one, this
  // launch gets a random UUID. The engine receives it before start is called.
  deviceIdentifier_ = vendor ? md5Digest(*vendor) : JWCreateUUIDString();
  engine_->setAppMac(deviceIdentifier_);
  // The IPO list is fetched again on activations long after launch.
  ipoManager_->observeApplicationTimes(
      *this, [this] { return launchTimeInterval(); }, [this] { return becomeActiveTimeInterval(); });
  // 3. The engine, reporting every login status to this delegate.
  engine_->start(std::static_pointer_cast<JQNetConnectionManagerDelegate>(shared_from_this()));
  // The rise colours follow the logged-in user; made before any screen, which
  // reads them when the setting's notice comes.
  if (auto* data = JQAppData::shareInstance())
    themeFollower_.emplace(data->shared_from_this(), *JWPhoneTheme::currentTheme());
  // Held weakly so that the observer does not keep the delegate alive; a notice that arrives after
  // its end, or one without a status, is ignored.
  std::weak_ptr<JWAppDelegate> weakSelf = weak_from_this();
  networkStatusToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyNetworkStatus, nullptr, [weakSelf](const platform::Notification& note) {
        const auto status = note.userInfo.getInteger<unsigned>(kJQKeyNetworkStatus);
        if (auto self = weakSelf.lock(); self && status) self->networkStatusChanged(*status);
      });
  // 4. Automatic login, when the remembered account has it and its password
  // is in the keychain. The keychain answers off the main queue.
  auto account = launchAccount();
  // With nothing to look up in the keychain, the launch finishes at once on the login screen.
  if (!account || !account->autoLogin() || account->login().empty()) {
    continueLaunch(false);
    return true;
  }
  std::weak_ptr<JWAppDelegate> weak = weak_from_this();
  const std::string login = account->login();
  // The window does not exist until this callback runs, so this method can return true before
  // anything is on screen. The login is sent before continueLaunch, which means that the main
  // screen opens while the result is still to come; a refusal arrives later as a login status.
  engine_->keychain().passwordForService(kKeychainService, login, [weak, login](std::optional<std::string> password) {
    auto self = weak.lock();
    if (!self) return;
    // An empty stored password is no password.
    const bool autoLogin = password && !password->empty();
    if (autoLogin) self->engine_->sessionLogin(login, *password);
    self->continueLaunch(autoLogin);
  });
  return true;
}

void JWAppDelegate::continueLaunch(bool autoLoggedIn) {
  // 5. The window, with the main screen after an automatic login.
  window_ = std::make_shared<Window>(JWCurrentScreenBounds());
  window_->setBackgroundColor(shellmetrics::kScreenBackground);
  Window::setApplicationWindow(window_.get());
  if (autoLoggedIn) {
    showMainController();
  } else {
    showLoginController();
  }
  window_->makeKeyAndVisible();
  // 6. The first launch turns order confirmation on, once.
  auto& d = defaults();
  if (!d.boolForKey(kSettingDefaultFirmOrder)) {
    d.setBool(true, kJWFirmOrder);
    // This key only marks that the default has been applied. It is separate from the setting
    // itself, so a user who turns confirmation off keeps it off at the next launch.
    d.setBool(true, kSettingDefaultFirmOrder);
    d.synchronize();
  }
  // 7. Keep the screen on while the user asked for it.
  idleTimerDisabled_ = d.boolForKey(kJWAutoSleep);
  uikit::IdleTimer::setDisabled(idleTimerDisabled_);
  // 8. Light status bar: the simulated one always is.
  // 9. The coach-mark tips of this version.
  if (const auto* data = JQAppData::shareInstance())
    JWTipsView::determineWhetherShowTipsForThisOmbrinVersion(
        data->appVersionString(), JWTipsView::versionTable(JQAppData::resourcePath("TipsFlagForVersion", "plist")));
  // 10.
  setLaunchTimeInterval(nowSeconds());
  // What the stores reset or could not save is told once the screen is up.
  storeNotices_.launchFinished();
  launchFinished_ = true;
  // Called last, when the window, the settings and the launch time are in place.
  if (onLaunched_) onLaunched_();
}

// Ends the session and shows the login screen. The logout and the steps around it run on every
// call, even when the login screen is already up or there is no window; only the change of root is
// skipped then.
void JWAppDelegate::showLoginController() {
  mainIsLoginVC_ = true;
  engine_->logout();
  JWOpenPlatformsManager::releaseSharedInstance();
  // Set after the logout on each path here, including a launch without automatic login.
  engine_->setManualSignout(true);
  JWStatusBarWindow::hide();
  if (!window_ || isLoginRoot(window_->rootViewController())) return;
  // Reached only when the root is about to change, so a call made with the login screen already
  // showing leaves waiting alerts alone.
  JWAlertView::clearSharedQueue();
  auto root = ScreenRegistry::instantiateViewControllerWithIdentifier("JWLoginViewController_nav");
  if (!root) return;
  window_->setRootViewController(root);
  window_->makeKeyAndVisible();
  Screen::setStatusBarHidden(false);
}

// An existing menu root is kept as it is, so repeated calls do not rebuild the main screen or lose
// its state.
void JWAppDelegate::showMainController() {
  mainIsLoginVC_ = false;
  if (!window_) return;
  if (auto root = window_->rootViewController(); root && dynamic_cast<JWMenuController*>(root.get())) return;
  auto menu = ScreenRegistry::instantiateViewControllerWithIdentifier("JWMenuController");
  if (!menu) return;
  // The frame is set before the menu becomes the root, so it already has the full screen size when
  // it appears.
  menu->view()->setFrame(Screen::bounds());
  window_->setRootViewController(menu);
  window_->makeKeyAndVisible();
  Screen::setStatusBarHidden(false);
}

// Shows the guide over the current root unless one is already up or the stored guide version is 1
// or more. It holds back the status-bar messages and the coach marks, and
// guideControllerDidFinishGuiding releases both, so the two methods must stay in step.
void JWAppDelegate::showGuideController() {
  if (!window_ || guideController_) return;
  auto root = window_->rootViewController();
  if (!root || defaults().integerForKey(kGuideHadShowForOBVersion) >= 1) return;
  const auto& rootView = root->view();
  JWStatusBarWindow::hide();
  JWStatusBarWindow::disableToAppear(true);
  // A coach mark of the screens below (all show again after a settings
  // reset) waits for the guide to go.
  JWTipsView::holdBack(true);
  guideController_ = std::make_shared<JWGuideViewController>();
  guideController_->setDelegate(std::static_pointer_cast<JWGuideControllerDelegate>(shared_from_this()));
  // The guide is always 320 wide and takes one of two heights, 568 on a tall screen or 480.
  guideController_->view()->setFrame({0, 0, 320, Screen::isTall() ? 568.0 : 480.0});
  // Laid over the root, not presented: the guide's own appearance calls are
  // made here, so its scrolling comes on once it is up.
  guideController_->beginAppearanceTransition(true, false);
  rootView->addSubview(guideController_->view());
  guideController_->endAppearanceTransition();
}

// Fades the guide out, then records it as shown and lifts what showGuideController held back. The
// record is written only after the fade, so quitting earlier brings the guide back next time. The
// closures share ownership of the view, which keeps it alive until the animation ends.
void JWAppDelegate::guideControllerDidFinishGuiding(JWGuideViewController& guide) {
  auto view = guide.view();
  std::weak_ptr<JWAppDelegate> weak = weak_from_this();
  AnimationOptions options;
  options.curve = AnimationCurve::Linear;
  Animator::animate(
      shellmetrics::kGuideFadeDuration, shellmetrics::kGuideFadeDelay, options, [view] { view->setAlpha(0); },
      [weak, view](bool) {
        auto& d = defaults();
        d.setInteger(1, kGuideHadShowForOBVersion);
        d.synchronize();
        view->removeFromSuperview();
        auto self = weak.lock();
        if (self) self->guideController_.reset();
        // Both switches are released even if the delegate is gone, because they are static and
        // would otherwise stay held for the rest of the process.
        JWTipsView::holdBack(false);
        JWStatusBarWindow::disableToAppear(false);
        if (self) self->storeNotices_.showWaiting();
      });
}

// ---- login statuses

void JWAppDelegate::networkStatusChanged(unsigned status) {
  // The previous status is needed to tell a dropped session from a login attempt that never
  // succeeded. For example, logged in, then disconnected, shows the lost notice; a following
  // change to connecting shows the reconnecting notice once, and logged in again clears the flag.
  const unsigned before = networkStatus_;
  networkStatus_ = status;
  if (status == JQNetConnectionStatusLoggedIn) {
    connectionLost_ = false;
    return;
  }
  const bool lostNow = before == JQNetConnectionStatusLoggedIn;
  // Recorded before the early return below, so the loss is remembered even when no message is
  // shown.
  if (lostNow) connectionLost_ = true;
  // Only a session the user is in: the login screen shows its own outcome.
  if (mainIsLoginVC_ || !window_) return;
  if (lostNow) {
    LOG_WARN("connection lost (network status {}); the connection manager retries", status);
    // A drop that goes straight from logged in to connecting lands here, so the user reads about
    // the loss first and not about the retry.
    JWStatusBarWindow::displayMessage(JWStatusMessage(localized(kConnectionLostNotice), JWStatusMessageTypeFailure));
  } else if (connectionLost_ && status == JQNetConnectionStatusConnecting &&
             before != JQNetConnectionStatusConnecting) {
    JWStatusBarWindow::displayMessage(localized(kReconnectingNotice));
  }
}

void JWAppDelegate::userLoginResult(int status, const std::optional<std::string>& message) {
  // Both callbacks share one path, so a result is handled alike whichever of them delivers it.
  sessionConnectionDidChangedLoginStatus(status, message);
}

// Handles every login status in the same order: the IPO list request, the message or alert, then
// the notification. Status 10 shows nothing, yet observers still hear of it. Status 3 only offers
// an update, so it requests the IPO list just as a successful login does.
void JWAppDelegate::sessionConnectionDidChangedLoginStatus(int status, const std::optional<std::string>& message) {
  LOG_INFO("login status {}", status);
  if (status == 0 || status == 3) ipoManager_->requestIpoStockList();
  if (status == 0) {
    JWStatusBarWindow::displayMessage(localized("已连接到服务器"));
  } else if (status != 10) {
    if (status == 5) {
      // Counts forced logouts since the last long absence; applicationDidBecomeActive sets the
      // count back to 0.
      ++forceQuitTimes_;
      if (forceQuitTimes_ >= 2) {
        // The second forced logout: the remembered password of the first
        // remembered account is forgotten, so no automatic login follows.
        auto accounts = JQAccount::accounts();
        if (accounts && !accounts->empty() && accounts->front()) {
          engine_->keychain().deletePassword(kKeychainService, accounts->front()->login());
        }
      }
    }
    const StatusRow row = rowForStatus(status, message);
    if (row.message) {
      auto alert = std::make_shared<JWAlertView>(localized(row.title), localized(*row.message));
      alert->setCornerRadius(8.0);
      // Decided when the alert is made, not when the button is tapped. Status 2 leads back to the
      // login screen only from a session, status 5 from anywhere, and status 3 never.
      const bool back = row.back == StatusRow::Back::Always ||
                        (row.back == StatusRow::Back::WhenMainIsRoot && !mainIsLoginVC_);
      std::weak_ptr<JWAppDelegate> weak = weak_from_this();
      alert->addButtonWithTitle(localized(row.firstButton), JWAlertViewButtonTypeCancel,
                                [weak, status, back](JWAlertView&) {
                                  // Status 4 demands an update, so its first button ends the
                                  // process with exit code 1 instead of returning to a screen; the
                                  // second button opens the download page.
                                  if (status == 4) {
                                    uikit::ApplicationExit::exit(1);
                                    return;
                                  }
                                  if (!back) return;
                                  if (auto self = weak.lock()) self->showLoginController();
                                });
      if (row.secondButton) {
        alert->addButtonWithTitle(localized(*row.secondButton), JWAlertViewButtonTypeDefault,
                                  [](JWAlertView&) { URLOpener::openURL(storePageURL()); });
      }
      alert->show();
    }
  }
  platform::Dictionary info;
  info.set(kKeyLoginResult, uint32_t(status));
  // Posted after the alert has been queued or skipped, and for every status, so a listener must
  // read the result value to tell success from failure.
  platform::NotificationCenter::defaultCenter().post(kNotifyLoginResponse, nullptr, info);
}

// ---- life cycle

void JWAppDelegate::applicationWillResignActive() { deactiveTime_ = platform::clock()->secondsSince1970(); }

void JWAppDelegate::applicationDidEnterBackground() { engine_->cleanUnusedCachedChartData(); }

void JWAppDelegate::applicationDidReceiveMemoryWarning() { engine_->cleanUnusedCachedChartData(); }

void JWAppDelegate::applicationDidBecomeActive() {
  setBecomeActiveTimeInterval(nowSeconds());
  const double now = platform::clock()->secondsSince1970();
  // The first activation after launch counts as a long absence.
  if (!deactiveTime_ || now - *deactiveTime_ > kLongAbsenceSeconds) {
    engine_->forgetOrderPassword();
    forceQuitTimes_ = 0;
    engine_->checkAndStartShortHandler();
  }
}

void JWAppDelegate::applicationWillTerminate() { engine_->saveAndCloseStores(); }

// ---- remote notifications

void JWAppDelegate::registerPushNotification() {
  LOG_INFO("remote notifications are not offered on this platform");
}

void JWAppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const std::string& tokenDescription) {
  LOG_ERROR("deviceToken:{}", tokenDescription);
  // Drops the angle brackets and spaces of the printed form: "<0a1b 2c3d>" becomes "0a1b2c3d".
  std::string token;
  for (char c : tokenDescription) {
    if (c == '<' || c == '>' || c == ' ') continue;
    token += c;
  }
  engine_->pushNotificationTokenSet(token);
}

void JWAppDelegate::didFailToRegisterForRemoteNotificationsWithError(const std::string& error) {
  LOG_ERROR("{}", error);
}

// ---- open URL

bool JWAppDelegate::handleOpenURL(const std::string& url) {
  auto manager = JWOpenPlatformsManager::sharedInstance();
  // The handlers are tried in this order and the first to return true ends the search, so a URL
  // that two of them accept goes to the earlier one. Handlers that were not set are skipped, and
  // false means that none took the URL.
  for (const auto* handler : {&openURLClients_.weChat, &openURLClients_.qqAuthorisation, &openURLClients_.qqOpenApi,
                              &openURLClients_.qqMessageApi}) {
    if (*handler && (*handler)(url, *manager)) return true;
  }
  return false;
}

// The second argument plays no part in the choice of handler.
bool JWAppDelegate::openURL(const std::string& url, const std::string&) { return handleOpenURL(url); }
