// The key paths the screens observe through the engine's models: through the
// appData singleton's user and its sub-accounts, and through an order's stock.

#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQPosition.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQSubscribeStock.h"
#include "engine/core/JQSubscriptionSink.h"
#include "engine/core/JQUserData.h"
#include "platform/Clock.h"
#include "platform/PumpedMainQueue.h"
#include "tests/support/FileEnvironment.h"

#include <gtest/gtest.h>

#include "tests/support/CaseData.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

class ModelKeyPaths : public testengine::DataCase {};

using platform::ObservedChange;
using platform::ObservingOptions;
using platform::Value;

// Installs a queue the tests pump themselves and a manual clock, and gives back both earlier ones
// afterwards.
struct ModelKeyPathsEnvironment : ::testing::Environment {
  void SetUp() override {
    main = platform::PumpedMainQueue::create();
    previousMain = platform::setMainQueue(main);
    previousClock = platform::setClock(std::make_shared<platform::ManualClock>());
  }
  void TearDown() override {
    platform::setMainQueue(previousMain);
    platform::setClock(previousClock);
  }
  std::shared_ptr<platform::PumpedMainQueue> main;
  std::shared_ptr<platform::MainQueue> previousMain;
  std::shared_ptr<platform::Clock> previousClock;
};
// Kept because the table test runs the queue through it.
auto* const gModelKeyPathsEnv = testsupport::addFileEnvironment(__FILE__, new ModelKeyPathsEnvironment);

JQAppData* appData() { return JQAppData::shareInstance(); }

constexpr ObservingOptions kNewOld = ObservingOptions::New | ObservingOptions::Old;

// Collects the old and new value of each notice, at the same index in both lists.
struct Calls {
  std::vector<std::optional<Value>> newValues;
  std::vector<std::optional<Value>> oldValues;
  // The callback holds a bare pointer to this object, so the Calls has to outlive the token. The
  // tests declare it before the token, which is then destroyed first.
  platform::Observable::Callback callback() {
    return [this](const ObservedChange& c) {
      // Copies the value, and keeps two cases apart: nullopt means no value was delivered, while
      // an empty Value means the path led to nothing.
      newValues.push_back(c.newValue ? std::optional<Value>(*c.newValue) : std::nullopt);
      oldValues.push_back(c.oldValue ? std::optional<Value>(*c.oldValue) : std::nullopt);
    };
  }
};

// Without a sink the stock reports its observers to nobody, which is enough for the tests that
// only look at values.
std::shared_ptr<JQStock> stock(uint64_t id, const std::string& code, std::weak_ptr<JQSubscriptionSink> sink = {}) {
  auto s = std::make_shared<JQSubscribeStock>(std::move(sink));
  s->setID(id);
  s->setCode(code);
  s->setName(code);
  return s;
}

// 99 stands for "no list at all", so that a missing value cannot pass for an empty list.
std::size_t listSize(const std::optional<Value>& v) { return v && v->asList() ? v->asList()->size() : 99; }

// One path, a change made on the user, and a check of the single notice it should give. A null
// check means that no notice may come.
struct UserRow {
  const char* path;
  std::function<void(JQUserData&)> change;
  std::function<void(const std::optional<Value>& newValue, const std::optional<Value>& oldValue)> check;
};

TEST_F(ModelKeyPaths, PathsThroughTheUserTable) {
  const auto s1 = stock(910001, "91001");
  // Builds a check for rows where only the new value matters; the old one is ignored.
  const auto is = [](Value expected) {
    return [expected](const std::optional<Value>& n, const std::optional<Value>&) { EXPECT_EQ(n, expected); };
  };
  // The old values show the starting state of a new user: an empty nickname, quote state -1,
  // account state 3. The watch list starts as an empty list, but the history lists start with no
  // value at all, so their old value is an empty Value.
  const std::vector<UserRow> rows = {
      {"user.nickName", [](JQUserData& u) { u.setNickName("阿明"); },
       [](const std::optional<Value>& n, const std::optional<Value>& o) {
         EXPECT_EQ(n, Value("阿明"));
         EXPECT_EQ(o, Value(""));
       }},
      {"user.quoteState", [](JQUserData& u) { u.setQuoteState(11); },
       [](const std::optional<Value>& n, const std::optional<Value>& o) {
         EXPECT_EQ(n, Value(11));
         EXPECT_EQ(o, Value(-1));
       }},
      {"user.quoteServerState", [](JQUserData& u) { u.setQuoteServerState(JQQuoteServerStateDelayed); }, is(Value(2))},
      {"user.userID", [](JQUserData& u) { u.setUserID(424242); }, is(Value(424242))},
      {"user.watchStocks", [&](JQUserData& u) { u.setWatchStocks({s1}); },
       [](const std::optional<Value>& n, const std::optional<Value>& o) {
         EXPECT_EQ(listSize(n), 1u);
         EXPECT_EQ(listSize(o), 0u);
       }},
      {"user.hkHistoryStocks", [&](JQUserData& u) { u.setHkHistoryStocks(JQUserData::Stocks{s1}); },
       [](const std::optional<Value>& n, const std::optional<Value>& o) {
         EXPECT_EQ(listSize(n), 1u);
         EXPECT_EQ(o, Value());
       }},
      {"user.usHistoryStocks", [&](JQUserData& u) { u.setUsHistoryStocks(JQUserData::Stocks{s1, s1}); },
       [](const std::optional<Value>& n, const std::optional<Value>&) { EXPECT_EQ(listSize(n), 2u); }},
      {"user.hkAccount.cash", [](JQUserData& u) { u.hkAccount()->setCash(1234500); },
       [](const std::optional<Value>& n, const std::optional<Value>& o) {
         EXPECT_EQ(n, Value(1234500));
         EXPECT_EQ(o, Value(0));
       }},
      {"user.hkAccount.positionValue", [](JQUserData& u) { u.hkAccount()->setPositionValue(88800000); },
       is(Value(88800000))},
      {"user.hkAccount.accountState", [](JQUserData& u) { u.hkAccount()->setAccountState(1); },
       [](const std::optional<Value>& n, const std::optional<Value>& o) {
         EXPECT_EQ(n, Value(1));
         EXPECT_EQ(o, Value(3));
       }},
      {"user.usAccount.cash", [](JQUserData& u) { u.usAccount()->setCash(500); }, is(Value(500))},
      {"user.hkAccount", [](JQUserData& u) { u.setNickName("x"); }, nullptr},  // another key: nothing
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    // A new user for each row, so that the old values are the starting ones and not those left by
    // the row before.
    auto user = std::make_shared<JQUserData>();
    appData()->setUser(user);
    Calls calls;
    // Registered after the user is in place and without Initial, so only the row's own change can
    // be recorded.
    auto token = appData()->observe(row.path, kNewOld, calls.callback());
    row.change(*user);
    // Lets notices that go by way of the main queue arrive before they are counted.
    gModelKeyPathsEnv->main->runUntilIdle();
    if (!row.check) {
      EXPECT_TRUE(calls.newValues.empty());
      continue;
    }
    // Exactly one: a second notice for the same change would fail here. The assertion also guards
    // the indexing below.
    ASSERT_EQ(calls.newValues.size(), 1u);
    row.check(calls.newValues[0], calls.oldValues[0]);
  }
  appData()->setUser(nullptr);
}

TEST_F(ModelKeyPaths, CashFollowsAReplacedUserAndLetsTheOldOneGo) {
  auto first = std::make_shared<JQUserData>();
  first->hkAccount()->setCash(100);
  appData()->setUser(first);
  Calls calls;
  // Initial makes the registration itself give a first notice, with the cash of 100.
  auto token = appData()->observe("user.hkAccount.cash", kNewOld | ObservingOptions::Initial, calls.callback());
  ASSERT_EQ(calls.newValues.size(), 1u);
  EXPECT_EQ(calls.newValues[0], Value(100));

  std::weak_ptr<JQUserData> oldUser = first;
  std::weak_ptr<JQHSubAccount> oldAccount = first->hkAccount();
  // Drops the test's own reference, so that only the singleton still holds the first user.
  first.reset();
  auto second = std::make_shared<JQUserData>();
  second->hkAccount()->setCash(250);
  appData()->setUser(second);
  // The appData singleton held the only reference: the old user and account are gone.
  EXPECT_TRUE(oldUser.expired());
  EXPECT_TRUE(oldAccount.expired());
  // Replacing the user counts as one change of the cash, from 100 on the old account to 250 on the
  // new one, though nobody called setCash after registering.
  ASSERT_EQ(calls.newValues.size(), 2u);
  EXPECT_EQ(calls.newValues[1], Value(250));
  EXPECT_EQ(calls.oldValues[1], Value(100));
  // The path has moved its last step to the new account and observes it once.
  EXPECT_EQ(second->hkAccount()->observationCount("cash"), 1u);

  // Logged out: no user, no value.
  appData()->setUser(nullptr);
  EXPECT_EQ(calls.newValues.back(), Value());
  EXPECT_EQ(second->hkAccount()->observationCount("cash"), 0u);
  // The account is still alive, but no path leads to it while logged out, so the count stays at
  // three: initial, new user, logout.
  second->hkAccount()->setCash(1);
  EXPECT_EQ(calls.newValues.size(), 3u);

  // Logged in again, then the observation removed: nothing more.
  appData()->setUser(second);
  // The path picks up the value set in the meantime. This is the fourth notice.
  EXPECT_EQ(calls.newValues.back(), Value(1));
  // Ends the observation on each step of the path, which the counts at the end confirm.
  token.reset();
  second->hkAccount()->setCash(2);
  appData()->setUser(nullptr);
  // Still four: neither the cash of 2 nor the logout was reported.
  EXPECT_EQ(calls.newValues.size(), 4u);
  EXPECT_EQ(second->observationCount("hkAccount"), 0u);
  EXPECT_EQ(appData()->observationCount("user"), 0u);
}

// Records the subscription hooks of the stocks, as the quote engine's book would.
class RecordingSink : public JQSubscriptionSink {
 public:
  void observerAdded(const std::shared_ptr<JQSubscribeStock>& stock, const void*, const std::string& keyPath) override {
    log.push_back("+" + stock->code() + " " + keyPath);
  }
  void observerRemoved(const std::shared_ptr<JQSubscribeStock>& stock, const void*,
                       const std::string& keyPath) override {
    log.push_back("-" + stock->code() + " " + keyPath);
  }
  // Hands out the log and empties it, so each check sees just the steps since the last one.
  std::vector<std::string> take() { return std::exchange(log, {}); }
  std::vector<std::string> log;
};

// A ticket-like screen object: it holds the order and the sub-account it works on.
class Ticket : public platform::Observable {
 public:
  void setOrder(std::shared_ptr<JQHOrder> v) { setValue(order_, std::move(v), "order"); }
  void setSubAccount(std::shared_ptr<JQSubAccount> v) { setValue(subAccount_, std::move(v), "subAccount"); }
  // Tells the path code which keys lead on to another object that can be observed; it has to name
  // the same keys as observableForKey.
  bool keyHoldsObservable(std::string_view key) const override { return key == "order" || key == "subAccount"; }
  // Gives the object a path goes on through. Null means that the path ends there for now, or that
  // the key leads to nothing observable.
  std::shared_ptr<platform::Observable> observableForKey(std::string_view key) const override {
    if (key == "order") return order_;
    if (key == "subAccount") return subAccount_;
    return nullptr;
  }

 private:
  std::shared_ptr<JQHOrder> order_;
  std::shared_ptr<JQSubAccount> subAccount_;
};

// Follows the subscriptions as a path moves: from stock a to b within one order, then to c with a
// new order.
TEST_F(ModelKeyPaths, OrderStockPriceSubscribesTheOrdersStockAndMovesWithIt) {
  auto sink = std::make_shared<RecordingSink>();
  auto a = stock(920001, "92001", sink);
  auto b = stock(920002, "92002", sink);
  auto c = stock(920003, "92003", sink);
  auto order = std::make_shared<JQHOrder>();
  order->setStock(a);
  Ticket ticket;
  ticket.setOrder(order);

  Calls calls;
  auto token = ticket.observe("order.stock.price", ObservingOptions::New | ObservingOptions::Initial, calls.callback());
  using Log = std::vector<std::string>;
  // Only the price at the end of the path reaches the sink, and only for the stock the path leads
  // to now.
  EXPECT_EQ(sink->take(), (Log{"+92001 price"}));
  a->setPrice(12340);
  EXPECT_EQ(calls.newValues.back(), Value(12340));

  order->setStock(b);
  // The old stock is let go before the new one is taken up, and each exactly once.
  EXPECT_EQ(sink->take(), (Log{"-92001 price", "+92002 price"}));
  // Nobody observes a any more, so this price must not add a notice.
  a->setPrice(1);
  b->setPrice(2);
  EXPECT_EQ(calls.newValues.size(), 4u);  // initial, a's price, the move, b's price
  EXPECT_EQ(calls.newValues.back(), Value(2));

  auto order2 = std::make_shared<JQHOrder>();
  order2->setStock(c);
  // Replacing the order moves two steps of the path at once, but the sink sees just one release
  // and one new subscription.
  ticket.setOrder(order2);
  EXPECT_EQ(sink->take(), (Log{"-92002 price", "+92003 price"}));
  token.reset();
  // Dropping the token gives back the last subscription, so nothing stays subscribed without an
  // observer.
  EXPECT_EQ(sink->take(), (Log{"-92003 price"}));
}

// A path, a change made on the ticket, the order or the account, and the number of notices
// expected, 0 or 1.
struct TicketRow {
  const char* path;
  std::function<void(Ticket&, JQHOrder&, JQSubAccount&)> change;
  int fires;
};

TEST_F(ModelKeyPaths, PathsThroughTheTicketTable) {
  // Pairs a change that must be reported with one that must not: a new stock fires "order.stock",
  // a new quantity does not. The order type also fires when setTriggerOrder is called, so it
  // depends on more than its own setter. Replacing the whole order counts as one change of its
  // price.
  const std::vector<TicketRow> rows = {
      {"order.price", [](Ticket&, JQHOrder& o, JQSubAccount&) { o.setPrice(JQFiveZero(500000)); }, 1},
      {"order.price", [](Ticket& t, JQHOrder&, JQSubAccount&) { t.setOrder(std::make_shared<JQHOrder>()); }, 1},
      {"order.orderType", [](Ticket&, JQHOrder& o, JQSubAccount&) { o.setOrderType(JQHOrderType::Limit); }, 1},
      {"order.orderType", [](Ticket&, JQHOrder& o, JQSubAccount&) { o.setTriggerOrder(true); }, 1},
      {"order.stock", [](Ticket&, JQHOrder& o, JQSubAccount&) { o.setStock(stock(930002, "93002")); }, 1},
      {"order.stock", [](Ticket&, JQHOrder& o, JQSubAccount&) { o.setQuantity(100); }, 0},
      {"order.stock.name", [](Ticket&, JQHOrder& o, JQSubAccount&) { o.stock()->setName("長和"); }, 1},
      {"subAccount.positions",
       [](Ticket&, JQHOrder&, JQSubAccount& a) { a.setPositions({std::make_shared<JQHPosition>()}); }, 1},
      {"subAccount.positions", [](Ticket&, JQHOrder&, JQSubAccount& a) { a.setCash(1); }, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    auto order = std::make_shared<JQHOrder>();
    order->setStock(stock(930001, "93001"));
    // A price to start from, so that both the price row and the row with an empty new order have a
    // real change to report.
    order->setPrice(JQFiveZero(100000));
    auto account = std::make_shared<JQHSubAccount>();
    Ticket ticket;
    ticket.setOrder(order);
    ticket.setSubAccount(account);
    Calls calls;
    // No Initial here, so a row with 0 fires must leave the list empty.
    auto token = ticket.observe(row.path, kNewOld, calls.callback());
    row.change(ticket, *order, *account);
    EXPECT_EQ(static_cast<int>(calls.newValues.size()), row.fires);
    if (row.fires == 1) {
      // Old and new values were both asked for, so both have to be delivered, whatever they are.
      EXPECT_TRUE(calls.newValues[0].has_value() && calls.oldValues[0].has_value());
    }
  }
}

}  // namespace
