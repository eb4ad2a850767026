#include "engine/root/JQTradeService.h"

#include "engine/chart/JQChartDataController.h"
#include "engine/chart/JQQuoteHandlerChartData.h"
#include "engine/chart/JQTimeTableTradeController.h"
#include "engine/chart/TimeTableFetcher.h"
#include "engine/chart/TradeTimeTableChartSource.h"
#include "engine/chart/JQIndicatorSettingController.h"
#include "engine/core/DataFolderStores.h"
#include "engine/core/JQShortHandlerLauncher.h"
#include "engine/core/NSPathEx.h"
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
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/Shutdown.h"
#include "platform/UserDefaults.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <chrono>
#include <cmath>
#include <future>
#include <map>

namespace {

constexpr size_t kMaxCredentialBytes = 255;
constexpr uint32_t kWebRecordCapacity = 2048;
// The console colour mask of errors, warnings and verbose records.
constexpr int kChartLogMask = 19;

// Runs what `queue` holds so far; bounded, for a queue stuck in a task.
void settle(const std::shared_ptr<platform::SerialQueue>& queue) {
  auto done = std::make_shared<std::promise<void>>();
  auto settled = done->get_future();
  queue->async([done] { done->set_value(); });
  if (settled.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
    LOG_ERROR("trade service: the queue {} did not settle at the engine's end", queue->label());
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

// ---- the program's parts

std::shared_ptr<JQQuoteHandler> JQEngineParts::makeQuoteHandler(std::shared_ptr<platform::SerialQueue> queue,
                                                                std::shared_ptr<JQAppData> data) {
  return JQQuoteHandler::create(std::move(queue), std::move(data));
}

std::shared_ptr<JQStockMananger> JQEngineParts::makeStockMananger(std::shared_ptr<JQAppData> data) {
  return std::make_shared<JQStockMananger>(std::move(data));
}

std::shared_ptr<JQPriceNoticeManager> JQEngineParts::makePriceNoticeMananger(std::shared_ptr<JQAppData> data) {
  return std::make_shared<JQPriceNoticeManager>(std::move(data));
}

std::shared_ptr<JQHTradeManangerInterface> JQEngineParts::makeHTradeManager(std::shared_ptr<JQAppData> data,
                                                                            HandlerProvider provider,
                                                                            std::weak_ptr<JQStockMananger> stocks) {
  return JQHTradeMananger::create(std::move(data), std::move(provider), std::move(stocks));
}

std::shared_ptr<JQUTradeManangerInterface> JQEngineParts::makeUTradeManager(std::shared_ptr<JQAppData> data,
                                                                            USHandlerProvider provider,
                                                                            std::weak_ptr<JQStockMananger> stocks) {
  return JQUTradeMananger::create(std::move(data), std::move(provider), std::move(stocks));
}

std::unique_ptr<JQShortHandlerLauncher> JQEngineParts::makeShortDataConnection(
    std::shared_ptr<platform::SerialQueue> queue, std::shared_ptr<JQAppData> data) {
  return std::make_unique<JQShortHandlerLauncher>(std::move(queue), std::move(data));
}

std::shared_ptr<const platform::Disk> JQEngineParts::makeDisk() { return platform::Disk::system(); }

// ---- life

JQTradeService& JQTradeService::tradeService() { return *JQCurrentEngine::tradeService(); }

JQTradeService::JQTradeService(std::shared_ptr<JQEngineParts> parts) : parts_(std::move(parts)) {
  // The stores of the data folder and the application data over them.
  stores_ = DataFolderStores::create(parts_->makeDisk());
  appData_ = JQAppData::create(stores_);
  indicatorSettings_ = std::make_unique<JQIndicatorSettingController>(
      [data = std::weak_ptr<JQAppData>(appData_)](const std::function<void(sqlite3*)>& body) {
        if (auto d = data.lock()) d->withDatabase(body);
      });

  // Logging, with the chart classes' own level.
  platform::log::initLogger();
  for (const char* file : {"JQTimeTableTradeController", "JQTimeTable", "JQTimeTableTrade", "JQChartData"})
    platform::log::setFileLevel(file, kChartLogMask);

  // Made first: the short data connection and the chart data ask it whether
  // the network is reachable; wired to the sessions below.
  connectionQueue_ = platform::SerialQueue::create("cn.quelmo.connection");
  netConnectionManager_ = JQNetConnectionManager::create(connectionQueue_, appData_);

  // The quote stores: emptied first when the user asked for it at the last
  // run, then opened.
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  if (defaults.boolForKey(kJQServiceShouldCleanupLocalQuoteData)) {
    JQTimeTableTradeController::cleanupLocalData();
    JQChartDataController::cleanupLocalData();
    defaults.setBool(false, kJQServiceShouldCleanupLocalQuoteData);
    defaults.synchronize();
  }
  utilityQueue_ = platform::SerialQueue::create("cn.quelmo.utility");
  buildQuoteStores();

  // The first short data connection keeps its default environment.
  shortQueue_ = platform::SerialQueue::create("cn.quelmo.short");
  shortHandlers_ = parts_->makeShortDataConnection(shortQueue_, appData_);
  if (shortHandlers_) {
    shortHandlerTestEnvironment_ = false;
    startShortHandler(false);
  }

  // The trade and quote handlers, and the quote handler's managers (the
  // price notices and the watch list, made first, so the handler is given
  // them as it is made).
  orderQueue_ = platform::SerialQueue::create("cn.quelmo.order");
  quoteQueue_ = platform::SerialQueue::create("cn.quelmo.quote");
  orderHandler_ = std::make_shared<JQOrderHandler>(orderQueue_, appData_);
  std::weak_ptr<JQOrderHandler> weakOrder = orderHandler_;
  priceNoticeMananger_ = parts_->makePriceNoticeMananger(appData_);
  stockMananger_ = parts_->makeStockMananger(appData_);
  if (stockMananger_) {
    stockMananger_->setSettingsUploader([weakOrder](std::map<uint16_t, platform::Value> settings) {
      if (auto order = weakOrder.lock()) order->sessionSettingsUpload(std::move(settings));
    });
  }
  buildQuoteHandler();
  if (!quoteSession_) {
    quoteSession_ = std::make_shared<JQBaseHandler>(quoteQueue_, appData_);
    quoteSession_->setName("quote");
  }
  orderHandler_->setQuoteHandler(quoteSession_);
  // The handlers end with the engine, which waits for their queues first.
  orderHandler_->setWebSessionKeySource([this] { return webSessionKey(); });

  // The trade managers; the simulated account's requests go nowhere (no
  // handler serves that account).
  buildTradeManagers();
  orderHandler_->setUsTradeMananger(usTradeMananger_);
  orderHandler_->setTradeManager(hkTradeMananger_);

  // The connection manager drives both sessions and starts the short data
  // connection when it asks for one.
  netConnectionManager_->setOrderHandler(orderHandler_);
  netConnectionManager_->setQuoteHandler(quoteSession_);
  netConnectionManager_->setShortHandlerStarter([this] { checkAndStartShortHandler(); });

  // A stock list that may be out of date starts a short data connection.
  stockListToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyShouldCheckToUpdateStockList, nullptr,
      [this](const platform::Notification&) { checkAndStartShortHandler(); });

  // At the program's end the sessions stop before the workers; an engine
  // that ended before leaves nothing to stop.
  self_ = std::make_shared<JQTradeService*>(this);
  platform::addShutdownStep("trade service", [weak = std::weak_ptr<JQTradeService*>(self_)] {
    if (auto self = weak.lock()) (*self)->shutdown();
  });

  current_.emplace(JQCurrentEngineParts{this, appData_.get(), chartData_.get(), tradeTimes_.get(),
                                        indicatorSettings_.get(), stores_.get()});
}

JQTradeService::~JQTradeService() { finish(); }

void JQTradeService::finish() {
  self_.reset();
  // After the process's shutdown the queues are closed: nothing runs there
  // any more to wait for.
  if (!platform::isShuttingDown()) {
    shutdown();
    // What the sessions queued finishes now, not while its parts go.
    for (int round = 0; round < 2; ++round) {
      for (const auto& queue : {orderQueue_, quoteQueue_, shortQueue_, utilityQueue_}) {
        if (queue) settle(queue);
      }
    }
  }
  stockListToken_.reset();
  // Wiring among the parts goes first, so every part can go.
  netConnectionManager_->setShortHandlerStarter(nullptr);
  netConnectionManager_->setOrderHandler(nullptr);
  netConnectionManager_->setQuoteHandler(nullptr);
  if (tradeTimes_) {
    tradeTimes_->setFetcher(nullptr);
    tradeTimes_->setTimeTableUpdatedHandler(nullptr);
    tradeTimes_->setQuoteLoginCheck(nullptr);
    tradeTimes_->setServerTimeSource(nullptr);
  }
  if (appData_) appData_->connectSubscriptionSink({});
  hkSimulationMananger_.reset();
  hkTradeMananger_.reset();
  usTradeMananger_.reset();
  orderHandler_->setTradeManager(nullptr);
  orderHandler_->setUsTradeMananger(nullptr);
  orderHandler_->setQuoteHandler(nullptr);
  orderHandler_->setWebSessionKeySource(nullptr);
  orderHandler_->setQuoteUserDidLogined(nullptr);
  shortHandlers_.reset();
  quoteHandler_.reset();
  quoteSession_.reset();
  priceNoticeMananger_.reset();
  stockMananger_.reset();
  orderHandler_.reset();
  netConnectionManager_.reset();
  // The chart data is saved while the engine is still current.
  chartData_.reset();
  current_.reset();
  // No secret of this engine's logins stays in the process.
  clear_all_keys();
}

// Opens both quote stores and ties the chart data to the trading-time tables,
// which run on the utility queue.
void JQTradeService::buildQuoteStores() {
  tradeTimes_ = JQTimeTableTradeController::create(utilityQueue_, NSPathEx::docPath(), stores_);
  tradeTimes_->setServerTimeSource([data = std::weak_ptr<JQAppData>(appData_)]() -> std::optional<double> {
    auto d = data.lock();
    return d ? d->serverTime() : std::nullopt;
  });
  chartData_ = std::make_unique<JQChartDataController>(tradeTimeTableChartSource(tradeTimes_), stores_.get(),
                                                       ChartDataEnvironment(appData_));
  tradeTimes_->setTimeTableUpdatedHandler(
      [charts = chartData_.get()] { charts->checkToUpdateDataWithTimeTableUpdated(); });
  chartData_->setNetworkReachable([this] { return isNetworkReachable(); });
}

// The quote handler, given the managers made before it; everything that
// speaks through the quote session is bound to it here.
void JQTradeService::buildQuoteHandler() {
  auto handler = parts_->makeQuoteHandler(quoteQueue_, appData_);
  if (!handler) return;
  std::weak_ptr<JQQuoteHandler> weak = handler;
  // Observing a stock of the application data subscribes it here.
  appData_->connectSubscriptionSink(handler);

  JQStockMananger::bindToHandler(stockMananger_, handler);
  JQPriceNoticeManager::bindToHandler(priceNoticeMananger_, handler);
  JQQuoteHandlerChartData::installDecoder(handler);

  auto fetcher = TimeTableFetcher::install(handler);
  auto tables = tradeTimes_;
  tables->setFetcher(fetcher);
  tables->setQuoteLoginCheck([weak] {
    auto h = weak.lock();
    return h && h->isLoginSuccess();
  });
  chartData_->setSuspendTableRequester(
      [fetcher](const std::shared_ptr<JQTimeTableSuspend>& table) { fetcher->getTimeTableSuspend(table); });
  chartData_->setQuoteSession([weak]() -> std::shared_ptr<JQBaseHandler> { return weak.lock(); });
  handler->updateServices([weakTables =
                               std::weak_ptr<JQTimeTableTradeController>(tables)](JQQuoteHandlerServices& services) {
    services.updateTimeTableTrade = [weakTables](uint32_t loginTime,
                                                 const std::optional<std::map<std::string, uint64_t>>& marketTimeInfo) {
      if (auto t = weakTables.lock()) t->updateTimeTableTradeFromServerWithQuoteLoginTime(loginTime, marketTimeInfo);
    };
  });
  // A trade-session push asks for the quote session's after-login steps.
  orderHandler_->setQuoteUserDidLogined(
      [weak, alive = std::weak_ptr<JQTradeService*>(self_), charts = chartData_.get()] {
        auto quote = weak.lock();
        if (!quote) return;
        // Suspension fetches of the previous session will not be answered.
        JQBaseHandler::performBlockInMainThread([alive, charts] {
          if (alive.lock()) charts->quoteSessionDidReset();
        });
        quote->userDidLogined();
      });
  quoteHandler_ = handler;
  quoteSession_ = std::move(handler);
}

void JQTradeService::buildTradeManagers() {
  std::weak_ptr<JQOrderHandler> weakOrder = orderHandler_;
  JQEngineParts::HandlerProvider provider = [weakOrder](bool simulated) -> std::shared_ptr<JQBaseHandler> {
    return simulated ? nullptr : weakOrder.lock();
  };
  JQEngineParts::USHandlerProvider usProvider = [weakOrder]() -> std::shared_ptr<JQBaseHandler> {
    return weakOrder.lock();
  };
  usTradeMananger_ = parts_->makeUTradeManager(appData_, usProvider, stockMananger_);
  hkTradeMananger_ = parts_->makeHTradeManager(appData_, provider, stockMananger_);
  if (hkTradeMananger_) hkSimulationMananger_ = parts_->makeHTradeManager(appData_, provider, stockMananger_);
}

void JQTradeService::shutdown() {
  LOG_WARN("trade service: the process is ending; sessions stop");
  stockListToken_.reset();
  netConnectionManager_->shutdown();
  stopShortHandler();
  // Also a refresh started by another environment's request.
  if (shortHandlers_) shortHandlers_->stopShortHandler();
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

  auto* data = appData_.get();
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
  if (auto* data = appData_.get()) {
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
  auto user = appData_->user();
  if (!user || !account) return nullptr;
  if (account == user->hkAccount()) return hkTradeMananger_;
  if (account == user->hkSimulationAccount()) return hkSimulationMananger_;
  if (account == user->usAccount()) return usTradeMananger_;
  return nullptr;
}

// ---- web session key and pages

std::optional<std::string> JQTradeService::webSessionKey() const {
  auto* data = appData_.get();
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
  auto* data = appData_.get();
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
  const bool test = !appData_->appProductEnv();
  {
    std::lock_guard lock(mutex_);
    if (shortHandlerTestEnvironment_ || !shortHandlers_) return;
    shortHandlerTestEnvironment_ = test;
  }
  startShortHandler(test);
}

void JQTradeService::startShortHandler(bool testEnvironment) {
  shortHandlers_->startShortHandler(
      testEnvironment, {[this] { shortHandlerDidFinishedAllTask(); }, [this] { return isNetworkReachable(); }});
}

void JQTradeService::shortHandlerDidFinishedAllTask() {
  {
    std::lock_guard lock(mutex_);
    if (!shortHandlerTestEnvironment_) return;
    shortHandlerTestEnvironment_.reset();
  }
  if (shortHandlers_) shortHandlers_->stopShortHandler();
}

void JQTradeService::stopShortHandler() { shortHandlerDidFinishedAllTask(); }

uint64_t JQTradeService::localQuoteDataSize() const {
  return JQTimeTableTradeController::localDataSize() + JQChartDataController::localDataSize();
}

void JQTradeService::cleanupLocalQuoteData() {
  LOG_WARN("JQTradeService cleanupLocalQuoteData  注意：需要重启程序后才会生效！");
  platform::UserDefaults::standardUserDefaults().setBool(true, kJQServiceShouldCleanupLocalQuoteData);
}
