#pragma once

// Filled model objects for the quote views' tests: stocks the application
// data caches, order-book levels replaced as a push replaces them, and a
// logged-in user with a quote state. Set QUELMO_KEEP_TEST_HOME to keep the
// PNGs the tests write for review.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/JQAppData.h"
#include "engine/core/JQHandicapData.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQSubscribeStock.h"
#include "engine/core/JQUserData.h"
#include "engine/core/JQUserDefaults.h"
#include "platform/NotificationCenter.h"
#include "tests/support/TestHome.h"
#include "tests/ui/support/UiTest.h"
#include "ui/kit/JWPhoneTheme.h"

namespace quoteviewtest {

// IDs no seed table has.
inline constexpr uint64_t kTestIDs = 7'800'000'000ull;

inline std::shared_ptr<JQStock> makeStock(uint64_t offset, const std::string& code, int stockType = 1,
                                          uint32_t lastClose = 10'000) {
  auto stock = std::make_shared<JQSubscribeStock>();
  stock->setID(kTestIDs + offset);
  stock->setCode(code);
  stock->setName("测试" + code);
  stock->setStockType(stockType);
  stock->setLastClosePrice(lastClose);
  return JQAppData::shareInstance()->cacheStock(stock, false);
}

// (price, volume, count) of one level, best first.
using Level = std::tuple<uint32_t, uint64_t, uint16_t>;

inline JQHandicapData<JQSprite>::Array levels(const JQStock& stock, bool ask, const std::vector<Level>& values) {
  JQHandicapData<JQSprite>::Array out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    auto sprite = std::make_shared<JQSprite>();
    sprite->setStockID(stock.ID());
    sprite->setIsAsk(ask);
    sprite->setIndex(static_cast<uint8_t>(i + 1));
    sprite->setPrice(std::get<0>(values[i]));
    sprite->setVolume(std::get<1>(values[i]));
    sprite->setCount(std::get<2>(values[i]));
    sprite->setChange(static_cast<int>(std::get<0>(values[i])) - static_cast<int>(stock.lastClosePrice()));
    out.push_back(std::move(sprite));
  }
  return out;
}

// Replaces the live book whole, as an order-book push does.
inline void pushBook(JQStock& stock, const std::vector<Level>& bids, const std::vector<Level>& asks) {
  auto book = std::make_shared<JQHandicapData<JQSprite>>();
  book->setBuyArray(levels(stock, false, bids));
  book->setAskArray(levels(stock, true, asks));
  stock.setSpriteData(std::move(book));
}

inline void pushClickRefreshBook(JQStock& stock, const std::vector<Level>& bids, const std::vector<Level>& asks) {
  auto book = std::make_shared<JQHandicapData<JQSprite>>();
  auto b = levels(stock, false, bids), a = levels(stock, true, asks);
  for (auto* side : {&b, &a})
    for (auto& level : *side) level->setChange(0);  // refreshed quotes carry no change
  book->setBuyArray(std::move(b));
  book->setAskArray(std::move(a));
  stock.setClickRefreshSpriteData(std::move(book));
}

// Ten levels a side around `price` (thousandths), one spread apart.
inline std::pair<std::vector<Level>, std::vector<Level>> tenLevels(uint32_t price, uint32_t spread,
                                                                  uint64_t volume = 12'000) {
  std::vector<Level> bids, asks;
  for (uint32_t i = 0; i < 10; ++i) {
    bids.emplace_back(price - (i + 1) * spread, volume * (i + 1), static_cast<uint16_t>(3 + i));
    asks.emplace_back(price + i * spread, volume * (10 - i) + 700, static_cast<uint16_t>(12 - i));
  }
  return {bids, asks};
}

inline std::shared_ptr<JQUserData> logIn(int quoteServerState, uint8_t futureFlag = 0) {
  auto user = std::make_shared<JQUserData>();
  user->setQuoteServerState(static_cast<JQQuoteServerState>(quoteServerState));
  user->setQuoteState(quoteServerState == 2 ? JQUserData::kQuoteStateDelayed : JQUserData::kQuoteStateRealTime);
  user->setFutureFlag(futureFlag);
  JQAppData::shareInstance()->setUser(user);
  return user;
}

inline void logOut() { JQAppData::shareInstance()->setUser(nullptr); }

// Takes the rows of the stock table with `code` out of the application
// database while alive and puts them back when it goes, so a case can show a
// table without a security and the next case finds it again.
class StockRowsSetAside {
 public:
  explicit StockRowsSetAside(const std::string& code) {
    JQAppData::shareInstance()->withDatabase([&](sqlite3* db) {
      ASSERT_NE(db, nullptr);
      sqlite3_stmt* keep = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(db, "CREATE TEMP TABLE set_aside AS SELECT * FROM main.Stock WHERE code = ?", -1,
                                   &keep, nullptr),
                SQLITE_OK);
      sqlite3_bind_text(keep, 1, code.c_str(), -1, SQLITE_TRANSIENT);
      const int kept = sqlite3_step(keep);
      sqlite3_finalize(keep);
      ASSERT_EQ(kept, SQLITE_DONE) << sqlite3_errmsg(db);
      ASSERT_EQ(sqlite3_exec(db,
                             "DELETE FROM main.Stock WHERE rowid IN (SELECT s.rowid FROM main.Stock s"
                             " JOIN temp.set_aside a ON a.code = s.code)",
                             nullptr, nullptr, nullptr),
                SQLITE_OK)
          << sqlite3_errmsg(db);
      made_ = true;
    });
  }
  ~StockRowsSetAside() {
    if (!made_) return;
    JQAppData::shareInstance()->withDatabase([](sqlite3* db) {
      ASSERT_NE(db, nullptr);
      EXPECT_EQ(sqlite3_exec(db, "INSERT INTO main.Stock SELECT * FROM temp.set_aside; DROP TABLE temp.set_aside",
                             nullptr, nullptr, nullptr),
                SQLITE_OK)
          << sqlite3_errmsg(db);
    });
  }
  StockRowsSetAside(const StockRowsSetAside&) = delete;
  StockRowsSetAside& operator=(const StockRowsSetAside&) = delete;

 private:
  bool made_ = false;
};

// Rises in red (the default) or in green, as the user's setting 2002 says.
inline void setRisesGreen(bool green) { JWPhoneTheme::currentTheme()->setRedIncrease(!green); }

inline std::filesystem::path reviewFolder(const char* name) { return testsupport::freshFolder(name); }

using uitest::rgbOf;

// `over` at its alpha on the opaque `under`, as the screen composes them.
inline uitest::Rgb blend(const uikit::Color& under, const uikit::Color& over) {
  const auto mix = [&](double u, double o) { return int((o * over.alpha + u * (1 - over.alpha)) * 255 + 0.5); };
  return {mix(under.red, over.red), mix(under.green, over.green), mix(under.blue, over.blue)};
}

}  // namespace quoteviewtest
