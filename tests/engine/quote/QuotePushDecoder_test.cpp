/*
 * Builds push frames, decodes them and checks what the stocks hold afterwards. A frame is a run of
 * blocks, each naming an ID and carrying typed cells. Decoding looks up the stocks and returns a
 * list of changes with some counters; applying that list writes to the stocks and fires their
 * observers. run() takes both steps, or stops after the first so that a test can look at the
 * changes alone. Stocks, issuers and counts live in the fixture, which is built anew for each
 * test.
 */
#include "engine/quote/QuotePushDecoder.h"

#include "devbroker/QuotePushBuilder.h"
#include "engine/chart/JQSubscribedKLineItem.h"
#include "engine/chart/JQSubscribedMinuteItem.h"
#include "engine/core/JQBrokerOrder.h"
#include "engine/core/JQIssuer.h"
#include "engine/core/JQIssuerBroker.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQStockExtremum.h"
#include "engine/core/JQStockSimple.h"
#include "engine/core/JQSubscribeStock.h"
#include "engine/core/JQTicker.h"
#include "engine/core/JQWarrantSimple.h"
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using devbroker::QuotePushBuilder;
using Bytes = std::vector<uint8_t>;

// Numbers go on the wire with the high byte first: be32(1234) gives 00 00 04 D2.
Bytes be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
Bytes be16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }

class QuotePushDecoderTest : public ::testing::Test {
 protected:
  std::shared_ptr<JQSubscribeStock> addStock(uint64_t id, const std::string& code) {
    auto s = std::make_shared<JQSubscribeStock>();
    s->setID(id);
    s->setCode(code);
    stocks_[id] = s;
    return s;
  }

  // The decoder knows the stocks put into stocks_ by addStock; for other IDs the lookup gives
  // null. With applyChanges false the changes are returned without touching the stocks.
  QuotePushDecoder::Result run(const Bytes& frame, bool applyChanges = true) {
    util_byteios_net reader(frame.data(), static_cast<uint32_t>(frame.size()));
    auto result = QuotePushDecoder::decode(
        reader,
        [this](uint64_t id) -> std::shared_ptr<JQStock> {
          auto it = stocks_.find(id);
          return it == stocks_.end() ? nullptr : it->second;
        },
        issuers_, this);
    if (applyChanges) QuotePushDecoder::apply(result.changes);
    return result;
  }

  // Counts the notifications of one key path of a stock.
  void count(const std::shared_ptr<JQSubscribeStock>& stock, const std::string& path) {
    // Captures the ID and not the stock: a stock that held a callback holding the stock itself
    // would never be freed.
    stock->addObserver(this, path, platform::ObservingOptions::None,
                       [this, path, id = stock->ID()](const platform::ObservedChange&) {
                         events_.push_back(std::to_string(id) + ":" + path);
                         ++counts_[path];
                       });
  }

  std::map<uint64_t, std::shared_ptr<JQSubscribeStock>> stocks_;
  std::shared_ptr<const JQAppData::IdIssuers> issuers_;
  std::vector<std::string> events_;
  std::map<std::string, int> counts_;
};

TEST_F(QuotePushDecoderTest, ChangesOfAFrameLandInWireOrder) {
  auto a = addStock(1, "00001");
  auto b = addStock(2, "00002");
  count(a, "simple");
  count(b, "simple");
  QuotePushBuilder::Simple snapshot;
  snapshot.current = 10500;
  snapshot.lastClose = 10000;
  QuotePushBuilder push;
  push.stock(1).cell(0x1, QuotePushBuilder::summary(9000, 9100)).cell(0x8, QuotePushBuilder::simple(snapshot));
  snapshot.current = 20500;
  push.stock(2).cell(0x2000, QuotePushBuilder::simple(snapshot));
  push.stock(1).cell(0x800, QuotePushBuilder::summary(10000, 10600));
  const auto result = run(push.build());
  EXPECT_FALSE(result.truncated);
  // The later summary of stock 1 wins over its earlier snapshot.
  EXPECT_EQ(a->price(), 10600u);
  EXPECT_EQ(a->lastClosePrice(), 10000u);
  EXPECT_EQ(a->change(), 600);
  ASSERT_NE(a->simple(), nullptr);
  // A summary moves the stock's price but leaves the snapshot object as it was, so the two differ
  // here.
  EXPECT_EQ(a->simple()->currentPrice(), 10500u);
  EXPECT_EQ(b->price(), 20500u);
  // One event per snapshot cell, in frame order; the summaries fire nothing on this path.
  EXPECT_EQ(events_, (std::vector<std::string>{"1:simple", "2:simple"}));
}

TEST_F(QuotePushDecoderTest, SummariesSnapshotsAndExtremes) {
  auto hsi = addStock(5, "800000");
  auto s = addStock(6, "00700");
  QuotePushBuilder::Simple snap;
  snap.current = 352400;
  snap.open = 350000;
  snap.lastClose = 350000;
  snap.high = 360000;
  snap.low = 340000;
  snap.volume = 1000;
  snap.turnover = 352400000;
  snap.capital = 9600000000ull;
  snap.buySellRatio = 0xFFFFFFF6u;  // -10
  QuotePushBuilder push;
  push.stock(5).cell(0x4, QuotePushBuilder::indexSummary(2500000, 2510000, 800, 700, 60));
  push.stock(6).cell(0x10000, QuotePushBuilder::simple(snap)).cell(0x8000000, QuotePushBuilder::extremum(9, 1, 8, 2));
  push.stock(6).cell(0x40000, QuotePushBuilder::suspension(true));
  run(push.build());
  EXPECT_EQ(hsi->price(), 2510000u);
  EXPECT_EQ(hsi->raiseCount(), 800);
  EXPECT_EQ(hsi->fallCount(), 700);
  EXPECT_EQ(hsi->parityCount(), 60);
  ASSERT_NE(s->simple(), nullptr);
  EXPECT_EQ(s->price(), 352400u);
  EXPECT_EQ(s->simple()->capital(), 9600000000ull);
  // The builder's field is unsigned, but the decoder reads its 32 bits as a signed number:
  // 0xFFFFFFF6 is 2^32 - 10.
  EXPECT_EQ(s->simple()->buySellRatio(), -10);
  // Turnover over volume: 352400000 / 1000 = 352400.
  EXPECT_EQ(s->simple()->averagePrice(), 352400u);
  // High less low as a percentage: (360000 - 340000) * 100 / 350000, about 5.71.
  EXPECT_FLOAT_EQ(s->simple()->amplitude(), 20000.0f * 100.0f / 350000.0f);
  ASSERT_NE(s->extremum(), nullptr);
  EXPECT_EQ(s->extremum()->historyHigh(), 9u);
  EXPECT_EQ(s->extremum()->yearLow(), 2u);
  EXPECT_TRUE(s->suspended());
}

TEST_F(QuotePushDecoderTest, PlateFieldsApplyInArrivalOrder) {
  auto s = addStock(7, "BK001");
  auto u32 = [](uint32_t v) { return be32(v); };
  QuotePushBuilder push;
  push.stock(7).cell(0x80000, QuotePushBuilder::plate({{1009, u32(10000)}, {1006, u32(10500)}, {1007, u32(9800)}}));
  run(push.build());
  ASSERT_NE(s->simple(), nullptr);
  // No amplitude is sent in this frame, so it is worked out from the three fields: (10500 - 9800)
  // * 100 / 10000 = 7.
  EXPECT_FLOAT_EQ(s->simple()->amplitude(), 7.0f);

  QuotePushBuilder again;
  again.stock(7).cell(0x80000, QuotePushBuilder::plate({{1009, u32(10000)},
                                                        {1006, u32(10500)},
                                                        {1007, u32(9800)},
                                                        {1018, {0x01, 0x02, 0x03}},  // 3 bytes: skipped
                                                        {1017, be16(42)},
                                                        {1019, u32(2500)}}));
  run(again.build());
  // Field 1019 comes after the prices and overrides the 7.0 they give: 2500 / 1000 = 2.5.
  EXPECT_FLOAT_EQ(s->simple()->amplitude(), 2.5f);
  EXPECT_EQ(s->simple()->buySellRatio(), 42);
  // The field of three bytes is stepped over by its length: volumeRate keeps 0, and the 42 behind
  // it is still read correctly.
  EXPECT_EQ(s->simple()->volumeRate(), 0u);
}

TEST_F(QuotePushDecoderTest, OrderBookLevelsCarryTheirChange) {
  auto s = addStock(8, "00005");
  // A book cell fills a book that is already there and does not create one, as the second stock
  // below shows.
  s->setSpriteData(std::make_shared<JQHandicapData<JQSprite>>());
  count(s, "spriteData.askArray");
  QuotePushBuilder push;
  push.stock(8)
      .cell(0x1, QuotePushBuilder::summary(50000, 50500))
      .cell(0x20, QuotePushBuilder::orderBook({{1, {{50600, 1000, 3}, {50700, 2000, 4}}}, {2, {{50400, 500, 1}}}}));
  run(push.build());
  const auto& book = s->spriteData();
  ASSERT_EQ(book->askArray().size(), 2u);
  ASSERT_EQ(book->buyArray().size(), 1u);
  EXPECT_EQ(book->askArray()[1]->index(), 2);
  EXPECT_TRUE(book->askArray()[1]->isAsk());
  EXPECT_EQ(book->askArray()[1]->stockID(), 8u);
  // Against the previous close set by the summary earlier in the frame.
  EXPECT_EQ(book->askArray()[0]->change(), 600);
  // Both changes use the close of 50000: 50600 - 50000 = 600 for the ask, 50400 - 50000 = 400 for
  // the bid.
  EXPECT_EQ(book->buyArray()[0]->change(), 400);
  EXPECT_FALSE(book->buyArray()[0]->isAsk());
  EXPECT_GE(counts_["spriteData.askArray"], 1);

  // Nobody observes the book of another stock: nothing is created for it.
  auto other = addStock(9, "00006");
  QuotePushBuilder second;
  second.stock(9).cell(0x20, QuotePushBuilder::orderBook({{1, {{1, 1, 1}}}}));
  run(second.build());
  EXPECT_EQ(other->spriteData(), nullptr);
}

// Levels 1 (two brokers) and 3 (one broker): +1, b, b, +2, blank, +3, b.
TEST_F(QuotePushDecoderTest, BrokerQueueMarkersRunWithoutGaps) {
  auto s = addStock(10, "00700");
  s->setIssuerData(std::make_shared<JQHandicapData<JQIssuerBroker>>());
  auto issuer = std::make_shared<JQIssuer>();
  issuers_ = std::make_shared<const JQAppData::IdIssuers>(JQAppData::IdIssuers{{1234, issuer}});
  // Hand-written content: two sides (ask 1, bid 2), each levels 1 and 3.
  Bytes side;
  for (uint8_t code : {uint8_t{1}, uint8_t{2}}) {
    // One side: its code and two levels, then level 1 with a two-byte count of 2 and brokers
    // 0x04D2 (1234) and 5, then level 3 with a count of 1 and broker 7.
    const Bytes part = {code, 2, 1, 0, 2, 0x04, 0xD2, 0x00, 0x05, 3, 0, 1, 0x00, 0x07};
    side.insert(side.end(), part.begin(), part.end());
  }
  Bytes content = side;
  content.insert(content.begin(), uint8_t{2});  // the side count
  QuotePushBuilder push;
  push.stock(10).cell(0x40, content);
  run(push.build());
  // A row with a nonzero rankPos is a level marker and prints that; others print the broker
  // number, so a blank row comes out as 0.
  auto describe = [](const JQHandicapData<JQIssuerBroker>::Array& list) {
    std::vector<std::string> out;
    for (const auto& b : list) out.push_back(b->rankPos() ? std::to_string(b->rankPos()) : std::to_string(b->broker()));
    return out;
  };
  // Level 2 is missing from the content. It still gets its marker and one blank row, so the
  // markers run 1, 2, 3; on the bid side they are negative.
  EXPECT_EQ(describe(s->issuerData()->askArray()),
            (std::vector<std::string>{"1", "1234", "5", "2", "0", "3", "7"}));
  EXPECT_EQ(describe(s->issuerData()->buyArray()),
            (std::vector<std::string>{"-1", "1234", "5", "-2", "0", "-3", "7"}));
  // Broker 1234 is in issuers_ and is linked to its issuer; 5 is not, and its row stays with a
  // null issuer.
  EXPECT_EQ(s->issuerData()->askArray()[1]->issuer(), issuer);
  EXPECT_EQ(s->issuerData()->askArray()[2]->issuer(), nullptr);
}

TEST_F(QuotePushDecoderTest, TickCellsNotifyPerTickUpToThreeThenOnce) {
  auto s = addStock(11, "00700");
  s->setLastClosePrice(1000);
  s->setTickers(JQStock::Tickers{});
  count(s, "tickers");
  auto ticks = [](int n) {
    std::vector<QuotePushBuilder::Tick> out;
    for (int i = 0; i < n; ++i) out.push_back({uint64_t(i), 100, uint32_t(1000 + i), 10, 0, uint8_t(1 + i % 3)});
    return out;
  };
  for (int n : {1, 3, 4, 7}) {
    counts_.clear();
    QuotePushBuilder push;
    push.stock(11).cell(0x80, QuotePushBuilder::ticks(ticks(n)));
    run(push.build());
    // One or three ticks give one or three notifications; four or seven give a single one.
    EXPECT_EQ(counts_["tickers"], n <= 3 ? n : 1) << n;
  }
  const auto& list = *s->tickers();
  // 1 + 3 + 4 + 7: ticks are appended even though each push starts its keys at 0 again.
  ASSERT_EQ(list.size(), 15u);
  // The three-tick push sits at 1 to 3 with directions 1, 2, 3.
  EXPECT_EQ(list[1]->flag(), 1);
  // The wire directions 1, 2 and 3 become the flags 1, -1 and 0.
  EXPECT_EQ(list[2]->flag(), -1);
  EXPECT_EQ(list[3]->flag(), 0);
  EXPECT_EQ(list[2]->key(), 1u);
  EXPECT_EQ(list[2]->change(), 1);  // price 1001 against the previous close 1000
}

TEST_F(QuotePushDecoderTest, MinuteItemsOfIndicesTakeTurnoverAsVolume) {
  auto hsi = addStock(12, "800000");
  auto tencent = addStock(13, "00700");
  const std::vector<QuotePushBuilder::MinuteItem> items = {{1, 600, 100, 55, 123456789, 44, 987654}, {3}};
  QuotePushBuilder push;
  push.stock(12).cell(0x100, QuotePushBuilder::minutes(items));
  push.stock(13).cell(0x100, QuotePushBuilder::minutes(items));
  run(push.build());
  // Both stocks got the same items. The index has its turnovers divided by 1000 and cut to whole
  // numbers, 123456789 to 123456 and 987654 to 987; the share keeps the volumes 55 and 44.
  for (const auto& [stock, volume, validVolume] : {std::tuple{hsi, 123456ull, 987ull}, std::tuple{tencent, 55ull, 44ull}}) {
    const auto& dic = stock->subscribedChartDataDic();
    ASSERT_EQ(dic.count("1"), 1u);
    ASSERT_EQ(dic.at("1").size(), 2u);
    auto first = std::dynamic_pointer_cast<JQSubscribedMinuteItem>(dic.at("1")[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->timeType(), 1);
    EXPECT_EQ(first->time(), 600u);
    EXPECT_EQ(first->volume(), volume);
    EXPECT_EQ(first->validVolume(), validVolume);
    auto suspended = std::dynamic_pointer_cast<JQSubscribedMinuteItem>(dic.at("1")[1]);
    EXPECT_EQ(suspended->timeType(), 3);
    EXPECT_EQ(suspended->time(), 0u);
  }
}

TEST_F(QuotePushDecoderTest, KLineZeroPricesAreFilledAndTypedByCell) {
  auto s = addStock(14, "00700");
  count(s, "subscribedChartDataDic.2");
  QuotePushBuilder push;
  // After type and time come open, close, high and low. In the first bar only the close is set, in
  // the week bar the open and the low; the zeros are filled from these.
  push.stock(14)
      .cell(0x400, QuotePushBuilder::klines({{2, 900, 0, 10500, 0, 0, 5, 6}, {3}, {9}}))
      .cell(0x20000000, QuotePushBuilder::klines({{1, 901, 10000, 0, 0, 9000, 1, 2}}));
  run(push.build());
  const auto& dic = s->subscribedChartDataDic();
  ASSERT_EQ(dic.count("2"), 1u);
  ASSERT_EQ(dic.at("2").size(), 3u);
  auto bar = std::dynamic_pointer_cast<JQSubscribedKLineItem>(dic.at("2")[0]);
  EXPECT_EQ(bar->openPrice(), 10500u);
  EXPECT_EQ(bar->highestPrice(), 10500u);
  EXPECT_EQ(bar->lowestPrice(), 10500u);
  EXPECT_EQ(bar->price(), 10500u);
  EXPECT_EQ(std::dynamic_pointer_cast<JQSubscribedKLineItem>(dic.at("2")[1])->timeType(), 3);
  // Type 9 is not one the decoder accepts and becomes 0; the bar itself is still kept.
  EXPECT_EQ(std::dynamic_pointer_cast<JQSubscribedKLineItem>(dic.at("2")[2])->timeType(), 0);
  // The cell type picks the list: 0x400 goes under "2" and 0x20000000 under "3".
  auto week = std::dynamic_pointer_cast<JQSubscribedKLineItem>(dic.at("3").at(0));
  EXPECT_EQ(week->price(), 10000u);
  EXPECT_EQ(week->highestPrice(), 10000u);
  EXPECT_EQ(week->lowestPrice(), 9000u);
  // Three bars in one cell notify once, and the week bar has a path of its own.
  EXPECT_EQ(counts_["subscribedChartDataDic.2"], 1);
}

TEST_F(QuotePushDecoderTest, WarrantSnapshot) {
  auto w = addStock(15, "12345");
  Bytes c;
  auto put = [&c](const Bytes& b) { c.insert(c.end(), b.begin(), b.end()); };
  for (uint32_t v : {150u, 140u, 145u, 160u, 130u}) put(be32(v));
  for (const char* name : {"腾讯认购", "TENCENT CALL", "騰訊認購"}) {
    // The length is in bytes, not characters: each Chinese name has four characters and takes 12
    // bytes in UTF-8.
    c.push_back(uint8_t(std::string(name).size()));
    put(Bytes(name, name + std::string(name).size()));
  }
  c.push_back(1);                               // call
  put(be32(0)), put(be32(1000000));             // issue size u64
  put(be32(400000)), put(be32(0)), put(be32(1700000000));
  put(be16(0));
  put(be32(0)), put(be32(5000)), put(be32(0)), put(be32(750000));  // volume, turnover
  put(be32(0)), put(be32(10000));               // unused, conversion ratio
  for (int i = 0; i < 4; ++i) put(be32(0));     // ask / bid volumes
  put(be32(151)), put(be32(149)), put(be32(0)), put(be32(7));
  put(be32(12)), put(be32(55)), put(be32(33)), put(be32(21)), put(be32(2)), put(be32(3)), put(be32(4));
  QuotePushBuilder push;
  push.stock(15).cell(0x10, c);
  const auto result = run(push.build());
  // Checked first: the content is put together by hand, and a wrong length would drop the cell and
  // leave no snapshot to look at.
  ASSERT_EQ(result.droppedCells, 0u);
  auto simple = std::dynamic_pointer_cast<JQWarrantSimple>(w->simple());
  ASSERT_NE(simple, nullptr);
  EXPECT_EQ(w->price(), 150u);
  EXPECT_EQ(simple->englishName(), "TENCENT CALL");
  EXPECT_EQ(simple->traditionalName(), "騰訊認購");
  EXPECT_EQ(simple->issueSize(), 1000000u);
  EXPECT_EQ(simple->conversionRatio(), 10000u);
  EXPECT_FLOAT_EQ(simple->streetRatio(), 1200.0f);
  // 15 is nowhere in the content; it is the ID of the stock the cell belongs to.
  EXPECT_EQ(simple->referStockID(), 15u);
  EXPECT_EQ(simple->buySellRatio(), 4);
  EXPECT_EQ(simple->maturityDate(), 1700000000.0);
}

TEST_F(QuotePushDecoderTest, BrokerOrdersArePostedPerSide) {
  auto s = addStock(700, "00700");
  std::vector<platform::Dictionary> posts;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyBrokerOrderDataChange, this, [&](const platform::Notification& n) { posts.push_back(n.userInfo); });
  QuotePushBuilder push;
  // The block's ID names a broker here, not a stock: its low part 0x1234 is the broker. The stocks
  // are inside the orders, 700 known and 999 not.
  push.stock(0x0200000000001234ull)
      .cell(0x2000000, QuotePushBuilder::brokerOrders({{1, {{1, {{700, 1, 3}, {999, 2, 0}}}}}, {2, {{2, {{700, 3, 1}}}}}}));
  run(push.build());
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].getUInt64("broker"), 0x1234u);
  EXPECT_EQ(posts[0].getBool("isAsk"), true);
  EXPECT_EQ(posts[1].getBool("isAsk"), false);
  const auto* ask = posts[0].getList("brokerOrders");
  ASSERT_NE(ask, nullptr);
  // A marker row for the rank, then the two orders; the one of unknown stock 999 keeps its row
  // with a null stock.
  ASSERT_EQ(ask->size(), 3u);
  EXPECT_EQ((*ask)[0].asObject<JQBrokerOrder>()->rankPos(), 1);
  EXPECT_EQ((*ask)[1].asObject<JQBrokerOrder>()->stock(), s);
  EXPECT_EQ((*ask)[1].asObject<JQBrokerOrder>()->count(), 3);
  EXPECT_EQ((*ask)[2].asObject<JQBrokerOrder>()->stock(), nullptr);
  const auto* bid = posts[1].getList("brokerOrders");
  // Bid markers carry the rank negated, while the order rows under them keep it positive.
  EXPECT_EQ((*bid)[0].asObject<JQBrokerOrder>()->rankPos(), -2);
  EXPECT_EQ((*bid)[1].asObject<JQBrokerOrder>()->rankPos(), 2);
}

// Every kind of cell, cut one byte short, changes nothing at all.
TEST_F(QuotePushDecoderTest, CellsCutShortChangeNothing) {
  auto s = addStock(20, "800000");
  s->setSpriteData(std::make_shared<JQHandicapData<JQSprite>>());
  s->setIssuerData(std::make_shared<JQHandicapData<JQIssuerBroker>>());
  s->setTickers(JQStock::Tickers{});
  QuotePushBuilder::Simple snap;
  snap.current = 1;
  // Several cells hold two entries. The cut falls in the last one, and the whole entry before it
  // must be thrown away as well.
  const std::vector<std::pair<uint64_t, Bytes>> cells = {
      {0x1, QuotePushBuilder::summary(1, 2)},
      {0x4, QuotePushBuilder::indexSummary(1, 2, 3, 4, 5)},
      {0x8, QuotePushBuilder::simple(snap)},
      {0x20, QuotePushBuilder::orderBook({{1, {{1, 2, 3}, {4, 5, 6}}}})},
      {0x40, QuotePushBuilder::brokerQueue({{1, {{1, {1, 2}}, {2, {3}}}}})},
      {0x80, QuotePushBuilder::ticks({{1, 2, 3, 4, 0, 1}, {2, 3, 4, 5, 0, 2}})},
      {0x100, QuotePushBuilder::minutes({{2, 1, 2, 3, 4, 5, 6}, {2, 7, 8, 9, 10, 11, 12}})},
      {0x200, QuotePushBuilder::klines({{2, 1, 2, 3, 4, 5, 6, 7}, {1, 8, 9, 10, 11, 12, 13, 14}})},
      {0x40000, QuotePushBuilder::suspension(true)},
      {0x80000, QuotePushBuilder::plate({{1000, be32(5)}, {1009, be32(6)}})},
      {0x2000000, QuotePushBuilder::brokerOrders({{1, {{1, {{20, 1, 2}}}}}})},
      {0x8000000, QuotePushBuilder::extremum(1, 2, 3, 4)},
  };
  for (const auto& [type, content] : cells) {
    // Whole, the cell changes something; so the cut below is what stops it.
    QuotePushBuilder whole;
    whole.stock(20).cell(type, content);
    EXPECT_FALSE(run(whole.build(), false).changes.empty()) << std::hex << type;

    const Bytes cut(content.begin(), content.end() - 1);
    QuotePushBuilder push;
    push.stock(20).cell(type, cut);
    const auto result = run(push.build(), false);
    EXPECT_TRUE(result.changes.empty()) << std::hex << type;
    EXPECT_EQ(result.droppedCells, cut.empty() ? 0u : 1u) << std::hex << type;  // empty: skipped as length 0
    // The shortened cell states its own true length, so the frame itself is whole: truncated
    // concerns the frame, droppedCells the cell.
    EXPECT_FALSE(result.truncated);
  }
}

TEST_F(QuotePushDecoderTest, ACellRunningPastTheFrameEndsIt) {
  auto s = addStock(21, "00700");
  // The second cell states a length of 0xFFFFFFF0, far past the end. Added to a position in 32
  // bits, such a length could wrap round to a small number and look valid.
  QuotePushBuilder push;
  push.stock(21)
      .cell(0x1, QuotePushBuilder::summary(100, 110))
      .cell(0x8000000, QuotePushBuilder::extremum(1, 2, 3, 4), 0xFFFFFFF0u)
      .cell(0x1, QuotePushBuilder::summary(100, 120));
  const auto result = run(push.build());
  EXPECT_TRUE(result.truncated);
  // What came before the bad cell is still applied. The 120 after it is not reached, since without
  // a true length the next cell cannot be found.
  EXPECT_EQ(s->price(), 110u);
  EXPECT_EQ(s->extremum(), nullptr);

  // A frame cut inside a block header ends there too.
  auto bytes = push.build();
  bytes.resize(5);
  EXPECT_TRUE(run(bytes).truncated);
}

TEST_F(QuotePushDecoderTest, SkippedCellsAndUnknownStocks) {
  auto s = addStock(22, "00700");
  QuotePushBuilder push;
  push.stock(22)
      .cell(0x4000, {1, 2, 3})
      .cell(0x10000000, {1})
      .cell(0x100000000ull, {1, 2})
      .cell(0x1, {})
      .cell(0x1, QuotePushBuilder::summary(7, 8));
  push.stock(999).cell(0x1, QuotePushBuilder::summary(1, 2)).cell(0x8, QuotePushBuilder::simple({}));
  const auto result = run(push.build());
  EXPECT_FALSE(result.truncated);
  // Just the last summary of stock 22 counts. Three cell types yield nothing, one of them needing
  // more than 32 bits; the empty cell is skipped, and stock 999 is unknown.
  EXPECT_EQ(result.changes.size(), 1u);
  // Skipped cells are counted too: five for stock 22 and two for stock 999.
  EXPECT_EQ(result.cells, 7u);
  EXPECT_EQ(s->price(), 8u);
}

}  // namespace
