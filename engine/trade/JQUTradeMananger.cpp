/*
 * Sends the US trade requests as length-prefixed JSON and applies the replies and pushes to the US
 * sub-account. A reply is parsed and checked by its decode method, and changes to the account are
 * handed to the main queue as a block. Today's positions, executions and orders arrive page by
 * page: one JQUPageLoad travels as user data from request to reply, and the account's list is
 * replaced after the last page. Pushes merge into that list instead. Orders and executions try an
 * indexed merge first, whose state in pushLists_ is used inside main-queue blocks.
 */
#include "engine/trade/JQUTradeMananger.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQAppData.h"
#include "engine/core/JQBaseHandler.h"
#include "engine/core/JQCalendar.h"
#include "engine/core/JQCommands.h"
#include "engine/core/JQModelValues.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQPosition.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQTrade.h"
#include "engine/core/JQUserData.h"
#include "engine/quote/JQStockMananger.h"
#include "engine/trade/DateSortedList.h"
#include "engine/trade/JQTradeNotifications.h"
#include "platform/JsonInput.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using json = nlohmann::json;
using Models = std::vector<std::shared_ptr<JQBaseModel>>;

// Falls back to 0 when there is no data or no user; the requests are then still written, with
// UserId 0.
uint64_t currentUsUserID(const JQAppData* data) {
  auto user = data ? data->user() : nullptr;
  return user ? user->userID() : 0;
}

// "Result" as the whole integer: absent is 0 (success); nullopt when it is
// not an integer (the reply cannot be read).
std::optional<int64_t> resultOf(const json& reply) {
  auto it = reply.find("Result");
  if (it == reply.end()) return 0;
  // is_number_integer() is true for unsigned values as well, so the unsigned case has to be tested
  // first.
  if (it->is_number_unsigned()) {
    const uint64_t v = it->get<uint64_t>();
    // Clamped rather than cast: 2^64 - 1 would otherwise turn into -1, a code that orderMakeDecode
    // handles in its own way.
    return v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                             : static_cast<int64_t>(v);
  }
  if (it->is_number_integer()) return it->get<int64_t>();
  return std::nullopt;
}

// An absent text and an empty one look the same here; a caller that has to tell them apart asks
// hasErrDesc.
std::string errDescOf(const json& reply) {
  auto it = reply.find("ErrDesc");
  return (it != reply.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

bool hasErrDesc(const json& reply) {
  auto it = reply.find("ErrDesc");
  return it != reply.end() && it->is_string();
}

// A key without a usable value reads as 0, so a figure missing from an account reply overwrites
// the previous one with 0.
int64_t int64Of(const json& dictionary, const char* key) { return jqmodel::int64Value(dictionary, key).value_or(0); }

// The reply's "List": an empty array when absent; nullptr when it is
// something other than an array.
const json* listOf(const json& reply) {
  // Static because a pointer to it is returned. In the other case the pointer leads into `reply`,
  // which must outlive its use.
  static const json kEmpty = json::array();
  auto it = reply.find("List");
  if (it == reply.end()) return &kEmpty;
  return it->is_array() ? &*it : nullptr;
}

const char* decoderName(JQUPageLoad::Kind kind) {
  switch (kind) {
    case JQUPageLoad::Kind::kPositions: return "positionsRequestDecode";
    case JQUPageLoad::Kind::kTrades: return "tradesRequestDecode";
    case JQUPageLoad::Kind::kOrders: return "ordersRequestDecode";
  }
  return "";
}

uint16_t pageCommand(JQUPageLoad::Kind kind) {
  switch (kind) {
    case JQUPageLoad::Kind::kPositions: return JQUTradeCommandPositions;
    case JQUPageLoad::Kind::kTrades: return JQUTradeCommandTrades;
    case JQUPageLoad::Kind::kOrders: return JQUTradeCommandOrders;
  }
  return 0;
}

// The models find their stocks in `store`.
std::shared_ptr<JQBaseModel> modelFor(JQUPageLoad::Kind kind, const json& entry, JQAppStore& store) {
  switch (kind) {
    case JQUPageLoad::Kind::kPositions: {
      auto p = std::make_shared<JQPosition>();
      p->initWithDictionary(entry, store);
      return p;
    }
    case JQUPageLoad::Kind::kTrades: {
      auto t = std::make_shared<JQTrade>();
      t->initWithDictionary(entry, store);
      return t;
    }
    case JQUPageLoad::Kind::kOrders: {
      // Built as the US type, which orderRefusal, orderMake and orderEdit require by dynamic cast,
      // although the account's list holds it as JQOrder.
      auto o = std::make_shared<JQUOrder>();
      o->initWithDictionary(entry, store);
      return o;
    }
  }
  return nullptr;
}

// One model per object of the list, in order; entries of another type are
// logged and skipped.
Models modelsOf(JQUPageLoad::Kind kind, const json& list, JQAppStore& store) {
  Models out;
  out.reserve(list.size());
  for (const auto& entry : list) {
    if (!entry.is_object()) {
      LOG_WARN("US trade list entry is not an object, skipped");
      continue;
    }
    out.push_back(modelFor(kind, entry, store));
  }
  return out;
}

// Gives the models that are a T, in their old order, and leaves out the rest. The vector is new
// but the models are shared with the source, so a change to one shows in both.
template <class T>
std::vector<std::shared_ptr<T>> typed(const Models& models) {
  std::vector<std::shared_ptr<T>> out;
  out.reserve(models.size());
  for (const auto& m : models)
    if (auto t = std::dynamic_pointer_cast<T>(m)) out.push_back(std::move(t));
  return out;
}

// The sort is stable, so executions of equal date stay in the order in which they were received or
// merged.
template <class List>
void sortTradesAsc(List& trades) {
  std::stable_sort(trades.begin(), trades.end(),
                   [](const auto& a, const auto& b) { return a->compareDateAsc(*b) < 0; });
}

// Stable as well: an order that replaceOrAppend has just moved to the end comes last among the
// orders of its date.
template <class List>
void sortOrdersDesc(List& orders) {
  std::stable_sort(orders.begin(), orders.end(),
                   [](const auto& a, const auto& b) { return a->compareDateDesc(*b) < 0; });
}

// Removes the first element equal to `item`, then appends `item`.
template <class List>
void replaceOrAppend(List& list, typename List::value_type item) {
  // The match is erased and not overwritten, so a replaced item moves to the end: A, B, C with a
  // new B becomes A, C, B. `item` is held by value, so erasing its equal cannot destroy it.
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e->isEqual(*item); });
  if (it != list.end()) list.erase(it);
  list.push_back(std::move(item));
}

using USOrderList = DateSortedList<JQOrder, DateOrder::NewestFirst>;
using USTradeList = DateSortedList<JQTrade, DateOrder::OldestFirst>;

// One push merged in place: each pushed item's equal goes, from the list or
// from what this push already appended, and the item is appended; finish()
// then places the appended items as the sort after the plain merge would.
template <class Sorted, class Model>
bool appendEachPushed(Sorted& sorted, typename Sorted::List& list, const std::vector<std::shared_ptr<Model>>& pushed,
                      const std::string& (*key)(const Model&)) {
  // Works directly on the account's list, so it must live inside the edit callback that supplies
  // `list`.
  typename Sorted::Merge merge(sorted, list);
  auto& appended = merge.added();
  for (const auto& item : pushed) {
    // Refers to the string inside the model; `pushed` keeps that model alive while elements are
    // erased below.
    const std::string& id = key(*item);
    // Looks at this push's own items first. A push of A1, B, A2, where A1 and A2 share an ID,
    // leaves B, A2, the same as calling replaceOrAppend three times.
    auto it = std::find_if(appended.begin(), appended.end(), [&](const auto& x) { return key(*x) == id; });
    if (it != appended.end()) {
      appended.erase(it);
    } else if (merge.holds(id)) {
      merge.remove(id);
    }
    appended.push_back(item);
  }
  merge.finish(false);
  return !pushed.empty();
}

// The same functions are given to the lists in PushLists and to appendEachPushed. They have to
// agree on the key, or holds() and the search through the appended items would identify different
// models.
const std::string& usOrderIDOf(const JQOrder& o) { return o.orderID(); }
const std::string& usTradeIDOf(const JQTrade& t) { return t.tradeID(); }

// The plain merges of an order or execution push at the cost of what the
// push changes, in a list that DateSortedList accepts; false (nothing done)
// when the list is not one it accepts.
bool mergeUSOrderPush(USOrderList& sorted, const std::shared_ptr<JQSubAccount>& account,
                      const std::vector<std::shared_ptr<JQOrder>>& pushed) {
  // Asked before anything is edited, with the list and its current generation. A refusal therefore
  // leaves the orders untouched for the plain merge in pushDecode.
  if (!sorted.adopt(account, account->ordersGeneration(), account->orders())) return false;
  account->editOrders(
      [&](JQSubAccount::Orders& orders) { return appendEachPushed(sorted, orders, pushed, &usOrderIDOf); });
  return true;
}

bool mergeUSTradePush(USTradeList& sorted, const std::shared_ptr<JQSubAccount>& account,
                      const std::vector<std::shared_ptr<JQTrade>>& pushed) {
  // Works like the order merge, with the generation of the executions list.
  if (!sorted.adopt(account, account->tradesGeneration(), account->trades())) return false;
  account->editTrades(
      [&](JQSubAccount::Trades& trades) { return appendEachPushed(sorted, trades, pushed, &usTradeIDOf); });
  return true;
}

// A JSON value as a notification value (dates lists and the like).
platform::Value valueOf(const json& j) {
  // Recursive, so nested arrays and objects keep their shape. Signed and unsigned numbers stay
  // apart: the parser stores 2024 as unsigned and -1 as signed, and an observer receives them as
  // uint64_t and int64_t. Null and the types not listed become a default Value.
  switch (j.type()) {
    case json::value_t::boolean: return platform::Value(j.get<bool>());
    case json::value_t::number_integer: return platform::Value(j.get<int64_t>());
    case json::value_t::number_unsigned: return platform::Value(j.get<uint64_t>());
    case json::value_t::number_float: return platform::Value(j.get<double>());
    case json::value_t::string: return platform::Value(j.get<std::string>());
    case json::value_t::array: {
      platform::List list;
      list.reserve(j.size());
      for (const auto& e : j) list.push_back(valueOf(e));
      return platform::Value(std::move(list));
    }
    case json::value_t::object: {
      platform::Dictionary dict;
      for (const auto& [k, v] : j.items()) dict.set(k, valueOf(v));
      return platform::Value(std::move(dict));
    }
    default: return platform::Value();
  }
}

// Posts from the main queue; the account stays alive until delivered.
void postWithAccount(std::string name, std::shared_ptr<JQSubAccount> account, platform::Dictionary userInfo) {
  // The block moves the name and userInfo out of its captures, hence `mutable`, so it can deliver
  // just once. A null account is posted as a null object.
  JQBaseMananger::performBlockInMainThread(
      [name = std::move(name), account = std::move(account), userInfo = std::move(userInfo)]() mutable {
        platform::NotificationCenter::defaultCenter().post(std::move(name), account.get(), std::move(userInfo));
      });
}

}  // namespace

// The observer is added here and not in the constructor, because it needs a weak_ptr to the
// manager and that exists only after make_shared returns. Being weak, it does not keep the manager
// alive, and lock() turns a late notification into nothing.
std::shared_ptr<JQUTradeMananger> JQUTradeMananger::create(std::shared_ptr<JQAppData> data, HandlerProvider provider,
                                                           std::weak_ptr<JQStockMananger> stocks) {
  auto manager = std::make_shared<JQUTradeMananger>(std::move(data), std::move(provider), std::move(stocks));
  std::weak_ptr<JQUTradeMananger> weak = manager;
  manager->stockListToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyStockListUpdated, nullptr, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->onStockListUpdated();
      });
  return manager;
}

// The state the indexed merges keep from one push to the next. The manager and the queued push
// blocks share it through a shared_ptr, so a block that runs after the manager is gone still finds
// it. Its lists are touched in main-queue blocks, which is why it has no lock.
struct JQUTradeMananger::PushLists {
  USOrderList orders{&usOrderIDOf};
  USTradeList trades{&usTradeIDOf};
};

JQUTradeMananger::JQUTradeMananger(std::shared_ptr<JQAppData> data, HandlerProvider provider,
                                   std::weak_ptr<JQStockMananger> stocks)
    : data_(std::move(data)),
      provider_(std::move(provider)),
      stocks_(std::move(stocks)),
      pushLists_(std::make_shared<PushLists>()) {}

JQUTradeMananger::~JQUTradeMananger() = default;

// Looked up afresh on each call, so a reply applies to the user present when it is decoded. Null
// without data, user or US account, and callers have to expect that.
std::shared_ptr<JQSubAccount> JQUTradeMananger::usAccount() const {
  auto* data = data_.get();
  auto user = data ? data->user() : nullptr;
  return user ? user->usAccount() : nullptr;
}

// ---- requests

void JQUTradeMananger::writeDictionary(const json& dictionary, uint16_t command, platform::Value userData) {
  // The provider is asked on each write, so the request goes to the handler in use now. Without
  // one the request is dropped, not kept for later, and no notification tells the caller.
  auto handler = provider_ ? provider_() : nullptr;
  if (!handler) {
    LOG_VERBOSE("US trade command {} not sent: no trade handler", command);
    return;
  }
  // Turned into text before the block is made, so the block owns its bytes and does not need the
  // caller's dictionary.
  std::string text = dictionary.dump();
  // The length prefix is a big-endian uint32, so a longer text could not be described. For example
  // {"UserId":7} is 12 bytes and goes out as 00 00 00 0C followed by the text.
  if (text.size() > std::numeric_limits<uint32_t>::max()) return;
  handler->writeCommand(
      command, true, std::move(userData),
      [text = std::move(text)](util_byteios_net& w) {
        w.write_be(static_cast<uint32_t>(text.size()));
        w.write(text.data(), static_cast<uint32_t>(text.size()));
      },
      nullptr);
}

void JQUTradeMananger::switchUser() {
  writeDictionary({{"UserId", currentUsUserID(data_.get())}}, JQUTradeCommandSwitchUser);
}
void JQUTradeMananger::requestBasicInfo() {
  writeDictionary({{"UserId", currentUsUserID(data_.get())}}, JQUTradeCommandBasicInfo);
}
void JQUTradeMananger::requestCashInfo() {
  writeDictionary({{"UserId", currentUsUserID(data_.get())}}, JQUTradeCommandCashInfo);
}
void JQUTradeMananger::requestStatistics() {
  writeDictionary({{"UserId", currentUsUserID(data_.get())}}, JQUTradeCommandStatistics);
}
// Page 0 without a load starts a new download; requestPage creates the JQUPageLoad for it.
void JQUTradeMananger::requestOrders() { requestOrdersPage(0, nullptr); }
void JQUTradeMananger::requestTrades() { requestTradesPage(0, nullptr); }
void JQUTradeMananger::requestPositions() { requestPositionsPage(0, nullptr); }

void JQUTradeMananger::requestPositionsPage(uint32_t page, std::shared_ptr<JQUPageLoad> tempArray) {
  requestPage(JQUPageLoad::Kind::kPositions, page, std::move(tempArray));
}
void JQUTradeMananger::requestTradesPage(uint32_t page, std::shared_ptr<JQUPageLoad> tempArray) {
  requestPage(JQUPageLoad::Kind::kTrades, page, std::move(tempArray));
}
void JQUTradeMananger::requestOrdersPage(uint32_t page, std::shared_ptr<JQUPageLoad> tempArray) {
  requestPage(JQUPageLoad::Kind::kOrders, page, std::move(tempArray));
}

void JQUTradeMananger::requestPage(JQUPageLoad::Kind kind, uint32_t page, std::shared_ptr<JQUPageLoad> load) {
  // A later page makes sense only with the load that holds the pages before it. Without that load,
  // or with one of another kind, the download starts again at page 0; otherwise a fragment could
  // end up replacing the account's whole list.
  if (page == 0 || !load || load->kind() != kind) {
    load = std::make_shared<JQUPageLoad>(kind);
    page = 0;
  }
  // Noted before the request is written, so that a reply naming the same cursor as its next page
  // is recognised in pageDecode. A new load admits page 0 without fail.
  if (!load->admitPage(page)) {
    LOG_ERROR("{} page {} asked for again or past the page cap: load abandoned", decoderName(kind), page);
    return;
  }
  writePage(kind, page, std::move(load));
}

// The caller must have admitted `page` already. The manager keeps no reference to the load: it
// lives in the request's user data, so an abandoned download needs no cleaning up.
void JQUTradeMananger::writePage(JQUPageLoad::Kind kind, uint32_t page, std::shared_ptr<JQUPageLoad> load) {
  writeDictionary({{"UserId", currentUsUserID(data_.get())}, {"PageFlag", page}}, pageCommand(kind),
                  platform::Value(load));
}

namespace {

// The body of a place or modify request, read from the order now.
json orderBody(const JQUOrder& order, uint64_t userID) {
  // The enums are cast to numbers for the JSON, and the price goes as the raw count() of its type,
  // not as a decimal text. There is no order ID here; orderEdit adds it.
  return {{"UserId", userID},
          {"OrderType", static_cast<uint32_t>(order.type())},
          {"Side", static_cast<uint32_t>(order.side())},
          {"Symbol", order.symbol()},
          {"OrderQty", order.quantity()},
          {"Price", order.price().count()}};
}

// An order request as the log keeps it: what support needs to find the
// order (type, side, symbol, quantity, price, order ID), without the user's
// account number.
std::string loggedBody(const json& body) {
  // Masks a copy, because the callers go on to send the original body, which needs the real
  // UserId.
  json shown = body;
  if (shown.is_object() && shown.contains("UserId")) shown["UserId"] = "***";
  return shown.dump();
}

}  // namespace

// Returns the reason an order cannot be sent, or nullopt when it can. The first failing check
// decides: an order with no symbol and quantity 0 is refused for its symbol. The session is
// checked last, so faults in the order itself are reported even while disconnected.
std::optional<std::string> JQUTradeMananger::orderRefusal(const JQOrder& order) const {
  const auto* us = dynamic_cast<const JQUOrder*>(&order);
  if (!us) return std::string("这不是美股委托");
  if (us->symbol().empty()) return std::string("股票代码不能为空");
  if (us->quantity() <= 0) return std::string("委托数量须大于0");
  // A market order goes without a price.
  if (us->carriesPrice() && !us->price().isPositive()) return std::string("委托价格须大于0");
  // A request written while the trade session is not logged in goes nowhere.
  if (const auto handler = provider_ ? provider_() : nullptr; !handler || !handler->isLoginSuccess())
    return std::string(kJQNotConnectedRefusal);
  return std::nullopt;
}

// Takes new and changed orders alike: one that already has an order ID goes on to orderEdit. A
// refusal is logged but not posted, so a caller that wants to show the reason asks orderRefusal
// itself.
void JQUTradeMananger::orderMake(const std::shared_ptr<JQOrder>& order) {
  auto us = std::dynamic_pointer_cast<JQUOrder>(order);
  if (!us) {
    LOG_ERROR("orderMake: not a US order");
    return;
  }
  if (auto refusal = orderRefusal(*us)) {
    LOG_INFO("orderMake: an order the request cannot carry is not sent: {}", *refusal);
    return;
  }
  // Done before the branch to orderEdit, so the stock of a changed order is passed on too. The
  // manager holds the stock manager weakly and skips this step once it is gone.
  if (auto stocks = stocks_.lock(); stocks && us->stock()) stocks->insertUSHistoryStock(us->stock());
  // Replaces a price left over from another order type before orderBody reads it. This changes the
  // caller's own object, not a copy.
  if (!us->carriesPrice()) us->setPrice(JQFiveZero());
  if (!us->orderID().empty()) {
    orderEdit(us);
    return;
  }
  const json body = orderBody(*us, currentUsUserID(data_.get()));
  LOG_ERROR("{}", loggedBody(body));
  writeDictionary(body, JQUTradeCommandOrderMake);
}

// Sends the order as it stands. The checks of orderRefusal and the price reset belong to
// orderMake, so a direct caller has to see to both, and to an order ID.
void JQUTradeMananger::orderEdit(const std::shared_ptr<JQOrder>& order) {
  auto us = std::dynamic_pointer_cast<JQUOrder>(order);
  if (!us) {
    LOG_ERROR("orderEdit: not a US order");
    return;
  }
  json body = orderBody(*us, currentUsUserID(data_.get()));
  body["OrderId"] = us->orderID();
  writeDictionary(body, JQUTradeCommandOrderEdit);
}

// Cancels one order, or all of them when `order` is null: ForAll is then 1 and OrderId empty. With
// an order, ForAll is 0 and OrderId names it. Cancel is the one action let through, so Action is a
// constant 1.
void JQUTradeMananger::orderSetting(const std::shared_ptr<JQOrder>& order, JQOrderSettingAction actionType) {
  if (actionType != JQOrderSettingActionCancel) {
    LOG_ERROR("orderSetting actionType {} not implemented", int32_t{actionType});
    return;
  }
  // Stopped here because the request would carry ForAll 0 and an empty OrderId, and so name no
  // order at all.
  if (order && order->orderID().empty()) {
    LOG_ERROR("orderSetting Cancel  order && !orderID");
    return;
  }
  const json body = {{"UserId", currentUsUserID(data_.get())},
                     {"OrderId", order ? order->orderID() : std::string()},
                     {"Action", 1},
                     {"ForAll", order ? 0 : 1}};
  LOG_WARN("orderSetting {}", loggedBody(body));
  writeDictionary(body, JQUTradeCommandOrderSetting);
}

void JQUTradeMananger::requestHistoryDatesInYear(uint16_t year, platform::Value context) {
  // historyDatesRequestDecode copies this dictionary into its notification, which is how observers
  // learn the year and get their context back.
  platform::Dictionary userData{{"Year", year}};
  if (!context.isNull()) userData.set("context", std::move(context));
  writeDictionary({{"UserId", currentUsUserID(data_.get())}, {"Year", year}}, JQUTradeCommandHistoryDates,
                  platform::Value(std::move(userData)));
}

void JQUTradeMananger::historyType(int32_t type, double fromDate, double toDate, int32_t page,
                                   platform::Value context) {
  // NaN and infinity have no whole second to convert to, so they are refused before the
  // conversions below.
  if (!std::isfinite(fromDate) || !std::isfinite(toDate)) {
    LOG_ERROR("historyType: dates out of range");
    return;
  }
  // The range is widened to whole days of the US calendar: from 10:15 on the 3rd to 09:00 on the
  // 5th becomes 00:00:00 on the 3rd to 23:59:59 on the 5th.
  const JQCalendar& calendar = JQCalendar::defaultUSCalendar();
  // floor() moves to the earlier second for negative times too: -0.5 becomes -1, where truncation
  // alone would give 0, a later moment.
  const int64_t begin = calendar.startOfDay(jqmodel::truncated(std::floor(fromDate)));
  JQDateComponents last = calendar.components(jqmodel::truncated(std::floor(toDate)));
  // Set through the calendar's components rather than by adding 86399 seconds to the start of the
  // day, which on a day of 25 hours would end at 22:59:59.
  last.hour = 23;
  last.minute = 59;
  last.second = 59;
  const int64_t end = calendar.dateFromComponents(last);
  const json body = {{"MarketType", "USA"},
                     {"UserId", currentUsUserID(data_.get())},
                     {"TimeBegin", static_cast<uint64_t>(begin)},
                     {"TimeEnd", static_cast<uint64_t>(end)},
                     {"PageFlag", page}};
  // Type 0 asks for orders and any other value for executions. historyRequestDecode tells the two
  // replies apart by their command and hands the context back.
  writeDictionary(body, type != 0 ? JQUTradeCommandTradeHistory : JQUTradeCommandOrderHistory, std::move(context));
}

// ---- reading replies

std::optional<json> JQUTradeMananger::jsonDicionaryFromPacker(util_byteios_net& reader) {
  // The counterpart of the layout in writeDictionary. The length is compared with the bytes left
  // before the string is resized, so a short reply that claims 4294967295 bytes gives nullopt
  // instead of a huge allocation.
  uint32_t length = 0;
  if (!reader.read_be(length).ok() || length > reader.remaining()) return std::nullopt;
  std::string text;
  text.resize(length);
  if (!reader.read(text.data(), length).ok()) return std::nullopt;
  std::string why;
  auto parsed = platform::jsonin::parseObject(text, &why);
  if (!parsed) LOG_WARN("US trade reply dropped: {}", why);
  return parsed;
}

// ---- account decoders

void JQUTradeMananger::switchUserDecode(jw_packer& packer) {
  auto reply = jsonDicionaryFromPacker(packer.reader());
  if (!reply) {
    LOG_ERROR("switchUserDecode: reply unreadable");
    return;
  }
  const auto result = resultOf(*reply);
  // An empty optional is unequal to 0, so a Result that is not an integer is logged here too, as
  // kUnreadableReplyResult.
  if (result != 0) LOG_ERROR("switchUserDecode result {}  {}", result.value_or(kUnreadableReplyResult), errDescOf(*reply));
}

void JQUTradeMananger::basicInfoRequestDecode(jw_packer& packer) {
  auto reply = jsonDicionaryFromPacker(packer.reader());
  // An unreadable reply and an unreadable Result both become nullopt, so the one comparison below
  // covers these and the server's own error codes.
  const auto result = reply ? resultOf(*reply) : std::nullopt;
  if (result != 0) {
    LOG_ERROR("basicInfoRequestDecode result {}  {}", result.value_or(kUnreadableReplyResult),
              reply ? errDescOf(*reply) : std::string("unreadable reply"));
    return;
  }
  // Without an "Info" object both values read as 0 and are still set on the account.
  json info = json::object();
  if (auto it = reply->find("Info"); it != reply->end() && it->is_object()) info = *it;
  // Keeps the low byte: 257 becomes 1.
  const auto type = static_cast<uint8_t>(int64Of(info, "Type") & 0xFF);
  const auto state = static_cast<int>(int64Of(info, "State"));
  auto account = usAccount();
  if (!account) return;
  // Plain values cross to the main queue, and the block holds the account so that it is still
  // there when the block runs.
  performBlockInMainThread([account, type, state] {
    account->setAccountType(type);
    account->setAccountState(state);
  });
}

void JQUTradeMananger::cashInfoRequestDecode(jw_packer& packer) {
  auto reply = jsonDicionaryFromPacker(packer.reader());
  const auto result = reply ? resultOf(*reply) : std::nullopt;
  // Dereferencing `reply` is valid here because a result of 0 implies that it was read. Every
  // failure ends as a null `list`, which leaves one error path.
  const json* list = result == 0 ? listOf(*reply) : nullptr;
  if (!list) {
    LOG_ERROR("cashInfoRequestDecode result {}  {}", result.value_or(kUnreadableReplyResult),
              reply ? errDescOf(*reply) : std::string("unreadable reply"));
    return;
  }
  // More entries than one are logged but not refused; the first is used.
  if (list->size() > 1) LOG_ERROR("cashInfoRequestDecode {} entries", list->size());
  // Nothing to apply, so the account keeps its previous figures.
  if (list->empty()) return;
  const json& e = list->front();
  if (!e.is_object()) {
    LOG_ERROR("cashInfoRequestDecode entry is not an object");
    return;
  }
  // Filled by position from the list below. Seven neighbouring fields share one type, so a key out
  // of order would put a figure in the wrong field without a compile error.
  struct Cash {
    int64_t cash, power, onHold, loan, recover, drawable, stockValue;
    // True for exactly 1; a missing "Settled" reads as 0 and gives false.
    bool settled;
  } c{int64Of(e, "Balance"),      int64Of(e, "Power"),    int64Of(e, "OnHold"),     int64Of(e, "LoanMax"),
      int64Of(e, "DebitRecover"), int64Of(e, "Drawable"), int64Of(e, "StockValue"), int64Of(e, "Settled") == 1};
  auto account = usAccount();
  if (!account) return;
  performBlockInMainThread([account, c] {
    account->setCash(c.cash);
    account->setPuchasingPower(c.power);
    account->setFreezeCash(c.onHold);
    account->setLoanOrMta(c.loan);
    account->setRecoverCash(c.recover);
    account->setWithdrawCash(c.drawable);
    account->setPositionValue(c.stockValue);
    // The reply's "Balance" is the cash alone, while the account's balance includes the stock:
    // 1000 in cash and 2500 in stock give 3500. Both numbers come from the server, and overflow in
    // a plain int64_t sum would be undefined.
    account->setBalance(jqmodel::wrapAdd(c.cash, c.stockValue));
    account->setCleared(c.settled);
  });
}

void JQUTradeMananger::statisticsRequestDecode(jw_packer& packer) {
  auto reply = jsonDicionaryFromPacker(packer.reader());
  const auto result = reply ? resultOf(*reply) : std::nullopt;
  const json* list = result == 0 ? listOf(*reply) : nullptr;
  if (!list) {
    LOG_ERROR("statisticsRequestDecode result {}  {}", result.value_or(kUnreadableReplyResult),
              reply ? errDescOf(*reply) : std::string("unreadable reply"));
    return;
  }
  // An empty list carries no figures: the previous ones stay.
  if (list->empty()) return;
  // Only the first entry is read.
  const json& e = list->front();
  if (!e.is_object()) {
    LOG_ERROR("statisticsRequestDecode entry is not an object");
    return;
  }
  // Filled by position like Cash above, so keys and fields must stay in the same order.
  struct Statistics {
    double date;
    int64_t openCash, openMarketValue;
    // Narrowed from 64 bits; counts up to 4294967295 pass unchanged.
    uint32_t fills;
    int64_t turnover, profit;
    double profitRate;
  } s{jqmodel::doubleValue(e, "Date").value_or(0),
      int64Of(e, "OpenBalance"),
      int64Of(e, "OpenStockValue"),
      static_cast<uint32_t>(int64Of(e, "OrderFillCount")),
      int64Of(e, "Turnover"),
      int64Of(e, "Profit"),
      jqmodel::doubleValue(e, "ProfitRatio").value_or(0)};
  auto account = usAccount();
  if (!account) return;
  performBlockInMainThread([account, s] {
    account->setDate(s.date);
    account->setOpenCash(s.openCash);
    account->setOpenMarketVal(s.openMarketValue);
    account->setTradesCount(s.fills);
    account->setTurnover(s.turnover);
    account->setProfit(s.profit);
    account->setProfitRate(s.profitRate);
  });
}

// ---- today's lists

void JQUTradeMananger::positionsRequestDecode(jw_packer& packer, const platform::Value& userData) {
  pageDecode(JQUPageLoad::Kind::kPositions, packer, userData);
}
void JQUTradeMananger::tradesRequestDecode(jw_packer& packer, const platform::Value& userData) {
  pageDecode(JQUPageLoad::Kind::kTrades, packer, userData);
}
void JQUTradeMananger::ordersRequestDecode(jw_packer& packer, const platform::Value& userData) {
  pageDecode(JQUPageLoad::Kind::kOrders, packer, userData);
}

// Takes one step of a download: check the load, the result and the cursor, add the records, then
// finish or ask for the next page. Each failure simply returns, and the load is not passed on to
// another request.
void JQUTradeMananger::pageDecode(JQUPageLoad::Kind kind, jw_packer& packer, const platform::Value& userData) {
  const char* name = decoderName(kind);
  auto load = userData.asObject<JQUPageLoad>();
  // The kind is compared as well, so that records of one sort cannot be added to the load of
  // another.
  if (!load || load->kind() != kind) {
    LOG_ERROR("{}: reply without its load, dropped", name);
    return;
  }
  auto reply = jsonDicionaryFromPacker(packer.reader());
  const auto result = reply ? resultOf(*reply) : std::nullopt;
  const json* list = result == 0 ? listOf(*reply) : nullptr;
  if (!list) {
    // The partial list goes with the load; the account keeps its list.
    LOG_ERROR("{} result {}  {}", name, result.value_or(kUnreadableReplyResult),
              reply ? errDescOf(*reply) : std::string("unreadable reply"));
    return;
  }
  auto flag = reply->find("PageFlag");
  // A missing cursor is not taken for the end, since an incomplete list would then replace the
  // complete one. Text such as "5" and fractions such as 5.0 are refused too.
  if (flag == reply->end() || !flag->is_number_integer()) {
    LOG_ERROR("{}: reply without \"PageFlag\": load abandoned", name);
    return;
  }
  uint32_t next = 0;
  if (flag->is_number_unsigned()) {
    const uint64_t v = flag->get<uint64_t>();
    if (v > kLastPage) {
      LOG_ERROR("{}: \"PageFlag\" {} out of range: load abandoned", name, v);
      return;
    }
    next = static_cast<uint32_t>(v);
  } else {
    const int64_t v = flag->get<int64_t>();
    // The end may be written as -1 or as kLastPage itself. Other negative numbers are no cursor.
    if (v != -1) {
      LOG_ERROR("{}: \"PageFlag\" {} out of range: load abandoned", name, v);
      return;
    }
    next = kLastPage;
  }
  // Comes before the test for the last page because that page carries records as well.
  if (!load->appendRecords(modelsOf(kind, *list, data_->store()))) {
    LOG_ERROR("{}: more than {} records: load abandoned", name, JQUPageLoad::kMaxRecords);
    return;
  }
  if (next == kLastPage) {
    finishLoad(*load);
    return;
  }
  // A cursor given before (the first page's 0 included) would loop.
  if (!load->admitPage(next)) {
    LOG_ERROR("{}: page {} asked for again or past the page cap: load abandoned", name, next);
    return;
  }
  // Calls writePage and not requestPage, which would try to admit `next` a second time and abandon
  // the load.
  writePage(kind, next, std::move(load));
}

// Runs once the last page is in. Narrowing and sorting are done here, before the main-queue block,
// which is left with storing the finished list.
void JQUTradeMananger::finishLoad(const JQUPageLoad& load) {
  auto account = usAccount();
  if (!account) return;
  switch (load.kind()) {
    case JQUPageLoad::Kind::kPositions: {
      auto positions = typed<JQPosition>(load.records());
      performBlockInMainThread([account, positions = std::move(positions)]() mutable {
        // Copied, unlike the other two lists, because the loop below still reads `positions`.
        account->setPositions(positions);
        // A position whose stock is still unknown is passed over; onStockListUpdated marks the
        // stock when it turns up.
        for (const auto& p : positions)
          if (p->stock()) p->stock()->setHasPosition(true);
      });
      break;
    }
    case JQUPageLoad::Kind::kTrades: {
      auto trades = typed<JQTrade>(load.records());
      // Oldest first, the same order as USTradeList, so later pushes meet a list sorted the way
      // they merge.
      sortTradesAsc(trades);
      performBlockInMainThread([account, trades = std::move(trades)]() mutable { account->setTrades(std::move(trades)); });
      break;
    }
    case JQUPageLoad::Kind::kOrders: {
      auto orders = typed<JQOrder>(load.records());
      // Newest first, to match USOrderList.
      sortOrdersDesc(orders);
      performBlockInMainThread([account, orders = std::move(orders)]() mutable { account->setOrders(std::move(orders)); });
      break;
    }
  }
}

void JQUTradeMananger::positionPushDecode(jw_packer& packer) { pushDecode(JQUPageLoad::Kind::kPositions, packer); }
void JQUTradeMananger::tradesPushDecode(jw_packer& packer) { pushDecode(JQUPageLoad::Kind::kTrades, packer); }
void JQUTradeMananger::ordersPushDecode(jw_packer& packer) { pushDecode(JQUPageLoad::Kind::kOrders, packer); }

// Merges into the account's list, where a page load replaces it. A push is not paged, and its
// "Result" is not looked at.
void JQUTradeMananger::pushDecode(JQUPageLoad::Kind kind, jw_packer& packer) {
  auto reply = jsonDicionaryFromPacker(packer.reader());
  const json* list = reply ? listOf(*reply) : nullptr;
  if (!list) {
    LOG_ERROR("US trade push {} unreadable, dropped", pageCommand(kind) + 1);
    return;
  }
  auto models = modelsOf(kind, *list, data_->store());
  auto account = usAccount();
  if (!account || models.empty()) return;
  switch (kind) {
    case JQUPageLoad::Kind::kPositions:
      performBlockInMainThread([account, pushed = typed<JQPosition>(models)] {
        // Read inside the block, so that of two pushes queued in a row the second starts from the
        // outcome of the first. Positions are not sorted: an updated one moves to the end.
        auto positions = account->positions();
        for (const auto& p : pushed) replaceOrAppend(positions, p);
        account->setPositions(std::move(positions));
      });
      break;
    case JQUPageLoad::Kind::kTrades:
      // Captures the shared lists and not the manager, which may be gone by the time the block
      // runs.
      performBlockInMainThread([account, lists = pushLists_, pushed = typed<JQTrade>(models)] {
        // True means the list has been merged in place. On false nothing has changed, and the
        // plain merge below does the same work on a copy with a full sort.
        if (mergeUSTradePush(lists->trades, account, pushed)) return;
        auto trades = account->trades();
        for (const auto& t : pushed) replaceOrAppend(trades, t);
        sortTradesAsc(trades);
        account->setTrades(std::move(trades));
      });
      break;
    case JQUPageLoad::Kind::kOrders:
      performBlockInMainThread([account, lists = pushLists_, pushed = typed<JQOrder>(models)] {
        // The same two ways as for executions. Both have to give the same result, newest first,
        // since which one runs depends on the state of the list.
        if (mergeUSOrderPush(lists->orders, account, pushed)) return;
        auto orders = account->orders();
        for (const auto& o : pushed) replaceOrAppend(orders, o);
        sortOrdersDesc(orders);
        account->setOrders(std::move(orders));
      });
      break;
  }
}

// ---- order actions

void JQUTradeMananger::orderMakeDecode(jw_packer& packer) {
  // Every outcome is posted, an unreadable reply included, so that whoever waits for the answer
  // gets one. The result code is there in each case, the order at most with 0 and the error text
  // at most with -1.
  auto reply = jsonDicionaryFromPacker(packer.reader());
  const auto result = reply ? resultOf(*reply) : std::nullopt;
  platform::Dictionary info;
  if (!result) {
    LOG_ERROR("orderMakeDecode: reply unreadable");
    info.set(kJQResponseResultCode, kUnreadableReplyResult);
  } else {
    info.set(kJQResponseResultCode, *result);
    if (*result == 0) {
      // A success without an "Order" object is still posted as a success, just without the order
      // key.
      if (auto it = reply->find("Order"); it != reply->end() && it->is_object()) {
        // A new model for the notification alone; it is not added to the account's orders here.
        auto order = std::make_shared<JQUOrder>();
        order->initWithDictionary(*it, data_->store());
        info.set(kJQKeyOrder, platform::Value(order));
      }
    } else if (*result == -1) {
      LOG_ERROR("orderMakeDecode result {}  {}", *result, errDescOf(*reply));
      // Set only when the server sent a text, so observers can tell no text from an empty one.
      if (hasErrDesc(*reply)) info.set(kJQResponseErrorMessage, errDescOf(*reply));
    } else {
      LOG_ERROR("orderMakeDecode result {}  ", *result);
    }
  }
  postWithAccount(kJQNotifyOrderMakeResponse, usAccount(), std::move(info));
}

void JQUTradeMananger::orderSettingDecode(jw_packer& packer) { orderResultDecode(packer, true); }
void JQUTradeMananger::orderEditDecode(jw_packer& packer) { orderResultDecode(packer, false); }

// Serves the replies to cancel and edit requests, which differ in the notification's name and in
// the "Action" and "ForAll" values passed along.
void JQUTradeMananger::orderResultDecode(jw_packer& packer, bool setting) {
  // Points to string constants, so the block may keep the bare pointer after this method returns.
  const char* name = setting ? kJQNotifyOrderSettingResponse : kJQNotifyOrderEditResponse;
  auto account = usAccount();
  auto reply = jsonDicionaryFromPacker(packer.reader());
  const auto result = reply ? resultOf(*reply) : std::nullopt;
  if (!result) {
    LOG_ERROR("{}: reply unreadable", setting ? "orderSettingDecode" : "orderEditDecode");
    postWithAccount(name, std::move(account), platform::Dictionary{{kJQResponseResultCode, kUnreadableReplyResult}});
    return;
  }
  const std::string orderID = jqmodel::textValue(*reply, "OrderId").value_or(std::string());
  const bool hasText = hasErrDesc(*reply);
  const std::string text = errDescOf(*reply);
  platform::Dictionary info{{kJQResponseResultCode, *result}};
  if (hasText) info.set(kJQResponseErrorMessage, text);
  if (setting) {
    if (auto it = reply->find("Action"); it != reply->end()) info.set("Action", valueOf(*it));
    if (auto it = reply->find("ForAll"); it != reply->end()) info.set("ForAll", valueOf(*it));
  }
  // The order is looked up in the block because the account's lists change on the main queue. The
  // post follows in the same block, so observers find the error text already set.
  performBlockInMainThread([name, account, orderID, hasText, text, info = std::move(info)]() mutable {
    if (account) {
      const auto& orders = account->orders();
      // An empty ID matches nothing; without that test it would pick the first order that has no
      // ID.
      auto it = std::find_if(orders.begin(), orders.end(),
                             [&](const auto& o) { return !orderID.empty() && o->orderID() == orderID; });
      // A reply without a text clears the order's earlier error. The order put into userInfo is
      // the account's own object, not a copy.
      if (it != orders.end()) {
        (*it)->setLastError(hasText ? text : std::string());
        info.set(kJQKeyOrder, platform::Value(*it));
      }
    }
    // Posted even when there is no account or no matching order; the object is then null or the
    // order key absent.
    platform::NotificationCenter::defaultCenter().post(name, account.get(), std::move(info));
  });
}

// ---- history

void JQUTradeMananger::historyDatesRequestDecode(jw_packer& packer, const platform::Value& userData) {
  // "Result" is not looked at: a readable reply is posted, and one without "List" gives a
  // notification without the dates.
  auto reply = jsonDicionaryFromPacker(packer.reader());
  if (!reply) {
    LOG_ERROR("historyDatesRequestDecode: reply unreadable");
    return;
  }
  platform::Dictionary info;
  // Starts from the request's user data, which brings "Year" and the caller's context back to
  // observers.
  if (const auto* given = userData.asDictionary()) info = *given;
  if (auto it = reply->find("List"); it != reply->end()) info.set(kJQKeyTimes, valueOf(*it));
  postWithAccount(kJQNotifyDateHistoryResponsed, usAccount(), std::move(info));
}

void JQUTradeMananger::historyRequestDecode(jw_packer& packer, const platform::Value& userData) {
  // Both history replies come here; the command selects the model type and the notification.
  const bool orders = packer.incoming_head().command == JQUTradeCommandOrderHistory;
  auto reply = jsonDicionaryFromPacker(packer.reader());
  const auto result = reply ? resultOf(*reply) : std::nullopt;
  const json* list = result == 0 ? listOf(*reply) : nullptr;
  if (!list) {
    LOG_ERROR("historyRequestDecode result {}  {}", result.value_or(kUnreadableReplyResult),
              reply ? errDescOf(*reply) : std::string("unreadable reply"));
    return;
  }
  // The records travel in the notification only, so today's lists on the account stay as they are.
  platform::List records;
  for (const auto& model :
       modelsOf(orders ? JQUPageLoad::Kind::kOrders : JQUPageLoad::Kind::kTrades, *list, data_->store()))
    records.push_back(platform::Value(model));
  // Without a cursor there is no next page to ask for.
  int64_t flag = -1;
  // Cut to 32 bits and read as signed, so -1 and 4294967295 both give -1, the same as no cursor,
  // while 3 stays 3.
  if (auto it = reply->find("PageFlag"); it != reply->end() && it->is_number_integer())
    flag = static_cast<int32_t>(it->is_number_unsigned() ? static_cast<uint32_t>(it->get<uint64_t>())
                                                         : static_cast<uint32_t>(it->get<int64_t>()));
  platform::Dictionary info{{kJQKeyRecords, platform::Value(std::move(records))}, {kJQKeyPageFlag, flag}};
  // The value given to historyType, returned unchanged so that the caller can match the answer to
  // its request.
  if (!userData.isNull()) info.set(kJQKeyContext, userData);
  postWithAccount(orders ? kJQNotifyOrderHistoryResponsed : kJQNotifyTradeHistoryResponsed, usAccount(),
                  std::move(info));
}

// ---- stock list

void JQUTradeMananger::onStockListUpdated() {
  // Completes positions that were built before their stock was in the list. It can run any number
  // of times: positions that have a stock are skipped, and those whose code is still unknown wait
  // for the next update.
  auto account = usAccount();
  auto* data = data_.get();
  if (!account || !data) return;
  for (const auto& position : account->positions()) {
    if (position->stock()) continue;
    auto stock = data->stockByCode(position->code());
    if (!stock) continue;
    position->setStock(stock);
    // Makes up for finishLoad, which could not mark a stock that was not there yet.
    stock->setHasPosition(true);
  }
}
