/*
 * Runs the Hong Kong side of trading: it writes requests for the account, today's lists, order
 * actions and history, and decodes the replies and pushes. Decoding goes into local values first;
 * changes to the sub account are then made in a block on the main queue, which also posts the
 * notification. Account, simulation flag and handler form one target, replaced as a whole under a
 * mutex and copied by whoever needs it. Paged loads carry their partial list in the request's user
 * data, and pushes are merged through a sorted index, or by a plain scan when the index refuses
 * the list.
 */
#include "engine/trade/JQHTradeMananger.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQBaseHandler.h"
#include "engine/core/JQCalendar.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQPosition.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQTrade.h"
#include "engine/core/JQUserData.h"
#include "engine/quote/JQStockMananger.h"
#include "engine/trade/JQTradeDecodeHelper.h"
#include "engine/trade/JQTradeNotifications.h"
#include "engine/trade/DateSortedList.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <limits>
#include <set>
#include <vector>

namespace {

// Gives 0 both without app data and without a user; the requests below are still written then,
// with 0 as the user ID.
uint64_t currentUserID(const JQAppData* data) {
  auto user = data ? data->user() : nullptr;
  return user ? user->userID() : 0;
}

// Wire money is thousandths; the models keep five decimals. Out-of-range
// values saturate rather than overflow.
int64_t fiveZero(int64_t thousandths) {
  // A factor of 100 adds the two missing decimals: 12.345 arrives as 12345 and becomes 1234500. On
  // overflow the sign of the input picks the limit, so a huge debt stays negative.
  int64_t out = 0;
  if (__builtin_mul_overflow(thousandths, int64_t{100}, &out))
    return thousandths < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  return out;
}

// Adds from left to right and stops at the first overflow, leaving later terms out. A sum can
// overflow only when the total and the new term have the same sign, so the term's sign alone tells
// which limit to return.
int64_t sumSaturating(std::initializer_list<int64_t> values) {
  int64_t total = 0;
  for (int64_t v : values) {
    if (__builtin_add_overflow(total, v, &total))
      return v < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  return total;
}

// The three factors of the account block travel as little-endian doubles.
util_byteios_net& readLittleEndianDouble(util_byteios_net& r, double& out) {
  uint8_t bytes[8];
  // On a short read `out` keeps its former value; the failure stays in the reader, where the
  // caller checks it.
  if (!r.read(bytes, sizeof bytes).ok()) return r;
  uint64_t bits = 0;
  // Going from the last byte to the first leaves bytes[0] in the lowest eight bits, whatever the
  // byte order of the host.
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
  out = std::bit_cast<double>(bits);
  return r;
}

// Takes the simulation offset off the command of a frame, so the decoders compare against one set
// of commands for real and simulated accounts. A command not above the offset is returned
// unchanged.
JQTradeCommand framedCommand(jw_packer& packer) {
  const uint16_t c = packer.incoming_head().command;
  return static_cast<JQTradeCommand>(c > kJQSimulatedCommandOffset ? c - kJQSimulatedCommandOffset : c);
}

// The decimal order ID text as the u64 the wire carries; 0 when it is not one.
uint64_t orderIDNumber(const std::string& text) {
  uint64_t id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  // The whole text must be digits that fit in 64 bits. "12a" parses as 12 but stops before the
  // "a", so it gives 0; so do an empty text and a number too large.
  if (ec != std::errc() || end != text.data() + text.size()) {
    LOG_WARN("order ID \"{}\" is not a number; sent as 0", text);
    return 0;
  }
  return id;
}

// A newly held stock joins the watch list; one already watched stays (the
// toggle would remove it).
void addHeldStockToWatchList(const JQAppData* data, const std::shared_ptr<JQStock>& stock,
                             const std::weak_ptr<JQStockMananger>& watchList) {
  auto user = data ? data->user() : nullptr;
  if (!user) return;
  for (const auto& watched : user->watchStocks())
    if (watched && watched->ID() == stock->ID()) return;
  // The manager is held weakly; when it is gone the watch list stays as it is.
  if (auto stocks = watchList.lock()) stocks->watchListToggle(stock);
}

// Positions are the same holding when their symbols are; two without a
// stock (no symbol) only when their codes are.
bool samePosition(const JQPosition& a, const JQPosition& b) {
  if (!a.isEqual(b)) return false;
  return !a.symbol().empty() || a.code() == b.code();
}

// Reads through each pointer without a check, as do the two sorts below, so the lists must hold no
// null entries.
void sortBySymbol(JQSubAccount::Positions& positions) {
  std::stable_sort(positions.begin(), positions.end(),
                   [](const auto& a, const auto& b) { return a->compare(*b) < 0; });
}

// The sort is stable: executions with equal dates keep the order they had, so one appended by a
// push stays behind older entries of the same date.
void sortTradesNewestFirst(JQSubAccount::Trades& trades) {
  std::stable_sort(trades.begin(), trades.end(),
                   [](const auto& a, const auto& b) { return a->compareDateDesc(*b) < 0; });
}

// Stable here too, which puts a newly pushed order, inserted at the front, ahead of the others
// with the same date.
void sortOrdersNewestFirst(JQSubAccount::Orders& orders) {
  std::stable_sort(orders.begin(), orders.end(),
                   [](const auto& a, const auto& b) { return a->compareDateDesc(*b) < 0; });
}

using HKOrderList = DateSortedList<JQOrder, DateOrder::NewestFirst>;
using HKTradeList = DateSortedList<JQTrade, DateOrder::NewestFirst>;

// A push merged in place into a list that DateSortedList accepts: the
// result of the plain merge below at the cost of what the push changes.
// False (nothing done) when the list is not one it accepts.
bool mergePushedOrders(HKOrderList& index, const std::shared_ptr<JQSubAccount>& account,
                       const std::vector<std::shared_ptr<JQHOrder>>& pushed) {
  if (!index.adopt(account, account->ordersGeneration(), account->orders())) return false;
  account->editOrders([&](JQSubAccount::Orders& orders) {
    HKOrderList::Merge merge(index, orders);
    // New orders stand in front of the list before the sort, the last pushed first.
    auto& front = merge.added();
    // Stays false when the push holds nothing but deletions of orders the list does not have, or
    // nothing at all.
    bool changed = false;
    for (const auto& o : pushed) {
      const std::string& id = o->orderID();
      // New orders of this push wait in `front` and are looked for there; those already in the
      // list are found through the merge.
      auto inFront = std::find_if(front.begin(), front.end(), [&](const auto& x) { return x->orderID() == id; });
      // Status 3 takes the order out of the list. The order may have come earlier in this same
      // push, so the waiting ones are checked as well: a new order A followed by A with status 3
      // leaves no A behind.
      if (o->status() == 3) {
        if (inFront != front.end()) {
          front.erase(inFront);
          changed = true;
        }
        if (merge.holds(id)) {
          merge.remove(id);
          changed = true;
        }
        continue;
      }
      changed = true;
      // The waiting orders come first in the choice: an ID pushed twice replaces its own waiting
      // entry instead of being inserted a second time.
      if (inFront != front.end())
        *inFront = o;
      else if (merge.holds(id))
        merge.replace(id, o);
      else
        front.insert(front.begin(), o);
    }
    // The flag matches where the added records stand: true for orders in front of the list, false
    // in the execution merge, where they follow it.
    merge.finish(true);
    return changed;
  });
  return true;
}

// The counterpart for executions. Nothing is removed here: a known ID is replaced, and a new ID
// that comes twice in one push keeps its first place with the later record.
bool mergePushedTrades(HKTradeList& index, const std::shared_ptr<JQSubAccount>& account,
                       const std::vector<std::shared_ptr<JQTrade>>& pushed) {
  if (!index.adopt(account, account->tradesGeneration(), account->trades())) return false;
  account->editTrades([&](JQSubAccount::Trades& trades) {
    HKTradeList::Merge merge(index, trades);
    // New executions follow the list before the sort, in push order.
    auto& back = merge.added();
    for (const auto& t : pushed) {
      const std::string& id = t->tradeID();
      if (merge.holds(id)) {
        merge.replace(id, t);
      } else if (auto it = std::find_if(back.begin(), back.end(), [&](const auto& x) { return x->tradeID() == id; });
                 it != back.end()) {
        *it = t;
      } else {
        back.push_back(t);
      }
    }
    merge.finish(false);
    // Any record either replaces or adds something, so only an empty push counts as no change.
    return !pushed.empty();
  });
  return true;
}

// Posts directly on the calling thread and is used here from blocks that already run on the main
// queue; code on the trade queue goes through postNotificationNameInGCDMainQueue instead.
void post(const char* name, const void* object, platform::Dictionary userInfo = {}) {
  platform::NotificationCenter::defaultCenter().post(name, object, std::move(userInfo));
}

// The account block of 2021 and 2022, read on the trade queue.
struct AccountFigures {
  // The amounts stay in wire thousandths until they are applied to the account; `cash` alone is
  // already converted to five decimals.
  uint8_t accountType = 0;
  int64_t loanOrMta = 0;
  double cashFactor = 0;
  double positionFactor = 0;
  int64_t openMarketVal = 0;
  int64_t openCash = 0;
  int64_t withdrawCash = 0;
  int64_t freezeCash = 0;
  bool cleared = false;
  int64_t cash = 0;
  int64_t todayBuy = 0;
  int64_t todaySell = 0;
  int64_t todayWithdraw = 0;
};

// The stock is kept beside its position rather than set on it, because the two may be linked only
// on the main queue. It is null when the code is not known.
struct DecodedPosition {
  std::shared_ptr<JQHPosition> position;
  std::shared_ptr<JQStock> stock;
};

}  // namespace

// The partial list of a paged load; it travels as the user data of each
// page's request and lives on the trade queue only.
template <class T>
struct JQHTradeMananger::PagedList : platform::Object {
  std::vector<std::shared_ptr<T>> items;
  // The pages asked for so far, starting with 0. It serves to notice a load that goes round in
  // circles and to limit its length.
  std::set<uint32_t> cursors;
};

// The indexes behind the push merges, one for each list. The blocks on the main queue hold this by
// shared pointer, so a merge can still finish after the manager is gone.
struct JQHTradeMananger::PushLists {
  HKOrderList orders{[](const JQOrder& o) -> const std::string& { return o.orderID(); }};
  HKTradeList trades{[](const JQTrade& t) -> const std::string& { return t.tradeID(); }};
};

JQHTradeMananger::JQHTradeMananger(std::shared_ptr<JQAppData> data, HandlerProvider provider,
                                   std::weak_ptr<JQStockMananger> stocks)
    : data_(std::move(data)),
      provider_(std::move(provider)),
      stocks_(std::move(stocks)),
      pushLists_(std::make_shared<PushLists>()) {}

std::shared_ptr<JQHTradeMananger> JQHTradeMananger::create(std::shared_ptr<JQAppData> data, HandlerProvider provider,
                                                           std::weak_ptr<JQStockMananger> stocks) {
  std::shared_ptr<JQHTradeMananger> manager(
      new JQHTradeMananger(std::move(data), std::move(provider), std::move(stocks)));
  // The observer can be added only once a shared pointer owns the manager, which is why this is
  // not done in the constructor. It captures a weak pointer so that the registration does not keep
  // the manager alive.
  std::weak_ptr<JQHTradeMananger> weak = manager;
  manager->stockListToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyStockListUpdated, nullptr, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->onStockListUpdated();
      });
  return manager;
}

JQHTradeMananger::~JQHTradeMananger() = default;

void JQHTradeMananger::setSubAccount(std::shared_ptr<JQSubAccount> account) {
  // The new target is put together before the lock is taken, so the provider is not called with
  // the mutex held. A null account leaves the handler empty too, and from then on requests are
  // dropped.
  Target next;
  if (account) {
    next.simulated = account->simulation();
    if (provider_) next.handler = provider_(next.simulated);
  }
  next.account = std::move(account);
  std::lock_guard lock(mutex_);
  // Replaced in one step: a reader sees the old account with its flag and handler, or the new one
  // with its own, not a mixture.
  target_ = std::move(next);
}

std::shared_ptr<JQSubAccount> JQHTradeMananger::subAccount() const {
  std::lock_guard lock(mutex_);
  return target_.account;
}

bool JQHTradeMananger::simulated() const {
  std::lock_guard lock(mutex_);
  return target_.simulated;
}

// Returns a copy, so the caller works with one consistent target, and keeps its account alive,
// even if another account is chosen meanwhile. Take it once for each operation rather than field
// by field.
JQHTradeMananger::Target JQHTradeMananger::target() const {
  std::lock_guard lock(mutex_);
  return target_;
}

// The common way out for requests: adds the simulation offset when the account is simulated and
// passes the user data along for the reply's decoder. Without a handler the request is dropped
// silently.
void JQHTradeMananger::writeCommand(JQTradeCommand command, bool securityToken, platform::Value userData,
                                    std::function<void(util_byteios_net&)> packerBlock) {
  const Target t = target();
  if (!t.handler) return;
  const auto wire = static_cast<uint16_t>(t.simulated ? command + kJQSimulatedCommandOffset : command);
  t.handler->writeCommand(wire, securityToken, std::move(userData), std::move(packerBlock), nullptr);
}

// ---- start and account information

void JQHTradeMananger::switchUser() {
  const Target t = target();
  if (!t.handler) return;
  // Read now and captured by value, so the block that writes the request does not touch the app
  // data.
  const uint64_t userID = currentUserID(data_.get());
  // Never offset: the switch goes to the trade session whatever the account.
  t.handler->writeCommand(
      JQTradeCommandSwitchUser, true, platform::Value(), [userID](util_byteios_net& w) { w.write_be(userID); },
      nullptr);
}

// The result is only logged; nothing else here depends on it.
void JQHTradeMananger::switchUserDecode(jw_packer& packer) {
  uint8_t result = 0;
  uint64_t unused = 0;
  packer.reader().read_be(result).read_be(unused);
  LOG_VERBOSE("switch user result {}", result);
}

void JQHTradeMananger::requestAccountInfo() {
  const uint64_t userID = currentUserID(data_.get());
  writeCommand(JQTradeCommandAccountInfo, true, platform::Value(),
               [userID](util_byteios_net& w) { w.write_be(userID); });
}

// A reply is the block of a push with a result byte in front. That byte is read here and the rest
// is shared with the push decoder; a result other than 0 leaves the account untouched.
void JQHTradeMananger::accountInfoRequestDecode(jw_packer& packer) {
  uint8_t result = 0;
  if (!packer.reader().read_be(result).ok() || result != 0) {
    LOG_ERROR("[error] 解析_accountInfoDecode 失败");
    return;
  }
  accountInfoInnerDecode(packer, false);
}

void JQHTradeMananger::accountInfoPushDecode(jw_packer& packer) { accountInfoInnerDecode(packer, true); }

// Works in two stages: the whole message is read into local values on the trade queue, then one
// block on the main queue changes the account. A message cut at any point returns before that
// block is queued, so the account is never left half updated. `isPush` decides whether the
// positions are merged into the present ones or replace them.
void JQHTradeMananger::accountInfoInnerDecode(jw_packer& packer, bool isPush) {
  auto& r = packer.reader();
  AccountFigures f;
  uint64_t reserved64 = 0;
  uint8_t reserved8 = 0;
  uint8_t cleared = 0;
  // These reads follow the wire order and take their widths from the variable types, so neither
  // can change alone. A failure anywhere in the run is caught by the one check after it.
  r.read_be(reserved64).read_be(reserved8).read_be(f.accountType).read_be(f.loanOrMta);
  readLittleEndianDouble(r, f.cashFactor);
  readLittleEndianDouble(r, f.positionFactor);
  r.read_be(f.openMarketVal).read_be(f.openCash).read_be(f.withdrawCash).read_be(f.freezeCash).read_be(cleared);
  int64_t cashBase = 0;
  r.read_be(cashBase).read_be(f.todayBuy).read_be(f.todaySell).read_be(f.todayWithdraw);
  if (!r.ok()) {
    LOG_ERROR("[error] 解析_accountInfoDecode 失败");
    return;
  }
  f.cleared = cleared == 1;
  // Buys are subtracted and the withdrawal figure is added with its own sign. With a base of
  // 1000000, sales of 200000, buys of 50000 and a withdrawal figure of -100000, the sum is 1050000
  // thousandths, stored as 105000000, that is 1050.00.
  f.cash = fiveZero(sumSaturating({cashBase, f.todaySell, -f.todayBuy, f.todayWithdraw}));
  uint32_t count = 0;
  if (!r.read_be(count).ok()) {
    LOG_ERROR("[error] 解析_accountInfoDecode 持仓数量失败");
    return;
  }

  // Taken once, so the simulation flag of the positions and the account they go to belong
  // together.
  const Target t = target();
  std::vector<DecodedPosition> decoded;
  for (uint32_t i = 0; i < count; ++i) {
    std::string code, name;
    uint64_t quantity = 0, tradeable = 0, buyQuantity = 0, sellQuantity = 0;
    int64_t totalCost = 0, totalSales = 0, buyValue = 0, sellValue = 0, lastDayValue = 0;
    uint32_t price = 0;
    double marginRatio = 0;
    r.read_str8(code).read_str8(name).read_be(quantity).read_be(tradeable).read_be(totalCost).read_be(totalSales);
    r.read_be(buyQuantity).read_be(buyValue).read_be(sellQuantity).read_be(sellValue).read_be(lastDayValue);
    r.read_be(price);
    readLittleEndianDouble(r, marginRatio);
    // Checked after each position, so a count larger than the data ends the loop at the first
    // record that is cut.
    if (!r.ok()) {
      // A cut list would drop holdings the account still has.
      LOG_ERROR("[error] 解析_accountInfoDecode 持仓 {} of {} cut short; nothing applied", i, count);
      return;
    }
    auto p = std::make_shared<JQHPosition>();
    p->setSimulation(t.simulated);
    p->setCode(code);
    p->setName(std::move(name));
    p->setQuantity(static_cast<int64_t>(quantity));
    p->setQuantityTradeable(static_cast<int64_t>(tradeable));
    p->setTotalCost(fiveZero(totalCost));
    p->setTotalSales(fiveZero(totalSales));
    p->setTodayBuyQuantity(static_cast<int64_t>(buyQuantity));
    p->setTodayBuyValue(fiveZero(buyValue));
    p->setTodaySellQuantity(static_cast<int64_t>(sellQuantity));
    p->setTodaySellValue(fiveZero(sellValue));
    p->setLastDayValue(fiveZero(lastDayValue));
    p->setMarginRatio(marginRatio);
    p->setPrice(JQFiveZero::fromThousandths(JQThousandths(price)));
    // The code was copied into the position, not moved like the name, because this lookup still
    // needs it. With no stock found the position is kept and linked later, when the stock list is
    // updated.
    decoded.push_back({std::move(p), data_->stockByCode(code)});
  }

  auto account = std::dynamic_pointer_cast<JQHSubAccount>(t.account);
  if (!account) {
    LOG_WARN("account information for no Hong Kong account dropped");
    return;
  }
  // Simulated holdings must not reach the watch list or the position marks on the stocks, which
  // belong to the real account.
  const bool real = !t.simulated;
  // The block captures what it needs instead of the manager, so it stays valid if the manager is
  // destroyed before it runs.
  performBlockInMainThread(
      [account, f, decoded = std::move(decoded), isPush, real, watchList = stocks_, data = data_]() {
        account->setAccountType(f.accountType);
        account->setLoanOrMta(fiveZero(f.loanOrMta));
        account->setCashFactor(f.cashFactor);
        account->setPositionFactor(f.positionFactor);
        account->setOpenMarketVal(fiveZero(f.openMarketVal));
        account->setOpenCash(fiveZero(f.openCash));
        account->setWithdrawCash(fiveZero(f.withdrawCash));
        account->setFreezeCash(fiveZero(f.freezeCash));
        account->setTodayBuy(fiveZero(f.todayBuy));
        account->setTodaySell(fiveZero(f.todaySell));
        account->setTodayWithdraw(fiveZero(f.todayWithdraw));
        account->setCleared(f.cleared);
        account->setCash(f.cash);
        // One wire field serves both values: it is always stored as loanOrMta, and as the mta only
        // when the account type is not 0.
        account->setMta(f.accountType != 0 ? fiveZero(f.loanOrMta) : 0);

        // Linked here: the price observation belongs to the main queue.
        for (const auto& d : decoded) {
          // The stock is set before the value is recalculated, so the calculation can use it.
          d.position->setStock(d.stock);
          d.position->recaculateValue();
        }
        JQSubAccount::Positions positions;
        // A reply lists all holdings and replaces the old list, so holdings it does not name
        // disappear. A push names only those that changed and leaves the others in place.
        if (!isPush) {
          for (const auto& d : decoded) positions.push_back(d.position);
        } else {
          positions = account->positions();
          for (const auto& d : decoded) {
            const auto before = positions.size();
            std::erase_if(positions, [&](const auto& p) { return samePosition(*p, *d.position); });
            // An unchanged size means nothing was erased, so the holding is new. With A and B
            // held, a push of B shrinks the list to one and leaves the watch list alone; a push of
            // C leaves it at two, and C's stock is added to the watch list.
            if (positions.size() == before && real && d.stock) addHeldStockToWatchList(data.get(), d.stock, watchList);
            positions.push_back(d.position);
          }
        }
        // Needed after a push as well, since a changed holding was taken out and put back at the
        // end.
        sortBySymbol(positions);
        account->setPositions(std::move(positions));
        // Comes after the new figures and positions are set, so that the account's value is worked
        // out from them.
        account->recaculateValue();
        if (real) {
          for (const auto& d : decoded)
            if (d.stock) d.stock->setHasPosition(true);
        }
        post(kJQNotifyAccountInfoResponsed, account.get());
      });
}

// Links holdings that were decoded before their stock was known. Those that have a stock are
// skipped, and those whose code is still unknown wait for the next update.
void JQHTradeMananger::onStockListUpdated() {
  auto account = subAccount();
  if (!account) return;
  for (const auto& p : account->positions()) {
    auto position = std::dynamic_pointer_cast<JQHPosition>(p);
    if (!position || position->stock()) continue;
    auto stock = data_->stockByCode(position->code());
    if (!stock) continue;
    position->setStock(stock);
    stock->setHasPosition(true);
  }
}

// ---- today's lists

template <class T>
void JQHTradeMananger::requestPage(JQTradeCommand command, uint32_t page, std::shared_ptr<PagedList<T>> list) {
  // Page 0 starts a fresh list, so two loads running at once each fill their own. Later pages pass
  // on the list they were given.
  if (page == 0 || !list) list = std::make_shared<PagedList<T>>();
  // Recorded before the request goes out, so the decoder finds each page asked for, the first
  // included, among the cursors.
  list->cursors.insert(page);
  const uint64_t userID = currentUserID(data_.get());
  writeCommand(command, true, platform::Value(list), [userID, page](util_byteios_net& w) {
    w.write_be(userID).write_be(page);
  });
}

void JQHTradeMananger::requestTrades() { requestPage<JQTrade>(JQTradeCommandTrades, 0, nullptr); }
void JQHTradeMananger::requestOrders() { requestPage<JQHOrder>(JQTradeCommandOrders, 0, nullptr); }
void JQHTradeMananger::requestTriggerOrders() { requestPage<JQHOrder>(JQTradeCommandTriggerOrders, 0, nullptr); }

// Reads one page of a load and then asks for the next or finishes. `decode` returns a record or
// null when it is cut, `skip` names records to leave out, and `apply` gets the complete list on
// the main queue. As `apply` runs only after the last page, a load that fails on the way leaves
// the account's present list as it was.
template <class T, class Decode, class Skip, class Apply>
void JQHTradeMananger::pageDecode(const char* what, JQTradeCommand command, jw_packer& packer,
                                  const platform::Value& userData, Decode decode, Skip skip, Apply apply) {
  auto list = userData.asObject<PagedList<T>>();
  if (!list) {
    LOG_ERROR("{} page without its load; dropped", what);
    return;
  }
  auto& r = packer.reader();
  uint8_t result = 0;
  uint64_t unused = 0;
  uint32_t cursor = 0;
  uint32_t count = 0;
  r.read_be(result).read_be(unused);
  // Tested before the cursor and count are read, so a refusal is reported as such even when
  // nothing follows the result.
  if (!r.ok() || result != 0) {
    LOG_ERROR("{} page refused (result {}); load abandoned", what, result);
    return;
  }
  if (!r.read_be(cursor).read_be(count).ok()) {
    LOG_ERROR("{} page cut short before its count; load abandoned", what);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    auto record = decode(r);
    if (!record) {
      // A cut page would advance past records never read.
      LOG_ERROR("{} page record {} of {} cut short; load abandoned", what, i, count);
      return;
    }
    // Skipped only after decoding, because the record's bytes must be consumed to reach the next
    // one. Skipped records do not count towards the limit below.
    if (skip(*record)) continue;
    if (list->items.size() >= kMaxRecords) {
      LOG_ERROR("{} load passed {} records; abandoned", what, kMaxRecords);
      return;
    }
    list->items.push_back(std::move(record));
  }
  // Must be tested before the checks on the next page, as this value ends the load and is not a
  // page to ask for.
  if (cursor == kLastPage) {
    performBlockInMainThread([items = std::move(list->items), apply]() mutable { apply(std::move(items)); });
    return;
  }
  // A cursor seen before would make the load run for ever. If page 0 leads to 5 and page 5 leads
  // to 5 again, the second 5 is already in the set and the load ends.
  if (list->cursors.contains(cursor)) {
    LOG_ERROR("{} load: page {} asked for again; abandoned", what, cursor);
    return;
  }
  // The set has one entry for each request sent, so a load sends at most kMaxPages of them.
  if (list->cursors.size() >= kMaxPages) {
    LOG_ERROR("{} load passed {} pages; abandoned", what, kMaxPages);
    return;
  }
  // The cursor cannot be 0 here, as page 0 has been in the set since the first request; a 0 would
  // make requestPage drop the records gathered so far.
  requestPage<T>(command, cursor, std::move(list));
}

// The finished list goes to the account that was the target when its last page was decoded, even
// if another is chosen before the block runs. No execution is skipped.
void JQHTradeMananger::tradesRequestDecode(jw_packer& packer, const platform::Value& userData) {
  auto account = target().account;
  pageDecode<JQTrade>(
      "executions", JQTradeCommandTrades, packer, userData,
      [data = data_](util_byteios_net& r) { return JQTradeDecodeHelper::tradeDecode(r, *data); },
      [](const JQTrade&) { return false; },
      [account](std::vector<std::shared_ptr<JQTrade>> items) {
        if (!account) return;
        JQSubAccount::Trades trades(items.begin(), items.end());
        // The pages are joined in the order they came, so the list is sorted once as a whole
        // before it is set.
        sortTradesNewestFirst(trades);
        account->setTrades(std::move(trades));
        post(kJQNotifyTradeTodayResponsed, account.get());
      });
}

// Orders with status 3 are left out, in line with the push decoder, which removes them from the
// list.
void JQHTradeMananger::ordersRequestDecode(jw_packer& packer, const platform::Value& userData) {
  auto account = target().account;
  pageDecode<JQHOrder>(
      "orders", JQTradeCommandOrders, packer, userData,
      [data = data_](util_byteios_net& r) { return JQTradeDecodeHelper::decodeOrder(r, *data); },
      [](const JQHOrder& o) { return o.status() == 3; },
      [account](std::vector<std::shared_ptr<JQHOrder>> items) {
        if (!account) return;
        account->setOrders(JQSubAccount::Orders(items.begin(), items.end()));
        post(kJQNotifyOrderTodayResponsed, nullptr);
      });
}

// Conditional orders are left out at trigger state 4, the same state that makes a push remove
// them.
void JQHTradeMananger::triggerOrdersRequestDecode(jw_packer& packer, const platform::Value& userData) {
  auto account = target().account;
  pageDecode<JQHOrder>(
      "conditional orders", JQTradeCommandTriggerOrders, packer, userData,
      [data = data_](util_byteios_net& r) { return JQTradeDecodeHelper::decodeTriggerOrder(r, *data); },
      [](const JQHOrder& o) { return o.triggerState() == 4; },
      [account](std::vector<std::shared_ptr<JQHOrder>> items) {
        if (!account) return;
        account->setTriggers(JQSubAccount::Triggers(items.begin(), items.end()));
        post(kJQNotifyTriggersResponsed, account.get());
      });
}

namespace {

// The records of a push, nil (cut) records skipped; nullopt when the push is
// cut before its count.
template <class T, class Decode>
std::optional<std::vector<std::shared_ptr<T>>> pushRecords(jw_packer& packer, const char* what, Decode decode) {
  // Unlike a page, a push that is cut still delivers the records read before the cut: each one
  // updates a single entry, so the rest of the list does not depend on those that are lost.
  auto& r = packer.reader();
  uint64_t unused = 0;
  uint32_t count = 0;
  if (!r.read_be(unused).read_be(count).ok()) {
    LOG_ERROR("{} push cut short before its count; ignored", what);
    return std::nullopt;
  }
  std::vector<std::shared_ptr<T>> out;
  // The reader is tested in the loop condition, so a count far beyond the data stops after the
  // first failed read.
  for (uint32_t i = 0; i < count && r.ok(); ++i) {
    if (auto record = decode(r)) out.push_back(std::move(record));
  }
  if (!r.ok()) LOG_WARN("{} push cut short after {} of {} records", what, out.size(), count);
  return out;
}

}  // namespace

void JQHTradeMananger::tradesPushDecode(jw_packer& packer) {
  auto pushed = pushRecords<JQTrade>(
      packer, "executions", [data = data_](util_byteios_net& r) { return JQTradeDecodeHelper::tradeDecode(r, *data); });
  auto account = target().account;
  // No push means it was cut before its count. An empty push goes on: it changes no entry but
  // still posts the notification.
  if (!pushed || !account) return;
  performBlockInMainThread([account, lists = pushLists_, pushed = std::move(*pushed)]() {
    // The index is tried first. When it refuses the list, the scan below does the same merge on a
    // copy and sets the sorted result.
    if (!mergePushedTrades(lists->trades, account, pushed)) {
      auto trades = account->trades();
      for (const auto& t : pushed) {
        auto it = std::find_if(trades.begin(), trades.end(), [&](const auto& x) { return x->isEqual(*t); });
        if (it != trades.end())
          *it = t;
        else
          trades.push_back(t);
      }
      // Sorted before it is set, so the account does not show the new executions at the end in the
      // meantime.
      sortTradesNewestFirst(trades);
      account->setTrades(std::move(trades));
    }
    post(kJQNotifyTradeTodayResponsed, account.get());
  });
}

void JQHTradeMananger::orderPushDecode(jw_packer& packer) {
  auto pushed = pushRecords<JQHOrder>(
      packer, "orders", [data = data_](util_byteios_net& r) { return JQTradeDecodeHelper::decodeOrder(r, *data); });
  auto account = target().account;
  if (!pushed || !account) return;
  // Each pushed order is also announced on its own, including one with status 3 that the merge
  // takes out of the list.
  for (const auto& o : *pushed) {
    postNotificationNameInGCDMainQueue(kJQNotifyOrderInfoUpdated, nullptr,
                                       platform::Dictionary{{kJQKeyOrder, platform::Value(o)}});
  }
  performBlockInMainThread([account, lists = pushLists_, pushed = std::move(*pushed)]() {
    // The fallback follows the rules of mergePushedOrders, and the two must be changed together.
    // New orders X and then Y stand as Y, X before the stable sort, so with equal dates Y comes
    // first in both.
    if (!mergePushedOrders(lists->orders, account, pushed)) {
      auto orders = account->orders();
      for (const auto& o : pushed) {
        if (o->status() == 3) {
          std::erase_if(orders, [&](const auto& x) { return x->isEqual(*o); });
          continue;
        }
        auto it = std::find_if(orders.begin(), orders.end(), [&](const auto& x) { return x->isEqual(*o); });
        if (it != orders.end())
          *it = o;
        else
          orders.insert(orders.begin(), o);
      }
      sortOrdersNewestFirst(orders);
      account->setOrders(std::move(orders));
    }
    post(kJQNotifyOrderTodayResponsed, nullptr);
  });
}

void JQHTradeMananger::triggerOrderPushDecode(jw_packer& packer) {
  auto pushed = pushRecords<JQHOrder>(packer, "conditional orders", [data = data_](util_byteios_net& r) {
    return JQTradeDecodeHelper::decodeTriggerOrder(r, *data);
  });
  auto account = target().account;
  if (!pushed || !account) return;
  // Conditional orders have no index and are not sorted: a known one is replaced in its place, a
  // new one goes to the end.
  performBlockInMainThread([account, pushed = std::move(*pushed)]() {
    auto triggers = account->triggers();
    for (const auto& o : pushed) {
      // Removal comes before the lookup, so a finished order that the list does not hold is not
      // added by its own deletion.
      if (o->triggerState() == 4) {
        std::erase_if(triggers, [&](const auto& x) { return x->isEqual(*o); });
        continue;
      }
      auto it = std::find_if(triggers.begin(), triggers.end(), [&](const auto& x) { return x->isEqual(*o); });
      if (it != triggers.end()) *it = o;
      else triggers.push_back(o);
    }
    account->setTriggers(std::move(triggers));
    post(kJQNotifyTriggerInfoUpdated, account.get());
  });
}

// ---- order actions

int64_t JQHTradeMananger::expiryForDeadline(double deadline) {
  const auto& hk = JQCalendar::defaultHongKongCalendar();
  // Goes back 28800 seconds, eight hours, before the day is taken. A deadline at midnight UTC on
  // 10 March is 08:00 in Hong Kong; it moves to 00:00 and the result is 23:59:59 on 10 March.
  // Applied to its own result it gives the same time again, since 23:59:59 only moves back to
  // 15:59:59 of that day.
  auto c = hk.components(static_cast<int64_t>(deadline) - 28800);
  c.hour = 23;
  c.minute = 59;
  c.second = 59;
  return hk.dateFromComponents(c);
}

namespace {

// What a place or modify request sends, read from the order on the
// calling thread.
struct OrderFields {
  // The packer writes these fields as they are, so each type sets the width on the wire: changing
  // a uint32_t to a uint64_t here changes the request.
  bool trigger = false;
  uint8_t sell = 0;
  uint8_t orderType = 0;
  uint8_t triggerType = 0;
  uint32_t triggerPrice = 0;
  uint64_t expiry = 0;
  std::string code;
  uint64_t quantity = 0;
  uint32_t price = 0;
  uint64_t orderID = 0;
};

// Nothing when a price does not fit the request's u32 of thousandths
// exactly (orderRefusal tells the user why before it comes to this).
std::optional<OrderFields> snapshot(JQHOrder& order) {
  const auto price = order.price().toThousandths();
  const auto triggerPrice = order.triggerPrice().toThousandths();
  // The trigger price matters only for a conditional order; an ordinary one is not held back by a
  // trigger price that does not fit.
  if (!price || (order.triggerOrder() && !triggerPrice)) return std::nullopt;
  OrderFields f;
  f.trigger = order.triggerOrder();
  f.sell = order.isSell() ? 1 : 0;
  // A conditional order sends 0 as its order type and gives its trigger type in a field of its
  // own.
  f.orderType = f.trigger ? 0 : static_cast<uint8_t>(order.orderType());
  if (f.trigger) {
    f.triggerType = static_cast<uint8_t>(order.triggerType());
    f.triggerPrice = triggerPrice->count();
    // Without a deadline the expiry stays 0 in the request.
    if (order.triggerExpired()) {
      const int64_t end = JQHTradeMananger::expiryForDeadline(*order.triggerExpired());
      // Written back so that the order shows the expiry that is sent. A later modification starts
      // from this value and arrives at the same one.
      order.setTriggerExpired(static_cast<double>(end));
      f.expiry = static_cast<uint64_t>(end);
    }
  }
  f.code = order.code();
  f.quantity = static_cast<uint64_t>(order.quantity());
  f.price = price->count();
  // A new order has no ID yet; the test keeps it at 0 without the warning orderIDNumber would log
  // for an empty text.
  if (!order.orderID().empty()) f.orderID = orderIDNumber(order.orderID());
  return f;
}

}  // namespace

// Returns the text to show the user, or nothing when the request can be written. The order's own
// faults come before the connection, so the user hears of a wrong price even while offline.
// orderMake and orderEdit ask again before sending.
std::optional<std::string> JQHTradeMananger::orderRefusal(const JQOrder& order) const {
  const auto* h = dynamic_cast<const JQHOrder*>(&order);
  if (!h) return std::string("这不是港股委托");
  // The request carries the code with a one-byte length, the quantity as a
  // u64, and the price and trigger price as u32 thousandths: a fourth decimal
  // would go out cut, as a price the user never saw.
  using Fit = JQFiveZero::Fit;
  if (h->code().empty()) return std::string("股票代码不能为空");
  if (h->code().size() > std::numeric_limits<uint8_t>::max()) return std::string("股票代码过长");
  if (h->quantity() <= 0) return std::string("委托数量须大于0");
  // An auction order goes without a price.
  if (h->carriesPrice()) {
    if (!h->price().isPositive()) return std::string("委托价格须大于0");
    // The size is tested before the decimals so that each gets its own message. The limit is
    // 4294967.295, the largest u32 in thousandths; 12.345 passes, while 12.3456 is refused for its
    // fourth decimal.
    if (h->price().fitInThousandths() == Fit::TooLarge) return std::string("委托价格超出可委托范围");
    if (h->price().fitInThousandths() != Fit::Exact) return std::string("委托价格最多三位小数");
  }
  if (h->triggerOrder()) {
    if (!h->triggerPrice().isPositive()) return std::string("触发价须大于0");
    if (h->triggerPrice().fitInThousandths() == Fit::TooLarge) return std::string("触发价超出可委托范围");
    if (h->triggerPrice().fitInThousandths() != Fit::Exact) return std::string("触发价最多三位小数");
  }
  // A request written while the trade session is not logged in goes nowhere.
  if (const auto handler = target().handler; !handler || !handler->isLoginSuccess())
    return std::string(kJQNotConnectedRefusal);
  return std::nullopt;
}

// Places a new order or, when the order already has an ID, passes it on as a modification. It
// changes the order it is given: the price may be cleared and the creation date and expiry set.
void JQHTradeMananger::orderMake(const std::shared_ptr<JQOrder>& order) {
  auto h = std::dynamic_pointer_cast<JQHOrder>(order);
  if (!h) {
    LOG_ERROR("Hong Kong order expected; nothing placed");
    return;
  }
  if (auto refusal = orderRefusal(*h)) {
    LOG_INFO("an order the request cannot carry is not sent: {}", *refusal);
    return;
  }
  if (auto stocks = stocks_.lock(); stocks && h->stock()) stocks->insertHKHistoryStock(h->stock());
  // Clears a price left over in an order that goes without one, so the request carries 0 instead.
  // It must come before the snapshot and before the branch to orderEdit.
  if (!h->carriesPrice()) h->setPrice(JQFiveZero());
  if (!h->orderID().empty()) {
    orderEdit(h);
    return;
  }
  // Set only for new orders; a modification has left the method by now and keeps its original
  // date.
  h->setCreatedDate(platform::clock()->secondsSince1970());
  const auto fields = snapshot(*h);
  if (!fields) return;
  const OrderFields& f = *fields;
  const JQTradeCommand command = f.trigger ? JQTradeCommandTriggerOrderMake : JQTradeCommandOrderMake;
  writeCommand(command, true, platform::Value(), [f, userID = currentUserID(data_.get())](util_byteios_net& w) {
    w.write_be(userID).write_be(f.sell).write_be(f.orderType);
    // A conditional order has three more fields in the middle of the request, between the order
    // type and the code. The command chosen above tells the server which layout follows, so both
    // must depend on the same flag.
    if (f.trigger) w.write_be(f.triggerType).write_be(f.triggerPrice).write_be(f.expiry);
    w.write_str8(f.code).write_be(f.quantity).write_be(f.price).write_be(uint8_t{1});
  });
}

void JQHTradeMananger::orderEdit(const std::shared_ptr<JQHOrder>& order) {
  if (!order) return;
  // Repeated here because this method can also be called without going through orderMake.
  if (auto refusal = orderRefusal(*order)) {
    LOG_INFO("a modification the request cannot carry is not sent: {}", *refusal);
    return;
  }
  const auto fields = snapshot(*order);
  if (!fields) return;
  const OrderFields& f = *fields;
  const JQTradeCommand command = f.trigger ? JQTradeCommandTriggerOrderEdit : JQTradeCommandOrderEdit;
  // The order travels as user data so that orderEditDecode can put back its old price and quantity
  // on a refusal. The request names the order by its ID and sends neither code nor side.
  writeCommand(command, true, platform::Value(order), [f, userID = currentUserID(data_.get())](util_byteios_net& w) {
    w.write_be(userID).write_be(f.orderID);
    if (f.trigger) w.write_be(f.triggerType).write_be(f.triggerPrice).write_be(f.expiry);
    w.write_be(f.quantity).write_be(f.price);
  });
}

// With an order the action applies to that one; with null it goes out with ID 0 and the `all` byte
// at 1. A null order has no trigger flag, so it uses the command for ordinary orders.
void JQHTradeMananger::orderSetting(const std::shared_ptr<JQOrder>& order, JQOrderSettingAction actionType) {
  auto h = std::dynamic_pointer_cast<JQHOrder>(order);
  const bool trigger = h && h->triggerOrder();
  const uint64_t id = order ? orderIDNumber(order->orderID()) : 0;
  // The action and the order come back with the reply, which itself holds only the result and an
  // error code.
  platform::Dictionary userData{{kJQKeyType, actionType}};
  if (order) userData.set("Order", platform::Value(order));
  writeCommand(trigger ? JQTradeCommandTriggerOrderSetting : JQTradeCommandOrderSetting, true,
               platform::Value(std::move(userData)),
               [id, action = static_cast<uint8_t>(actionType), all = static_cast<uint8_t>(order ? 0 : 1),
                userID = currentUserID(data_.get())](util_byteios_net& w) {
                 w.write_be(userID).write_be(id).write_be(action).write_be(all);
               });
}

void JQHTradeMananger::orderMakeDecode(jw_packer& packer) {
  auto& r = packer.reader();
  uint8_t result = 0;
  uint64_t unused = 0;
  if (!r.read_be(result).read_be(unused).ok()) {
    LOG_ERROR("order placement reply cut short; dropped");
    return;
  }
  // What follows the result depends on it: an error code after a refusal, the placed order's
  // record after a success.
  platform::Dictionary info{{kJQResponseResultCode, result}};
  if (result != 0) {
    uint16_t code = 0;
    if (!r.read_be(code).ok()) {
      LOG_ERROR("order placement refusal cut short; dropped");
      return;
    }
    const std::string text = data_->errorMessageForCode(code);
    LOG_ERROR("errorMessage {}", text);
    // This code is logged but not reported: no notification is posted for it.
    if (code == kSilentErrorCode) return;
    info.set(kJQResponseErrorMessage, text);
  } else {
    // The reply does not say which kind of record it holds, so the command of the frame decides
    // between the two decoders.
    const bool trigger = framedCommand(packer) == JQTradeCommandTriggerOrderMake;
    std::shared_ptr<JQHOrder> placed =
        trigger ? JQTradeDecodeHelper::decodeTriggerOrder(r, *data_) : JQTradeDecodeHelper::decodeOrder(r, *data_);
    if (!placed) {
      LOG_ERROR("order placement reply: order record cut short; dropped");
      return;
    }
    info.set(kJQKeyOrder, platform::Value(placed));
  }
  auto account = target().account;
  postNotificationNameInGCDMainQueue(kJQNotifyOrderMakeResponse, account.get(), std::move(info));
}

namespace {

struct ActionReply {
  uint8_t result = 0;
  uint16_t code = 0;
};

// Modification and setting replies share this layout. The error code is read on success too, so a
// reply that ends before it is dropped whatever its result.
std::optional<ActionReply> readActionReply(jw_packer& packer, const char* what) {
  ActionReply a;
  uint64_t unused1 = 0, unused2 = 0;
  if (!packer.reader().read_be(a.result).read_be(unused1).read_be(unused2).read_be(a.code).ok()) {
    LOG_ERROR("{} reply cut short; dropped", what);
    return std::nullopt;
  }
  return a;
}

}  // namespace

void JQHTradeMananger::orderEditDecode(jw_packer& packer, const platform::Value& userData) {
  auto reply = readActionReply(packer, "order modification");
  if (!reply) return;
  auto order = userData.asObject<JQHOrder>();
  auto account = target().account;
  // The text is looked up before the block is queued, so the block needs neither the app data nor
  // the manager.
  const std::string text = reply->code != 0 ? data_->errorMessageForCode(reply->code) : "";
  performBlockInMainThread([account, order, a = *reply, text]() {
    platform::Dictionary info{{kJQResponseResultCode, a.result}};
    if (order) {
      if (a.result != 0) {
        // Refused whatever the code: the ticket's copy goes back to what the
        // server still has.
        order->setPrice(order->oldPrice());
        order->setQuantity(order->oldQuantity());
      }
      // A refusal without a code still undoes the change above, but has no text to show, so the
      // last error is cleared.
      if (a.result != 0 && a.code != 0) {
        order->setLastError(text);
        info.set(kJQResponseErrorMessage, text);
      } else {
        order->setLastError("");
      }
      info.set(kJQKeyOrder, platform::Value(order));
    }
    post(kJQNotifyOrderEditResponse, account.get(), std::move(info));
  });
}

void JQHTradeMananger::orderSettingDecode(jw_packer& packer, const platform::Value& userData) {
  auto reply = readActionReply(packer, "order setting");
  if (!reply) return;
  const auto* request = userData.asDictionary();
  // A reply without its request data gets an empty type, and the notification is posted all the
  // same.
  platform::Value type = request && request->find(kJQKeyType) ? *request->find(kJQKeyType) : platform::Value();
  // Null when the action was for all orders; the notification then carries the type and the result
  // alone.
  auto order = request ? request->getObject<JQOrder>("Order") : nullptr;
  auto account = target().account;
  const std::string text = reply->code != 0 ? data_->errorMessageForCode(reply->code) : "";
  performBlockInMainThread([account, order, type, a = *reply, text]() {
    platform::Dictionary info{{kJQKeyType, type}};
    if (order) {
      if (a.result != 0 && a.code != 0) {
        order->setLastError(text);
        info.set(kJQResponseErrorMessage, order->lastError());
      } else {
        order->setLastError("");
      }
      info.set(kJQKeyOrder, platform::Value(order));
    }
    info.set(kJQResponseResultCode, a.result);
    post(kJQNotifyOrderSettingResponse, account.get(), std::move(info));
  });
}

// ---- history

std::pair<int64_t, int64_t> JQHTradeMananger::historyBounds(double fromDate, double toDate) {
  const auto& hk = JQCalendar::defaultHongKongCalendar();
  // The range is widened to whole days. From 14:30 to 09:00 on the same 10 March becomes 00:00:00
  // to 23:59:59 of that day, both ends included as times.
  auto from = hk.components(static_cast<int64_t>(fromDate));
  from.hour = from.minute = from.second = 0;
  auto to = hk.components(static_cast<int64_t>(toDate));
  to.hour = 23;
  to.minute = 59;
  to.second = 59;
  return {hk.dateFromComponents(from), hk.dateFromComponents(to)};
}

void JQHTradeMananger::requestHistoryDatesInYear(uint16_t year, platform::Value context) {
  // The year goes along as user data because the reply does not repeat it.
  platform::Dictionary userData{{kJQKeyYear, year}};
  if (!context.isNull()) userData.set(kJQKeyContext, std::move(context));
  writeCommand(JQTradeCommandHistoryDates, true, platform::Value(std::move(userData)),
               [year, userID = currentUserID(data_.get())](util_byteios_net& w) { w.write_be(userID).write_be(year); });
}

void JQHTradeMananger::historyType(int32_t type, double fromDate, double toDate, int32_t page,
                                   platform::Value context) {
  const auto [from, to] = historyBounds(fromDate, toDate);
  // Type 0 asks for orders and any other value for executions. The context travels as the user
  // data itself, not inside a dictionary, and the decoder hands it on in the same form.
  writeCommand(type == 0 ? JQTradeCommandOrderHistory : JQTradeCommandTradeHistory, true, std::move(context),
               [from = static_cast<uint64_t>(from), to = static_cast<uint64_t>(to), page = static_cast<uint32_t>(page),
                userID = currentUserID(data_.get())](util_byteios_net& w) {
                 w.write_be(userID).write_be(from).write_be(to).write_be(page);
               });
}

void JQHTradeMananger::historyDatesRequestDecode(jw_packer& packer, const platform::Value& userData) {
  auto& r = packer.reader();
  uint8_t result = 0;
  uint64_t unused = 0;
  uint32_t count = 0;
  // The order of these tests matters: the count is read only after a result of 0, so a refusal
  // that ends after its first two fields is still logged with its result.
  if (!r.read_be(result).read_be(unused).ok() || result != 0 || !r.read_be(count).ok()) {
    LOG_ERROR("history dates refused or cut short (result {})", result);
    return;
  }
  platform::List times;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t day = 0;
    // One missing day drops the whole reply, so the receiver does not take a partial year for a
    // complete one.
    if (!r.read_be(day).ok()) {
      LOG_ERROR("history dates cut short after {} of {}", i, count);
      return;
    }
    times.emplace_back(day);
  }
  platform::Dictionary info;
  // Starts from the request's own dictionary, which puts the year and the caller's context back
  // beside the dates.
  if (const auto* request = userData.asDictionary()) info = *request;
  info.set(kJQKeyTimes, platform::Value(std::move(times)));
  postNotificationNameInGCDMainQueue(kJQNotifyDateHistoryResponsed, target().account.get(), std::move(info));
}

void JQHTradeMananger::historyRequestDecode(jw_packer& packer, const platform::Value& userData) {
  // Both histories arrive here in the same frame layout; the command tells which record decoder
  // and which notification to use.
  const bool orders = framedCommand(packer) == JQTradeCommandOrderHistory;
  const char* what = orders ? "order history" : "execution history";
  auto& r = packer.reader();
  uint8_t result = 0;
  uint64_t unused = 0;
  uint32_t flag = 0;
  uint32_t count = 0;
  if (!r.read_be(result).read_be(unused).ok() || result != 0 || !r.read_be(flag).read_be(count).ok()) {
    LOG_ERROR("{} refused or cut short (result {})", what, result);
    return;
  }
  platform::List records;
  for (uint32_t i = 0; i < count; ++i) {
    platform::Value record = orders ? platform::Value(JQTradeDecodeHelper::decodeOrder(r, *data_))
                                    : platform::Value(JQTradeDecodeHelper::tradeDecode(r, *data_));
    // A cut record comes back from the decoder as a null pointer, which makes a null value. The
    // whole page is dropped then, since the receiver could not tell that records are missing.
    if (record.isNull()) {
      LOG_ERROR("{} page record {} of {} cut short; dropped", what, i, count);
      return;
    }
    records.push_back(std::move(record));
  }
  // The page flag is handed on as received; asking for a further page is left to the receiver.
  // Today's lists differ in this, as pageDecode follows their cursors itself.
  platform::Dictionary info{{kJQKeyRecords, platform::Value(std::move(records))},
                            {kJQKeyPageFlag, static_cast<int32_t>(flag)}};
  if (!userData.isNull()) info.set(kJQKeyContext, userData);
  postNotificationNameInGCDMainQueue(orders ? kJQNotifyOrderHistoryResponsed : kJQNotifyTradeHistoryResponsed,
                                     target().account.get(), std::move(info));
}
