// The 6151 requests: normalisation onto the placeholder times, retries,
// paging and pages cut short, driven through the decoder with reply frames.

#include "engine/chart/JQQuoteHandlerChartData.h"

#include "engine/chart/JQKLineItem.h"
#include "engine/chart/JQMinuteItem.h"
#include "engine/chart/JQChartData.h"
#include "engine/chart/JQChartDataNotifications.h"
#include "engine/quote/JQQuoteHandler.h"
#include "platform/NotificationCenter.h"
#include "platform/PumpedMainQueue.h"
#include "tests/engine/chart/ChartDataTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/CaseData.h"

#include <future>

namespace {

using charttest::Body;
using charttest::hk;

// 701 is 0x02BD, the two low bytes of the stock ID expected in the request body test at the end.
constexpr uint64_t kChartStock = 701;

// Average and item type are left unset on purpose, so the tests can see what normalisation fills
// in.
std::shared_ptr<JQMinuteItem> minute(uint32_t t, uint32_t price, uint64_t turnover = 0) {
  auto m = std::make_shared<JQMinuteItem>();
  m->setTime(t);
  m->setPrice(price);
  m->setVolume(7);
  m->setTurnover(turnover);
  m->setValidTurnover(turnover / 2);
  return m;
}

TEST(ChartNormalisation, LaysFetchedItemsOntoThePlaceholders) {
  JQChartFetchRequest r;
  r.dataSetType = JQChartDataSetTypeMinute;
  r.lastClosePrice = 500;
  // Each slot is a time and a suspended flag. Trace of the carried price: it starts at the last
  // close 500, slot 100 keeps it because 0 was fetched, slot 160 raises it to 510, slots 220 and
  // 280 repeat 510, and slot 340 takes its own 530.
  r.placeholders = {{100, 0}, {160, 1}, {220, 0}, {280, 0}, {340, 0}};
  r.fetchedItems = {minute(100, 0), minute(160, 510), minute(250, 999), minute(340, 530)};
  JQQuoteHandlerChartData::normalizeChartDataWithDataSetType(1, r, false, 300, 300);
  ASSERT_TRUE(r.normalized);
  ASSERT_EQ(r.normalizedItems.size(), 5u);
  struct Want {
    uint32_t price;
    int type;
  };
  const Want want[] = {{500, JQChartDataItemTypeNormal},     // fetched price 0 keeps the carried price
                       {510, JQChartDataItemTypeSuspended},  // a suspended slot stays suspended
                       {510, JQChartDataItemTypeNoReal},     // nothing fetched: carried, NoReal
                       {510, JQChartDataItemTypeNoReal},     // 250 matches no slot
                       {530, JQChartDataItemTypeFuture}};    // after the server time
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // The cast gives null for any other item class, so a wrong kind of item fails the next line
    // instead of being read.
    const auto* m = dynamic_cast<const JQMinuteItem*>(r.normalizedItems[i].get());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->time(), r.placeholders[i].time);
    EXPECT_EQ(m->price(), want[i].price);
    // The fetched minutes have no average, so the slot's price stands in for it.
    EXPECT_EQ(m->average(), want[i].price);
    EXPECT_EQ(m->itemType(), want[i].type);
  }
  // The fetched items are used up by the normalisation; the result lives in normalizedItems alone.
  EXPECT_TRUE(r.fetchedItems.empty());
  EXPECT_EQ(r.dataUpdatedTime, 300u);
}

TEST(ChartNormalisation, BarsAndIndexVolumes) {
  JQChartFetchRequest r;
  r.dataSetType = JQChartDataSetTypeKLine;
  r.lastClosePrice = 800;
  // For these index codes the volume is derived from the turnover: 5000000 / 1000 gives 5000. The
  // second bar's 2 * 10^18 gives 2 * 10^15, which is over the limit and becomes 0.
  r.specialIndexCode = true;
  r.placeholders = {{10, 0}, {20, 0}, {30, 0}};
  auto bar = std::make_shared<JQKLineItem>();
  bar->setTime(10);
  // The open price is 0 and no low is set. Both are filled with 900, because the bar's own price
  // is carried before they are looked at, not the last close 800.
  bar->setPrice(900);
  bar->setOpenPrice(0);
  bar->setHighestPrice(950);
  bar->setTurnover(5000000);
  auto huge = std::make_shared<JQKLineItem>();
  huge->setTime(20);
  huge->setPrice(910);
  huge->setTurnover(2000000000000000000ull);
  r.fetchedItems = {bar, huge};
  JQQuoteHandlerChartData::normalizeChartDataWithDataSetType(3, r, true, 100, 100);
  ASSERT_EQ(r.normalizedItems.size(), 3u);
  const auto* a = dynamic_cast<const JQKLineItem*>(r.normalizedItems[0].get());
  const auto* b = dynamic_cast<const JQKLineItem*>(r.normalizedItems[1].get());
  const auto* c = dynamic_cast<const JQKLineItem*>(r.normalizedItems[2].get());
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->openPrice(), 900u);  // 0 becomes the carried (now its own) price
  EXPECT_EQ(a->highestPrice(), 950u);
  EXPECT_EQ(a->lowestPrice(), 900u);
  EXPECT_EQ(a->volume(), 5000u);  // index: turnover / 1000
  EXPECT_EQ(b->volume(), 0u);     // above 10^12 shares
  // Nothing was fetched for slot 30, so it repeats the price of the bar before it.
  EXPECT_EQ(c->price(), 910u);
  EXPECT_EQ(c->itemType(), JQChartDataItemTypeNoReal);

  JQChartFetchRequest empty;
  empty.lastClosePrice = 42;
  // Without any fetched items the last close fills the past slot as NoReal. The slot at 500 lies
  // after time 100 and is marked Future instead.
  empty.placeholders = {{10, 0}, {500, 0}};
  JQQuoteHandlerChartData::normalizeChartDataWithDataSetType(1, empty, true, 100, 100);
  EXPECT_EQ(empty.normalizedItems[0]->itemType(), JQChartDataItemTypeNoReal);
  EXPECT_EQ(empty.normalizedItems[0]->price(), 42u);
  EXPECT_EQ(empty.normalizedItems[1]->itemType(), JQChartDataItemTypeFuture);
}

// The decoder driven frame by frame on the handler's queue; the handler is
// not connected, so the requests it writes go nowhere and stay pending.
class ChartRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The main queue is replaced by one the test runs by hand, so main-thread work happens at
    // known points. It is put in place before the handler and the chart data are made.
    main_ = platform::PumpedMainQueue::create();
    previousMain_ = platform::setMainQueue(main_);
    parts_.emplace();
    charttest::installStock(kChartStock);
    handler_ = JQQuoteHandler::create(platform::SerialQueue::create("cn.quelmo.quote"), testengine::currentData());
    handler_->setShouldLogConnectionStatus(false);
    JQQuoteHandlerChartData::installDecoder(handler_);
    auto table = charttest::hkMinuteTable({{2021, 1, 4}});
    data_ = JQChartData::chartDataWithStockID(kChartStock, 1, ChartDataEnvironment(parts_->sharedData()));
    // Gives the chart the trading times of one day, from which its first section is taken. Those
    // times become the slots that fetched minutes are laid onto.
    data_->updateDataSectionWithTradeTimeTable(*table, 0);
    section_ = data_->aryDataSections()[0];
    token_ = platform::NotificationCenter::defaultCenter().addObserver(
        kJQNotifyChartData, nullptr, [this](const platform::Notification& n) {
          notified_.push_back(n.userInfo.getObject<JQChartFetchRequest>(kJQResponseChartFetch));
        });
  }
  // The order matters. The observer goes first, so no late notification reaches the fixture. An
  // empty task on the handler's queue is then waited for, so work queued earlier has ended, and
  // what it posted to the main queue is run before the handler is released. The previous main
  // queue comes back last.
  void TearDown() override {
    token_.reset();
    std::promise<void> drained;
    handler_->dispatchQueue()->async([&] { drained.set_value(); });
    drained.get_future().wait();
    main_->runUntilIdle();
    handler_.reset();
    platform::setMainQueue(previousMain_);
  }

  // Runs f on the handler's queue and waits for its result, so captured locals stay alive
  // throughout. It must not be called from that queue, where it would wait for itself forever.
  template <class F>
  auto onQueue(F f) {
    std::promise<decltype(f())> done;
    handler_->dispatchQueue()->async([&] {
      // A promise of void takes no value, so functions without a result need their own branch.
      if constexpr (std::is_void_v<decltype(f())>) {
        f();
        done.set_value();
      } else {
        done.set_value(f());
      }
    });
    return done.get_future().get();
  }

  // Sets the section back to the first page with no retries counted, then sends the request. Later
  // pages and retries are asked for by the decoder itself.
  void start() {
    section_->setDataSetType(JQChartDataSetTypeMinute);
    section_->setNextBeginTime(section_->beginTime());
    section_->setRetryFetchCount(0);
    JQQuoteHandlerChartData::getChartData(handler_, section_);
  }

  // The pending request (the last one written).
  std::shared_ptr<JQChartFetchRequest> pending() {
    // The look-up runs on the handler's queue so that it does not overlap with decoding. Null
    // means that nothing is being waited for, which the tests read as the end of a fetch.
    return onQueue([&]() -> std::shared_ptr<JQChartFetchRequest> {
      auto& c = handler_->commands();
      auto it = c.find(handler_->serialNumber());
      return it == c.end() ? nullptr : it->second.asObject<JQChartFetchRequest>();
    });
  }

  void reply(const std::vector<uint8_t>& body) {
    onQueue([&] {
      // The frame carries the handler's current serial number, which ties it to the request
      // written last. After a reply that starts another request, the next call answers that one.
      auto packer = charttest::replyFrame(6151, handler_->serialNumber(), body);
      ASSERT_TRUE(packer);
      handler_->decodePacker(*packer);
    });
    // Runs the main-thread work the reply caused, so notified_ is up to date when this returns.
    main_->runUntilIdle();
  }

  // The part shared by all replies. Result 0 is followed by a page; the tests use 1 and 3 for
  // failures, which end here.
  static Body header(uint8_t result, uint32_t serverTime) {
    Body b;
    b.u64(kChartStock).u8(1).u8(1).u32(serverTime).u8(result);
    return b;
  }

  static Body page(uint32_t lastClose, uint32_t next, const std::vector<std::pair<uint32_t, uint32_t>>& items,
                   uint32_t serverTime) {
    Body b = header(0, serverTime);
    b.u32(lastClose).u32(next).u16(static_cast<uint16_t>(items.size()));
    // An item takes 40 bytes: time and price in four each, then four numbers of eight. The last
    // two amounts are quantity times price, so they agree with the item's price.
    for (const auto& [t, p] : items) b.u32(t).u32(p).u64(10).u64(10 * p).u64(5).u64(5 * p);
    return b;
  }

  std::shared_ptr<platform::PumpedMainQueue> main_;
  std::shared_ptr<platform::MainQueue> previousMain_;
  // Optional because it is to be built in SetUp, after the main queue has been replaced, and not
  // together with the fixture.
  std::optional<testengine::DataParts> parts_;
  std::shared_ptr<JQQuoteHandler> handler_;
  std::shared_ptr<JQChartData> data_;
  std::shared_ptr<JQChartDataSection> section_;
  platform::ObserverToken token_;
  std::vector<std::shared_ptr<JQChartFetchRequest>> notified_;
};

TEST_F(ChartRequestTest, FourFailuresThenSuccessCompletes) {
  const uint32_t open = hk(2021, 1, 4, 9, 30);
  const uint32_t close = hk(2021, 1, 4, 16, 0);
  start();
  for (int i = 0; i < 4; ++i) {
    // A failed reply asks for the same page again: the count rises from 1 to 4, the begin time
    // stays and nobody is notified.
    reply(header(1, close).b);
    auto r = pending();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->retryFetchCount, i + 1);
    EXPECT_EQ(r->nextBeginTime, open);
    EXPECT_TRUE(notified_.empty());
  }
  // A next time of 0xFFFFFFFF says that no page follows, so this single page completes the fetch.
  reply(page(777, 0xFFFFFFFF, {{open, 780}, {open + 60, 0}}, close).b);
  ASSERT_EQ(notified_.size(), 1u);
  const auto& r = *notified_[0];
  EXPECT_FALSE(r.isRetryCountOut);
  EXPECT_EQ(r.lastClosePrice, 777u);
  // The result has one item per slot of the trading day, although two were fetched.
  ASSERT_EQ(r.normalizedItems.size(), 331u);
  EXPECT_EQ(r.normalizedItems[0]->price(), 780u);
  // The second minute came with price 0 and takes the 780 of the slot before it, not the last
  // close 777.
  EXPECT_EQ(r.normalizedItems[1]->price(), 780u);
  EXPECT_EQ(r.normalizedItems[2]->itemType(), JQChartDataItemTypeNoReal);
  // The shared section is untouched until the main thread applies the result.
  EXPECT_FALSE(section_->hasChartData());
  EXPECT_EQ(section_->lastClosePrice(), 0u);
}

TEST_F(ChartRequestTest, FifthFailureNormalisesThePagesReceived) {
  const uint32_t open = hk(2021, 1, 4, 9, 30);
  const uint32_t close = hk(2021, 1, 4, 16, 0);
  start();
  // One good page first: it covers two minutes and names open + 120 as the next begin, which the
  // failures below then keep asking for.
  reply(page(700, open + 120, {{open, 710}, {open + 60, 720}}, close).b);
  for (int i = 0; i < 5; ++i) {
    auto r = pending();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->nextBeginTime, open + 120);
    reply(header(3, close).b);
  }
  // The fifth failure gives up, but the page received earlier is still delivered, with
  // isRetryCountOut telling the receiver that the data is incomplete.
  ASSERT_EQ(notified_.size(), 1u);
  const auto& r = *notified_[0];
  EXPECT_TRUE(r.isRetryCountOut);
  EXPECT_EQ(r.lastClosePrice, 700u);
  EXPECT_EQ(r.normalizedItems[1]->price(), 720u);
  EXPECT_EQ(r.normalizedItems[1]->itemType(), JQChartDataItemTypeNormal);
  EXPECT_EQ(r.normalizedItems[2]->itemType(), JQChartDataItemTypeNoReal);
  EXPECT_EQ(pending(), nullptr);
}

TEST_F(ChartRequestTest, PageCutShortAppliesNothingAndIsAskedAgain) {
  const uint32_t open = hk(2021, 1, 4, 9, 30);
  const uint32_t close = hk(2021, 1, 4, 16, 0);
  start();
  // Last close 999 and next time open + 600 are chosen to be noticed if anything from this page
  // were applied.
  auto cut = page(999, open + 600, {{open, 810}, {open + 60, 820}}, close).b;
  // Cuts into the final eight-byte number. The page header and the first item are still whole, yet
  // neither may be used: a page counts as a unit.
  cut.resize(cut.size() - 3);
  reply(cut);
  auto r = pending();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->nextBeginTime, open);  // the same page again
  EXPECT_EQ(r->lastClosePrice, 0u);   // the page header was not applied
  EXPECT_TRUE(r->fetchedItems.empty());
  // A page cut short uses up one retry, just like a reply with an error result.
  EXPECT_EQ(r->retryFetchCount, 1);
  reply(page(800, 0xFFFFFFFF, {{open, 810}}, close).b);
  ASSERT_EQ(notified_.size(), 1u);
  EXPECT_EQ(notified_[0]->lastClosePrice, 800u);
}

TEST_F(ChartRequestTest, LaterPagesKeepTheFirstLastCloseAndPagingMustMoveForward) {
  const uint32_t open = hk(2021, 1, 4, 9, 30);
  const uint32_t close = hk(2021, 1, 4, 16, 0);
  start();
  reply(page(600, open + 60, {{open, 610}}, close).b);
  EXPECT_EQ(pending()->lastClosePrice, 600u);
  // This page reports 650, but the last close of the first page, 600, is kept because it belongs
  // to the start of the fetched span.
  reply(page(650, open + 120, {{open + 60, 620}}, close).b);
  EXPECT_EQ(pending()->lastClosePrice, 600u);
  // A server naming the same begin again would page forever: the fetch ends.
  reply(page(650, open + 120, {{open + 120, 630}}, close).b);
  ASSERT_EQ(notified_.size(), 1u);
  EXPECT_TRUE(notified_[0]->isRetryCountOut);
  // The page that ended the fetch is itself kept: slot 2 shows its 630.
  EXPECT_EQ(notified_[0]->normalizedItems[2]->price(), 630u);
  EXPECT_EQ(pending(), nullptr);
}

// A fetch takes at most 64 pages: the 64th, though it moves forward, ends
// the fetch with the pages received, as a page that does not move does.
TEST_F(ChartRequestTest, TheSixtyFourthPageEndsTheFetch) {
  const uint32_t open = hk(2021, 1, 4, 9, 30);
  const uint32_t close = hk(2021, 1, 4, 16, 0);
  constexpr uint32_t kPages = JQQuoteHandlerChartData::kMaxPages;
  // Fixes the limit at compile time, since the price and time arithmetic below is written for 64
  // pages.
  static_assert(kPages == 64);
  start();
  for (uint32_t n = 0; n < kPages; ++n) {
    SCOPED_TRACE(n);
    auto r = pending();
    ASSERT_TRUE(r) << "page " << n << " is asked for";
    // Page n starts n minutes after the open. The 64 minutes reach 10:33, well before the midday
    // break, so page n also fills slot n.
    EXPECT_EQ(r->nextBeginTime, open + 60 * n);
    EXPECT_TRUE(notified_.empty());
    // Every page moves on by one minute and names the next.
    reply(page(500, open + 60 * (n + 1), {{open + 60 * n, 700 + n}}, close).b);
  }
  ASSERT_EQ(notified_.size(), 1u);
  const auto& r = *notified_[0];
  EXPECT_TRUE(r.isRetryCountOut);
  EXPECT_EQ(r.pageCount, static_cast<int>(kPages));
  EXPECT_EQ(r.lastClosePrice, 500u);
  // Slot 64 is read further down, so the list must be longer than the number of pages.
  ASSERT_GT(r.normalizedItems.size(), kPages);
  EXPECT_EQ(r.normalizedItems[0]->price(), 700u);
  // Page 63 carried 700 + 63 = 763, so the page that hit the limit was still used.
  EXPECT_EQ(r.normalizedItems[kPages - 1]->price(), 700u + kPages - 1);
  EXPECT_EQ(r.normalizedItems[kPages - 1]->itemType(), JQChartDataItemTypeNormal);
  // Nothing was fetched beyond: carried from the last page received.
  EXPECT_EQ(r.normalizedItems[kPages]->itemType(), JQChartDataItemTypeNoReal);
  EXPECT_EQ(r.normalizedItems[kPages]->price(), 700u + kPages - 1);
  EXPECT_EQ(pending(), nullptr) << "no 65th page";
}

TEST_F(ChartRequestTest, MinutesAfterTheServerTimeAreDropped) {
  const uint32_t open = hk(2021, 1, 4, 9, 30);
  start();
  // The server time is open + 60, yet an item for open + 120 is sent as well. Its 630 must not
  // appear: slot 2 repeats 620 and is marked Future. In the direct normalisation test, by
  // contrast, slot 340 kept its fetched 530.
  reply(page(600, 0xFFFFFFFF, {{open, 610}, {open + 60, 620}, {open + 120, 630}}, open + 60).b);
  ASSERT_EQ(notified_.size(), 1u);
  EXPECT_EQ(notified_[0]->normalizedItems[1]->price(), 620u);
  EXPECT_EQ(notified_[0]->normalizedItems[2]->price(), 620u);
  EXPECT_EQ(notified_[0]->normalizedItems[2]->itemType(), JQChartDataItemTypeFuture);
}

TEST_F(ChartRequestTest, RequestBodyCarriesTheWireTypeAndPage) {
  section_->setDataSetType(JQChartDataSetTypeMinute);
  // Four different bytes, so a wrong byte order would show in the comparison.
  section_->setNextBeginTime(0x01020304);
  auto r = JQChartFetchRequest::forSection(section_, false);
  const auto body = JQQuoteHandlerChartData::requestBody(*r);
  const uint32_t end = section_->endTime();
  // Numbers go out with the highest byte first: eight bytes of stock ID, two single bytes of 1,
  // four of begin time and four of the section's end time, 18 in all.
  const std::vector<uint8_t> want = {0, 0, 0, 0, 0, 0, 0x02, 0xBD, 1, 1, 1, 2, 3, 4,
                                     uint8_t(end >> 24), uint8_t(end >> 16), uint8_t(end >> 8), uint8_t(end)};
  EXPECT_EQ(body, want);
}

}  // namespace
