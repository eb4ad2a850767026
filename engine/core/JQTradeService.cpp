/*
 * Builds one process-wide service from the installed factories and takes each login from start to
 * end. The constructor copies the parts, opens the stores, then makes the queues, handlers and
 * managers and links them. A login first runs the full logout, then installs a new user, hands its
 * accounts to the handlers, sets the login key and starts the sessions; logout detaches the
 * accounts, ends the sessions and clears the keys on the main queue. mutex_ guards the flag of the
 * short data connection, whose start and stop callbacks run outside the lock.
 */
#include "engine/core/JQTradeService.h"

#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQDeviceInfo.h"
#include "engine/core/JQServerConfig.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "engine/wire/clt_crypt.h"
#include "engine/wire/clt_key_store.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/Shutdown.h"
#include "platform/UserDefaults.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cmath>

namespace {

// The password length is cast to uint8_t for set_login_key_from_password: 255 survives the cast,
// 256 would become 0.
constexpr size_t kMaxCredentialBytes = 255;
constexpr uint32_t kWebRecordCapacity = 2048;
// The console colour mask of errors, warnings and verbose records.
constexpr int kChartLogMask = 19;

std::mutex& partsMutex() {
  static std::mutex m;
  return m;
}
JQTradeServiceParts& installedParts() {
  static JQTradeServiceParts parts;
  return parts;
}

}  // namespace

std::string NSStringFromNetworkStatus(int status) {
  switch (status) {
    case 0: return "NotReachable";
    case 1: return "ReachableViaWiFi";
    case 2: return "ReachableViaWWAN";
    default: return "unknown";
  }
}

// Replaces the whole set at once. The constructor takes a copy, so parts installed after it has
// run do not reach the service.
void JQTradeService::setParts(JQTradeServiceParts parts) {
  std::lock_guard lock(partsMutex());
  installedParts() = std::move(parts);
}

// Concurrent first callers wait for the one construction to end. A call from inside the
// constructor would wait for itself, so the lambdas registered there may run only later, and an
// installed factory must not call this.
JQTradeService& JQTradeService::tradeService() {
  static std::once_flag once;
  static JQTradeService* instance = nullptr;
  // Lives for the process: handlers and queues outlast every caller.
  std::call_once(once, [] { instance = new JQTradeService(); });
  return *instance;
}

JQTradeService::JQTradeService() {
  {
    std::lock_guard lock(partsMutex());
    parts_ = installedParts();
  }
  // 1. Logging.
  platform::log::initLogger();
  for (const char* file : {"JQTimeTableTradeController", "JQTimeTable", "JQTimeTableTrade", "JQChartData"})
    platform::log::setFileLevel(file, kChartLogMask);

  // 2-3. The quote stores.
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  // The flag was left by cleanupLocalQuoteData() in an earlier run. It is cleared only after the
  // emptying, so a run that ends midway leaves the request standing for the next start.
  if (defaults.boolForKey(kJQServiceShouldCleanupLocalQuoteData)) {
    if (parts_.cleanupLocalQuoteStores) parts_.cleanupLocalQuoteStores();
    defaults.setBool(false, kJQServiceShouldCleanupLocalQuoteData);
    defaults.synchronize();
  }
  utilityQueue_ = platform::SerialQueue::create("cn.quelmo.utility");
  if (parts_.openQuoteStores) parts_.openQuoteStores(utilityQueue_);

  // 4. The first short data connection keeps its default environment.
  if (parts_.startShortHandler) {
    shortHandlerTestEnvironment_ = false;
    parts_.startShortHandler(false);
  }

  // 5-7, 11. Handlers, and the quote handler's managers (made first, so
  // the handler is given them as it is made).
  orderQueue_ = platform::SerialQueue::create("cn.quelmo.order");
  quoteQueue_ = platform::SerialQueue::create("cn.quelmo.quote");
  orderHandler_ = std::make_shared<JQOrderHandler>(orderQueue_);
  if (parts_.makePriceNoticeMananger) priceNoticeMananger_ = parts_.makePriceNoticeMananger();
  if (parts_.makeStockMananger) stockMananger_ = parts_.makeStockMananger();
  if (parts_.makeQuoteHandler) {
    auto part = parts_.makeQuoteHandler(quoteQueue_, priceNoticeMananger_, stockMananger_);
    quoteHandler_ = std::move(part.quoteHandler);
    quoteSession_ = std::move(part.session);
  }
  // Without a session the handler is dropped too, so the two members never disagree. A bare
  // handler stands in, and the wiring below can count on a non-null quoteSession_.
  if (!quoteSession_) {
    quoteHandler_.reset();
    quoteSession_ = std::make_shared<JQBaseHandler>(quoteQueue_);
    quoteSession_->setName("quote");
  }
  orderHandler_->setQuoteHandler(quoteSession_);
  if (parts_.quoteUserDidLogined && quoteHandler_) {
    std::weak_ptr<JQQuoteHandler> weakQuote = quoteHandler_;
    orderHandler_->setQuoteUserDidLogined([weakQuote, steps = parts_.quoteUserDidLogined] {
      if (auto quote = weakQuote.lock()) steps(*quote);
    });
  }
  orderHandler_->setSimulationHandler(nullptr);
  orderHandler_->setWebSessionKeySource([] { return JQTradeService::tradeService().webSessionKey(); });

  // 8-10. Managers; the simulated account's requests go nowhere.
  std::weak_ptr<JQOrderHandler> weakOrder = orderHandler_;
  // The managers receive this provider and are themselves handed to orderHandler_, so a shared
  // pointer captured here could close an ownership cycle. The weak one gives null once the order
  // handler is gone.
  auto provider = [weakOrder](bool simulated) -> std::shared_ptr<JQBaseHandler> {
    return simulated ? nullptr : weakOrder.lock();
  };
  auto usProvider = [weakOrder]() -> std::shared_ptr<JQBaseHandler> { return weakOrder.lock(); };
  if (parts_.makeUTradeManager) usTradeMananger_ = parts_.makeUTradeManager(usProvider);
  orderHandler_->setUsTradeMananger(usTradeMananger_);
  if (parts_.makeHTradeManager) {
    hkTradeMananger_ = parts_.makeHTradeManager(provider);
    hkSimulationMananger_ = parts_.makeHTradeManager(provider);
  }
  orderHandler_->setTradeManager(hkTradeMananger_);

  // 12. The connection manager.
  netConnectionManager_ = JQNetConnectionManager::create();
  netConnectionManager_->setOrderHandler(orderHandler_);
  netConnectionManager_->setQuoteHandler(quoteSession_);
  netConnectionManager_->setSimulationHandler(nullptr);
  netConnectionManager_->setShortHandlerStarter([] { JQTradeService::tradeService().checkAndStartShortHandler(); });

  // 13.
  stockListToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyShouldCheckToUpdateStockList, nullptr,
      [](const platform::Notification&) { JQTradeService::tradeService().checkAndStartShortHandler(); });

  // The service lives for the process; its sessions end before the workers.
  platform::addShutdownStep("trade service", [] { JQTradeService::tradeService().shutdown(); });
}

void JQTradeService::shutdown() {
  LOG_WARN("trade service: the process is ending; sessions stop");
  // Dropped first, so a stock-list notification no longer reaches checkAndStartShortHandler()
  // while the sessions stop.
  stockListToken_.reset();
  netConnectionManager_->shutdown();
  stopShortHandler();
}

bool JQTradeService::isNetworkReachable() const { return netConnectionManager_->isInternetAvaliable(); }

std::shared_ptr<JQBaseHandler> JQTradeService::handlerForAccount(bool simulated) const {
  return simulated ? nullptr : orderHandler_;
}

// ---- login and logout

void JQTradeService::sessionLoginWithUsername(const std::optional<std::string>& username,
                                              const std::optional<std::string>& password) {
  if (platform::isShuttingDown()) return;
  if (!username || !password) {
    // Only which argument is missing: the password never reaches the log.
    LOG_ERROR("login or password is nil, login:{}  password:{}", username ? "given" : "(null)",
              password ? "given" : "(null)");
    return;
  }
  if (username->size() > kMaxCredentialBytes || password->size() > kMaxCredentialBytes) {
    LOG_ERROR("login refused: {} of {} bytes is longer than {} bytes",
              username->size() > kMaxCredentialBytes ? "login name" : "password",
              username->size() > kMaxCredentialBytes ? username->size() : password->size(), kMaxCredentialBytes);
    netConnectionManager_->reportLoginStatusToDelegate(
        JQSessionLoginStatusFailed, username->size() > kMaxCredentialBytes ? "登录名过长" : "密码过长");
    return;
  }
  // Has to precede the steps below: it drops the current user and clears all keys, so after
  // set_login_key_from_password it would wipe the new key.
  logout();

  auto* data = JQAppData::shareInstance();
  auto user = std::make_shared<JQUserData>();
  data->setUser(user);
  orderHandler_->setSubAccount(user->hkAccount());
  if (hkSimulationMananger_) hkSimulationMananger_->setSubAccount(user->hkSimulationAccount());
  if (hkTradeMananger_) hkTradeMananger_->setSubAccount(user->hkAccount());

  const bool production = !JQServerConfig::current()->isStaffLogin(*username);
  data->setAppProductEnv(production);
  user->setLogin(*username);
  set_login_key_from_password(password->data(), static_cast<uint8_t>(password->size()));
  LOG_WARN("用户主动登录 {}", *username);
  netConnectionManager_->sessionLogin();

  bool stop = false;
  {
    std::lock_guard lock(mutex_);
    // The flag is true for the test environment. After a production start it is false; a staff
    // login makes !production true, false != true, and the connection is stopped and started again
    // for test. With equal flags it keeps running. The stop waits until the lock is released
    // because it takes mutex_ itself.
    stop = shortHandlerTestEnvironment_ && *shortHandlerTestEnvironment_ != !production;
  }
  if (stop) stopShortHandler();
  checkAndStartShortHandler();
}

// Returns only after the routine has run, which sessionLoginWithUsername() depends on. A caller on
// another thread must not hold a lock that main-queue work may need, or both wait forever.
void JQTradeService::logout() {
  auto main = platform::mainQueue();
  if (main->isCurrent()) {
    logoutRoutine();
  } else {
    main->performSync([this] { logoutRoutine(); });
  }
}

void JQTradeService::logoutRoutine() {
  auto* data = JQAppData::existingInstance();
  if (data) {
    // Other holders may keep the shared user alive, so dropping the pointer is not enough; setting
    // nullopt wipes the digest inside it.
    if (auto user = data->user()) user->setOrderPassword(std::nullopt);
    data->setUser(nullptr);
  }
  orderHandler_->setSubAccount(nullptr);
  if (hkSimulationMananger_) hkSimulationMananger_->setSubAccount(nullptr);
  if (hkTradeMananger_) hkTradeMananger_->setSubAccount(nullptr);
  netConnectionManager_->sessionLogout();
  // With the sessions down, no secret of this login stays in memory.
  orderHandler_->clearOrderPassword();
  clear_all_keys();
}

// Each login makes a JQUserData with accounts of its own, so an account kept from an earlier login
// gives null. So does a matching account whose manager was not installed.
std::shared_ptr<JQTradeManager> JQTradeService::tradeManangerForSubAccount(
    const std::shared_ptr<JQSubAccount>& account) const {
  auto* data = JQAppData::existingInstance();
  auto user = data ? data->user() : nullptr;
  if (!user || !account) return nullptr;
  if (account == user->hkAccount()) return hkTradeMananger_;
  if (account == user->hkSimulationAccount()) return hkSimulationMananger_;
  if (account == user->usAccount()) return usTradeMananger_;
  return nullptr;
}

// ---- web session key and pages

std::optional<std::string> JQTradeService::webSessionKey() const {
  // The record holds the session ID (8 bytes), the web key (16), the number 12 (2), the appMac()
  // text, the server time in seconds (8) and 4 random bytes, which let two records made in the
  // same second differ. It is encrypted under the login key, so that key must be set before the
  // result is of use.
  auto* data = JQAppData::shareInstance();
  auto user = data->user();
  const uint64_t sessionID = user ? user->sessionID() : 0;
  const clt_key web = web_key();
  const auto serverTime = data->serverTime();
  // A missing or negative time becomes 0; a plain cast would turn -1 into 18446744073709551615.
  const uint64_t seconds = serverTime && *serverTime > 0 ? static_cast<uint64_t>(*serverTime) : 0;
  uint8_t tail[4] = {};
  if (RAND_bytes(tail, sizeof tail) != 1) return std::nullopt;

  auto w = util_byteios_net::growable(kWebRecordCapacity);
  w.write_be(sessionID).write(web.data(), 16).write_be(uint16_t{12}).write_str8(data->appMac());
  w.write_be(seconds).write(tail, sizeof tail);
  if (!w.ok()) return std::nullopt;
  std::vector<uint8_t> cipher(kWebRecordCapacity);
  const clt_key login = read_key_slot(clt_key_slot::login);
  const int32_t n = clt_encrypt(login.data(), 128, w.data(), w.write_position(), cipher.data(), kWebRecordCapacity);
  if (n < 1) return std::nullopt;
  return base64StringWithData(cipher.data(), n);
}

// Works on bytes, so a UTF-8 character is escaped piecewise: E4 B8 AD becomes %E4%B8%AD. For '+'
// (0x2B) the high half picks 2 and the low half B, giving %2B, which base64 keys need. ch is
// unsigned because a negative value would index before kHex.
std::string JQTradeService::percentEncode(std::string_view value) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size() * 3);
  for (unsigned char ch : value) {
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' ||
        ch == '_' || ch == '~') {
      out.push_back(static_cast<char>(ch));
    } else {
      out.push_back('%');
      out.push_back(kHex[ch >> 4]);
      out.push_back(kHex[ch & 0x0F]);
    }
  }
  return out;
}

std::optional<std::string> JQTradeService::urlForPageID(int pageID) const {
  auto* data = JQAppData::shareInstance();
  auto user = data->user();
  const auto info = data->deviceInfo();
  std::string url = data->webLinkPrefix();
  url += "url=" + std::to_string(pageID);
  // User ID 0 counts as not identified, and the page opens without uid and key. A key that cannot
  // be built is sent empty and does not fail the URL.
  if (user && user->userID() != 0) {
    url += "&uid=" + percentEncode(std::to_string(user->userID()));
    url += "&key=" + percentEncode(webSessionKey().value_or(""));
  }
  url += "&ostype=2";
  url += "&osver=" + percentEncode(info ? info->version() : std::string());
  url += "&clienttype=3";
  url += "&clientver=" + percentEncode(data->appVersionString());
  url += "&screencount=1";
  url += "&mainscreen=320*480";
  // A URL needs a scheme and no blanks or control characters.
  const auto scheme = url.find("://");
  if (scheme == std::string::npos || scheme == 0) return std::nullopt;
  // The text appended above holds no such bytes, so a refusal here stems from webLinkPrefix().
  for (unsigned char ch : url) {
    if (ch <= 0x20 || ch == 0x7F) return std::nullopt;
  }
  return url;
}

// ---- short data connection

void JQTradeService::checkAndStartShortHandler() {
  if (platform::isShuttingDown()) return;
  const bool test = !JQAppData::shareInstance()->appProductEnv();
  {
    std::lock_guard lock(mutex_);
    // Claiming the flag under the lock lets only one of two simultaneous callers start a
    // connection. The callback runs unlocked since it may lead to
    // shortHandlerDidFinishedAllTask(), which takes the same non-recursive mutex.
    if (shortHandlerTestEnvironment_ || !parts_.startShortHandler) return;
    shortHandlerTestEnvironment_ = test;
  }
  parts_.startShortHandler(test);
}

void JQTradeService::shortHandlerDidFinishedAllTask() {
  {
    std::lock_guard lock(mutex_);
    // An empty flag means nothing is running, so a finish report followed by a stop request calls
    // the stop callback once.
    if (!shortHandlerTestEnvironment_) return;
    shortHandlerTestEnvironment_.reset();
  }
  if (parts_.stopShortHandler) parts_.stopShortHandler();
}

void JQTradeService::stopShortHandler() { shortHandlerDidFinishedAllTask(); }

uint64_t JQTradeService::localQuoteDataSize() const {
  return parts_.localQuoteStoresSize ? parts_.localQuoteStoresSize() : 0;
}

void JQTradeService::cleanupLocalQuoteData() {
  LOG_WARN("JQTradeService cleanupLocalQuoteData  注意：需要重启程序后才会生效！");
  // Empties nothing now, as the stores are already open; the constructor acts on the flag at the
  // next start.
  platform::UserDefaults::standardUserDefaults().setBool(true, kJQServiceShouldCleanupLocalQuoteData);
}
