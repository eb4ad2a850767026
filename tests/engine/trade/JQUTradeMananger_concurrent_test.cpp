// The US trade manager against the development broker over loopback: the
// start-up requests, paged loads, pushes, order actions and the handling of
// replies that fail or cannot be read. Replies are decoded on the trade
// queue and applied on the pumped main queue.

#include "tests/engine/trade/JQUTradeFixture.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQPosition.h"
#include "engine/core/JQTrade.h"

namespace ustradetest {
namespace {

using nlohmann::json;

class JQUTradeManangerTest : public USTradeFixture {};

// The list checks start-up order as well as content: the seven commands must arrive in exactly
// this sequence. login() ends with settle(), which sends a dates request of its own, so the broker
// has heard more than seven commands by now and the comparison covers only the first seven.
TEST_F(JQUTradeManangerTest, StartUpRequestsGoInOrderAndFillTheAccount) {
  login();
  const std::vector<uint16_t> expected = {2511, 2512, 2521, 2541, 2533, 2531, 2523};
  auto commands = usCommands();
  // This has to be an ASSERT, because begin() + 7 below would run past the end of a shorter
  // vector.
  ASSERT_GE(commands.size(), expected.size());
  EXPECT_EQ(std::vector<uint16_t>(commands.begin(), commands.begin() + 7), expected);
  for (const auto& r : us_->requests()) {
    ASSERT_TRUE(r.body) << r.command;
    EXPECT_EQ((*r.body)["UserId"], kUserID) << r.command;
    // The paged loads start at cursor 0; later pages are asked for with the cursor taken from the
    // previous reply.
    if (r.command == 2523 || r.command == 2531 || r.command == 2533) {
      EXPECT_EQ((*r.body)["PageFlag"], 0);
    }
  }
  EXPECT_EQ(account_->accountState(), 3);
  EXPECT_EQ(account_->cash(), devbroker::USPaperAccount::kDefaultCash);
  EXPECT_EQ(account_->puchasingPower(), devbroker::USPaperAccount::kDefaultCash);
  // Balance is cash plus stock value. A new paper account holds no stock, so all three figures
  // equal the default cash.
  EXPECT_EQ(account_->balance(), devbroker::USPaperAccount::kDefaultCash);
  EXPECT_TRUE(account_->cleared());
  EXPECT_TRUE(account_->date().has_value());
  EXPECT_TRUE(account_->orders().empty());
}

// Counts how often the account's "orders" property changes, so a test can tell one combined update
// from one update per page.
class PagingTest : public USTradeFixture {
 protected:
  // login() sets account_ just before calling this and the replies have not been applied yet, so
  // the observer also sees the change made by the first load.
  void onLoggedIn() override {
    token_ = account_->observe("orders", platform::ObservingOptions::None, [this](const auto&) { ++changes_; });
  }
  platform::ObserverToken token_;
  int changes_ = 0;
};

TEST_F(PagingTest, ThreePagesChangeTheOrdersOnceWithAllRecordsNewestFirst) {
  // With five orders and a page size of 2 the broker answers with pages of 2, 2 and 1. The size
  // must be set before login(), since the start-up requests already load the orders.
  us_->setPageSize(2);
  std::vector<std::string> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(placeAtBroker("AAPL", 1 + i, 100000));
  login();
  // The settle() inside login() is not enough here. A request for the next page goes out only once
  // the previous page has been handled, so the marker request can overtake the later pages.
  ASSERT_TRUE(waitFor([&] { return account_->orders().size() == 5; }));
  // Gives a surplus change time to arrive before the count is checked.
  settle();
  // The pages are collected and the property is set once, after the last one. Setting it per page
  // would give 3 and show observers a partial list.
  EXPECT_EQ(changes_, 1);
  std::vector<int64_t> flags;
  for (const auto& r : requestsOf(2533)) flags.push_back((*r.body)["PageFlag"].get<int64_t>());
  // The first request uses 0, and each further one sends back the PageFlag of the reply before it:
  // 0, then 1, then 2.
  EXPECT_EQ(flags, (std::vector<int64_t>{0, 1, 2}));
  std::vector<std::string> got;
  for (const auto& o : account_->orders()) got.push_back(o->orderID());
  EXPECT_EQ(got, (std::vector<std::string>{ids[4], ids[3], ids[2], ids[1], ids[0]}));
}

// Each bad reply to a reload leaves the loaded list as it was, unobserved.
TEST_F(PagingTest, AFailedOrUntrustworthyPageAbandonsTheLoad) {
  // Placed before login() so that the start-up load already holds one order, which the bad replies
  // could then damage.
  placeAtBroker("AAPL", 3, 100000);
  login();
  ASSERT_EQ(account_->orders().size(), 1u);
  // The list holds shared pointers, so comparing against this copy checks for the same order
  // objects. A reload that rebuilt an equal list would also be noticed.
  const auto before = account_->orders();
  const int changesBefore = changes_;
  // Order 555 does not exist in the paper account, so finding it in the list would mean that a
  // rejected page had been applied.
  const json order = {{"Symbol", "AAPL"}, {"OrderId", "555"}, {"OrderQty", 1}, {"OrderStatus", 2}};
  // The bytes are removed after the body has been built, so the JSON text ends early.
  std::vector<uint8_t> truncated = devbroker::USTradeService::jsonBody({{"Result", 0}, {"PageFlag", -1}});
  truncated.resize(truncated.size() - 3);
  // The four leading bytes give the length of the text, here 5, and five bytes follow. The framing
  // is therefore correct and only the JSON parse can fail.
  const std::vector<uint8_t> notJSON = {0, 0, 0, 5, '{', 'x', 'y', ':', '1'};
  // The replies are used up one per request, so a case with two bodies needs the manager to ask
  // for a second page.
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> replies;
  };
  // The values sit at the edges of the checks. 256 has a zero low byte and would pass as success
  // if cut to 8 bits, and the text "0" is not the number 0. Without a PageFlag the load cannot
  // know whether it is complete. A cursor that repeats, 1 after 1, or returns to 0 would make the
  // load ask for the same pages forever.
  const std::vector<Case> cases = {
      {"result 256", {devbroker::USTradeService::jsonBody({{"Result", 256}, {"List", {order}}, {"PageFlag", -1}})}},
      {"result -1", {devbroker::USTradeService::jsonBody({{"Result", -1}, {"ErrDesc", "x"}, {"PageFlag", -1}})}},
      {"result text", {devbroker::USTradeService::jsonBody({{"Result", "0"}, {"List", {order}}, {"PageFlag", -1}})}},
      {"not JSON", {notJSON}},
      {"cut short", {truncated}},
      {"no PageFlag", {devbroker::USTradeService::jsonBody({{"List", {order}}})}},
      {"repeated cursor",
       {devbroker::USTradeService::jsonBody({{"List", {order}}, {"PageFlag", 1}}),
        devbroker::USTradeService::jsonBody({{"List", {order}}, {"PageFlag", 1}})}},
      {"cursor back to the start", {devbroker::USTradeService::jsonBody({{"List", {order}}, {"PageFlag", 0}})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The bodies must be queued before requestOrders(), or the broker would answer from the real
    // account.
    for (const auto& body : c.replies) us_->scriptBody(2533, body);
    const size_t requestsBefore = requestsOf(2533).size();
    manager()->requestOrders();
    // For the repeated cursor this waits for two requests: the first with flag 0, the second with
    // the 1 it was given. settle() then makes sure that the last reply has been handled too.
    ASSERT_TRUE(waitFor([&] { return requestsOf(2533).size() == requestsBefore + c.replies.size(); }));
    settle();
    EXPECT_EQ(account_->orders(), before);
    EXPECT_EQ(changes_, changesBefore);
  }
  // A sound reload still works afterwards.
  placeAtBroker("MSFT", 1, 100000);
  // No scripted bodies are left, so the broker answers from the account again. Exactly one more
  // change shows that the abandoned loads left no records or cursor behind.
  manager()->requestOrders();
  ASSERT_TRUE(waitFor([&] { return account_->orders().size() == 2; }));
  EXPECT_EQ(changes_, changesBefore + 1);
}

// Spoils the cash (2521), statistics (2541) and basic info (2512) replies in different ways and
// checks that the values from start-up survive.
TEST_F(JQUTradeManangerTest, AccountRepliesThatFailOrCannotBeReadChangeNothing) {
  login();
  const int64_t cash = account_->cash();
  const auto date = account_->date();
  std::vector<uint8_t> truncated = devbroker::USTradeService::jsonBody({{"List", {{{"Balance", 1}}}}});
  truncated.resize(truncated.size() - 1);
  us_->scriptBody(2521, devbroker::USTradeService::jsonBody({{"Result", 256}, {"List", {{{"Balance", 7}}}}}));
  us_->scriptBody(2521, truncated);
  // This reply reports success but its list is empty, so there is no first entry to read. The next
  // one is well-formed JSON with an array where an object is expected.
  us_->scriptBody(2541, devbroker::USTradeService::jsonBody({{"Result", 0}, {"List", json::array()}}));
  us_->scriptBody(2541, {0, 0, 0, 2, '[', ']'});
  // Like 256, 512 has a zero low byte. If this reply were accepted, the account state would go
  // from 3 to 5.
  us_->scriptBody(2512, devbroker::USTradeService::jsonBody({{"Result", 512}, {"Info", {{"State", 5}}}}));
  // Two rounds, because two bad replies are queued for each of the two commands.
  for (int i = 0; i < 2; ++i) {
    manager()->requestCashInfo();
    manager()->requestStatistics();
  }
  manager()->requestBasicInfo();
  // The counts include start-up: one cash request then plus two here makes 3, and one basic info
  // request plus one here makes 2.
  ASSERT_TRUE(waitFor([&] { return requestsOf(2521).size() == 3 && requestsOf(2512).size() == 2; }));
  settle();
  EXPECT_EQ(account_->cash(), cash);
  EXPECT_EQ(account_->date(), date);
  EXPECT_EQ(account_->accountState(), 3);

  // A sound cash reply with two entries uses the first.
  us_->scriptBody(2521, devbroker::USTradeService::jsonBody(
                            {{"List", {{{"Balance", 11}, {"StockValue", 4}, {"Settled", 0}}, {{"Balance", 99}}}}}));
  manager()->requestCashInfo();
  // Taking the last entry would give 99, and adding the entries up would give 110.
  ASSERT_TRUE(waitFor([&] { return account_->cash() == 11; }));
  // Cash 11 plus stock value 4 gives 15.
  EXPECT_EQ(account_->balance(), 15);
  // Follows from "Settled" being 0 in the scripted entry.
  EXPECT_FALSE(account_->cleared());
}

// Identity is the fill ID for trades, the symbol for positions and the order ID for orders. Each
// list keeps its own order whatever the sequence inside a push.
TEST_F(JQUTradeManangerTest, PushesMergeByIdentityAndKeepTheListOrder) {
  login();
  const json t1 = {{"Symbol", "AAPL"}, {"OrderFillId", "t1"}, {"ExecQty", 1}, {"CreateTime", 100.0}};
  const json t2 = {{"Symbol", "AAPL"}, {"OrderFillId", "t2"}, {"ExecQty", 2}, {"CreateTime", 200.0}};
  // The newer trade comes first in the push, so t1 can be at index 0 afterwards only if the list
  // is sorted by CreateTime, 100 before 200.
  us_->push(kUserID, 2532, {{"List", {t2, t1}}});
  settle();
  ASSERT_EQ(account_->trades().size(), 2u);
  EXPECT_EQ(account_->trades()[0]->tradeID(), "t1");
  // The same execution again replaces it; the list stays oldest first.
  json t1b = t1;
  // Same OrderFillId with a new quantity: the size must stay 2, and the quantity at index 0 must
  // go from 1 to 5.
  t1b["ExecQty"] = 5;
  us_->push(kUserID, 2532, {{"List", {t1b}}});
  settle();
  ASSERT_EQ(account_->trades().size(), 2u);
  EXPECT_EQ(account_->trades()[0]->tradeID(), "t1");
  EXPECT_EQ(account_->trades()[0]->quantity(), 5);

  // A position reported with quantity 0 replaces and stays.
  us_->push(kUserID, 2524, {{"List", {{{"Symbol", "AAPL"}, {"Qty", 3}}}}});
  // AAPL was the only position before this push. Afterwards it stands behind MSFT, so the replaced
  // entry does not keep its old place in front.
  us_->push(kUserID, 2524, {{"List", {{{"Symbol", "MSFT"}, {"Qty", 1}}, {{"Symbol", "AAPL"}, {"Qty", 0}}}}});
  settle();
  ASSERT_EQ(account_->positions().size(), 2u);
  EXPECT_EQ(account_->positions()[0]->symbol(), "MSFT");
  EXPECT_EQ(account_->positions()[1]->symbol(), "AAPL");
  EXPECT_EQ(account_->positions()[1]->quantity(), 0);

  // Orders newest first; an unreadable push is dropped.
  const json o1 = {{"Symbol", "AAPL"}, {"OrderId", "1"}, {"CreateTime", 10.0}};
  const json o2 = {{"Symbol", "AAPL"}, {"OrderId", "2"}, {"CreateTime", 20.0}};
  us_->push(kUserID, 2534, {{"List", {o1, o2}}});
  us_->push(kUserID, 2534, {{"List", "not a list"}});
  settle();
  // The text in place of a list neither clears the orders nor adds to them.
  ASSERT_EQ(account_->orders().size(), 2u);
  EXPECT_EQ(account_->orders()[0]->orderID(), "2");
}

TEST_F(JQUTradeManangerTest, PlacingReportsTheServersOrderOrItsRefusal) {
  login();
  // At half the market price a limit buy stays open instead of filling, and the synthetic market
  // does not move during the test.
  const int64_t low = priceOf(kAAPL) / 2;
  auto order = newOrder("AAPL", 2, 1, 10, low);
  manager()->orderMake(order);
  ASSERT_TRUE(waitFor([&] { return postedNamed(kJQNotifyOrderMakeResponse).size() == 1; }));
  auto made = postedNamed(kJQNotifyOrderMakeResponse)[0];
  // The notification's object is the account, so an observer can tell which account the outcome
  // belongs to.
  EXPECT_EQ(made.object, account_.get());
  EXPECT_EQ(made.info.getInt64(kJQResponseResultCode), 0);
  EXPECT_FALSE(made.info.contains(kJQResponseErrorMessage));
  // This order comes from the server's reply; it carries the order ID that the submitted one did
  // not have.
  auto placed = made.info.getObject<JQUOrder>(kJQKeyOrder);
  ASSERT_TRUE(placed);
  EXPECT_FALSE(placed->orderID().empty());
  EXPECT_EQ(placed->symbol(), "AAPL");
  EXPECT_EQ(placed->price(), JQFiveZero(low));
  EXPECT_EQ(placed->status(), 2);
  // The list changes through the push, with the server's copy.
  ASSERT_TRUE(waitFor([&] { return account_->orders().size() == 1; }));
  EXPECT_EQ(account_->orders()[0]->orderID(), placed->orderID());
  // Placing an order also puts its stock at the front of the user's US history stocks.
  ASSERT_TRUE(JQAppData::shareInstance()->user()->usHistoryStocks().has_value());
  EXPECT_EQ(JQAppData::shareInstance()->user()->usHistoryStocks()->front()->code(), "AAPL");

  // -1 with a text posts both; another code posts the code alone. (A
  // quantity the broker takes no more of: one of none is not sent at all.)
  manager()->orderMake(newOrder("AAPL", 2, 1, devbroker::USPaperAccount::kMaxQuantity + 1, low));
  manager()->orderMake(newOrder("AAPL", 2, 1, 1'000'000, priceOf(kAAPL)));
  ASSERT_TRUE(waitFor([&] { return postedNamed(kJQNotifyOrderMakeResponse).size() == 3; }));
  auto refused = postedNamed(kJQNotifyOrderMakeResponse);
  EXPECT_EQ(refused[1].info.getInt64(kJQResponseResultCode), -1);
  ASSERT_TRUE(refused[1].info.getString(kJQResponseErrorMessage));
  EXPECT_EQ(*refused[1].info.getString(kJQResponseErrorMessage), "数量无效");
  EXPECT_FALSE(refused[1].info.contains(kJQKeyOrder));
  EXPECT_EQ(refused[2].info.getInt64(kJQResponseResultCode), devbroker::USPaperAccount::kInsufficientFunds);
  EXPECT_FALSE(refused[2].info.contains(kJQResponseErrorMessage));

  // A reply that cannot be read still answers, with a failure and no text.
  us_->scriptBody(2535, {0, 0, 1, 0, '{'});
  // The scripted body announces 256 bytes of text but carries one. The caller must still get an
  // answer, or it would wait for the outcome forever.
  manager()->orderMake(newOrder("AAPL", 2, 1, 1, low));
  ASSERT_TRUE(waitFor([&] { return postedNamed(kJQNotifyOrderMakeResponse).size() == 4; }));
  auto unreadable = postedNamed(kJQNotifyOrderMakeResponse)[3];
  EXPECT_EQ(unreadable.info.getInt64(kJQResponseResultCode), JQUTradeMananger::kUnreadableReplyResult);
  EXPECT_FALSE(unreadable.info.contains(kJQResponseErrorMessage));
  EXPECT_FALSE(unreadable.info.contains(kJQKeyOrder));
  // "Result" 256 is a failure, not success.
  us_->scriptError(2535, 256, std::nullopt);
  manager()->orderMake(newOrder("AAPL", 2, 1, 1, low));
  ASSERT_TRUE(waitFor([&] { return postedNamed(kJQNotifyOrderMakeResponse).size() == 5; }));
  EXPECT_EQ(postedNamed(kJQNotifyOrderMakeResponse)[4].info.getInt64(kJQResponseResultCode), 256);
}

// The broker writes its own refusal texts in the language the request's
// frame header announces.
TEST_F(JQUTradeManangerTest, RefusalTextsComeInTheClientsLanguage) {
  login();
  auto* data = JQAppData::shareInstance();
  // The language is kept on the shared app data object, outside the fixture, so the old value is
  // saved here and put back after the loop.
  const JQAppLanguage previous = data->appLanguage();
  struct Case {
    JQAppLanguage language;
    const char* text;
  };
  const Case cases[] = {{JQAppLanguageTraditionalChinese, "數量無效"},
                        {JQAppLanguageSimplifiedChinese, "数量无效"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Set before orderMake(), since the language travels in the header of that request.
    data->setAppLanguage(c.language);
    // Counting from the current number makes back() below the answer to this round's order, not
    // the one from the round before.
    const size_t before = postedNamed(kJQNotifyOrderMakeResponse).size();
    manager()->orderMake(newOrder("AAPL", 2, 1, devbroker::USPaperAccount::kMaxQuantity + 1, priceOf(kAAPL) / 2));
    ASSERT_TRUE(waitFor([&] { return postedNamed(kJQNotifyOrderMakeResponse).size() > before; }));
    const auto made = postedNamed(kJQNotifyOrderMakeResponse).back();
    EXPECT_EQ(made.info.getInt64(kJQResponseResultCode), -1);
    ASSERT_TRUE(made.info.getString(kJQResponseErrorMessage));
    EXPECT_EQ(*made.info.getString(kJQResponseErrorMessage), c.text);
  }
  data->setAppLanguage(previous);
}

// An order the request cannot carry as it stands (no symbol, no positive
// quantity, no positive price for a limit order) is refused before anything
// is written, and so never reaches the broker.
TEST_F(JQUTradeManangerTest, OrdersWithoutWhatTheRequestNeedsAreNotSent) {
  login();
  struct Case {
    const char* name;
    std::string symbol;
    int type;
    int64_t quantity;
    int64_t price;
    // Empty means that the order may be sent.
    std::optional<std::string> refusal;
  };
  const Case cases[] = {
      {"no symbol", "", 2, 10, 100000, "股票代码不能为空"},
      {"no quantity", "AAPL", 2, 0, 100000, "委托数量须大于0"},
      {"a negative quantity", "AAPL", 2, -5, 100000, "委托数量须大于0"},
      {"a limit order without a price", "AAPL", 2, 10, 0, "委托价格须大于0"},
      {"a negative price", "AAPL", 2, 10, -1, "委托价格须大于0"},
      {"a market order has no price", "AAPL", 1, 10, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // orderRefusal() gives the text without sending anything, so the cases can be checked before
    // the traffic is counted.
    EXPECT_EQ(manager()->orderRefusal(*newOrder(c.symbol, c.type, 1, c.quantity, c.price)), c.refusal);
  }
  const auto sentBefore = us_->requests().size();
  for (const auto& c : cases)
    if (c.refusal) manager()->orderMake(newOrder(c.symbol, c.type, 1, c.quantity, c.price));
  // A valid order after them is the only one the broker hears of.
  manager()->orderMake(newOrder("AAPL", 2, 1, 1, priceOf(kAAPL) / 2));
  // The valid order goes last. Had one of the refused orders been sent, its request would already
  // have reached the broker by now and would show in the count below.
  ASSERT_TRUE(waitFor([&] { return postedNamed(kJQNotifyOrderMakeResponse).size() == 1; }));
  const auto requests = us_->requests();
  ASSERT_EQ(requests.size(), sentBefore + 1);
  EXPECT_EQ(requests.back().command, 2535);
  // The manager takes US orders only; an order of another class is refused for its type before its
  // fields matter.
  EXPECT_EQ(manager()->orderRefusal(JQHOrder()), std::optional<std::string>("这不是美股委托"));
}

TEST_F(JQUTradeManangerTest, RequestBodiesAreReadFromTheOrderWhenCalled) {
  login();
  // A market order goes with price 0, set on the order itself.
  auto market = newOrder("AAPL", 1, 1, 2, 12345);
  manager()->orderMake(market);
  EXPECT_EQ(market->price(), JQFiveZero());
  // Changing the order right after the call does not change what was sent.
  auto limit = newOrder("MSFT", 2, 1, 3, 100000);
  manager()->orderMake(limit);
  // These changes are made before the main queue is pumped again. A body built later would carry
  // 999 and 1 where the checks below expect 3 and 100000.
  limit->setQuantity(999);
  limit->setPrice(JQFiveZero(1));
  // Cancel without an order cancels all; other actions and an order without ID send nothing.
  manager()->orderSetting(nullptr, JQOrderSettingActionCancel);
  manager()->orderSetting(nullptr, JQOrderSettingActionEnable);
  manager()->orderSetting(newOrder("AAPL", 2, 1, 1, 1), JQOrderSettingActionCancel);
  ASSERT_TRUE(waitFor([&] { return requestsOf(2536).size() == 1; }));
  // Had the two calls that should send nothing sent something after all, their requests would be
  // recorded by the time this returns.
  settle();
  auto makes = requestsOf(2535);
  ASSERT_EQ(makes.size(), 2u);
  EXPECT_EQ((*makes[0].body)["Price"], 0);
  EXPECT_EQ((*makes[0].body)["OrderType"], 1);
  EXPECT_EQ((*makes[1].body)["OrderQty"], 3);
  EXPECT_EQ((*makes[1].body)["Price"], 100000);
  EXPECT_EQ((*makes[1].body)["Symbol"], "MSFT");
  auto cancels = requestsOf(2536);
  ASSERT_EQ(cancels.size(), 1u);
  // Comparing the whole body also catches extra fields. Cancelling everything is written as an
  // empty OrderId with ForAll 1; cancelling a single order has ForAll 0.
  EXPECT_EQ(*cancels[0].body, (json{{"UserId", kUserID}, {"OrderId", ""}, {"Action", 1}, {"ForAll", 1}}));

  // History of 3 to 5 March: from the first day's start to the last day's end, New York time.
  manager()->historyType(0, 1709442000.0 + 12 * 3600, 1709650800.0, 2, platform::Value("ctx"));
  // With begin and end on the same day the range still covers the full day, 86399 seconds from its
  // first to its last.
  manager()->historyType(1, 1709442000.0, 1709442000.0, 0, platform::Value());
  ASSERT_TRUE(waitFor([&] { return requestsOf(4523).size() == 1 && requestsOf(4522).size() == 1; }));
  const json orders = *requestsOf(4523)[0].body;
  EXPECT_EQ(orders["TimeBegin"], 1709442000);
  EXPECT_EQ(orders["TimeEnd"], 1709701199);
  EXPECT_EQ(orders["MarketType"], "USA");
  // The cursor is passed on as the caller gave it.
  EXPECT_EQ(orders["PageFlag"], 2);
  EXPECT_EQ((*requestsOf(4522)[0].body)["TimeEnd"], 1709442000 + 86399);
}

TEST_F(JQUTradeManangerTest, CancelAndModifyReportTheListedOrderWithTheOutcome) {
  const std::string working = placeAtBroker("AAPL", 5, 100000);
  const std::string done = placeAtBroker("MSFT", 5, 100000);
  // Cancelled at the broker before login, so that a later change to this order is refused while
  // the order is still listed.
  us_->withAccount(kUserID, [&](devbroker::USPaperAccount& a) { return a.cancel(done, 1001).result; });
  login();
  ASSERT_EQ(account_->orders().size(), 2u);
  // Looks the order up afresh on each call, because a push replaces the object in the list and an
  // earlier pointer would then show old values.
  auto listed = [&](const std::string& id) {
    for (const auto& o : account_->orders())
      if (o->orderID() == id) return o;
    return std::shared_ptr<JQOrder>();
  };
  const auto workingBefore = listed(working);
  // A leftover error, so that the check after the successful change can see it being cleared.
  workingBefore->setLastError("old");

  // Modify: success clears the order's error; failure sets it.
  auto edit = std::dynamic_pointer_cast<JQUOrder>(listed(working)->copy());
  edit->setQuantity(8);
  manager()->orderMake(edit);
  auto refusedEdit = std::dynamic_pointer_cast<JQUOrder>(listed(done)->copy());
  manager()->orderMake(refusedEdit);
  ASSERT_TRUE(waitFor([&] { return postedNamed(kJQNotifyOrderEditResponse).size() == 2; }));
  auto edits = postedNamed(kJQNotifyOrderEditResponse);
  EXPECT_EQ(edits[0].info.getInt64(kJQResponseResultCode), 0);
  // The order listed when the reply came; the push then replaces it.
  EXPECT_EQ(edits[0].info.getObject<JQOrder>(kJQKeyOrder), workingBefore);
  EXPECT_EQ(workingBefore->lastError(), "");
  EXPECT_EQ(edits[1].info.getInt64(kJQResponseResultCode), -1);
  // A refused change brings no push, so the object in the list is still the one that was reported.
  EXPECT_EQ(edits[1].info.getObject<JQOrder>(kJQKeyOrder), listed(done));
  EXPECT_EQ(*edits[1].info.getString(kJQResponseErrorMessage), "订单已撤销");
  EXPECT_EQ(listed(done)->lastError(), "订单已撤销");
  // Neither change went out as a new order.
  EXPECT_TRUE(requestsOf(2535).empty());
  // The new quantity arrives with the push, which may come after the response, so it is waited for
  // separately.
  ASSERT_TRUE(waitFor([&] { return listed(working) && listed(working)->quantity() == 8; }));

  // Cancel: the unknown order is reported without an order; the known one with it.
  auto stranger = newOrder("AAPL", 2, 1, 1, 1);
  // With an ID the cancel is sent; without one it would be dropped before reaching the broker.
  stranger->setOrderID("424242");
  manager()->orderSetting(stranger, JQOrderSettingActionCancel);
  manager()->orderSetting(listed(working), JQOrderSettingActionCancel);
  ASSERT_TRUE(waitFor([&] { return postedNamed(kJQNotifyOrderSettingResponse).size() == 2; }));
  auto cancels = postedNamed(kJQNotifyOrderSettingResponse);
  EXPECT_EQ(cancels[0].info.getInt64(kJQResponseResultCode), devbroker::USPaperAccount::kNoSuchOrder);
  EXPECT_FALSE(cancels[0].info.contains(kJQKeyOrder));
  EXPECT_EQ(*cancels[0].info.getString(kJQResponseErrorMessage), "订单不存在");
  EXPECT_EQ(cancels[1].info.getInt64(kJQResponseResultCode), 0);
  // Compared by ID and not by pointer, since the cancel's own push may already have replaced the
  // listed object.
  EXPECT_EQ(cancels[1].info.getObject<JQOrder>(kJQKeyOrder)->orderID(), working);
  // The posted info also repeats the action and scope of the request, so an observer can tell a
  // single cancel from a cancel of all orders.
  EXPECT_EQ(cancels[1].info.getInt64("Action"), 1);
  EXPECT_EQ(cancels[1].info.getInt64("ForAll"), 0);
  ASSERT_TRUE(waitFor([&] { return std::dynamic_pointer_cast<JQUOrder>(listed(working))->status() == 3; }));

  // Unreadable replies still answer, with a failure, no text and nothing changed.
  us_->scriptBody(2536, {0, 0, 0, 9, '{'});
  // Here the length is right but the JSON object is never closed, while the cancel reply above
  // announces 9 bytes and has one.
  us_->scriptBody(2537, {0, 0, 0, 2, '{', ' '});
  manager()->orderSetting(listed(working), JQOrderSettingActionCancel);
  manager()->orderMake(std::dynamic_pointer_cast<JQUOrder>(listed(working)->copy()));
  ASSERT_TRUE(waitFor([&] {
    return postedNamed(kJQNotifyOrderSettingResponse).size() == 3 && postedNamed(kJQNotifyOrderEditResponse).size() == 3;
  }));
  // The order is left out even though it is in the list, and its error text stays empty, as the
  // last check shows.
  for (const auto& p : {postedNamed(kJQNotifyOrderSettingResponse)[2], postedNamed(kJQNotifyOrderEditResponse)[2]}) {
    EXPECT_EQ(p.info.getInt64(kJQResponseResultCode), JQUTradeMananger::kUnreadableReplyResult);
    EXPECT_FALSE(p.info.contains(kJQResponseErrorMessage));
    EXPECT_FALSE(p.info.contains(kJQKeyOrder));
  }
  EXPECT_EQ(listed(working)->lastError(), "");
}

TEST_F(JQUTradeManangerTest, HistoryRepliesThatFailPostNothing) {
  login();
  // Three kinds of failure, one per command: an error result with a text, a body shorter than its
  // announced 40 bytes, and three bytes that are not JSON.
  us_->scriptError(4523, 256, "busy");
  us_->scriptBody(4522, {0, 0, 0, 40, '{'});
  us_->scriptBody(4521, {0, 0, 0, 3, 'n', 'o', '!'});
  manager()->historyType(0, 0, 0, 0, platform::Value("a"));
  manager()->historyType(1, 0, 0, 0, platform::Value("b"));
  // This call must use up the bad 4521 reply before settle() runs. settle() waits for an answer to
  // the same command and would never see its marker if it received the bad one.
  manager()->requestHistoryDatesInYear(2024, platform::Value("c"));
  // At least 2, because the settle() in login() has already sent one dates request.
  ASSERT_TRUE(waitFor([&] { return requestsOf(4521).size() >= 2 && requestsOf(4522).size() == 1; }));
  settle();
  EXPECT_TRUE(postedNamed(kJQNotifyOrderHistoryResponsed).empty());
  EXPECT_TRUE(postedNamed(kJQNotifyTradeHistoryResponsed).empty());
  // settle() removes its own dates notifications, so anything left here would come from request
  // "c".
  EXPECT_TRUE(postedNamed(kJQNotifyDateHistoryResponsed).empty());

  // A failed dates reply still posts, without "Times".
  us_->scriptError(4521, 3, std::nullopt);
  manager()->requestHistoryDatesInYear(2024, platform::Value("d"));
  ASSERT_TRUE(waitFor([&] { return postedNamed(kJQNotifyDateHistoryResponsed).size() == 1; }));
  auto dates = postedNamed(kJQNotifyDateHistoryResponsed)[0];
  EXPECT_EQ(dates.info.getInt64(kJQKeyYear), 2024);
  EXPECT_EQ(*dates.info.getString(kJQKeyContext), "d");
  EXPECT_FALSE(dates.info.contains(kJQKeyTimes));
}

}  // namespace
}  // namespace ustradetest
