#pragma once

// The engine's facade, one for the life of the process: it sets up logging,
// creates the serial queues, the trade and quote session handlers, the trade
// managers and the connection manager and wires them together. It is the
// entry for session login and logout, for the trade manager of a
// sub-account, for the web session key and for in-application page URLs.
//
// The parts that later subsystems supply (the quote handler, the trade
// managers, the chart and trading-time stores, the short data connection)
// come through JQTradeServiceParts, installed before the first
// tradeService(); stand-ins serve until then.

#include "engine/core/JQNetConnectionManager.h"
#include "engine/core/JQOrderHandler.h"
#include "engine/core/JQTradeManagerInterfaces.h"
#include "platform/ObserverToken.h"
#include "platform/SerialQueue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

class JQSubAccount;

// The user-defaults key that asks the next start to empty the quote stores.
inline constexpr const char* kJQServiceShouldCleanupLocalQuoteData = "kJQServiceShouldCleanupLocalQuoteData";
inline constexpr const char* kJQNotifyShouldCheckToUpdateStockList = "kJQNotifyShouldCheckToUpdateStockList";

struct JQTradeServiceParts {
  using HandlerProvider = std::function<std::shared_ptr<JQBaseHandler>(bool simulated)>;

  std::function<std::shared_ptr<JQBaseHandler>(std::shared_ptr<platform::SerialQueue>)> makeQuoteHandler;
  // The after-login steps of the quote handler made above, asked for by a
  // trade-session push; called on the trade queue.
  std::function<void(JQBaseHandler& quoteHandler)> quoteUserDidLogined;
  std::function<std::shared_ptr<JQHTradeManangerInterface>(HandlerProvider)> makeHTradeManager;
  std::function<std::shared_ptr<JQUTradeManangerInterface>(std::function<std::shared_ptr<JQBaseHandler>()>)>
      makeUTradeManager;
  // The trading-time controller and the chart-data controller: empty both
  // stores (before they open), open them, and their summed size in bytes.
  std::function<void()> cleanupLocalQuoteStores;
  std::function<void()> openQuoteStores;
  std::function<uint64_t()> localQuoteStoresSize;
  // The short data connection: start one for an environment; stop it.
  std::function<void(bool testEnvironment)> startShortHandler;
  std::function<void()> stopShortHandler;
  // The utility queue, when the parts above must share it from the start
  // (the trading-time controller runs on it); else made on first use.
  std::shared_ptr<platform::SerialQueue> utilityQueue;
};

class JQTradeService {
 public:
  using TradeManager =
      std::variant<std::monostate, std::shared_ptr<JQHTradeManangerInterface>, std::shared_ptr<JQUTradeManangerInterface>>;

  // Only before the first tradeService().
  static void setParts(JQTradeServiceParts parts);
  static JQTradeService& tradeService();

  JQTradeService(const JQTradeService&) = delete;
  JQTradeService& operator=(const JQTradeService&) = delete;

  const std::shared_ptr<JQOrderHandler>& orderHandler() const { return orderHandler_; }
  const std::shared_ptr<JQBaseHandler>& quoteHandler() const { return quoteHandler_; }
  std::shared_ptr<JQSimulationHandler> simulationHandler() const { return nullptr; }
  const std::shared_ptr<JQNetConnectionManager>& netConnectionManager() const { return netConnectionManager_; }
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

  TradeManager tradeManangerForSubAccount(const std::shared_ptr<JQSubAccount>& account) const;
  // Base64 of the encrypted session record; nullopt when it cannot be built.
  std::optional<std::string> webSessionKey() const;
  // The in-application page URL; every query value is percent-encoded.
  std::optional<std::string> urlForPageID(int pageID) const;
  std::shared_ptr<platform::SerialQueue> utility_queue();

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
  std::shared_ptr<platform::SerialQueue> orderQueue_;
  std::shared_ptr<platform::SerialQueue> quoteQueue_;
  std::shared_ptr<JQOrderHandler> orderHandler_;
  std::shared_ptr<JQBaseHandler> quoteHandler_;
  std::shared_ptr<JQNetConnectionManager> netConnectionManager_;
  std::shared_ptr<JQUTradeManangerInterface> usTradeMananger_;
  std::shared_ptr<JQHTradeManangerInterface> hkTradeMananger_;
  std::shared_ptr<JQHTradeManangerInterface> hkSimulationMananger_;
  platform::ObserverToken stockListToken_;

  std::mutex mutex_;
  std::shared_ptr<platform::SerialQueue> utilityQueue_;
  // The environment of the running short connection (test flag), if any.
  std::optional<bool> shortHandlerTestEnvironment_;
};

// 0 "NotReachable", 1 "ReachableViaWiFi", 2 "ReachableViaWWAN", else "unknown".
std::string NSStringFromNetworkStatus(int status);
