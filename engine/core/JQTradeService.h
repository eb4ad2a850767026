#pragma once

// The engine's facade, one for the life of the process: it sets up logging,
// creates the serial queues, the trade and quote session handlers, the trade
// managers and the connection manager and wires them together. It is the
// entry for session login and logout, for the trade manager of a
// sub-account, for the web session key and for in-application page URLs.
//
// The parts that later subsystems supply (the quote handler with the stock
// and price-notice managers, the trade managers, the chart and trading-time
// stores, the short data connection) come through JQTradeServiceParts,
// installed before the first tradeService() by the engine assembly
// (engine/trade/JQEngineAssembly.h); without them the facade has no trade
// managers and a bare quote session. The facade
// hands those parts out with their own types, which this layer only names:
// a caller that uses one includes its header.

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

class JQSubAccount;
class JQQuoteHandler;
class JQStockMananger;
class JQPriceNoticeManager;

// The user-defaults key that asks the next start to empty the quote stores.
inline constexpr const char* kJQServiceShouldCleanupLocalQuoteData = "kJQServiceShouldCleanupLocalQuoteData";
inline constexpr const char* kJQNotifyShouldCheckToUpdateStockList = "kJQNotifyShouldCheckToUpdateStockList";

struct JQTradeServiceParts {
  using HandlerProvider = std::function<std::shared_ptr<JQBaseHandler>(bool simulated)>;

  // One of each per trade service: the managers the quote handler uses are
  // the ones the facade hands out.
  std::function<std::shared_ptr<JQPriceNoticeManager>()> makePriceNoticeMananger;
  std::function<std::shared_ptr<JQStockMananger>()> makeStockMananger;
  // The quote handler, made on its queue and given the managers above (either
  // may be null); `session` is the same object as the core drives it.
  struct QuoteHandlerPart {
    std::shared_ptr<JQQuoteHandler> quoteHandler;
    std::shared_ptr<JQBaseHandler> session;
  };
  std::function<QuoteHandlerPart(std::shared_ptr<platform::SerialQueue> queue,
                                 const std::shared_ptr<JQPriceNoticeManager>& priceNoticeMananger,
                                 const std::shared_ptr<JQStockMananger>& stockMananger)>
      makeQuoteHandler;
  // The after-login steps of the quote handler made above, asked for by a
  // trade-session push; called on the trade queue.
  std::function<void(JQQuoteHandler& quoteHandler)> quoteUserDidLogined;
  std::function<std::shared_ptr<JQHTradeManangerInterface>(HandlerProvider)> makeHTradeManager;
  std::function<std::shared_ptr<JQUTradeManangerInterface>(std::function<std::shared_ptr<JQBaseHandler>()>)>
      makeUTradeManager;
  // The trading-time controller and the chart-data controller: empty both
  // stores (before they open), open them (the trading-time controller runs on
  // the facade's utility queue, handed over here), and their summed size in
  // bytes.
  std::function<void()> cleanupLocalQuoteStores;
  std::function<void(const std::shared_ptr<platform::SerialQueue>& utilityQueue)> openQuoteStores;
  std::function<uint64_t()> localQuoteStoresSize;
  // The short data connection: start one for an environment; stop it.
  std::function<void(bool testEnvironment)> startShortHandler;
  std::function<void()> stopShortHandler;
};

class JQTradeService {
 public:
  // Only before the first tradeService().
  static void setParts(JQTradeServiceParts parts);
  static JQTradeService& tradeService();

  JQTradeService(const JQTradeService&) = delete;
  JQTradeService& operator=(const JQTradeService&) = delete;

  const std::shared_ptr<JQOrderHandler>& orderHandler() const { return orderHandler_; }
  // The quote handler; null when no quote part is installed (the core then
  // drives a bare session).
  const std::shared_ptr<JQQuoteHandler>& quoteHandler() const { return quoteHandler_; }
  // The quote session as this layer drives it: the quote handler itself
  // when one is installed.
  const std::shared_ptr<JQBaseHandler>& quoteSession() const { return quoteSession_; }
  std::shared_ptr<JQSimulationHandler> simulationHandler() const { return nullptr; }
  const std::shared_ptr<JQNetConnectionManager>& netConnectionManager() const { return netConnectionManager_; }
  // The watch list and recently ordered stocks, and the price notices: the
  // instances the quote handler uses; null when not installed.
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
  static std::string percentEncode(std::string_view value);

 private:
  JQTradeService();
  void logoutRoutine();
  std::shared_ptr<JQBaseHandler> handlerForAccount(bool simulated) const;

  JQTradeServiceParts parts_;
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
