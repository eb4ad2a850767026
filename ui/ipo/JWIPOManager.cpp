/*
 * Sends the IPO requests and carries their replies into the models, the store and the
 * notifications the screens listen to. Each request goes out through netClient_ with a callback
 * that picks a success or a failure handler; the success handler then tests the reply's own result
 * and hands a nonzero one to the failure handler. List and records requests carry a serial number,
 * so an overtaken reply is ignored, while replies to user actions are applied in whatever order
 * they arrive. After an accepted subscription, change or withdrawal the models are updated at
 * once, and the list is then asked for again.
 */
#include "ui/ipo/JWIPOManager.h"

#include <nlohmann/json.hpp>

#include <mutex>

#include "engine/core/JQNetConnectionManager.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "ui/ipo/JWIPOData.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/kit/JWStatusMessage.h"
#include "ui/uikit/Localization.h"

using jwipojson::Json;

namespace {

// Guards the shared slot: sharedInstance() and both ends of Shared's life take it.
std::mutex& sharedMutex() {
  static std::mutex m;
  return m;
}
// The application's manager and the holder that made it so.
struct IpoSharedSlot {
  // Weak, so the slot does not keep the manager alive; lock() gives null once its last owner lets
  // go.
  std::weak_ptr<JWIPOManager> manager;
  // Identifies the Shared that filled the slot. It is compared, never dereferenced.
  const void* holder = nullptr;
};
IpoSharedSlot& sharedSlot() {
  static auto* slot = new IpoSharedSlot;  // lives for the process
  return *slot;
}

void post(const char* name) { platform::NotificationCenter::defaultCenter().post(name); }

// The reply's "result"; a reply without one is malformed and reads as -1, a failure.
int64_t resultOf(const Json& reply) {
  const Json* r = jwipojson::member(reply, "result");
  // The kind is tested first because integer() reads a missing value, null or an object as 0,
  // which here would mean success.
  if (!r || !(r->is_number() || r->is_string())) return -1;
  return jwipojson::integer(r);
}

// The code goes into the description too: code 5 with "editSubscribe failed from server" gives
// "editSubscribe failed from server (5)".
JWIPOError serverError(const char* domain, int64_t code) {
  return JWIPOError{domain, code, std::string(domain) + " (" + std::to_string(code) + ")"};
}

std::string describe(const std::optional<JWIPOError>& error) {
  // Happens when a callback brings neither a reply nor an error, which the request methods also
  // treat as a failure.
  if (!error) return "(null)";
  return error->description.empty() ? error->domain + " (" + std::to_string(error->code) + ")" : error->description;
}

}  // namespace

std::shared_ptr<JWIPOManager> JWIPOManager::sharedInstance() {
  std::lock_guard lock(sharedMutex());
  return sharedSlot().manager.lock();
}

JWIPOManager::Shared::Shared(const std::shared_ptr<JWIPOManager>& manager) {
  std::lock_guard lock(sharedMutex());
  sharedSlot() = IpoSharedSlot{manager, this};
}

JWIPOManager::Shared::~Shared() {
  std::lock_guard lock(sharedMutex());
  // When two holders overlap, the later one owns the slot, so the end of the earlier one must
  // leave it alone. The end of the later one empties the slot and does not bring the earlier
  // manager back.
  if (sharedSlot().holder == this) sharedSlot() = IpoSharedSlot{};
}

JWIPOManager::JWIPOManager(std::shared_ptr<JWIPONetworkClient> client)
    : netClient_(client ? std::move(client)
                        : std::make_shared<JWIPONetworkClient>(JWIPONetworkClient::defaultBaseURL())) {
  // The store exists, and hears of logouts, from now on.
  JWIPOData::sharedInstance();
  logoutToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyServiceLogoutResponsed, nullptr, [this](const platform::Notification&) { logoutResponsed(); });
}

JWIPOManager::~JWIPOManager() {
  // No reply and no retry may reach a manager that is gone.
  retry_.cancel();
  // The callbacks capture a bare `this`, and the client may have other owners that keep it alive,
  // so letting go of netClient_ would not be enough.
  netClient_->cancelAll();
}

void JWIPOManager::logoutResponsed() {
  // Nothing asked for the previous user may reach the next one.
  netClient_->cancelAll();
  retry_.cancel();
  // With the serials moved on, a list or records reply that still gets through counts as outdated
  // and is ignored.
  ++listRequestSerial_;
  ++recordsRequestSerial_;
  // The failures were the previous user's. Left standing, they would make listRequestFailed() true
  // before the next user has asked for anything, and use up retries.
  ipoStockListRequestTimes_ = 0;
  recordsRequestFailed_ = false;
}

// ---- activation

bool JWIPOManager::shouldFetchOnActivation(uint64_t launchTimeInterval, uint64_t becomeActiveTimeInterval) {
  // Unsigned on purpose: a clock set back makes a huge difference, and fetches.
  return becomeActiveTimeInterval - launchTimeInterval > kActivationQuietSeconds;
}

void JWIPOManager::applicationDidBecomeActive(uint64_t launchTimeInterval, uint64_t becomeActiveTimeInterval) {
  // The limit itself is still quiet: launched at 1000, an activation at 15400 is exactly 14400
  // seconds later and does not fetch, one at 15401 does.
  if (shouldFetchOnActivation(launchTimeInterval, becomeActiveTimeInterval)) requestIpoStockList();
}

void JWIPOManager::observeApplicationTimes(platform::Observable& application,
                                           std::function<uint64_t()> launchTimeInterval,
                                           std::function<uint64_t()> becomeActiveTimeInterval) {
  // observe() runs before its result is assigned, so without this reset the old and the new
  // observation would stand side by side for a moment.
  activationToken_.reset();
  // Initial makes the handler run for the current value as well, so this call can itself start a
  // list request. The handler ignores the change it is given and reads both times through the
  // getters.
  activationToken_ = application.observe(
      "becomeActiveTimeInterval", platform::ObservingOptions::Initial | platform::ObservingOptions::New,
      [this, launch = std::move(launchTimeInterval),
       active = std::move(becomeActiveTimeInterval)](const platform::ObservedChange&) {
        applicationDidBecomeActive(launch(), active());
      });
}

// ---- requests

void JWIPOManager::requestIpoStockList() {
  // The callback keeps this number and compares it with the latest. If requests 4 and 5 are under
  // way, reply 4 is ignored even when it comes last. An ignored reply counts neither as a success
  // nor as a failure, so the retry count stays as it is.
  const uint64_t serial = ++listRequestSerial_;
  netClient_->getIPOStockList({}, [this, serial](std::optional<Json> reply, std::optional<JWIPOError> error) {
    if (serial != listRequestSerial_) {
      LOG_INFO("IPO list reply of an older request ignored");
      return;
    }
    if (reply && !error) {
      successIpoStockListResponse(*reply);
    } else {
      failedIpoStockListResponse(error);
    }
  });
}

void JWIPOManager::subscribeIPOStock(const std::shared_ptr<JWIPOStock>& stock) {
  if (!stock) return;
  // The callback shares ownership of the stock, which therefore outlives a new list that replaces
  // it in the store before the reply comes.
  netClient_->subscribeIPOStock(*stock, [this, stock](std::optional<Json> reply, std::optional<JWIPOError> error) {
    if (reply && !error) {
      successSubscribeIPOStockResponse(*reply, stock);
    } else {
      failedSubscribeIPOStockResponse(error, stock);
    }
  });
}

void JWIPOManager::editSubscribeWithStock(const std::shared_ptr<JWIPOStock>& stock, const std::string& newQuant) {
  if (!stock) return;
  // The new quantity travels with the callback and is written to the stock once the server has
  // accepted it, so a refusal leaves the old one in place.
  netClient_->editSubscribeWithTradeID(
      stock->tidStr(), newQuant, [this, stock, newQuant](std::optional<Json> reply, std::optional<JWIPOError> error) {
        if (reply && !error) {
          successEditSubscribeResponse(*reply, stock, newQuant);
        } else {
          failedEditSubscribeResponse(error, stock, newQuant);
        }
      });
}

void JWIPOManager::cancelSubscribeWithStock(const Subscription& object, const std::string& tradeId) {
  // The server goes by tradeId alone. `object` may hold a null pointer: the success handler tests
  // it before use.
  netClient_->cancelSubscribeWithTradeID(
      tradeId, [this, object, tradeId](std::optional<Json> reply, std::optional<JWIPOError> error) {
        if (reply && !error) {
          successCancelSubscribeResponse(*reply, object, tradeId);
        } else {
          failedCancelSubscribeResponse(error, object, tradeId);
        }
      });
}

void JWIPOManager::requestSubscribedListWithPage(int32_t page) {
  const uint64_t serial = ++recordsRequestSerial_;
  // Pages below 1 are mapped before the conversion to unsigned, where -1 would become 4294967295.
  // The handlers still get the page as the caller gave it, for the log.
  netClient_->requestSubscribedListWithPage(
      page <= 0 ? 1u : uint32_t(page), [this, serial, page](std::optional<Json> reply, std::optional<JWIPOError> error) {
        if (serial != recordsRequestSerial_) {
          LOG_INFO("IPO records reply of an older request ignored");
          return;
        }
        if (reply && !error) {
          successRequestSubscribedListResponse(*reply, page);
        } else {
          failedRequestSubscribedListResponse(error, page);
        }
      });
}

void JWIPOManager::deleteSubscribeHistoryWithOrder(const std::shared_ptr<JWIPOOrder>& order,
                                                   const std::string& tradeId) {
  // The trade ID tells the server which record to delete; `order` tells the success handler which
  // one to take out of the store.
  netClient_->deleteSubscribeHistoryWithTradeID(
      tradeId, [this, order, tradeId](std::optional<Json> reply, std::optional<JWIPOError> error) {
        if (reply && !error) {
          successDeleteSubscribeHistoryResponse(*reply, order, tradeId);
        } else {
          failedDeleteSubscribeHistoryResponse(error, order, tradeId);
        }
      });
}

void JWIPOManager::showTipsMessage(const std::optional<std::string>& action, bool isSuccess) {
  if (!action || action->empty()) return;
  JWStatusMessage message;
  // The action and the outcome are looked up as two separate keys and then joined.
  message.setMessage(uikit::localized(*action) + uikit::localized(isSuccess ? "成功" : "失败"));
  message.setMessageType(isSuccess ? JWStatusMessageTypeSuccess : JWStatusMessageTypeFailure);
  JWStatusBarWindow::displayMessage(message);
}

// ---- list

void JWIPOManager::successIpoStockListResponse(const Json& reply) {
  const int64_t result = resultOf(reply);
  if (result != 0) {
    LOG_ERROR("requestIpoStockList errorCode = [{}]", result);
    failedIpoStockListResponse(serverError("requestIpoStockList failed from server", result));
    return;
  }
  // Cleared before parsing, because parsing posts the success notification and a screen that then
  // asks listRequestFailed() should get false.
  ipoStockListRequestTimes_ = 0;
  parseIPOStockListResponse(reply);
}

void JWIPOManager::failedIpoStockListResponse(const std::optional<JWIPOError>& error) {
  LOG_ERROR("requestIpoStockList failed:[{}]", describe(error));
  // Counted before the post, so that a screen answering it already finds listRequestFailed() true.
  ++ipoStockListRequestTimes_;
  post(kNotifyEnableSubscribeUpdateFailed);
  // With a limit of 11, the first ten failures in a row each start the timer and the eleventh does
  // not. Failures of later requests go on counting without a retry until a reply with result 0 or
  // a logout clears the count.
  if (ipoStockListRequestTimes_ < kListRetryLimit) {
    retry_ = platform::Timer::oneShot(platform::mainQueue(), platform::Seconds(kListRetryDelay),
                                      [this] { requestIpoStockList(); });
  }
}

std::optional<std::vector<std::shared_ptr<JWIPOStock>>> JWIPOManager::stocksOfListReply(const Json& reply) {
  const Json* all = jwipojson::member(reply, "stock_all");
  // nullopt keeps a malformed reply apart from an empty list: an empty object gives an empty
  // vector, which does clear the store's list.
  if (!all || !all->is_object()) return std::nullopt;
  std::vector<std::shared_ptr<JWIPOStock>> stocks;
  // Json is an ordered type, so this loop follows the order of the reply's text; the member names
  // play no part.
  for (const auto& [name, issue] : all->items()) {
    if (!issue.is_object()) continue;
    // An issue shown with a made-up state or quantity offers actions the
    // user never had: it is left out.
    if (const auto problem = jwipojson::problemOfIssue(issue)) {
      LOG_WARN("IPO issue dropped: {}", *problem);
      continue;
    }
    stocks.push_back(JWIPOStock::stockWithJSON(issue));
  }
  return stocks;
}

std::vector<std::shared_ptr<JWIPOOrder>> JWIPOManager::ordersOfRecordsReply(const Json& reply) {
  std::vector<std::shared_ptr<JWIPOOrder>> orders;
  const Json* list = jwipojson::member(reply, "order_list");
  // A reply without the array counts as one with no records, where stocksOfListReply() gives
  // nullopt instead.
  if (!list || !list->is_array()) {
    LOG_WARN("IPO records reply without an array \"order_list\"");
    return orders;
  }
  for (const auto& record : *list) {
    if (!record.is_object()) continue;
    if (const auto problem = jwipojson::problemOfRecord(record)) {
      LOG_WARN("IPO record dropped: {}", *problem);
      continue;
    }
    orders.push_back(JWIPOOrder::orderWithJSON(record));
  }
  return orders;
}

bool JWIPOManager::parseIPOStockListResponse(const Json& reply) {
  auto stocks = stocksOfListReply(reply);
  if (!stocks) {
    LOG_WARN("IPO list reply without an object \"stock_all\"; the list stays");
    return false;
  }
  // The store changes before the post, since screens that hear it read the list from there.
  JWIPOData::sharedInstance()->setEnableSubscribeStocks(std::move(*stocks));
  post(kNotifyEnableSubscribeUpdateSuccess);
  return true;
}

// ---- subscription

void JWIPOManager::successSubscribeIPOStockResponse(const Json& reply, const std::shared_ptr<JWIPOStock>& stock) {
  const int64_t result = resultOf(reply);
  if (result != 0) {
    LOG_ERROR("subscribeIPOStock errorCode = [{}], stockCode = [{}]", result, stock->code());
    // The failure handler shows the notice, so this path has to return; going on would report both
    // outcomes.
    failedSubscribeIPOStockResponse(serverError("subscribeIPOStock failed from server", result), stock);
    return;
  }
  // The model changes before the post, so screens show the subscription without waiting for the
  // list. The request at the end then brings the server's own figures.
  stock->setOrderQuant(stock->localSubscribeQuant());
  stock->setStockState(0);
  post(kNotifyEnableSubscribeUpdateSuccess);
  showTipsMessage("认购申请", true);
  requestIpoStockList();
}

void JWIPOManager::failedSubscribeIPOStockResponse(const std::optional<JWIPOError>& error,
                                                   const std::shared_ptr<JWIPOStock>& stock) {
  // Reached without a usable reply as well as with a nonzero result. `stock` must not be null,
  // which subscribeIPOStock() sees to; its quantity and state stay as they were.
  LOG_ERROR("subscribeIPOStock failed:[{}], stockCode = [{}]", describe(error), stock->code());
  showTipsMessage("认购申请", false);
}

// ---- modification

void JWIPOManager::successEditSubscribeResponse(const Json& reply, const std::shared_ptr<JWIPOStock>& stock,
                                                const std::string& newQuant) {
  const int64_t result = resultOf(reply);
  if (result != 0) {
    LOG_ERROR("editSubscribe errorCode = [{}], tradeId = [{}], newQuant = [{}]", result, stock->tidStr(), newQuant);
    failedEditSubscribeResponse(serverError("editSubscribe failed from server", result), stock, newQuant);
    return;
  }
  // This is the quantity that was sent, not the stock's localSubscribeQuant as after a new
  // subscription.
  stock->setOrderQuant(newQuant);
  stock->setStockState(0);
  post(kNotifyEnableSubscribeUpdateSuccess);
  showTipsMessage("更改认购", true);
  requestIpoStockList();
}

void JWIPOManager::failedEditSubscribeResponse(const std::optional<JWIPOError>& error,
                                               const std::shared_ptr<JWIPOStock>& stock, const std::string& newQuant) {
  LOG_ERROR("editSubscribe failed:[{}], tradeId = [{}], newQuant = [{}]", describe(error), stock->tidStr(), newQuant);
  showTipsMessage("更改认购", false);
}

// ---- withdrawal

void JWIPOManager::successCancelSubscribeResponse(const Json& reply, const Subscription& object,
                                                  const std::string& tradeId) {
  const int64_t result = resultOf(reply);
  if (result != 0) {
    LOG_ERROR("cancelSubscribe errorCode = [{}], tradeId = [{}]", result, tradeId);
    failedCancelSubscribeResponse(serverError("cancelSubscribe failed from server", result), object, tradeId);
    return;
  }
  // A withdrawal starts from a listed issue or from a record, and the variant tells which. The
  // first case touches the stock and the list; the second also touches the record and asks for the
  // records again.
  if (const auto* stock = std::get_if<std::shared_ptr<JWIPOStock>>(&object)) {
    if (*stock) (*stock)->cancelOrder();
    post(kNotifyEnableSubscribeUpdateSuccess);
    requestIpoStockList();
  } else if (const auto* order = std::get_if<std::shared_ptr<JWIPOOrder>>(&object)) {
    if (*order) (*order)->cancelOrder();
    post(kNotifySubscribeHistoryUpdateSuccess);
    if (*order) {
      // The record and the listed issue are separate objects, so the issue is found by its code
      // and withdrawn too; otherwise it would look subscribed until the next list reply. Finding
      // none is normal, as the issue may have left the list.
      if (auto listed = JWIPOData::sharedInstance()->retrieveIPOStockWithCode((*order)->stockCodeStr())) {
        listed->cancelOrder();
      }
    }
    post(kNotifyEnableSubscribeUpdateSuccess);
    requestIpoStockList();
    requestSubscribedListWithPage(1);
  }
  showTipsMessage("撤回认购", true);
}

void JWIPOManager::failedCancelSubscribeResponse(const std::optional<JWIPOError>& error, const Subscription&,
                                                 const std::string& tradeId) {
  // Neither the stock nor the record is touched, so the subscription goes on showing as it was.
  LOG_ERROR("cancelSubscribe failed:[{}], tradeId = [{}]", describe(error), tradeId);
  showTipsMessage("撤回认购", false);
}

// ---- records

void JWIPOManager::successRequestSubscribedListResponse(const Json& reply, int32_t page) {
  const int64_t result = resultOf(reply);
  if (result != 0) {
    LOG_ERROR("RequestSubscribedList errorCode = [{}], page = [{}]", result, page);
    failedRequestSubscribedListResponse(serverError("RequestSubscribedList failed from server", result), page);
    return;
  }
  parseSubscribedListResponse(reply);
}

void JWIPOManager::failedRequestSubscribedListResponse(const std::optional<JWIPOError>& error, int32_t page) {
  LOG_ERROR("RequestSubscribedList failed:[{}], page = [{}]", describe(error), page);
  // Set before the post, for screens that ask on hearing it. The records in the store stay, and
  // unlike the list no timer asks again.
  recordsRequestFailed_ = true;
  post(kNotifySubscribeHistoryUpdateFailed);
}

void JWIPOManager::parseSubscribedListResponse(const Json& reply) {
  auto* store = JWIPOData::sharedInstance().get();
  recordsRequestFailed_ = false;
  // The reply's records go into a new object that takes the place of the old one, so earlier
  // records are replaced, not added to.
  auto userData = std::make_shared<JWUserIposData>();
  // Stored while still empty, so that observers of "userData.subscribeOrders" can follow the new
  // object before its orders are set.
  store->setUserData(userData);
  userData->setSubscribeOrders(ordersOfRecordsReply(reply));
  post(kNotifySubscribeHistoryUpdateSuccess);
}

// ---- deletion

void JWIPOManager::successDeleteSubscribeHistoryResponse(const Json& reply, const std::shared_ptr<JWIPOOrder>& order,
                                                         const std::string& tradeId) {
  const int64_t result = resultOf(reply);
  if (result != 0) {
    LOG_ERROR("DeleteSubscribeHistory errorCode = [{}], tradeId = [{}]", result, tradeId);
    failedDeleteSubscribeHistoryResponse(serverError("DeleteSubscribeHistory failed from server", result), order,
                                         tradeId);
    return;
  }
  // The records object is taken from the store now, not kept since the request, because a records
  // reply in between puts a new one there. Removing the record here is the whole update: no new
  // request follows.
  if (auto userData = JWIPOData::sharedInstance()->userData()) userData->removeSubscribeOrder(order.get());
  showTipsMessage("删除认购记录", true);
  post(kNotifySubscribeHistoryUpdateSuccess);
}

void JWIPOManager::failedDeleteSubscribeHistoryResponse(const std::optional<JWIPOError>& error,
                                                        const std::shared_ptr<JWIPOOrder>&,
                                                        const std::string& tradeId) {
  // The record stays in the store, so the user still sees it and can try again.
  LOG_ERROR("DeleteSubscribeHistory failed:[{}], tradeId = [{}]", describe(error), tradeId);
  showTipsMessage("删除认购记录", false);
}
