#include "engine/root/JQTradeService.h"

#include "engine/chart/JQChartDataController.h"
#include "engine/chart/JQQuoteHandlerChartData.h"
#include "engine/chart/JQTimeTableTradeController.h"
#include "engine/chart/TimeTableFetcher.h"
#include "engine/chart/TradeTimeTableChartSource.h"
#include "engine/core/JQShortHandlerLauncher.h"
#include "engine/quote/JQPriceNoticeManager.h"
#include "engine/quote/JQQuoteHandler.h"
#include "engine/quote/JQStockMananger.h"
#include "engine/trade/JQHTradeMananger.h"
#include "engine/trade/JQUTradeMananger.h"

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

#include <atomic>
#include <cmath>
#include <map>

namespace {

constexpr size_t kMaxCredentialBytes = 255;
constexpr uint32_t kWebRecordCapacity = 2048;
// The console colour mask of errors, warnings and verbose records.
constexpr int kChartLogMask = 19;

std::mutex& instanceMutex() {
  static std::mutex m;
  return m;
}
// Lives for the process: handlers and queues outlast every caller.
std::atomic<JQTradeService*>& instanceSlot() {
  static std::atomic<JQTradeService*> instance{nullptr};
  return instance;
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

JQTradeService& JQTradeService::tradeService() {
  if (auto* instance = instanceSlot().load(std::memory_order_acquire)) return *instance;
  return start(JQEngineComposition::program());
}

JQTradeService* JQTradeService::existingService() { return instanceSlot().load(std::memory_order_acquire); }

JQTradeService& JQTradeService::start(JQEngineComposition composition) {
  // Held while building: a second caller waits for the one engine. The
  // build never asks for tradeService().
  std::lock_guard lock(instanceMutex());
  if (auto* running = instanceSlot().load(std::memory_order_acquire)) return *running;
  auto* made = new JQTradeService(std::move(composition));
  instanceSlot().store(made, std::memory_order_release);
  return *made;
}

JQTradeService::JQTradeService(JQEngineComposition composition) : composition_(std::move(composition)) {
  // 1. Logging.
  platform::log::initLogger();
  for (const char* file : {"JQTimeTableTradeController", "JQTimeTable", "JQTimeTableTrade", "JQChartData"})
    platform::log::setFileLevel(file, kChartLogMask);

  // Made first: the short data connection and the chart data ask it whether
  // the network is reachable; wired to the sessions below.
  netConnectionManager_ = JQNetConnectionManager::create();

  // 2-3. The quote stores.
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  if (defaults.boolForKey(kJQServiceShouldCleanupLocalQuoteData)) {
    if (composition_.quoteStores) {
      JQTimeTableTradeController::cleanupLocalData();
      JQChartDataController::cleanupLocalData();
    }
    defaults.setBool(false, kJQServiceShouldCleanupLocalQuoteData);
    defaults.synchronize();
  }
  utilityQueue_ = platform::SerialQueue::create("cn.quelmo.utility");
  if (composition_.quoteStores) buildQuoteStores();

  // 4. The first short data connection keeps its default environment.
  if (composition_.shortHandler) {
    shortHandlerTestEnvironment_ = false;
    startShortHandler(false);
  }

  // 5-7, 11. Handlers, and the quote handler's managers (made first, so
  // the handler is given them as it is made).
  orderQueue_ = platform::SerialQueue::create("cn.quelmo.order");
  quoteQueue_ = platform::SerialQueue::create("cn.quelmo.quote");
  orderHandler_ = std::make_shared<JQOrderHandler>(orderQueue_);
  std::weak_ptr<JQOrderHandler> weakOrder = orderHandler_;
  if (composition_.priceNoticeMananger) priceNoticeMananger_ = std::make_shared<JQPriceNoticeManager>();
  if (composition_.stockMananger) {
    stockMananger_ = std::make_shared<JQStockMananger>();
    stockMananger_->setSettingsUploader([weakOrder](std::map<uint16_t, platform::Value> settings) {
      if (auto order = weakOrder.lock()) order->sessionSettingsUpload(std::move(settings));
    });
  }
  if (composition_.quoteHandler) buildQuoteHandler();
  if (!quoteSession_) {
    quoteSession_ = std::make_shared<JQBaseHandler>(quoteQueue_);
    quoteSession_->setName("quote");
  }
  orderHandler_->setQuoteHandler(quoteSession_);
  orderHandler_->setSimulationHandler(nullptr);
  // The facade lives for the process: `this` outlasts every handler.
  orderHandler_->setWebSessionKeySource([this] { return webSessionKey(); });

  // 8-10. Managers; the simulated account's requests go nowhere.
  buildTradeManagers();
  orderHandler_->setUsTradeMananger(usTradeMananger_);
  orderHandler_->setTradeManager(hkTradeMananger_);

  // 12. The connection manager.
  netConnectionManager_->setOrderHandler(orderHandler_);
  netConnectionManager_->setQuoteHandler(quoteSession_);
  netConnectionManager_->setSimulationHandler(nullptr);
  netConnectionManager_->setShortHandlerStarter([this] { checkAndStartShortHandler(); });

  // 13.
  stockListToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyShouldCheckToUpdateStockList, nullptr,
      [this](const platform::Notification&) { checkAndStartShortHandler(); });

  // The service lives for the process; its sessions end before the workers.
  platform::addShutdownStep("trade service", [this] { shutdown(); });
}

// Opens both quote stores and ties the chart data to the trading-time tables,
// which run on the utility queue.
void JQTradeService::buildQuoteStores() {
  auto tables = JQTimeTableTradeController::shareInstance(utilityQueue_);
  JQChartDataController::shareInstance().setTimeTables(tradeTimeTableChartSource(tables));
  tables->setTimeTableUpdatedHandler(
      [] { JQChartDataController::shareInstance().checkToUpdateDataWithTimeTableUpdated(); });
  JQChartDataController::shareInstance().setNetworkReachable([this] { return isNetworkReachable(); });
}

// The quote handler, given the managers made before it; everything that
// speaks through the quote session is bound to it here.
void JQTradeService::buildQuoteHandler() {
  auto handler = JQQuoteHandler::create(quoteQueue_);
  std::weak_ptr<JQQuoteHandler> weak = handler;
  // Observing a stock of the application data subscribes it here.
  JQAppData::shareInstance()->connectSubscriptionSink(handler);

  JQStockMananger::bindToHandler(stockMananger_, handler);
  JQPriceNoticeManager::bindToHandler(priceNoticeMananger_, handler);
  JQQuoteHandlerChartData::installDecoder(handler);

  auto fetcher = TimeTableFetcher::install(handler);
  // Made with the quote stores, on the utility queue.
  std::shared_ptr<JQTimeTableTradeController> tables;
  if (composition_.quoteStores) tables = JQTimeTableTradeController::existingInstance();
  if (tables) {
    tables->setFetcher(fetcher);
    tables->setQuoteLoginCheck([weak] {
      auto h = weak.lock();
      return h && h->isLoginSuccess();
    });
  }
  auto& charts = JQChartDataController::shareInstance();
  charts.setSuspendTableRequester(
      [fetcher](const std::shared_ptr<JQTimeTableSuspend>& table) { fetcher->getTimeTableSuspend(table); });
  charts.setQuoteSession([weak]() -> std::shared_ptr<JQBaseHandler> { return weak.lock(); });
  handler->updateServices([tables](JQQuoteHandlerServices& services) {
    services.updateTimeTableTrade = [tables](uint32_t loginTime,
                                             const std::optional<std::map<std::string, uint64_t>>& marketTimeInfo) {
      if (tables) tables->updateTimeTableTradeFromServerWithQuoteLoginTime(loginTime, marketTimeInfo);
    };
  });
  // A trade-session push asks for the quote session's after-login steps.
  orderHandler_->setQuoteUserDidLogined([weak] {
    auto quote = weak.lock();
    if (!quote) return;
    // Suspension fetches of the previous session will not be answered.
    JQBaseHandler::performBlockInMainThread([] {
      if (auto* charts = JQChartDataController::existingInstance()) charts->quoteSessionDidReset();
    });
    quote->userDidLogined();
  });
  quoteHandler_ = handler;
  quoteSession_ = std::move(handler);
}

void JQTradeService::buildTradeManagers() {
  std::weak_ptr<JQOrderHandler> weakOrder = orderHandler_;
  JQTradeManagerMaker::HandlerProvider provider = [weakOrder](bool simulated) -> std::shared_ptr<JQBaseHandler> {
    return simulated ? nullptr : weakOrder.lock();
  };
  JQTradeManagerMaker::USHandlerProvider usProvider = [weakOrder]() -> std::shared_ptr<JQBaseHandler> {
    return weakOrder.lock();
  };
  const auto& maker = composition_.tradeManagerMaker;
  if (composition_.usTradeManager) {
    usTradeMananger_ =
        maker ? maker->makeUTradeManager(usProvider) : JQUTradeMananger::create(usProvider, stockMananger_);
  }
  if (composition_.hkTradeManagers) {
    hkTradeMananger_ = maker ? maker->makeHTradeManager(provider) : JQHTradeMananger::create(provider, stockMananger_);
    hkSimulationMananger_ =
        maker ? maker->makeHTradeManager(provider) : JQHTradeMananger::create(provider, stockMananger_);
  }
}

void JQTradeService::shutdown() {
  LOG_WARN("trade service: the process is ending; sessions stop");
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
  logout();

  auto* data = JQAppData::shareInstance();
  auto user = std::make_shared<JQUserData>(&data->store());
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
    stop = shortHandlerTestEnvironment_ && *shortHandlerTestEnvironment_ != !production;
  }
  if (stop) stopShortHandler();
  checkAndStartShortHandler();
}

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
  auto* data = JQAppData::shareInstance();
  auto user = data->user();
  const uint64_t sessionID = user ? user->sessionID() : 0;
  const clt_key web = web_key();
  const auto serverTime = data->serverTime();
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

std::optional<std::string> JQTradeService::urlForPageID(int pageID) const {
  auto* data = JQAppData::shareInstance();
  auto user = data->user();
  const auto info = data->deviceInfo();
  std::string url = data->webLinkPrefix();
  url += "url=" + std::to_string(pageID);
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
    if (shortHandlerTestEnvironment_ || !composition_.shortHandler) return;
    shortHandlerTestEnvironment_ = test;
  }
  startShortHandler(test);
}

void JQTradeService::startShortHandler(bool testEnvironment) {
  JQShortHandlerLauncher::startShortHandler(
      testEnvironment, {[this] { shortHandlerDidFinishedAllTask(); }, [this] { return isNetworkReachable(); }});
}

void JQTradeService::shortHandlerDidFinishedAllTask() {
  {
    std::lock_guard lock(mutex_);
    if (!shortHandlerTestEnvironment_) return;
    shortHandlerTestEnvironment_.reset();
  }
  if (composition_.shortHandler) JQShortHandlerLauncher::stopShortHandler();
}

void JQTradeService::stopShortHandler() { shortHandlerDidFinishedAllTask(); }

uint64_t JQTradeService::localQuoteDataSize() const {
  if (!composition_.quoteStores) return 0;
  return JQTimeTableTradeController::localDataSize() + JQChartDataController::localDataSize();
}

void JQTradeService::cleanupLocalQuoteData() {
  LOG_WARN("JQTradeService cleanupLocalQuoteData  注意：需要重启程序后才会生效！");
  platform::UserDefaults::standardUserDefaults().setBool(true, kJQServiceShouldCleanupLocalQuoteData);
}
