#pragma once

// The engine: its facade and its composition root. It opens the stores of
// the data folder and the application data over them, sets up logging,
// creates the serial queues, and builds by constructor the chart, trading-time
// and indicator-setting stores, the trade and quote session handlers, the
// stock and price-notice managers, the trade managers, the short data
// connection and the connection manager, handing each what it needs. It is
// the entry for session login and logout, for the trade manager of a
// sub-account, for the web session key and for in-application page URLs.
// Nothing below it calls it back.
//
// The program makes one at start and ends it at exit. While it lives it is the current engine
// (JQCurrentEngine.h), which the shared accessors the screens use forward
// to. Which parts talk to the servers is up to the JQEngineParts it is given.

#include "engine/core/JQAdditions.h"
#include "engine/core/JQCurrentEngine.h"
#include "engine/core/JQNetConnectionManager.h"
#include "engine/core/JQOrderHandler.h"
#include "engine/core/JQTradeManager.h"
#include "engine/core/JQTradeManagerInterfaces.h"
#include "platform/ObserverToken.h"
#include "platform/SerialQueue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class DataFolderStores;
class JQAppData;
class JQChartDataController;
class JQIndicatorSettingController;
class JQPriceNoticeManager;
class JQQuoteHandler;
class JQShortHandlerLauncher;
class JQStockMananger;
class JQSubAccount;
class JQTimeTableTradeController;

namespace platform {
class Disk;
}

// The user-defaults key that asks the next start to empty the quote stores.
inline constexpr const char* kJQServiceShouldCleanupLocalQuoteData = "kJQServiceShouldCleanupLocalQuoteData";

// Makes the parts of the engine that talk to the servers, and the disk its
// stores write to. This class makes the program's; a maker derived from it
// may make others, or none of a part (null), which leaves the part out:
// without the quote handler the engine drives a bare quote session and its
// quote stores serve no session; without the stock manager the trade
// managers record no ordered stocks; without a disk the stores write to the
// system's.
class JQEngineParts {
 public:
  // The handler for an account: the trade handler, or none for a simulated
  // account; the US manager's always gives the trade handler.
  using HandlerProvider = std::function<std::shared_ptr<JQBaseHandler>(bool simulated)>;
  using USHandlerProvider = std::function<std::shared_ptr<JQBaseHandler>()>;

  // Each part is given the engine's application data, `data`.
  virtual ~JQEngineParts() = default;
  virtual std::shared_ptr<JQQuoteHandler> makeQuoteHandler(std::shared_ptr<platform::SerialQueue> queue,
                                                           std::shared_ptr<JQAppData> data);
  virtual std::shared_ptr<JQStockMananger> makeStockMananger(std::shared_ptr<JQAppData> data);
  virtual std::shared_ptr<JQPriceNoticeManager> makePriceNoticeMananger(std::shared_ptr<JQAppData> data);
  // Called twice: the Hong Kong account's manager, then the simulated one's.
  virtual std::shared_ptr<JQHTradeManangerInterface> makeHTradeManager(std::shared_ptr<JQAppData> data,
                                                                       HandlerProvider provider,
                                                                       std::weak_ptr<JQStockMananger> stocks);
  virtual std::shared_ptr<JQUTradeManangerInterface> makeUTradeManager(std::shared_ptr<JQAppData> data,
                                                                       USHandlerProvider provider,
                                                                       std::weak_ptr<JQStockMananger> stocks);
  // The disk the stores of the data folder write the settings and the
  // remembered accounts to; made before every other part.
  virtual std::shared_ptr<const platform::Disk> makeDisk();
  // The short data connection (stock list, spreads, issuer file), on `queue`.
  virtual std::unique_ptr<JQShortHandlerLauncher> makeShortDataConnection(std::shared_ptr<platform::SerialQueue> queue,
                                                                          std::shared_ptr<JQAppData> data);
};

class JQTradeService {
 public:
  // The engine with the parts `parts` makes; current until it ends. Main
  // queue, which it ends on too: the sessions stop, the work queued for its
  // parts finishes, and the stores are saved and closed.
  explicit JQTradeService(std::shared_ptr<JQEngineParts> parts = std::make_shared<JQEngineParts>());
  ~JQTradeService();
  // The current engine (JQCurrentEngine.h).
  static JQTradeService& tradeService();

  JQTradeService(const JQTradeService&) = delete;
  JQTradeService& operator=(const JQTradeService&) = delete;

  // --- the engine's stores ---
  DataFolderStores& stores() const { return *stores_; }
  const std::shared_ptr<JQAppData>& appData() const { return appData_; }
  JQChartDataController& chartDataController() const { return *chartData_; }
  const std::shared_ptr<JQTimeTableTradeController>& timeTableTradeController() const { return tradeTimes_; }
  JQIndicatorSettingController& indicatorSettingController() const { return *indicatorSettings_; }

  const std::shared_ptr<JQOrderHandler>& orderHandler() const { return orderHandler_; }
  // The quote handler; null when the parts have none (the core then
  // drives a bare session).
  const std::shared_ptr<JQQuoteHandler>& quoteHandler() const { return quoteHandler_; }
  // The quote session as this layer drives it: the quote handler itself
  // when there is one.
  const std::shared_ptr<JQBaseHandler>& quoteSession() const { return quoteSession_; }
  const std::shared_ptr<JQNetConnectionManager>& netConnectionManager() const { return netConnectionManager_; }
  // The watch list and recently ordered stocks, and the price notices: the
  // instances the quote handler uses; null when left out.
  const std::shared_ptr<JQStockMananger>& stockMananger() const { return stockMananger_; }
  const std::shared_ptr<JQPriceNoticeManager>& priceNoticeMananger() const { return priceNoticeMananger_; }
  const std::shared_ptr<JQUTradeManangerInterface>& usTradeMananger() const { return usTradeMananger_; }
  const std::shared_ptr<JQHTradeManangerInterface>& hkTradeMananger() const { return hkTradeMananger_; }
  const std::shared_ptr<JQHTradeManangerInterface>& hkSimulationMananger() const { return hkSimulationMananger_; }
  bool isNetworkReachable() const;

  // Main queue. Refuses a missing argument (logged) and names or passwords of
  // 256 bytes or more (login status 1), without logging out.
  void sessionLoginWithUsername(const std::optional<std::string>& username, const std::optional<std::string>& password);
  // Runs the logout on the main queue (waits for it from another thread).
  void logout();
  // The process is ending (a step of platform::shutdown(), registered when
  // the engine is made), or the engine: the sessions and the short data
  // connection stop without reports, and nothing starts them again. Main
  // queue.
  void shutdown();

  // The manager serving one of the current user's accounts (compared by
  // identity); null for any other account or when nobody is logged in.
  std::shared_ptr<JQTradeManager> tradeManangerForSubAccount(const std::shared_ptr<JQSubAccount>& account) const;
  // Base64 of the encrypted session record; nullopt when it cannot be built.
  std::optional<std::string> webSessionKey() const;
  // The in-application page URL; every query value is percent-encoded.
  std::optional<std::string> urlForPageID(int pageID) const;
  // "cn.quelmo.utility", the engine's: the trading-time controller and the
  // per-stock news run on it.
  const std::shared_ptr<platform::SerialQueue>& utility_queue() const { return utilityQueue_; }

  void checkAndStartShortHandler();
  void shortHandlerDidFinishedAllTask();
  void stopShortHandler();
  uint64_t localQuoteDataSize() const;
  void cleanupLocalQuoteData();

  // RFC 3986: everything but the unreserved characters is %XX-escaped.
  static std::string percentEncode(std::string_view value) { return jwPercentEncode(value); }

 private:
  void buildQuoteStores();
  void buildQuoteHandler();
  void buildTradeManagers();
  void startShortHandler(bool testEnvironment);
  void logoutRoutine();
  // The orderly end: the sessions stop and the work queued for the parts
  // finishes before they go.
  void finish();
  std::shared_ptr<JQBaseHandler> handlerForAccount(bool simulated) const;

  const std::shared_ptr<JQEngineParts> parts_;
  std::shared_ptr<DataFolderStores> stores_;
  std::shared_ptr<JQAppData> appData_;
  std::unique_ptr<JQIndicatorSettingController> indicatorSettings_;
  std::shared_ptr<platform::SerialQueue> utilityQueue_;
  std::shared_ptr<platform::SerialQueue> orderQueue_;
  std::shared_ptr<platform::SerialQueue> quoteQueue_;
  std::shared_ptr<platform::SerialQueue> shortQueue_;
  std::shared_ptr<platform::SerialQueue> connectionQueue_;
  std::shared_ptr<JQTimeTableTradeController> tradeTimes_;
  std::unique_ptr<JQChartDataController> chartData_;
  std::unique_ptr<JQShortHandlerLauncher> shortHandlers_;
  std::shared_ptr<JQOrderHandler> orderHandler_;
  std::shared_ptr<JQQuoteHandler> quoteHandler_;
  std::shared_ptr<JQBaseHandler> quoteSession_;
  std::shared_ptr<JQStockMananger> stockMananger_;
  std::shared_ptr<JQPriceNoticeManager> priceNoticeMananger_;
  std::shared_ptr<JQNetConnectionManager> netConnectionManager_;
  std::shared_ptr<JQUTradeManangerInterface> usTradeMananger_;
  std::shared_ptr<JQHTradeManangerInterface> hkTradeMananger_;
  std::shared_ptr<JQHTradeManangerInterface> hkSimulationMananger_;
  platform::ObserverToken stockListToken_;
  // The process's shutdown step reaches the engine only while it lives.
  std::shared_ptr<JQTradeService*> self_;

  std::mutex mutex_;
  // The environment of the running short connection (test flag), if any.
  std::optional<bool> shortHandlerTestEnvironment_;
  // Made last, ended first.
  std::optional<JQCurrentEngine::Scope> current_;
};

// 0 "NotReachable", 1 "ReachableViaWiFi", 2 "ReachableViaWWAN", else "unknown".
std::string NSStringFromNetworkStatus(int status);
