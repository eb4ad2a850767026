#include "engine/core/JQAppStore.h"

#include "engine/core/JQSubscribeStock.h"
#include "engine/core/JQSubscriptionSink.h"
#include "platform/KeyedArchive.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Notes the hooks it hears, prefixed with its own name.
class NamedSink : public JQSubscriptionSink {
 public:
  explicit NamedSink(std::string name) : name_(std::move(name)) {}
  void observerAdded(const std::shared_ptr<JQSubscribeStock>& stock, const void*, const std::string& keyPath) override {
    heard.push_back(name_ + " +" + stock->code() + " " + keyPath);
  }
  void observerRemoved(const std::shared_ptr<JQSubscribeStock>& stock, const void*,
                       const std::string& keyPath) override {
    heard.push_back(name_ + " -" + stock->code() + " " + keyPath);
  }
  std::vector<std::string> heard;

 private:
  std::string name_;
};

using Heard = std::vector<std::string>;

std::shared_ptr<JQStock> plainStock(uint64_t id, const std::string& code) {
  auto s = std::make_shared<JQSubscribeStock>();
  s->setID(id);
  s->setCode(code);
  return s;
}

// Observes `stock`'s price and lets go again.
void observeOnce(JQStock& stock) {
  auto token = stock.observe("price", platform::ObservingOptions::None, [](const platform::ObservedChange&) {});
}

// Two stores, each connected to its own sink, as two engines would be.
class StoreSubscriptionSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hk_.connectSubscriptionSink(hkSink_);
    us_.connectSubscriptionSink(usSink_);
  }

  JQAppStore hk_, us_;
  std::shared_ptr<NamedSink> hkSink_ = std::make_shared<NamedSink>("hk");
  std::shared_ptr<NamedSink> usSink_ = std::make_shared<NamedSink>("us");
};

TEST_F(StoreSubscriptionSinkTest, ACachedStockSubscribesThroughItsStoresSinkOnly) {
  auto tencent = hk_.cacheStock(plainStock(700, "00700"), false);
  auto apple = us_.cacheStock(plainStock(10001, "AAPL"), false);
  observeOnce(*tencent);
  observeOnce(*apple);
  EXPECT_EQ(hkSink_->heard, (Heard{"hk +00700 price", "hk -00700 price"}));
  EXPECT_EQ(usSink_->heard, (Heard{"us +AAPL price", "us -AAPL price"}));

  // A stock handed a sink by its maker keeps it in any store, also when
  // that store connects another sink.
  auto own = std::make_shared<NamedSink>("own");
  auto made = std::make_shared<JQSubscribeStock>(own);
  made->setID(5);
  made->setCode("00005");
  ASSERT_EQ(hk_.cacheStock(made, false), made);
  hk_.connectSubscriptionSink(usSink_);
  observeOnce(*made);
  EXPECT_EQ(own->heard, (Heard{"own +00005 price", "own -00005 price"}));
  EXPECT_EQ(usSink_->heard.size(), 2u);
}

// A stock read back from an archive knows no sink until a store caches it;
// its copies keep the sink it was handed.
TEST_F(StoreSubscriptionSinkTest, ADecodedStockSubscribesOnceCachedAndItsCopiesToo) {
  JQSubscribeStock original;
  original.setID(5);
  original.setCode("00005");
  auto decoded =
      platform::KeyedArchive::unarchiveObject<JQStock>(platform::KeyedArchive::archivedDataWithRootObject(original));
  ASSERT_TRUE(std::dynamic_pointer_cast<JQSubscribeStock>(decoded));
  observeOnce(*decoded);
  EXPECT_TRUE(hkSink_->heard.empty());

  ASSERT_EQ(hk_.cacheStock(decoded, false), decoded);
  observeOnce(*decoded);
  observeOnce(*decoded->copy());
  EXPECT_EQ(hkSink_->heard, (Heard{"hk +00005 price", "hk -00005 price", "hk +00005 price", "hk -00005 price"}));
  EXPECT_TRUE(usSink_->heard.empty());
}

// The sink connected later reaches the stocks cached before; none stops them.
TEST_F(StoreSubscriptionSinkTest, ConnectingReachesTheStocksCachedBefore) {
  JQAppStore store;
  auto hsbc = store.cacheStock(plainStock(1, "00001"), false);
  observeOnce(*hsbc);
  store.connectSubscriptionSink(usSink_);
  observeOnce(*hsbc);
  store.connectSubscriptionSink({});
  observeOnce(*hsbc);
  EXPECT_EQ(usSink_->heard, (Heard{"us +00001 price", "us -00001 price"}));
  EXPECT_TRUE(hkSink_->heard.empty());
}

// A row the store makes into a stock carries the store's sink, cached or not.
TEST_F(StoreSubscriptionSinkTest, AStockMadeFromARowCarriesItsStoresSink) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  sqlite3_stmt* row = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT 388 AS ID, '00388' AS code, 1 AS marketID", -1, &row, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(row), SQLITE_ROW);
  auto fromHK = hk_.stockByResultSet(row);
  auto fromUS = us_.stockByResultSet(row);
  sqlite3_finalize(row);
  sqlite3_close(db);

  observeOnce(*fromHK);
  observeOnce(*fromUS);
  EXPECT_EQ(hkSink_->heard, (Heard{"hk +00388 price", "hk -00388 price"}));
  EXPECT_EQ(usSink_->heard, (Heard{"us +00388 price", "us -00388 price"}));
}

}  // namespace
