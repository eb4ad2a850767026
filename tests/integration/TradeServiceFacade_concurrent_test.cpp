// The facade as the screens call it, with the assembled engine against the
// development broker: the quote handler and its managers without a cast,
// and one trade-manager interface for the accounts of both markets.

#include "tests/support/SessionFixture.h"

#include "devbroker/HKTradeService.h"
#include "devbroker/PriceNoticeService.h"
#include "devbroker/QuoteSessionService.h"
#include "devbroker/SyntheticMarket.h"
#include "devbroker/USTradeService.h"
#include "devbroker/WatchListService.h"
#include "engine/chart/JQTimeTableTradeController.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "engine/quote/JQPriceNoticeManager.h"
#include "engine/quote/JQQuoteHandler.h"
#include "engine/quote/JQStockMananger.h"
#include "engine/trade/JQHTradeMananger.h"
#include "engine/trade/JQTradeNotifications.h"
#include "engine/trade/JQUTradeMananger.h"

#include <algorithm>

namespace sessiontest {
namespace {

constexpr uint64_t kUser = 880001;
// SetUp() pairs these IDs with their codes. The tests look stocks up by code but compare watch
// lists by ID.
constexpr uint64_t kTencent = 1000000700;
constexpr uint64_t kHSBC = 1000000005;
constexpr uint64_t kAAPL = 10000000001;

// What one order-make notification carried. The object is only compared by address, never
// dereferenced, so a raw pointer is enough. A result of -99 means that the notification had no
// result code, or that none arrived in time.
struct Made {
  const void* object;
  int64_t result;
  std::shared_ptr<JQOrder> order;
};

// Runs the full engine with both markets open. Order replies are collected in made_ through the
// notification centre, because orderMake() is not used for a return value; place() pairs each
// order with its reply.
class TradeServiceFacadeTest : public SessionFixture {
 protected:
  std::shared_ptr<JQEngineParts> engineParts() override { return testengine::SessionParts::program(); }

  void SetUp() override {
    SessionFixture::SetUp();
    // A fatal assertion in the base SetUp() returns only from that function, so without this check
    // the lines below would go on with a fixture that is only partly built.
    if (HasFatalFailure()) return;
    openQuotes();
    // Both services take *broker_ and *quote_ by reference, so they can be made only once the
    // quote side is open.
    watch_ = std::make_unique<devbroker::WatchListService>(*broker_, *quote_);
    notices_ = std::make_unique<devbroker::PriceNoticeService>(*broker_, *quote_);
    const std::vector<devbroker::MarketInstrument> universe = {{kTencent, "00700", 1, 1, 1, 380000},
                                                               {kHSBC, "00005", 1, 1, 1, 60000},
                                                               {kAAPL, "AAPL", 1, 11, 0, 190000}};
    openMarket(universe, kHongKongTrading | kUsTrading);
    // The null object means no filter by sender: replies for the Hong Kong and the US account both
    // arrive here, and the recorded object tells them apart.
    token_ = platform::NotificationCenter::defaultCenter().addObserver(
        kJQNotifyOrderMakeResponse, nullptr, [this](const platform::Notification& n) {
          made_.push_back({n.object, n.userInfo.getInt64(kJQResponseResultCode).value_or(-99),
                           n.userInfo.getObject<JQOrder>(kJQKeyOrder)});
        });
  }

  void TearDown() override {
    // The callback captures this fixture, so it is dropped before the session is torn down and
    // nothing posted during the teardown reaches made_.
    token_.reset();
    SessionFixture::TearDown();
  }
  void releaseBrokerServices() override {
    // Released in reverse order of creation, and while the broker and quote service they refer to
    // still exist.
    notices_.reset();
    watch_.reset();
  }

  std::shared_ptr<JQUserData> user() const { return JQAppData::shareInstance()->user(); }

  // Places `order` through `manager` and returns what the reply announced.
  Made place(JQTradeManager& manager, const std::shared_ptr<JQOrder>& order) {
    // Counted before the order goes out, so a reply that arrives during orderMake() is not missed:
    // with two replies stored, the wait ends at the third. Orders must be placed one at a time,
    // since the last entry is taken as this order's reply.
    const size_t before = made_.size();
    manager.orderMake(order);
    EXPECT_TRUE(waitFor([&] { return made_.size() > before; }));
    // After a timeout the EXPECT above has recorded the failure but execution continues, so the
    // caller gets a null order and must check it before use.
    return made_.size() > before ? made_.back() : Made{nullptr, -99, nullptr};
  }

  static std::shared_ptr<JQHOrder> hkOrder(const std::string& code, uint32_t priceThousandths, int64_t quantity) {
    auto order = std::make_shared<JQHOrder>();
    order->setStock(JQAppData::shareInstance()->stockByCode(code));
    order->setOrderType(JQHOrderType::Normal);
    order->setSide(1);
    // The argument is in thousandths, so 300000 is a price of 300.
    order->setPrice(JQFiveZero::fromThousandths(JQThousandths(priceThousandths)));
    order->setQuantity(quantity);
    return order;
  }

  static std::shared_ptr<JQUOrder> usOrder(const std::string& code, int64_t price, int64_t quantity) {
    auto order = std::make_shared<JQUOrder>();
    order->setStock(JQAppData::shareInstance()->stockByCode(code));
    order->setType(JQUOrderType::Normal);
    order->setSide(1);
    order->setQuantity(quantity);
    // The price goes into JQFiveZero as given, without the conversion from thousandths in
    // hkOrder(), so the price arguments of the two helpers are not interchangeable.
    order->setPrice(JQFiveZero(price));
    return order;
  }

  bool hasOrder(const std::shared_ptr<JQSubAccount>& account, const std::string& id) const {
    const auto& orders = account->orders();
    return std::any_of(orders.begin(), orders.end(), [&](const auto& o) { return o->orderID() == id; });
  }

  std::unique_ptr<devbroker::WatchListService> watch_;
  std::unique_ptr<devbroker::PriceNoticeService> notices_;
  platform::ObserverToken token_;
  std::vector<Made> made_;
};

TEST_F(TradeServiceFacadeTest, TheQuoteHandlerAndItsManagersAreTheFacadesOwn) {
  auto& s = service();
  ASSERT_TRUE(s.quoteHandler());
  ASSERT_TRUE(s.stockMananger());
  ASSERT_TRUE(s.priceNoticeMananger());
  // One object each: the core's quote session is the typed handler, whose
  // managers are the ones the facade hands out.
  EXPECT_EQ(s.quoteSession().get(), static_cast<JQBaseHandler*>(s.quoteHandler().get()));
  EXPECT_EQ(s.quoteHandler()->stockManager(), s.stockMananger());
  EXPECT_EQ(s.quoteHandler()->priceNoticeMananger(), s.priceNoticeMananger());

  s.sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(0));
  ASSERT_TRUE(waitFor([&] { return s.quoteHandler()->isLoginSuccess(); }));

  // The screens' calls, as written: the watch-list toggle reaches the server.
  auto hsbc = JQAppData::shareInstance()->stockByCode("00005");
  ASSERT_TRUE(hsbc);
  // A toggle, so the test relies on the stock not being watched yet. The user's own list is
  // checked straight away, which requires the call to update it before returning; the broker's
  // list changes only when the request arrives, hence the wait.
  s.stockMananger()->watchListToggle(hsbc);
  const auto& watched = user()->watchStocks();
  EXPECT_TRUE(std::any_of(watched.begin(), watched.end(), [&](const auto& w) { return w->ID() == kHSBC; }));
  ASSERT_TRUE(waitFor([&] {
    const auto list = watch_->watchList(kUser);
    return std::find(list.begin(), list.end(), kHSBC) != list.end();
  }));
  // A quote handler operation, and a price-notice fetch that completes in
  // the facade's manager.
  const size_t globalInfo = quote_->requests(6302).size();
  const unsigned fetches = s.priceNoticeMananger()->completedFetches();
  s.quoteHandler()->globalInfoGet();
  s.priceNoticeMananger()->fetchPriceNotices();
  // The two results may come in either order, so a single wait covers both.
  ASSERT_TRUE(waitFor([&] {
    return quote_->requests(6302).size() > globalInfo && s.priceNoticeMananger()->completedFetches() > fetches;
  }));
  EXPECT_FALSE(notices_->requests(6801).empty());
}

// The engine makes its utility queue, and its trading-time tables run on it
// and make no queue of their own.
TEST_F(TradeServiceFacadeTest, TheTradingTimeTablesRunOnTheFacadesUtilityQueue) {
  auto& s = service();
  ASSERT_TRUE(s.utility_queue());
  EXPECT_EQ(s.utility_queue()->label(), "cn.quelmo.utility");
  auto tables = s.timeTableTradeController();
  ASSERT_TRUE(tables);
  // Compares the queue objects themselves: a second queue with the same label would fail here.
  EXPECT_EQ(tables->queue(), s.utility_queue());
}

TEST_F(TradeServiceFacadeTest, OneTradeManagerInterfaceForEveryAccount) {
  auto& s = service();
  // An account that belongs to no user. It is looked up before and after the login, so the second
  // null result cannot be put down to a missing session.
  auto outsider = std::make_shared<JQSubAccount>();
  EXPECT_EQ(s.tradeManangerForSubAccount(outsider), nullptr) << "nobody logged in";

  s.sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(0));
  auto u = user();
  ASSERT_TRUE(u);
  // The lookup goes by account object: each of the user's accounts must give the manager that its
  // own getter returns, while a foreign or null account gives null even when logged in.
  EXPECT_EQ(s.tradeManangerForSubAccount(u->hkAccount()), s.hkTradeMananger());
  EXPECT_EQ(s.tradeManangerForSubAccount(u->hkSimulationAccount()), s.hkSimulationMananger());
  EXPECT_EQ(s.tradeManangerForSubAccount(u->usAccount()), s.usTradeMananger());
  EXPECT_EQ(s.tradeManangerForSubAccount(outsider), nullptr);
  EXPECT_EQ(s.tradeManangerForSubAccount(nullptr), nullptr);

  // An order ticket places through the interface, whatever the market, with
  // the result placing through the concrete manager gives.
  struct Market {
    const char* what;
    std::shared_ptr<JQSubAccount> account;
    std::shared_ptr<JQTradeManager> concrete;
    // A factory rather than an order, so each placement gets a fresh object and the second does
    // not reuse one that the first has already sent.
    std::function<std::shared_ptr<JQOrder>()> ticket;
  };
  const std::vector<Market> markets = {
      {"Hong Kong", u->hkAccount(), std::dynamic_pointer_cast<JQHTradeMananger>(s.hkTradeMananger()),
       [] { return hkOrder("00700", 300000, 100); }},
      {"US", u->usAccount(), std::dynamic_pointer_cast<JQUTradeMananger>(s.usTradeMananger()),
       [] { return usOrder("AAPL", 9'500'000, 10); }},
  };
  for (const auto& m : markets) {
    SCOPED_TRACE(m.what);
    // The casts above give null if the facade's manager is of another concrete type, which ends
    // the test here instead of at the dereference below.
    ASSERT_TRUE(m.concrete);
    auto manager = s.tradeManangerForSubAccount(m.account);
    ASSERT_TRUE(manager);
    const Made viaInterface = place(*manager, m.ticket());
    const Made viaConcrete = place(*m.concrete, m.ticket());
    // The interface's result comes first so that its order is asserted non-null before the second
    // pass compares against it. Its own comparison with itself is trivially true; the one that
    // counts is the concrete manager's.
    for (const Made& made : {viaInterface, viaConcrete}) {
      EXPECT_EQ(made.object, m.account.get());
      EXPECT_EQ(made.result, 0);
      ASSERT_TRUE(made.order);
      EXPECT_FALSE(made.order->orderID().empty());
      EXPECT_EQ(made.order->quantity(), viaInterface.order->quantity());
      EXPECT_EQ(made.order->price(), viaInterface.order->price());
    }
    // Without distinct IDs, a single order in the account would satisfy both halves of the wait
    // below.
    ASSERT_NE(viaInterface.order->orderID(), viaConcrete.order->orderID());
    // Both reach the account's orders through the order pushes.
    ASSERT_TRUE(waitFor([&] {
      return hasOrder(m.account, viaInterface.order->orderID()) && hasOrder(m.account, viaConcrete.order->orderID());
    }));
  }
  // The ordered stocks lead the recently ordered lists, kept by the
  // facade's stock manager.
  ASSERT_TRUE(u->hkHistoryStocks() && !u->hkHistoryStocks()->empty());
  // Each market has its own list, so the US orders placed later do not push 00700 from the front.
  EXPECT_EQ(u->hkHistoryStocks()->front()->code(), "00700");
  ASSERT_TRUE(u->usHistoryStocks() && !u->usHistoryStocks()->empty());
  EXPECT_EQ(u->usHistoryStocks()->front()->code(), "AAPL");

  s.logout();
  // The local pointer u keeps the user data alive past the logout, so this passes the account that
  // gave a manager earlier; only the ended session can make the result null.
  EXPECT_EQ(s.tradeManangerForSubAccount(u->hkAccount()), nullptr) << "after logout";
}

}  // namespace
}  // namespace sessiontest
