// The IPO models and the store: how replies become properties, the
// subscription and progress rules, the new-issue flag and the logout.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <ctime>

#include "engine/core/JQNetConnectionManager.h"
#include "platform/NotificationCenter.h"
#include "tests/ui/ipo/IpoTestSupport.h"
#include "ui/ipo/JWIPOData.h"
#include "ui/ipo/JWIPOOrder.h"
#include "ui/ipo/JWIPOStock.h"

namespace {

using jwipojson::Json;

// The text goes through the same factory a reply does. Json::parse throws on malformed text, so a
// slip in a literal fails the test and does not give an empty model.
std::shared_ptr<JWIPOStock> stock(const char* json) { return JWIPOStock::stockWithJSON(Json::parse(json)); }
std::shared_ptr<JWIPOOrder> order(const char* json) { return JWIPOOrder::orderWithJSON(Json::parse(json)); }

// Each call makes new objects that carry only a code. Two lists with the same codes therefore
// share no pointers, and whatever compares them has to go by code.
JWIPOData::Stocks stocks(std::initializer_list<const char*> codes) {
  JWIPOData::Stocks out;
  for (const char* c : codes) {
    auto s = std::make_shared<JWIPOStock>();
    s->setCode(c);
    out.push_back(s);
  }
  return out;
}

TEST(IpoStockModel, TakesEachMemberAsItsTypeSays) {
  // The members mix the forms a broker may send: numbers as texts of digits (lot_size, end_time,
  // state), texts as numbers (pe, price_min, buy_count) and both among the values of price_list.
  const auto s = stock(R"({"stock_code":"02618","stock_name":"京东物流","company_info":"http://x/c","hangye":"物流",
    "lot_size":"500","price":40360,"admission":20383354,"admission_s":"20,383.35","board_time":1797912000,
    "board_time_s":"2026-12-22","end_time":"1797480000","end_time_s":"2026-12-17 12:00","end_date":"12月17日",
    "created":1,"currency":"港币","display":"1","pe":35.5,"price_list":{"1000":"40766708","500":20383354},
    "price_max":"43.36","price_min":39.36,"prospectus":"http://x/p","publish_time":1797825600,"sort":258,
    "start_time":1797123600,"state":"0","tid":"IPO7","buy_count":1000,"buy_amount":"40,766.71"})");
  EXPECT_EQ(s->code(), "02618");
  EXPECT_EQ(s->name(), "京东物流");
  EXPECT_EQ(s->lotSize(), 500u) << "a text of digits";
  EXPECT_EQ(s->price(), 40360u);
  EXPECT_EQ(s->endTimestamp(), 1797480000u);
  EXPECT_TRUE(s->display());
  EXPECT_EQ(s->priceEarningString(), "35.5") << "a number becomes its text";
  EXPECT_EQ(s->priceMinString(), "39.36");
  EXPECT_EQ(s->sort(), 2) << "low 8 bits of 258";
  EXPECT_EQ(s->stockState(), 0);
  // Kept only because the state is 0; the same members are dropped when the state is -1, as a test
  // below shows.
  EXPECT_EQ(s->orderQuant(), "1000");
  EXPECT_EQ(s->orderAmount(), "40,766.71");
  EXPECT_EQ(s->priceListDic(), (std::map<std::string, uint64_t>{{"500", 20383354}, {"1000", 40766708}}));
  EXPECT_EQ(s->localSubscribeQuant(), "0");
  EXPECT_EQ(s->currency(), "港币");
  EXPECT_EQ(s->publishTimestamp(), 1797825600u);
  EXPECT_EQ(s->publishDate(), JWIPOStock::Date(std::chrono::seconds(1797825600)));
  // The expected day is worked out in the local time zone, as the model does it, so the test holds
  // wherever it runs.
  const std::time_t t = 1797825600;
  std::tm local{};
  localtime_r(&t, &local);
  char day[16];
  std::strftime(day, sizeof day, "%Y/%m/%d", &local);
  EXPECT_EQ(s->publishTimeString(), day);
}

TEST(IpoStockModel, MissingOrOddValuesReadAsEmptyNeverCrash) {
  for (const char* json : {R"({"stock_code":"1"})", R"({"stock_code":"1","currency":null})"}) {
    const auto s = stock(json);
    // storedCurrency() tells what the reply held, while currency() falls back to 港币. An absent
    // member and a null are the same to both.
    EXPECT_FALSE(s->storedCurrency());
    EXPECT_EQ(s->currency(), "港币") << json;
  }
  const auto odd = stock(R"({"lot_size":-5,"price":[1],"state":99999999999,"publish_time":1e300,"sort":"x",
                             "price_list":[1,2],"stock_name":{"a":1}})");
  // A negative number reads as 0 and does not wrap round to a huge lot.
  EXPECT_EQ(odd->lotSize(), 0u);
  EXPECT_EQ(odd->price(), 0u);
  // The state is held at the end of its range. Cut to its low 32 bits, 99999999999 would read as
  // 1215752191, a state the broker never sent.
  EXPECT_EQ(odd->stockState(), INT32_MAX);
  EXPECT_TRUE(odd->priceListDic().empty());
  EXPECT_EQ(odd->name(), "");
  EXPECT_FALSE(odd->publishTimeString().empty()) << "a stamp beyond any calendar is held at its end";
  // Even a reply that is no object gives an issue, empty but not null, so the caller can read it
  // at once.
  EXPECT_EQ(JWIPOStock::stockWithJSON(Json::array())->code(), "");
}

// With state -1 there is no subscription, so a quantity and an amount sent along are left out and
// no row can show them.
TEST(IpoStockModel, WithoutASubscriptionTheQuantityAndAmountStayEmpty) {
  const auto s = stock(R"({"state":-1,"buy_count":"1000","buy_amount":"40,766.71","tid":""})");
  EXPECT_EQ(s->orderQuant(), "");
  EXPECT_EQ(s->orderAmount(), "");
}

TEST(IpoStockModel, TheStateDecidesTheActionsOffered) {
  struct Case {
    int32_t state;
    bool subscribable, editable, cancelable;
  };
  // The neighbours matter: 10 still offers modifying and withdrawing, 11 offers nothing. -1 opens
  // subscribing, but -2 does not, so a test for "below zero" would be wrong.
  for (const Case& c : {Case{-1, true, false, false}, Case{0, false, true, true}, Case{10, false, true, true},
                        Case{11, false, false, false}, Case{-2, false, false, false}, Case{25, false, false, false}}) {
    JWIPOStock s;
    s.setStockState(c.state);
    EXPECT_EQ(s.subscribable(), c.subscribable) << c.state;
    EXPECT_EQ(s.editable(), c.editable) << c.state;
    EXPECT_EQ(s.cancelable(), c.cancelable) << c.state;
  }
  JWIPOStock s;
  // cancelOrder() does not look at the state it starts from: 3 becomes -1 like any other, and the
  // quantity and amount are emptied with it.
  s.setStockState(3);
  s.setOrderQuant("500");
  s.setOrderAmount("1");
  s.cancelOrder();
  EXPECT_EQ(s.stockState(), -1);
  EXPECT_EQ(s.orderQuant(), "");
  EXPECT_EQ(s.orderAmount(), "");
}

TEST(IpoOrderModel, ProgressStepsAndActions) {
  struct Case {
    int32_t state;
    uint32_t userOrderState;
    int step;
    bool cancelable, removeable;
  };
  // The steps change at the tens: 29 gives 2, 30 and 39 give 3, 40 gives 4, while 1000 and 2000
  // stand apart as 5 and 6. Withdrawing ends between 19 and 20. A user order state of 2000 leaves
  // the step alone, so 25 stays at 2, but it bars withdrawing and allows removal.
  for (const Case& c : {Case{1000, 0, 5, false, false}, Case{2000, 0, 6, false, true}, Case{39, 0, 3, false, false},
                        Case{40, 0, 4, false, false}, Case{30, 0, 3, false, false}, Case{29, 0, 2, false, false},
                        Case{20, 0, 2, false, false}, Case{19, 0, 1, true, false}, Case{0, 0, 1, true, false},
                        Case{-1, 0, 0, true, false}, Case{0, 2000, 1, false, true},
                        Case{25, 2000, 2, false, true}}) {
    JWIPOOrder o;
    o.setState(c.state);
    o.setUserOrderState(c.userOrderState);
    EXPECT_EQ(o.orderState(), c.step) << c.state;
    EXPECT_EQ(o.cancelable(), c.cancelable) << c.state << "/" << c.userOrderState;
    EXPECT_EQ(o.removeable(), c.removeable) << c.state << "/" << c.userOrderState;
  }
  JWIPOOrder o;
  o.setState(0);
  // The withdrawal has to set the state as well as the user order state, since the step comes from
  // the state alone and would otherwise stay at 1.
  o.cancelOrder();
  EXPECT_EQ(o.orderState(), 6);
  EXPECT_EQ(o.userOrderState(), 2000u);
  EXPECT_EQ(o.stateStr(), "已撤回");
  EXPECT_TRUE(o.removeable());
}

TEST(IpoOrderModel, AmountsAndCountsAsTexts) {
  const auto o = order(R"({"buy_amount":3500000,"buy_count":"12000","modified":null,"created":17,"tid":"IPO1",
                           "stock_code":"02618","user_order_state":"2000","state_s":"已撤回"})");
  // The amount is held in thousandths, so 3500000 reads as 3500.00. The small amount of 1500 below
  // shows three decimals where the larger ones show two.
  EXPECT_EQ(o->buyAmountStr(), "3500.00");
  EXPECT_EQ(o->buyCountStr(), "12,000");
  EXPECT_EQ(o->modified(), 0u);
  EXPECT_EQ(o->createdDate(), JWIPOOrder::Date(std::chrono::seconds(17)));
  EXPECT_EQ(o->userOrderState(), 2000u);
  JWIPOOrder small;
  small.setBuyAmount(1500);
  EXPECT_EQ(small.buyAmountStr(), "1.500");
  small.setBuyAmount(3525250);
  EXPECT_EQ(small.buyAmountStr(), "3525.25");
  EXPECT_EQ(order(R"({"modified":1700000000})")->modified(), 1700000000u);
}

// The store is one object for the whole process, so it is emptied before and after each test;
// otherwise issues or observers' counts would depend on which test ran earlier.
class IpoStoreTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    ipotest::resetStore();
  }
  void TearDown() override {
    ipotest::resetStore();
    EngineUiTest::TearDown();
  }
  JWIPOData& store() { return *JWIPOData::sharedInstance(); }
};

TEST_F(IpoStoreTest, TheFlagRisesOnlyWhenTheSetOfIssuesChanges) {
  struct Case {
    std::initializer_list<const char*> before, after;
    bool news;
  };
  // The change from 1, 2 to 1, 3 keeps the size, so comparing lengths is not enough, and 1, 2 to
  // 2, 1 shows that the order does not count.
  for (const Case& c : {Case{{}, {}, false}, Case{{"1", "2"}, {"2", "1"}, false}, Case{{"1", "2"}, {"1", "2", "3"}, true},
                        Case{{"1", "2"}, {"1"}, true}, Case{{"1", "2"}, {"1", "3"}, true}, Case{{}, {"1"}, true},
                        Case{{"1", "2"}, {"1", "2"}, false}}) {
    store().setEnableSubscribeStocks(stocks(c.before));
    // The flag is worked out afresh each time a list is set, so what the first call left, or the
    // case before it, has no bearing on the check.
    store().setEnableSubscribeStocks(stocks(c.after));
    EXPECT_EQ(store().shouldShowTips(), c.news) << c.before.size() << " -> " << c.after.size();
  }
}

TEST_F(IpoStoreTest, ObserversHearTheListBeforeTheFlag) {
  std::vector<std::string> heard;
  auto list = store().observe("enableSubscribeStocks", platform::ObservingOptions::New,
                              [&](const platform::ObservedChange&) { heard.push_back("list"); });
  auto flag = store().observe("shouldShowTips", platform::ObservingOptions::New, [&](const platform::ObservedChange&) {
    // The flag's observer reads the list while it is being told. Finding one issue there proves
    // that a screen reacting to the flag already sees the new list.
    heard.push_back(store().enableSubscribeStocks().size() == 1 ? "flag after list" : "flag before list");
  });
  store().setEnableSubscribeStocks(stocks({"1"}));
  EXPECT_EQ(heard, (std::vector<std::string>{"list", "flag after list"}));
}

TEST_F(IpoStoreTest, FindsAnIssueByItsExactCode) {
  EXPECT_FALSE(store().retrieveIPOStockWithCode("02618"));
  store().setEnableSubscribeStocks(stocks({"02618", "09999", "02618"}));
  // With the code listed twice the first one is returned. The codes are compared as texts, so the
  // leading zero counts.
  EXPECT_EQ(store().retrieveIPOStockWithCode("02618"), store().enableSubscribeStocks()[0]);
  EXPECT_FALSE(store().retrieveIPOStockWithCode("2618"));
}

TEST_F(IpoStoreTest, ALogoutEmptiesTheListAndStartsFreshRecords) {
  int recordChanges = 0;
  // The path runs through the holder to its list, so the observer hears both of a new userData and
  // of a new list inside the current one.
  auto records = store().observe("userData.subscribeOrders", platform::ObservingOptions::New,
                                 [&](const platform::ObservedChange&) { ++recordChanges; });
  auto data = std::make_shared<JWUserIposData>();
  store().setUserData(data);
  data->setSubscribeOrders({std::make_shared<JWIPOOrder>()});
  EXPECT_EQ(recordChanges, 2) << "the holder replaced, then its list";

  store().setEnableSubscribeStocks(stocks({"1", "2"}));
  // Lowered so that the rise caused by the logout can be seen.
  store().setShouldShowTips(false);
  platform::NotificationCenter::defaultCenter().post(kJQNotifyServiceLogoutResponsed);
  EXPECT_TRUE(store().enableSubscribeStocks().empty());
  EXPECT_TRUE(store().shouldShowTips()) << "a list that held issues went";
  ASSERT_TRUE(store().userData());
  EXPECT_TRUE(store().userData()->subscribeOrders().empty()) << "the next user sees none of these";
  // The logout adds a single change, the new records object put in place of the old; the old list
  // is not emptied first.
  EXPECT_EQ(recordChanges, 3);
  // The old records object no longer reaches the observer.
  data->setSubscribeOrders({});
  EXPECT_EQ(recordChanges, 3);

  // A second logout sets an empty list over an empty one. The set has not changed, so the flag
  // comes down.
  platform::NotificationCenter::defaultCenter().post(kJQNotifyServiceLogoutResponsed);
  EXPECT_FALSE(store().shouldShowTips()) << "an empty list stays empty";
}

TEST_F(IpoStoreTest, TakingARecordOutInPlaceTellsNoObserver) {
  auto data = std::make_shared<JWUserIposData>();
  auto first = std::make_shared<JWIPOOrder>();
  auto second = std::make_shared<JWIPOOrder>();
  data->setSubscribeOrders({first, second});
  int changes = 0;
  auto token = data->observe("subscribeOrders", platform::ObservingOptions::New,
                             [&](const platform::ObservedChange&) { ++changes; });
  // The record is found by its address, so a second try with the same pointer finds nothing and
  // returns false. Because observers are not told, whoever removes a record has to announce it, as
  // the manager does with its notification after a deletion.
  EXPECT_TRUE(data->removeSubscribeOrder(first.get()));
  EXPECT_FALSE(data->removeSubscribeOrder(first.get()));
  EXPECT_EQ(data->subscribeOrders(), JWUserIposData::Orders{second});
  EXPECT_EQ(changes, 0);
}

}  // namespace
