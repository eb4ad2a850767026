#pragma once

// The engine's facade and its composition root, one for the life of the
// process: it sets up logging, creates the serial queues, and builds by
// constructor the trade and quote session handlers, the stock and
// price-notice managers, the trade managers, the chart and trading-time
// stores, the short data connection and the connection manager, handing
// each what it needs. It is the entry for session login and logout, for the
// trade manager of a sub-account, for the web session key and for
// in-application page URLs. Nothing below it calls it back.
//
// Which parts run is a JQEngineComposition: the program runs them all; a
// test process may run fewer, or trade managers of its own.

#include "engine/core/JQAdditions.h"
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

class JQSubAccount;
class JQQuoteHandler;
class JQStockMananger;
class JQPriceNoticeManager;

// The user-defaults key that asks the next start to empty the quote stores.
inline constexpr const char* kJQServiceShouldCleanupLocalQuoteData = "kJQServiceShouldCleanupLocalQuoteData";

// Makes trade managers other than the engine's own (a test's stand-ins).
class JQTradeManagerMaker {
 public:
  // The handler for an account: the trade handler, or none for a simulated
  // account; the US manager's always gives the trade handler.
  using HandlerProvider = std::function<std::shared_ptr<JQBaseHandler>(bool simulated)>;
  using USHandlerProvider = std::function<std::shared_ptr<JQBaseHandler>()>;

  virtual ~JQTradeManagerMaker() = default;
  virtual std::shared_ptr<JQHTradeManangerInterface> makeHTradeManager(HandlerProvider provider) = 0;
  virtual std::shared_ptr<JQUTradeManangerInterface> makeUTradeManager(USHandlerProvider provider) = 0;
};

// The parts the engine runs. Left out, a part is null: without the quote
// handler the core drives a bare quote session.
struct JQEngineComposition {
  // The quote handler with the chart-data decoder and the trading-time
  // fetcher it serves.
  bool quoteHandler = true;
  bool stockMananger = true;
  bool priceNoticeMananger = true;
  // The chart and trading-time stores.
  bool quoteStores = true;
  bool shortHandler = true;
  bool hkTradeManagers = true;
  bool usTradeManager = true;
  // When set, makes the trade managers asked for above.
  std::shared_ptr<JQTradeManagerMaker> tradeManagerMaker;

  // The whole program.
  static JQEngineComposition program() { return {}; }
  // The sessions alone: no quote handler, manager, store or short connection.
  static JQEngineComposition bare() { return {false, false, false, false, false, false, false, nullptr}; }
};

class JQTradeService {
 public:
  // The process's engine: the one start() built, else the whole program,
  // built on first use.
  static JQTradeService& tradeService();
  // The process's engine when one runs, without building it.
  static JQTradeService* existingService();
  // Builds the process's engine from `composition` unless one runs (then
  // that one is returned, as it is).
  static JQTradeService& start(JQEngineComposition composition);

  JQTradeService(const JQTradeService&) = delete;
  JQTradeService& operator=(const JQTradeService&) = delete;

  const std::shared_ptr<JQOrderHandler>& orderHandler() const { return orderHandler_; }
  // The quote handler; null when the composition has none (the core then
  // drives a bare session).
  const std::shared_ptr<JQQuoteHandler>& quoteHandler() const { return quoteHandler_; }
  // The quote session as this layer drives it: the quote handler itself
  // when there is one.
  const std::shared_ptr<JQBaseHandler>& quoteSession() const { return quoteSession_; }
  std::shared_ptr<JQSimulationHandler> simulationHandler() const { return nullptr; }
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
  // the service is made): the sessions and the short data connection stop
  // without reports, and nothing starts them again. Main queue.
  void shutdown();

  // The manager serving one of the current user's accounts (compared by
  // identity); null for any other account or when nobody is logged in.
  std::shared_ptr<JQTradeManager> tradeManangerForSubAccount(const std::shared_ptr<JQSubAccount>& account) const;
  // Base64 of the encrypted session record; nullopt when it cannot be built.
  std::optional<std::string> webSessionKey() const;
  // The in-application page URL; every query value is percent-encoded.
  std::optional<std::string> urlForPageID(int pageID) const;
  // "cn.quelmo.utility": made with the facade, the one queue of that name;
  // the trading-time controller and the per-stock news run on it.
  const std::shared_ptr<platform::SerialQueue>& utility_queue() const { return utilityQueue_; }

  void checkAndStartShortHandler();
  void shortHandlerDidFinishedAllTask();
  void stopShortHandler();
  uint64_t localQuoteDataSize() const;
  void cleanupLocalQuoteData();
  void logClickKey(const std::string&) {}
  void logValue(const std::string&, const std::string&) {}
  void uploadLog() {}

  // RFC 3986: everything but the unreserved characters is %XX-escaped.
  static std::string percentEncode(std::string_view value) { return jwPercentEncode(value); }

 private:
  explicit JQTradeService(JQEngineComposition composition);
  void buildQuoteStores();
  void buildQuoteHandler();
  void buildTradeManagers();
  void startShortHandler(bool testEnvironment);
  void logoutRoutine();
  std::shared_ptr<JQBaseHandler> handlerForAccount(bool simulated) const;

  const JQEngineComposition composition_;
  std::shared_ptr<platform::SerialQueue> utilityQueue_;
  std::shared_ptr<platform::SerialQueue> orderQueue_;
  std::shared_ptr<platform::SerialQueue> quoteQueue_;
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

  std::mutex mutex_;
  // The environment of the running short connection (test flag), if any.
  std::optional<bool> shortHandlerTestEnvironment_;
};

// 0 "NotReachable", 1 "ReachableViaWiFi", 2 "ReachableViaWWAN", else "unknown".
std::string NSStringFromNetworkStatus(int status);
