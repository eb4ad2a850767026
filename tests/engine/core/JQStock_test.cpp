/*
 * Checks the stock model and its subscribed variant directly, with no server or database. Setters
 * feed derived values such as change, percent, symbol and name, and observers are called before
 * the setter returns, so the tests read counters and recorded values right after each set. Other
 * tests cover equality, copying, order and archiving, where only part of a stock's state is
 * carried over. The last ones cover display texts and key paths that run through held objects.
 */
#include "engine/core/JQStock.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQSubscribeStock.h"
#include "platform/KeyedArchive.h"
#include "platform/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include "tests/support/CaseData.h"

#include "tests/support/FileEnvironment.h"

#include <cmath>
#include <vector>

namespace {

class JQStockTest : public testengine::DataCase {};

struct JQStockEnvironment : ::testing::Environment {
  void SetUp() override { platform::setMainQueue(platform::PumpedMainQueue::create()); }
};
// The initializer registers the environment during static initialization. Nothing reads the
// pointer afterwards, hence maybe_unused.
[[maybe_unused]] auto* const gJQStockEnv = testsupport::addFileEnvironment(__FILE__, new JQStockEnvironment);

// Counts notifications for one key. The callback holds this object's address, so a counter must
// stay where it was built. n is declared before token so that it is set before the observer can
// run and is destroyed after it.
struct Counter {
  explicit Counter(JQStock& stock, const char* key)
      : token(stock.observe(key, platform::ObservingOptions::None, [this](const platform::ObservedChange&) { ++n; })) {}
  int n = 0;
  platform::ObserverToken token;
};

TEST_F(JQStockTest, ChangeAndPercentFollowThePrices) {
  struct Case {
    uint32_t lastClose, price;
    int change;
    float percent;
  };
  // The change is price minus close and the percent is change over close: 10500 - 10000 = 500, and
  // 500 / 10000 = 5 %. In the last row 1 - 0xFFFFFFFF wraps to 2 in 32 bits.
  const Case cases[] = {
      {10000, 10500, 500, 5.0f},
      {10000, 9000, -1000, -10.0f},
      {10000, 0, -10000, 0.0f},  // no price: minus the close, 0 %
      {0, 10500, 10500, 0.0f},   // no close: 0 %
      {0xFFFFFFFFu, 1, 2, 0.0f},  // wraps like the 32-bit wire values
  };
  for (const auto& c : cases) {
    JQSubscribeStock stock;
    stock.setLastClosePrice(c.lastClose);
    stock.setPrice(c.price);
    EXPECT_EQ(stock.change(), c.change) << c.lastClose << " " << c.price;
    // The wrapping row is there for the change alone; its percent is a filler and is not compared.
    if (c.lastClose != 0xFFFFFFFFu) {
      EXPECT_FLOAT_EQ(stock.percent(), c.percent) << c.lastClose << " " << c.price;
    }
  }
}

TEST_F(JQStockTest, AnEqualPriceNotifiesNothing) {
  JQSubscribeStock stock;
  stock.setLastClosePrice(10000);
  // One new price must notify all three keys, since change and percent are derived from it.
  Counter price(stock, "price"), change(stock, "change"), percent(stock, "percent");
  stock.setPrice(10500);
  EXPECT_EQ(price.n, 1);
  EXPECT_EQ(change.n, 1);
  EXPECT_EQ(percent.n, 1);
  stock.setPrice(10500);
  EXPECT_EQ(price.n, 1);
  EXPECT_EQ(change.n, 1);
  EXPECT_EQ(percent.n, 1);
  // A close of 0 must not be divided by: the percent becomes 0 and the change is the whole price.
  stock.setLastClosePrice(0);
  EXPECT_FLOAT_EQ(stock.percent(), 0.0f);
  EXPECT_EQ(stock.change(), 10500);
}

TEST_F(JQStockTest, PriceObserversReadTheChangeThatGoesWithIt) {
  JQSubscribeStock stock;
  stock.setLastClosePrice(10000);
  std::vector<std::pair<int, float>> seenByPrice, seenByClose;
  // The callback reads the derived values while the notification is running, so the setter has to
  // update change and percent before it tells observers of the price.
  auto priceToken = stock.observe("price", platform::ObservingOptions::None, [&](const platform::ObservedChange&) {
    seenByPrice.emplace_back(stock.change(), stock.percent());
  });
  auto closeToken = stock.observe("lastClosePrice", platform::ObservingOptions::None,
                                  [&](const platform::ObservedChange&) {
                                    seenByClose.emplace_back(stock.change(), stock.percent());
                                  });
  stock.setPrice(11000);
  stock.setLastClosePrice(20000);  // the price is now 45 % down
  ASSERT_EQ(seenByPrice.size(), 1u);
  EXPECT_EQ(seenByPrice[0].first, 1000);
  EXPECT_FLOAT_EQ(seenByPrice[0].second, 10.0f);
  ASSERT_EQ(seenByClose.size(), 1u);
  // 11000 - 20000 = -9000, and -9000 / 20000 = -45 %.
  EXPECT_EQ(seenByClose[0].first, -9000);
  EXPECT_FLOAT_EQ(seenByClose[0].second, -45.0f);
}

TEST_F(JQStockTest, MarketTypeAndSymbol) {
  // Markets 10 to 40 are type 1 and the others tried are type 0; 9, 10, 40 and 41 pin both ends of
  // the range. Only type 0 adds .HK to the symbol.
  const std::pair<uint8_t, uint32_t> cases[] = {{1, 0}, {5, 0}, {6, 0}, {9, 0}, {10, 1}, {40, 1}, {41, 0}, {0, 0}};
  for (auto [market, type] : cases) {
    JQStock stock;
    stock.setCode("00700");
    stock.setMarketID(market);
    EXPECT_EQ(stock.stockMarketType(), type) << int(market);
    EXPECT_EQ(JQStock::stockMarketTypeForMarketID(market), type);
    EXPECT_EQ(stock.symbol(), type == 0 ? "00700.HK" : "00700");
  }
}

TEST_F(JQStockTest, NameFallsBackToEnglishAndIsKept) {
  JQStock stock;
  stock.setEnglishName("Tencent");
  stock.setSimplifiedName("");
  EXPECT_EQ(stock.name(), "Tencent");
  stock.setSimplifiedName("腾讯控股");
  // The first call to name() stores its choice, so names should be filled in before anyone asks
  // for it.
  EXPECT_EQ(stock.name(), "Tencent");  // chosen once
  JQStock other;
  // The source supplies the app language, and language 1 selects the traditional name.
  other.setModelSource(caseData().shared_from_this());  // as the store hands it
  other.setEnglishName("Tencent");
  other.setSimplifiedName("腾讯控股");
  other.setTraditionalName("騰訊控股");
  EXPECT_EQ(other.name(), caseData().appLanguage() == 1 ? "騰訊控股" : "腾讯控股");
  // An explicit name replaces even one that was already chosen.
  other.setName("TCH");
  EXPECT_EQ(other.name(), "TCH");
  other.setCode("00700");
  other.setMarketID(1);
  EXPECT_EQ(other.description(), "00700.HK TCH");
}

TEST_F(JQStockTest, EqualityCopyAndOrder) {
  JQSubscribeStock a, b;
  a.setID(42);
  a.setCode("00700");
  a.setMarketID(1);
  a.setName("A");
  a.setLastClosePrice(100);
  a.setPrice(110);
  a.setSimplifiedName("甲");
  b.setID(42);
  // Only the ID matches here, so equality rests on it. Equal stocks need equal hashes to work as
  // keys in hashed containers.
  EXPECT_TRUE(a.isEqual(b));
  EXPECT_EQ(a.hash(), b.hash());

  auto copy = a.copy();
  // The copy must keep the subscribed type, not be cut down to the base class.
  EXPECT_NE(dynamic_cast<JQSubscribeStock*>(copy.get()), nullptr);
  EXPECT_TRUE(copy->isEqual(a));
  EXPECT_EQ(copy->code(), "00700");
  EXPECT_EQ(copy->name(), "A");
  EXPECT_EQ(copy->change(), 10);
  EXPECT_EQ(copy->symbol(), "00700.HK");
  // A copy is not a full duplicate: the chosen name comes along, but the simplified name is left
  // empty.
  EXPECT_TRUE(copy->simplifiedName().empty());

  JQStock c;
  c.setCode("00005");
  EXPECT_LT(c.compare(a), 0);
  EXPECT_GT(a.compare(c), 0);
  EXPECT_EQ(a.compare(*copy), 0);
}

TEST_F(JQStockTest, ArchiveRestoresTheReferenceDataOnly) {
  auto stock = std::make_shared<JQSubscribeStock>();
  // The top bit is set here and in the listing time, and the spread key is the largest 16-bit
  // value, so storing them through a signed or narrower type would show up.
  stock->setID(0xFEDCBA9876543210ull);
  stock->setMarketID(11);
  stock->setListingTime(0xF0000000u);
  stock->setStockType(5);
  stock->setEnglishName("E");
  stock->setSimplifiedName("简");
  stock->setTraditionalName("繁");
  stock->setUnit(5000);
  stock->setKeyword("k");
  stock->setCode("12345");
  stock->setSpreadKey(65535);
  stock->setUnderlineID(1000000700);
  stock->setWarrantType(2);
  stock->setUpdatedTime(77);
  stock->setPrice(999);

  auto data = platform::KeyedArchive::archivedDataWithRootObject(*stock);
  // Archived as a JQSubscribeStock but read back as the base type JQStock.
  auto back = platform::KeyedArchive::unarchiveObject<JQStock>(data);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ID(), stock->ID());
  EXPECT_EQ(back->marketID(), 11);
  EXPECT_EQ(back->stockMarketType(), 1u);
  EXPECT_EQ(back->listingTime(), 0xF0000000u);
  EXPECT_EQ(back->stockType(), 5);
  EXPECT_EQ(back->englishName(), "E");
  EXPECT_EQ(back->simplifiedName(), "简");
  EXPECT_EQ(back->traditionalName(), "繁");
  EXPECT_EQ(back->unit(), 5000u);
  EXPECT_EQ(back->keyword(), "k");
  EXPECT_EQ(back->code(), "12345");
  EXPECT_EQ(back->spreadKey(), 65535);
  EXPECT_EQ(back->underlineID(), 1000000700u);
  EXPECT_EQ(back->warrantType(), 2);
  EXPECT_EQ(back->updatedTime(), 77u);
  // The price of 999 set above is live data and is not archived, so it comes back as 0.
  EXPECT_EQ(back->price(), 0u);
  EXPECT_EQ(back->simple(), nullptr);
  EXPECT_EQ(back->tickers(), nullptr);

  // Damaged data reads as absent.
  data.resize(data.size() / 2);
  // Half an archive must give null rather than a partly filled stock.
  EXPECT_EQ(platform::KeyedArchive::unarchiveObject<JQStock>(data), nullptr);
}

TEST_F(JQStockTest, DerivedTexts) {
  JQStock stock;
  const char* texts[] = {"", "购", "沽", "牛", "熊", ""};
  // Types 1 to 4 have a text; 0 and 5 lie just outside that range and must give an empty one.
  for (int type = 0; type <= 5; ++type) {
    stock.setWarrantType(type);
    EXPECT_EQ(stock.warrantTypeString(), texts[type]);
  }
  stock.setCode("800000");
  EXPECT_TRUE(stock.isHengShengIndex());
  stock.setStockType(6);
  EXPECT_FALSE(stock.isTradable());
  stock.setStockType(5);
  EXPECT_TRUE(stock.isTradable());
}

TEST_F(JQStockTest, HoldersNotifyThePathsThroughThem) {
  JQSubscribeStock stock;
  Counter buy(stock, "spriteData.buyArray"), minute(stock, "subscribedChartDataDic.1"),
      ticks(stock, "tickers");
  // Replacing the held object must notify observers of a path that leads through it.
  stock.setSpriteData(std::make_shared<JQHandicapData<JQSprite>>());
  EXPECT_EQ(buy.n, 1);
  // Setting chart data under one key must leave observers of another key alone.
  stock.setSubscribedChartData("2", {});
  EXPECT_EQ(minute.n, 0);
  stock.setSubscribedChartData("1", {});
  EXPECT_EQ(minute.n, 1);
  stock.setTickers(JQStock::Tickers{});
  ASSERT_NE(stock.tickers(), nullptr);
  // Appending to the vector in place goes past the setter, so the change has to be announced by
  // hand. With the setter's own notification that makes two.
  stock.willChangeValueForKey("tickers");
  stock.tickers()->push_back(nullptr);
  stock.didChangeValueForKey("tickers");
  EXPECT_EQ(ticks.n, 2);
  EXPECT_EQ(stock.tickers()->size(), 1u);
}

}  // namespace
