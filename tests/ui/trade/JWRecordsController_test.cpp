// The records by date: the first dates reply, history pages collected per
// fetch and swapped in whole, pages of earlier fetches dropped, repeated
// cursors, the time-out, the calendar and the labels in the account's zone,
// the newest first in every view, the headings over their columns and the
// details' counterparty shown from its start.

#include "ui/trade/JWRecordsController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "engine/core/JQCalendar.h"
#include "engine/trade/JQTradeNotifications.h"
#include "tests/ui/support/CellCensus.h"
#include "tests/ui/trade/OrdersTestSupport.h"
#include "ui/kit/JWTableViewCell.h"
#include "ui/trade/JWOrderCell.h"
#include "ui/trade/JWOrderDetailsController.h"
#include "ui/trade/JWTradeCell.h"

namespace orderstest {
namespace {

// 2026-12-14 12:00 in Hong Kong.
constexpr int64_t kRecordsToday = 1'797'220'800;

// Plays the engine for a records screen. open() shows a fresh screen, datesReply() and page() post
// what the engine would post, and manager_ keeps the requests the screen made, so a test can check
// both what was asked for and what the tables show. The dates reply comes before the pages,
// because it settles the mode and with it whether history is fetched.
class RecordsTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    // The screen takes today from the server time, so fixing it keeps the labels and the choice of
    // day the same whenever the tests run.
    JQAppData::shareInstance()->setServerTime(double(kRecordsToday));
  }
  // May be called again inside a test: it then replaces the screen, while the managers keep the
  // requests of the earlier one. Account and manager change together, since replies are posted
  // with account_ and requests are counted on manager_.
  void open(bool us = false) {
    account_ = us ? user_->usAccount() : std::static_pointer_cast<JQSubAccount>(user_->hkAccount());
    manager_ = us ? us_ : hk_;
    screen_ = std::make_shared<JWRecordsController>();
    screen_->setSubAccount(account_);
    screen_->setManagers(managers());
    show(screen_);
    screen_->setNavController(nav_);
  }
  // The sender is the account the screen shows, which is how the screen tells its own replies from
  // another account's. An empty list leaves the screen on today.
  void datesReply(std::vector<int64_t> days, int year = 2026) {
    platform::List times(days.begin(), days.end());
    platform::NotificationCenter::defaultCenter().post(
        kJQNotifyDateHistoryResponsed, account_.get(),
        platform::Dictionary{{kJQKeyTimes, platform::Value(std::move(times))}, {kJQKeyYear, year}});
  }
  // One page of history as the engine posts it.
  void page(bool orders, std::vector<platform::Value> records, int32_t flag, platform::Value context) {
    // The flag is the cursor of the next page, or -1 on the last one. An empty record list with -1
    // is therefore a complete answer.
    platform::Dictionary info{{kJQKeyRecords, platform::Value(platform::List(std::move(records)))},
                              {kJQKeyPageFlag, flag}};
    // Leaving the key out gives a reply that names no fetch. The dictionary is moved into the post
    // below, so the context has to be set before that.
    if (!context.isNull()) info.set(kJQKeyContext, std::move(context));
    platform::NotificationCenter::defaultCenter().post(
        orders ? kJQNotifyOrderHistoryResponsed : kJQNotifyTradeHistoryResponsed, account_.get(), std::move(info));
  }
  // The token that ties a page to its fetch. A new fetch gets a new one, so read it after the
  // action that starts the fetch; a value kept from before turns page() into a late reply.
  platform::Value current() const { return platform::Value(screen_->fetchGeneration()); }
  // A table without records still holds one row, a JWTableViewCell, so the row count alone cannot
  // tell it from a table with one record. Order and trade rows fail the cast and are counted.
  int rows(uikit::TableView* table) {
    // The no-data row counts as none.
    if (dynamic_cast<JWTableViewCell*>(table->cellForRowAtIndexPath({0, 0}))) return 0;
    return table->numberOfRowsInSection(0);
  }
  // Type 0 asks for orders and type 1 for trades. The count covers the whole test and not just the
  // present fetch: a day fetch followed by a month fetch already gives two of each type.
  size_t requests(int type) const {
    size_t n = 0;
    for (const auto& h : manager_->history) n += h.type == type;
    return n;
  }

  std::shared_ptr<JQSubAccount> account_;
  std::shared_ptr<RecordingManager> manager_;
  std::shared_ptr<JWRecordsController> screen_;
};

TEST_F(RecordsTest, TheFirstDatesReplyChoosesTodayOrTheLastDayWithHistory) {
  user_->hkAccount()->setOrders(std::vector<std::shared_ptr<JQOrder>>{hkOrder("1", 0, 100, 0)});
  open();
  // Opening the screen asks for the current year's dates at once, before any reply.
  ASSERT_EQ(hk_->years, std::vector<uint16_t>{2026});
  datesReply({kRecordsToday - 3 * 86400, kRecordsToday});
  EXPECT_EQ(screen_->mode(), 0) << "the last day with history is today";
  // This is the order given to the account above. No page was posted and no history was requested,
  // so today's list comes from the account itself.
  EXPECT_EQ(screen_->orders().size(), 1u);
  EXPECT_EQ(screen_->dateLabel()->text(), "2026/12/14  今天");
  EXPECT_TRUE(hk_->history.empty());

  open();
  // The reply names 9 and 11 December. Today, the 14th, is not among them, so the later of the two
  // is chosen, a Friday.
  datesReply({kRecordsToday - 5 * 86400, kRecordsToday - 3 * 86400});
  EXPECT_EQ(screen_->mode(), 1);
  EXPECT_EQ(screen_->dateLabel()->text(), "2026/12/11  星期五");
  // One request for orders and one for trades. The earlier screen stayed on today and sent none,
  // so both belong to this one.
  ASSERT_EQ(hk_->history.size(), 2u);
  const JQCalendar& hk = JQCalendar::defaultHongKongCalendar();
  // The range opens one second after midnight. The last two fields are the weekday, counted from
  // Sunday as 1 so that Friday is 6, and the week of the year.
  EXPECT_EQ(hk.components(int64_t(hk_->history[0].from)), (JQDateComponents{2026, 12, 11, 0, 0, 1, 6, 50}));
  EXPECT_EQ(hk.components(int64_t(hk_->history[0].to)), (JQDateComponents{2026, 12, 11, 23, 59, 59, 6, 50}));
  EXPECT_EQ(hk_->history[0].type, 0);
  EXPECT_EQ(hk_->history[1].type, 1);
  // Page 0 asks for the first page; later requests carry the cursor from the reply before them.
  EXPECT_EQ(hk_->history[0].page, 0);
  // Marked days, and only the first reply picks a date.
  datesReply({kRecordsToday - 20 * 86400});
  EXPECT_EQ(screen_->mode(), 1);
  // 14 December less 20 days is 24 November, so the reply adds that day under month 11 while the
  // mode stays as it was.
  EXPECT_EQ(screen_->enableYears().at(2026).at(11), std::vector<int>{24});
  // Another account's reply is ignored.
  platform::NotificationCenter::defaultCenter().post(
      kJQNotifyDateHistoryResponsed, user_->usAccount().get(),
      platform::Dictionary{{kJQKeyTimes, platform::Value(platform::List{kRecordsToday})}, {kJQKeyYear, 2027}});
  // No other reply in this test names 2027, so the year could only have come from the US account's
  // reply.
  EXPECT_FALSE(screen_->enableYears().contains(2027));
}

TEST_F(RecordsTest, PagesAreCollectedApartAndPagesOfAnEarlierFetchAreDropped) {
  open();
  datesReply({kRecordsToday - 86400});
  ASSERT_EQ(screen_->mode(), 1);
  // Kept so that replies further down can pose as answers to the day fetch after the month fetch
  // has begun.
  const platform::Value first = current();
  // The user picks the whole month before the first day's pages come.
  screen_->onMonth();
  ASSERT_EQ(screen_->mode(), 2);
  EXPECT_EQ(screen_->dateLabel()->text(), "2026/12  全月");
  const platform::Value second = current();
  ASSERT_NE(first, second);
  // These three replies are all marked as last pages, so only their context can keep them out of
  // the tables: two carry the day's token and the third carries none.
  page(true, {hkOrder("old", 2, 100, 0)}, -1, first);
  page(false, {fill("old", "t-old", 100, double(kRecordsToday))}, -1, first);
  page(true, {hkOrder("none", 2, 100, 0)}, -1, platform::Value());
  EXPECT_EQ(rows(screen_->ordersHistoryTableView()), 0) << "not this fetch's pages";
  EXPECT_EQ(rows(screen_->tradesHistoryTableView()), 0);

  // Three pages of orders: nothing shown until the last.
  page(true, {hkOrder("a", 2, 100, 0), hkOrder("b", 2, 100, 0)}, 7, second);
  // The day fetch and the month fetch made one orders request each, and following cursor 7 made
  // the third.
  ASSERT_EQ(requests(0), 3u);
  EXPECT_EQ(manager_->history.back().page, 7);
  // The token travels with the follow-up request, so the next page can be matched to the same
  // fetch.
  EXPECT_EQ(manager_->history.back().context, second);
  EXPECT_EQ(rows(screen_->ordersHistoryTableView()), 0);
  // The trades' cursor 3 is followed apart from the orders' 7 and 9. This fill stays out of sight
  // until the trades' own last page, even when the orders are already shown.
  page(false, {fill("a", "t1", 100, double(kRecordsToday))}, 3, second);
  page(true, {hkOrder("c", 2, 100, 0)}, 9, second);
  EXPECT_EQ(rows(screen_->ordersHistoryTableView()), 0);
  page(true, {hkOrder("d", 2, 100, 0)}, -1, second);
  // The three pages held two, one and one orders, and they appear together.
  EXPECT_EQ(rows(screen_->ordersHistoryTableView()), 4);
  EXPECT_EQ(rows(screen_->tradesHistoryTableView()), 0) << "the trades' own last page has not come";
  EXPECT_TRUE(screen_->fetching());
  page(false, {fill("b", "t2", 100, double(kRecordsToday))}, -1, second);
  EXPECT_EQ(rows(screen_->tradesHistoryTableView()), 2);
  // The fetch counts as running until both kinds have ended, here with the trades.
  EXPECT_FALSE(screen_->fetching());
  // Row 3 is the fourth record, the one from the last page, so the earlier pages were kept in
  // front of it.
  auto* row = dynamic_cast<JWOrderCell*>(screen_->ordersHistoryTableView()->cellForRowAtIndexPath({0, 3}));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->order()->orderID(), "d");
  EXPECT_FALSE(row->showControls());
  picture("records_month");

  // A month fetch covers its first second to its last, February included.
  JQDateComponents feb{2028, 2, 10, 12, 0, 0};
  // The screen is still in month mode, so a picked date stands for its whole month: the 10th
  // fetches 1 to 29 February, 2028 being a leap year.
  screen_->setPickedDate(JQCalendar::defaultHongKongCalendar().dateFromComponents(feb));
  const JQCalendar& hk = JQCalendar::defaultHongKongCalendar();
  const auto& last = manager_->history[manager_->history.size() - 1];
  EXPECT_EQ(hk.components(int64_t(last.from)), (JQDateComponents{2028, 2, 1, 0, 0, 1, 3, 6}));
  const auto end = hk.components(int64_t(last.to));
  EXPECT_EQ((std::array<int, 4>{end.month, end.day, end.hour, end.second}), (std::array<int, 4>{2, 29, 23, 59}));
  EXPECT_EQ(rows(screen_->ordersHistoryTableView()), 0) << "a new fetch starts with empty tables";
}

TEST_F(RecordsTest, ARepeatedCursorEndsThatKindsFetch) {
  open();
  datesReply({kRecordsToday - 86400});
  const platform::Value ctx = current();
  page(true, {hkOrder("a", 2, 100, 0)}, 5, ctx);
  ASSERT_EQ(requests(0), 2u);
  // The reply to cursor 5 names 5 again, and following it would ask for the same page without end.
  // The screen takes it as the last page instead and shows a and b.
  page(true, {hkOrder("b", 2, 100, 0)}, 5, ctx);
  EXPECT_EQ(requests(0), 2u) << "no request for a cursor already asked";
  EXPECT_EQ(rows(screen_->ordersHistoryTableView()), 2);
  // The token is the right one, so the page is dropped because the orders have already ended, not
  // because it belongs to another fetch.
  page(true, {hkOrder("c", 2, 100, 0)}, -1, ctx);
  EXPECT_EQ(rows(screen_->ordersHistoryTableView()), 2) << "that kind's fetch is over";
}

TEST_F(RecordsTest, AFetchWithoutItsLastPageShowsEmptyTablesAfterTheTimeOut) {
  open();
  datesReply({kRecordsToday - 86400});
  const platform::Value ctx = current();
  page(true, {hkOrder("a", 2, 100, 0)}, -1, ctx);
  // The trades now wait for page 4, which never comes, while the orders are complete and shown.
  // The time-out covers the fetch as a whole, so the finished orders are cleared too.
  page(false, {fill("a", "t1", 100, double(kRecordsToday))}, 4, ctx);
  ASSERT_EQ(rows(screen_->ordersHistoryTableView()), 1);
  // One second short of the limit nothing changes; the two seconds below then carry the clock one
  // second past it.
  advance(JWRecordsController::kFetchTimeout - 1, 0.5);
  EXPECT_EQ(rows(screen_->ordersHistoryTableView()), 1);
  advance(2, 0.5);
  EXPECT_FALSE(screen_->fetching());
  EXPECT_EQ(rows(screen_->ordersHistoryTableView()), 0);
  EXPECT_EQ(rows(screen_->tradesHistoryTableView()), 0);
  // This page has the fetch's own token and the last-page flag, so only the time-out can explain
  // that it is not shown.
  page(false, {fill("a", "t2", 100, double(kRecordsToday))}, -1, ctx);
  EXPECT_EQ(rows(screen_->tradesHistoryTableView()), 0) << "a page after the time-out is dropped";
}

TEST_F(RecordsTest, MonthAndDayLabelsUseTheAccountsZoneWhateverTheDevices) {
  const char* before = std::getenv("TZ");
  // Copied before setenv, because the pointer from getenv may not survive a change of the
  // environment. Afterwards the pointer only tells whether the variable was set at all.
  const std::string saved = before ? before : "";
  setenv("TZ", "Pacific/Honolulu", 1);
  // The C library takes up a changed TZ here. The same call after the restore at the end gives
  // later tests in this process the device's zone back.
  tzset();
  // 2026-03-31 20:00 UTC: April in Hong Kong, still March in Honolulu and New York.
  const int64_t instant = 1'774'987'200;
  open();
  datesReply({});
  screen_->onMonth();
  screen_->setPickedDate(instant);
  EXPECT_EQ(screen_->dateLabel()->text(), "2026/04  全月");
  open(true);
  datesReply({});
  screen_->onMonth();
  screen_->setPickedDate(instant);
  EXPECT_EQ(screen_->dateLabel()->text(), "2026/03  全月");
  screen_->onToday();
  // Noon on the 14th in Hong Kong is 23:00 on the 13th in New York, so today is a day earlier on
  // the US account, and the label names the zone.
  EXPECT_EQ(screen_->dateLabel()->text(), "2026/12/13 EST  今天");
  if (before)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST_F(RecordsTest, TheCalendarMarksDaysAndNavigationFetchesMonths) {
  open();
  datesReply({kRecordsToday - 2 * 86400});
  screen_->handleDateSelectedButton();
  // Gives the panel time to slide in, so that its final frame is compared and not one on the way.
  advance(0.5);
  ASSERT_TRUE(screen_->dateSelectedView());
  EXPECT_EQ(screen_->dateSelectedView()->frame(), JWRecordsController::appearRect());
  JWCalendar& calendar = *screen_->calendarView();
  // Two days before the 14th is the 12th, the one day the reply named. The 13th has no history and
  // cannot be chosen.
  EXPECT_TRUE(screen_->enabledDateComponents(calendar, {2026, 12, 12}));
  EXPECT_FALSE(screen_->enabledDateComponents(calendar, {2026, 12, 13}));
  // To another year's month: its dates are asked for.
  screen_->didPickDateComponents(calendar, {2025, 11, 3}, true);
  // With true as the last argument the calendar has only moved to another month, so the whole
  // month is fetched and the panel stays open. With false, as below, the user has picked a day,
  // which switches to day mode and puts the panel away.
  EXPECT_EQ(screen_->mode(), 2);
  // The dates asked for so far were those of 2026, so the calendar could not mark days in 2025
  // without this request.
  EXPECT_EQ(hk_->years.back(), 2025);
  EXPECT_EQ(screen_->dateSelectedView()->frame(), JWRecordsController::appearRect()) << "the panel stays";
  screen_->didPickDateComponents(calendar, {2025, 11, 5}, false);
  advance(0.5);
  EXPECT_EQ(screen_->mode(), 1);
  EXPECT_EQ(screen_->dateSelectedView()->frame(), JWRecordsController::disAppearRect());
  EXPECT_EQ(screen_->dateLabel()->text(), "2025/11/05  星期三");
}

TEST_F(RecordsTest, AnOrderRowOpensItsDetailsWithTheFillsOfThePeriod) {
  open();
  datesReply({kRecordsToday - 86400});
  const platform::Value ctx = current();
  auto order = hkOrder("42", 1, 12'000, 12'000);
  // 15:30 in Hong Kong.
  order->setCreatedDate(double(kRecordsToday - 86400 + 3.5 * 3600));
  page(true, {order}, -1, ctx);
  // Three fills, of which t2 belongs to order 41 and must be left out of the details. t3 is 61
  // seconds later than t1, which puts it first and gives the 15:31:01 checked below.
  page(false,
       {fill("42", "t1", 8'000, double(kRecordsToday - 86400 + 3.5 * 3600)), fill("41", "t2", 500, 0),
        fill("42", "t3", 4'000, double(kRecordsToday - 86400 + 3.5 * 3600 + 61), true)},
       -1, ctx);
  auto* table = screen_->ordersHistoryTableView();
  const uikit::Rect r = table->rectForRowAtIndexPath({0, 0});
  // The tap lands in the middle of the row, so the details open through the table's own selection
  // and not through a direct call.
  tapAt(*table, {r.midX(), r.midY()});
  advance(0.6);
  ASSERT_EQ(nav_->viewControllers().size(), 2u);
  auto* details = dynamic_cast<JWOrderDetailsController*>(nav_->viewControllers().back().get());
  ASSERT_TRUE(details);
  EXPECT_EQ(details->title(), "成交流水");
  ASSERT_EQ(details->correlativeTrades().size(), 2u);
  EXPECT_EQ(details->correlativeTrades()[0]->tradeID(), "t3") << "the newest fill first, as in the records";
  EXPECT_EQ(details->dateLabel()->text(), "2026/12/13 15:30");
  EXPECT_EQ(details->priceQuantLabel()->text(), "12K股 @350.000");
  EXPECT_EQ(details->stockLabel()->text(), "腾讯控股 (00700)");
  EXPECT_EQ(details->statusLabel()->text(), "(" + order->statusText().value_or("") + ")");
  auto* cell = dynamic_cast<JWOrderDetailsCell*>(details->tabelView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->dateLabel2()->text(), "15:31:01");
  EXPECT_EQ(cell->dateLabel1()->text(), "12/13");
  EXPECT_EQ(cell->quantityLabel()->text(), "4,000");
  EXPECT_EQ(cell->brokerLabel()->text(), "1234");
  picture("details");

  // Built by hand without a navigation controller, so the test takes the steps itself: the order
  // is given first, then view() makes the labels before viewWillAppear() is called.
  JWOrderDetailsController us;
  auto usOne = usOrder("9", 2, 12'000, 0);
  usOne->setCreatedDate(double(kRecordsToday - 86400 + 3.5 * 3600));
  us.updateWithOrder(usOne, {});
  us.view();
  us.viewWillAppear(false);
  // The US quantity is written in full, where the same 12,000 shares of the Hong Kong order above
  // were shortened to 12K.
  EXPECT_EQ(us.priceQuantLabel()->text(), "12,000股 @" + usOne->priceString());
  EXPECT_EQ(us.dateLabel()->text(), "2026/12/13 15:30") << "Hong Kong time for US orders too";
  // Without fills this table is truly empty; it has no placeholder row like the records' tables.
  EXPECT_EQ(us.tabelView()->numberOfRowsInSection(0), 0);
}

// An order that carries no price of its own shows what it trades at, never
// a price of nought: an auction order the auction's, a US market order the
// market's.
TEST_F(RecordsTest, TheDetailsOfAnOrderWithoutAPriceNameWhatItTradesAt) {
  auto auction = hkOrder("51", 2, 1'000, 1'000);
  auction->setOrderType(JQHOrderType::Auction);
  auction->setPrice(JQFiveZero(0));
  // The old price is cleared as well, so no earlier price is left to show in place of the missing
  // one.
  auction->setOldPrice(JQFiveZero(0));
  auto market = usOrder("52", 2, 10, 10);
  market->setType(JQUOrderType::Market);
  market->setPrice(JQFiveZero(0));
  market->setOldPrice(JQFiveZero(0));
  struct Case {
    std::shared_ptr<JQOrder> order;
    std::string shown;
  };
  // The third case is an ordinary order with a price and shows that the words replace the number
  // only when there is none.
  for (const Case& c : {Case{auction, "1K股 @竞价"}, Case{market, "10股 @市价"},
                        Case{hkOrder("53", 2, 1'000, 1'000), "1K股 @350.000"}}) {
    SCOPED_TRACE(c.shown);
    JWOrderDetailsController details;
    details.updateWithOrder(c.order, {});
    details.view();
    details.viewWillAppear(false);
    EXPECT_EQ(details.priceQuantLabel()->text(), c.shown);
  }
}

// The records' order row names an order without a price as its details do:
// the row's price is the text the details write after "@".
TEST_F(RecordsTest, TheOrderRowOfAnOrderWithoutAPriceNamesItAsItsDetailsDo) {
  const auto priced = [](std::shared_ptr<JQOrder> o, bool priceless) {
    if (priceless) {
      o->setPrice(JQFiveZero(0));
      o->setOldPrice(JQFiveZero(0));
    }
    o->setCreatedDate(double(kRecordsToday - 3600));
    return o;
  };
  auto auction = hkOrder("61", 2, 1'000, 1'000);
  auction->setOrderType(JQHOrderType::Auction);
  auto auctionLimit = hkOrder("62", 2, 1'000, 1'000);
  // An auction limit order does carry a price. Its row must show 350.000 and not the auction's
  // word, so being an auction type is not enough to hide the price.
  auctionLimit->setOrderType(JQHOrderType::AuctionLimit);
  auto market = usOrder("63", 2, 10, 10);
  market->setType(JQUOrderType::Market);
  struct Case {
    std::shared_ptr<JQOrder> order;
    bool us;
    std::string rowPrice;
  };
  for (const Case& c : {Case{priced(auction, true), false, "竞价"}, Case{priced(auctionLimit, false), false, "350.000"},
                        Case{priced(market, true), true, "市价"}}) {
    SCOPED_TRACE(c.rowPrice);
    // Each case gets a new screen on its own market's account, so the token has to be read again
    // for its pages.
    open(c.us);
    datesReply({kRecordsToday - 86400});
    page(true, {c.order}, -1, current());
    // An empty last page ends the trades' half, so the fetch is not left running while the row is
    // checked.
    page(false, {}, -1, current());
    auto* row = dynamic_cast<JWOrderCell*>(screen_->ordersHistoryTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row);
    ASSERT_EQ(row->order(), c.order);
    EXPECT_EQ(row->priceLabel()->text(), c.rowPrice);
    JWOrderDetailsController details;
    details.updateWithOrder(c.order, {});
    details.view();
    details.viewWillAppear(false);
    const std::string written = details.priceQuantLabel()->text();
    ASSERT_NE(written.find(" @"), std::string::npos) << written;
    // Skips the two characters of the separator: from \"1K股 @竞价\" it leaves 竞价, the text the row
    // shows.
    EXPECT_EQ(written.substr(written.find(" @") + 2), row->priceLabel()->text());
  }
}

TEST_F(RecordsTest, EveryViewShowsTheNewestFirstWhateverOrderThePagesCameIn) {
  const auto order = [](const std::string& id, int64_t at) {
    auto o = hkOrder(id, 2, 100, 0);
    o->setCreatedDate(double(at));
    return o;
  };
  // Orders a, b and c lie a minute apart, and the fills t1, t2 and t3 share their times, so one
  // expected list serves all three views.
  const int64_t day = kRecordsToday - 86400;
  // Gathers the order ids and then the trade ids in row order, so one comparison checks both
  // tables. rows() gives 0 for an empty table, which keeps the placeholder row out of the casts.
  const auto shown = [this] {
    std::vector<std::string> ids;
    auto* orders = screen_->ordersHistoryTableView();
    auto* trades = screen_->tradesHistoryTableView();
    for (int r = 0; r < rows(orders); ++r)
      ids.push_back(dynamic_cast<JWOrderCell*>(orders->cellForRowAtIndexPath({0, r}))->order()->orderID());
    for (int r = 0; r < rows(trades); ++r)
      ids.push_back(dynamic_cast<JWTradeCell*>(trades->cellForRowAtIndexPath({0, r}))->trade()->tradeID());
    return ids;
  };
  const std::vector<std::string> newestFirst{"c", "b", "a", "t3", "t2", "t1"};
  open();
  datesReply({day});
  ASSERT_EQ(screen_->mode(), 1);
  // The day's pages oldest first.
  page(true, {order("a", day), order("b", day + 60)}, 1, current());
  // The newest order comes on the last page, so sorting within each page would not be enough; the
  // order must hold across all collected pages.
  page(true, {order("c", day + 120)}, -1, current());
  page(false,
       {fill("a", "t1", 100, double(day)), fill("b", "t2", 100, double(day + 60)),
        fill("c", "t3", 100, double(day + 120))},
       -1, current());
  EXPECT_EQ(shown(), newestFirst) << "day";
  // The month's pages newest first, the orders across two pages.
  screen_->onMonth();
  ASSERT_EQ(screen_->mode(), 2);
  page(true, {order("c", day + 120)}, 1, current());
  page(true, {order("b", day + 60), order("a", day)}, -1, current());
  // The fills come as t3, t1, t2, so neither keeping the order of arrival nor turning it round
  // gives the expected list.
  page(false,
       {fill("c", "t3", 100, double(day + 120)), fill("a", "t1", 100, double(day)),
        fill("b", "t2", 100, double(day + 60))},
       -1, current());
  EXPECT_EQ(shown(), newestFirst) << "month";
  // Today's lists as the account holds them (US executions come oldest first).
  user_->hkAccount()->setOrders(
      std::vector<std::shared_ptr<JQOrder>>{order("a", day), order("c", day + 120), order("b", day + 60)});
  user_->hkAccount()->setTrades(std::vector<std::shared_ptr<JQTrade>>{fill("a", "t1", 100, double(day)),
                                                                      fill("b", "t2", 100, double(day + 60)),
                                                                      fill("c", "t3", 100, double(day + 120))});
  // No notification is posted after the lists are set: going to today has to read them from the
  // account.
  screen_->onToday();
  EXPECT_EQ(shown(), newestFirst) << "today";
}

TEST_F(RecordsTest, TheHeadingsStandOverTheColumnsTheyName) {
  auto o = hkOrder("1", 1, 12'000, 12'000);
  o->setCreatedDate(double(kRecordsToday));
  // Both tables need a real row, since the headings are measured against the labels of the first
  // one.
  user_->hkAccount()->setOrders(std::vector<std::shared_ptr<JQOrder>>{o});
  user_->hkAccount()->setTrades(std::vector<std::shared_ptr<JQTrade>>{fill("1", "t1", 12'000, double(kRecordsToday))});
  open();
  datesReply({});
  ASSERT_EQ(screen_->mode(), 0);
  // Laid out before the picture is taken, so the frames read below and the pixels describe the
  // same state.
  window_->layoutIfNeeded();
  const uikit::Image shot = picture("records_headings");
  const auto header = [](uikit::TableView& table) -> JWHistoryHeaderCell* {
    for (const auto& v : table.subviews())
      if (auto* h = dynamic_cast<JWHistoryHeaderCell*>(v.get())) return h;
    return nullptr;
  };
  // A view's span across the screen.
  const auto span = [](const uikit::View& v) {
    // Converting to nullptr gives window coordinates, which makes labels with different parents
    // comparable.
    const uikit::Point a = v.convertPointToView({0, 0}, nullptr);
    return std::pair<double, double>{a.x, a.x + v.bounds().width()};
  };
  const auto over = [&](const uikit::Label& heading, const uikit::Label& value) {
    // The heading's text sits within its value's column and the column within the heading.
    const auto [h0, h1] = span(heading);
    const auto [v0, v1] = span(value);
    // Both edges must agree within one point. For a value from 100 to 180, a heading from 99 to
    // 181 passes and one from 98 to 180 does not.
    return h0 <= v0 + 1 && v1 <= h1 + 1 && h0 >= v0 - 1 && h1 <= v1 + 1;
  };
  struct Case {
    uikit::TableView* table;
    const char* title;
    std::vector<std::string> headings;
  };
  for (const Case& c : {Case{screen_->ordersHistoryTableView(), "港股订单", {"名称代码", "数量价格", "下单时间"}},
                        Case{screen_->tradesHistoryTableView(), "成交明细", {"名称代码", "成交数量", "成交时间"}}}) {
    JWHistoryHeaderCell* h = header(*c.table);
    ASSERT_TRUE(h) << c.title;
    EXPECT_EQ(h->label1()->text(), c.title);
    EXPECT_EQ((std::vector<std::string>{h->label2()->text(), h->label3()->text(), h->label4()->text()}), c.headings);
    uikit::TableViewCell* row = c.table->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(row) << c.title;
    uikit::Label *name, *direction, *quantity, *time;
    // Order and trade rows are separate classes with differently named labels. Each branch picks
    // the same four columns, so the checks after it serve both.
    if (auto* orderRow = dynamic_cast<JWOrderCell*>(row)) {
      name = orderRow->nameLabel(), direction = orderRow->directionLabel(), quantity = orderRow->quantityLabel(),
      time = orderRow->dateLabel();
      // The records' order row: the price under the quantity, the time under the date.
      EXPECT_EQ(span(*orderRow->priceLabel()), span(*quantity));
      EXPECT_EQ(span(*orderRow->timeLabel()), span(*time));
    } else {
      auto* tradeRow = dynamic_cast<JWTradeCell*>(row);
      ASSERT_TRUE(tradeRow);
      name = tradeRow->nameLabel(), direction = tradeRow->directionLabel(), quantity = tradeRow->quantLabel(),
      time = tradeRow->dateLabel();
    }
    EXPECT_TRUE(over(*h->label2(), *name)) << c.title;
    EXPECT_TRUE(over(*h->label3(), *quantity)) << c.title;
    EXPECT_TRUE(over(*h->label4(), *time)) << c.title;
    // The list's name has a line of its own above the headings.
    const uikit::Rect t = h->label1()->frame(), first = h->label2()->frame();
    EXPECT_LE(t.maxY(), first.y() + 0.5) << c.title;
    // On the picture: nothing is written over the direction column under the
    // title, and the title's line carries its text.
    const uikit::Point origin = h->convertPointToView({0, 0}, nullptr);
    const auto [d0, d1] = span(*direction);
    const uitest::Rgb ground = uitest::rgbOf(h->backgroundColor());
    int written = 0, overDirection = 0;
    // The picture has two pixels to a point, so half-point steps go pixel by pixel and doubling
    // turns points into pixels. x comes from span() and is already a screen position, while y is
    // inside the header and needs its origin added. The margins keep the edges of neighbouring
    // columns out.
    for (double y = first.y() + 1; y < first.maxY() - 1; y += 0.5) {
      for (double x = d0 + 2; x < d1 - 2; x += 0.5)
        overDirection += !uitest::near(uitest::rgbAt(shot, int(x * 2), int((origin.y + y) * 2)), ground, 24);
    }
    for (double y = t.y() + 1; y < t.maxY() - 1; y += 0.5)
      for (double x = 6; x < 60; x += 0.5)
        written += !uitest::near(uitest::rgbAt(shot, int((origin.x + x) * 2), int((origin.y + y) * 2)), ground, 24);
    EXPECT_EQ(overDirection, 0) << c.title;
    // Counts the samples that differ from the background near the line's left end. More than ten
    // means that the title is really drawn, not merely set on the label.
    EXPECT_GT(written, 10) << c.title;
  }
}

TEST_F(RecordsTest, TheDetailsShowTheCounterpartyFromItsStart) {
  open();
  datesReply({kRecordsToday - 86400});
  const double at = double(kRecordsToday - 86400 + 3.5 * 3600);
  auto order = hkOrder("42", 1, 2'000, 2'000);
  order->setCreatedDate(at);
  auto shortName = fill("42", "t1", 1'000, at);
  // One second later than the other fill, so the long name stands in row 0 and the short one in
  // row 1, and the loop below checks both lengths.
  auto longName = fill("42", "t2", 1'000, at + 1);
  longName->setBrokerName("岚衡证券亚太区环球有限公司");
  page(true, {order}, -1, current());
  page(false, {shortName, longName}, -1, current());
  auto* table = screen_->ordersHistoryTableView();
  const uikit::Rect r = table->rectForRowAtIndexPath({0, 0});
  tapAt(*table, {r.midX(), r.midY()});
  advance(0.6);
  auto* details = dynamic_cast<JWOrderDetailsController*>(nav_->viewControllers().back().get());
  ASSERT_TRUE(details);
  details->view()->layoutIfNeeded();
  const uikit::Image shot = picture("details_counterparty");
  for (int row = 0; row < 2; ++row) {
    auto* cell = dynamic_cast<JWOrderDetailsCell*>(details->tabelView()->cellForRowAtIndexPath({0, row}));
    ASSERT_TRUE(cell);
    uikit::Label& name = *cell->brokerNameLabel();
    const uikit::Rect n = name.frame(), id = cell->brokerLabel()->frame();
    EXPECT_GE(n.x() + 0.01, id.maxX()) << "beside the broker's number, not over it";
    EXPECT_LE(n.maxX(), cell->bounds().width());
    // The name's first character is drawn at the column's start: its ink
    // begins within a few points of the label's left edge.
    const uitest::Rgb ground = uitest::colourAt(shot, name, {n.width() - 1, 1});
    // Stays at -1 when no ink is found, which the first check below turns into a failure. Columns
    // are scanned from the left, and the outer condition stops the scan once the inner loop has
    // found a pixel.
    double first = -1;
    for (double x = 0; x < n.width() && first < 0; x += 0.5)
      for (double y = 2; y < n.height() - 2; y += 0.5)
        if (!uitest::near(uitest::colourAt(shot, name, {x, y}), ground, 30)) {
          first = x;
          break;
        }
    EXPECT_GE(first, 0) << name.text();
    EXPECT_LE(first, 3) << name.text();
  }
}

TEST_F(RecordsTest, TodaysTradesComingAndGoingReuseTheRows) {
  open();
  datesReply({});
  ASSERT_EQ(screen_->mode(), 0);
  uitest::CellCensus census;
  // Even rounds empty the table and odd rounds put two trades in it, so rows come and go twenty
  // times over.
  for (int i = 0; i < 40; ++i) {
    std::vector<std::shared_ptr<JQTrade>> trades;
    if (i % 2)
      trades = {fill("1", "t1", 2'500, double(kRecordsToday), true),
                fill("2", "t2", 500, double(kRecordsToday), false)};
    user_->hkAccount()->setTrades(trades);
    platform::NotificationCenter::defaultCenter().post(kJQNotifyTradeTodayResponsed, user_->hkAccount().get());
    screen_->tradesHistoryTableView()->layoutIfNeeded();
    // Taken after the layout, so that the cells of this round are in place when they are counted.
    census.take(*screen_->tradesHistoryTableView());
  }
  // New cells at each filling would add two more every other round and soon pass this limit.
  EXPECT_LE(census.distinct(), 3u);  // two trade rows and the no-data row
}

TEST_F(RecordsTest, TodayFollowsTheAccountsTradesAndTradeRowsShowTheirFill) {
  open();
  datesReply({});
  ASSERT_EQ(screen_->mode(), 0);
  auto t = fill("1", "t1", 2'500, double(kRecordsToday), true);
  user_->hkAccount()->setTrades(std::vector<std::shared_ptr<JQTrade>>{t});
  platform::NotificationCenter::defaultCenter().post(kJQNotifyTradeTodayResponsed, user_->hkAccount().get());
  ASSERT_EQ(rows(screen_->tradesHistoryTableView()), 1);
  auto* row = dynamic_cast<JWTradeCell*>(screen_->tradesHistoryTableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->tickerLabel()->text(), "经纪1234");
  EXPECT_EQ(row->directionLabel()->text(), "卖出");
  EXPECT_EQ(row->dateLabel()->text(), "12/14");
  EXPECT_EQ(row->timeLabel()->text(), "12:00");
  // 2,500 shares are shortened to thousands with one decimal.
  EXPECT_EQ(row->quantLabel()->text(), "2.5K");
  // History pages are not for the today view.
  page(true, {hkOrder("x", 2, 100, 0)}, -1, current());
  // The page had the screen's current token and the last-page flag, so it is today's mode that
  // keeps it out.
  EXPECT_EQ(rows(screen_->ordersHistoryTableView()), 0);
}

}  // namespace
}  // namespace orderstest
