#pragma once

// The request logic of IPO subscription: the list of issues open for
// subscription (retried after failures), subscription, modification,
// withdrawal, the records and their deletion. Replies change the models and
// the store, the screens hear of it by notification, and every user action
// ends in a status-bar notice. The application delegate makes the
// program's manager and hands it to the IPO screens (registerIpoScreens),
// which hand it to what they make; sharedInstance() is that manager.
//
//   manager->requestIpoStockList();
//
// Requests under way belong to the user who asked: list and records
// requests are numbered and only the latest one's reply is applied, and a
// logout drops every reply still to come and the pending retry. Main thread
// only; replies arrive on the main queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/Observable.h"
#include "platform/ObserverToken.h"
#include "platform/Timer.h"
#include "ui/ipo/JWIPONetworkClient.h"
#include "ui/ipo/JWIPOOrder.h"
#include "ui/ipo/JWIPOStock.h"

// Posted on the main queue without object or userInfo.
inline constexpr const char* kNotifyEnableSubscribeUpdateSuccess = "kNotifyEnableSubscribeUpdateSuccess";
inline constexpr const char* kNotifySubscribeHistoryUpdateSuccess = "kNotifySubscribeHistoryUpdateSuccess";
// A list or records request failed, so the screens can tell a failure from
// an empty answer.
inline constexpr const char* kNotifyEnableSubscribeUpdateFailed = "kNotifyEnableSubscribeUpdateFailed";
inline constexpr const char* kNotifySubscribeHistoryUpdateFailed = "kNotifySubscribeHistoryUpdateFailed";

class JWIPOManager {
 public:
  // A failed list request is asked again after this long, while fewer than
  // this many failures came in a row before it.
  static constexpr double kListRetryDelay = 10.0;
  static constexpr int32_t kListRetryLimit = 11;
  // An activation this long after launch, or less, does not fetch the list.
  static constexpr uint64_t kActivationQuietSeconds = 14400;

  using Subscription = std::variant<std::shared_ptr<JWIPOStock>, std::shared_ptr<JWIPOOrder>>;

  // The application's manager: the one the application delegate made last,
  // while that delegate lives; none otherwise.
  static std::shared_ptr<JWIPOManager> sharedInstance();
  // Makes `manager` the application's while it lives and no later one was
  // made; the application delegate keeps one beside its manager.
  class Shared {
   public:
    explicit Shared(const std::shared_ptr<JWIPOManager>& manager);
    ~Shared();
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
  };

  // Without a client, one for the configured web host and the engine's session.
  explicit JWIPOManager(std::shared_ptr<JWIPONetworkClient> client = nullptr);
  virtual ~JWIPOManager();
  JWIPOManager(const JWIPOManager&) = delete;
  JWIPOManager& operator=(const JWIPOManager&) = delete;

  JWIPONetworkClient& netClient() const { return *netClient_; }
  // List failures since the last list reply whose result was 0.
  int32_t ipoStockListRequestTimes() const { return ipoStockListRequestTimes_; }
  bool retryPending() const { return retry_.isActive(); }
  // Whether the latest list, or records, request failed (until one succeeds).
  bool listRequestFailed() const { return ipoStockListRequestTimes_ > 0; }
  bool recordsRequestFailed() const { return recordsRequestFailed_; }

  virtual void requestIpoStockList();
  // Subscribes the stock's localSubscribeQuant.
  void subscribeIPOStock(const std::shared_ptr<JWIPOStock>& stock);
  void editSubscribeWithStock(const std::shared_ptr<JWIPOStock>& stock, const std::string& newQuant);
  void cancelSubscribeWithStock(const Subscription& object, const std::string& tradeId);
  // Page 0 or below asks for page 1.
  void requestSubscribedListWithPage(int32_t page);
  void deleteSubscribeHistoryWithOrder(const std::shared_ptr<JWIPOOrder>& order, const std::string& tradeId);
  // The action text followed by "成功" or "失败" at the status bar; nothing without a text.
  static void showTipsMessage(const std::optional<std::string>& action, bool isSuccess);

  // ---- activation: from 4 hours after launch on, each activation fetches the list
  static bool shouldFetchOnActivation(uint64_t launchTimeInterval, uint64_t becomeActiveTimeInterval);
  // The application became active (whole seconds since 1970, both).
  void applicationDidBecomeActive(uint64_t launchTimeInterval, uint64_t becomeActiveTimeInterval);
  // Follows the application's "becomeActiveTimeInterval" from now on (the
  // current value at once), reading both times through the getters. The
  // observation ends with the manager or the next call.
  void observeApplicationTimes(platform::Observable& application, std::function<uint64_t()> launchTimeInterval,
                               std::function<uint64_t()> becomeActiveTimeInterval);

  // ---- reply handlers
  void successIpoStockListResponse(const jwipojson::Json& reply);
  void failedIpoStockListResponse(const std::optional<JWIPOError>& error);
  void successSubscribeIPOStockResponse(const jwipojson::Json& reply, const std::shared_ptr<JWIPOStock>& stock);
  void failedSubscribeIPOStockResponse(const std::optional<JWIPOError>& error, const std::shared_ptr<JWIPOStock>& stock);
  void successEditSubscribeResponse(const jwipojson::Json& reply, const std::shared_ptr<JWIPOStock>& stock,
                                    const std::string& newQuant);
  void failedEditSubscribeResponse(const std::optional<JWIPOError>& error, const std::shared_ptr<JWIPOStock>& stock,
                                   const std::string& newQuant);
  void successCancelSubscribeResponse(const jwipojson::Json& reply, const Subscription& object,
                                      const std::string& tradeId);
  void failedCancelSubscribeResponse(const std::optional<JWIPOError>& error, const Subscription& object,
                                     const std::string& tradeId);
  void successRequestSubscribedListResponse(const jwipojson::Json& reply, int32_t page);
  void failedRequestSubscribedListResponse(const std::optional<JWIPOError>& error, int32_t page);
  void successDeleteSubscribeHistoryResponse(const jwipojson::Json& reply, const std::shared_ptr<JWIPOOrder>& order,
                                             const std::string& tradeId);
  void failedDeleteSubscribeHistoryResponse(const std::optional<JWIPOError>& error,
                                            const std::shared_ptr<JWIPOOrder>& order, const std::string& tradeId);
  // The list into the store; false when "stock_all" is no object (nothing changes).
  bool parseIPOStockListResponse(const jwipojson::Json& reply);
  void parseSubscribedListResponse(const jwipojson::Json& reply);

  // The issues of a list reply that can be shown, in the reply's order, and
  // the records of a records reply; each one dropped is logged with why.
  // nullopt when "stock_all" is not an object.
  static std::optional<std::vector<std::shared_ptr<JWIPOStock>>> stocksOfListReply(const jwipojson::Json& reply);
  static std::vector<std::shared_ptr<JWIPOOrder>> ordersOfRecordsReply(const jwipojson::Json& reply);

 private:
  void logoutResponsed();

  std::shared_ptr<JWIPONetworkClient> netClient_;
  int32_t ipoStockListRequestTimes_ = 0;
  bool recordsRequestFailed_ = false;
  // Numbers of the latest list and records requests.
  uint64_t listRequestSerial_ = 0;
  uint64_t recordsRequestSerial_ = 0;
  platform::Timer retry_;
  platform::ObserverToken logoutToken_;
  platform::ObserverToken activationToken_;
};
