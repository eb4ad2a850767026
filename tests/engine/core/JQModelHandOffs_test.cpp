// Models given what they need by their caller (a store, the language, the
// user) answer from it alone: no engine is current in these tests, so a
// model that reached for the shared application data would find none.

#include <nlohmann/json.hpp>

#include "engine/core/DataFolderStores.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQAppStore.h"
#include "engine/core/JQCurrentEngine.h"
#include "engine/core/JQIssuer.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQPlateSimple.h"
#include "engine/core/JQPosition.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQTrade.h"
#include "engine/core/JQUserData.h"
#include "engine/core/JQWarrantSimple.h"
#include "platform/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include "tests/support/FileEnvironment.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct HandOffEnvironment : ::testing::Environment {
  // Installs a main queue but no engine or shared data, which is what the fixture below insists
  // on.
  void SetUp() override { platform::setMainQueue(platform::PumpedMainQueue::create()); }
};
[[maybe_unused]] auto* const gHandOffEnv = testsupport::addFileEnvironment(__FILE__, new HandOffEnvironment);

class ModelHandOffTest : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, so no test runs with an engine current and passes by
  // way of the shared data.
  void SetUp() override { ASSERT_EQ(JQCurrentEngine::appData(), nullptr); }

  static std::shared_ptr<JQStock> stock(uint64_t ID, const std::string& code) {
    auto s = std::make_shared<JQStock>();
    s->setID(ID);
    s->setCode(code);
    return s;
  }
};

TEST_F(ModelHandOffTest, WarrantFiguresTakeTheUnderlyingFromTheStoreGiven) {
  JQAppStore store;  // never opened: it answers from its cache
  // The tests go on with the object cacheStock returns, as that is the one the store hands out
  // later.
  auto underlying = store.cacheStock(stock(700, "00700"), true);
  // In thousandths: 400.000.
  underlying->setPrice(400000);
  auto warrantStock = stock(10001, "10001");
  warrantStock->setUnderlineID(700);
  auto orphan = stock(10002, "10002");
  orphan->setUnderlineID(1);  // not in the store: the underlying counts 0

  struct Case {
    std::shared_ptr<JQStock> stock;
    uint32_t underlyingPrice;
  };
  // Two warrants get identical inputs, and the handed one must find by itself the underlying price
  // that the other is told. A warrant without a stock, or with an underlying the store lacks,
  // counts it as 0.
  for (const Case& c : {Case{warrantStock, 400000}, Case{orphan, 0}, Case{nullptr, 0}}) {
    JQWarrantSimple handed, expected;
    for (auto* w : {&handed, &expected}) {
      w->setType(1);
      w->setCurrentPrice(250);
      w->setConversionRatio(10000);
      w->setPriceStrike(500000);
      w->setPriceRecovery(450000);
    }
    handed.calculateValues(c.stock, store);
    expected.calculateValuesWithUnderlyingPrice(c.underlyingPrice);
    EXPECT_EQ(handed.priceRelated(), expected.priceRelated()) << c.underlyingPrice;
    EXPECT_EQ(handed.gearing(), expected.gearing()) << c.underlyingPrice;
    EXPECT_EQ(handed.priceRecoveryRatio(), expected.priceRecoveryRatio()) << c.underlyingPrice;
  }
  JQWarrantSimple w;
  w.setType(1);  // a call
  w.setPriceStrike(500000);
  w.calculateValues(warrantStock, store);
  // (400000 - 500000) / 500000 = -0.2, held as an integer with five decimals: -20000.
  EXPECT_EQ(w.priceRelated(), -20000);  // 400 against a strike of 500
}

TEST_F(ModelHandOffTest, APlatesLeaderIsLookedUpInTheStoreGiven) {
  JQAppStore store;
  auto leader = store.cacheStock(stock(388, "00388"), true);
  JQPlateSimple plate;
  plate.setLeaderStockID(388);
  // Comparing the pointers shows that the plate returns the store's own object and not an equal
  // copy.
  EXPECT_EQ(plate.leaderStock(store), leader);
  plate.setLeaderStockID(5);
  EXPECT_EQ(plate.leaderStock(store), nullptr);
}

TEST_F(ModelHandOffTest, TradeRecordsFindTheirStocksInTheStoreGiven) {
  JQAppStore store;
  auto apple = store.cacheStock(stock(2000000001, "AAPL"), true);
  apple->setName("Apple");  // chosen already: no language is asked for
  struct Case {
    // A factory, because each case needs two fresh records and a record already filled could carry
    // its stock or name over into the second check.
    std::function<std::shared_ptr<JQBaseModel>()> make;
    const char* quantityKey;  // each record names its own
  };
  const Case cases[] = {{[] { return std::make_shared<JQPosition>(); }, "Qty"},
                        {[] { return std::make_shared<JQTrade>(); }, "ExecQty"},
                        {[] { return std::make_shared<JQUOrder>(); }, "OrderQty"}};
  for (const auto& c : cases) {
    auto known = c.make();
    // The symbol is matched against the codes in the store. Once a stock is found its name wins
    // over the StockName in the dictionary.
    known->initWithDictionary({{"Symbol", "AAPL"}, {"StockName", "Apple Inc"}, {c.quantityKey, 5}}, store);
    EXPECT_EQ(known->stock(), apple) << c.quantityKey;
    EXPECT_EQ(known->name(), "Apple") << c.quantityKey;  // the stock's
    EXPECT_EQ(known->quantity(), 5) << c.quantityKey;

    auto unknown = c.make();
    // With no stock for the symbol the record is still filled, and StockName is then the only
    // source for its name.
    unknown->initWithDictionary({{"Symbol", "ZZZZ"}, {"StockName", "Nobody"}, {c.quantityKey, 7}}, store);
    EXPECT_EQ(unknown->stock(), nullptr) << c.quantityKey;
    EXPECT_EQ(unknown->name(), "Nobody") << c.quantityKey;
    EXPECT_EQ(unknown->quantity(), 7) << c.quantityKey;
  }
}

TEST_F(ModelHandOffTest, NamesFollowTheLanguageGivenAndAreKept) {
  struct Case {
    JQAppLanguage language;
    std::string traditional;
    std::string stockName;
    std::string issuerShortName;
  };
  const Case cases[] = {
      {JQAppLanguageTraditionalChinese, "騰訊控股", "騰訊控股", "瑞銀"},
      {JQAppLanguageSimplifiedChinese, "騰訊控股", "腾讯控股", "瑞银"},
      {JQAppLanguageTraditionalChinese, "", "Tencent", "瑞銀"},  // no local name: English
  };
  for (const auto& c : cases) {
    auto s = stock(700, "00700");
    s->setEnglishName("Tencent");
    s->setSimplifiedName("腾讯控股");
    s->setTraditionalName(c.traditional);
    // This first read, with a language passed in, is the one that decides. It has to come before
    // the calls below, which would otherwise fix the name themselves.
    EXPECT_EQ(s->name(c.language), c.stockName) << c.language;
    // Chosen once: neither another language nor the singleton's changes it.
    EXPECT_EQ(s->name(c.language == 0 ? JQAppLanguageTraditionalChinese : JQAppLanguageSimplifiedChinese), c.stockName);
    // Without an argument the name would need the application's language, and there is none here;
    // the kept name answers first.
    EXPECT_EQ(s->name(), c.stockName);

    JQIssuer issuer;
    issuer.setEnFullName("UBS AG");
    issuer.setScFullName("瑞银集团");
    // Empty in every case, so both Traditional cases expect the English full name while their
    // short name is still the Traditional one.
    issuer.setTcFullName("");
    issuer.setEnShortName("UB");
    issuer.setScShortName("瑞银");
    issuer.setTcShortName("瑞銀");
    EXPECT_EQ(issuer.shortName(c.language), c.issuerShortName) << c.language;
    EXPECT_EQ(issuer.shortName(), c.issuerShortName);
    EXPECT_EQ(issuer.fullName(c.language), c.language == 0 ? "瑞银集团" : "UBS AG") << c.language;
    // The description is one space and the full name already chosen, so it needs no language
    // either.
    EXPECT_EQ(issuer.description(), " " + issuer.fullName());
  }
}

TEST_F(ModelHandOffTest, BrokerNumbersMatchAmongTheIssuersGiven) {
  auto ubs = std::make_shared<JQIssuer>();
  auto other = std::make_shared<JQIssuer>();
  // The numbers searched are the map's keys. The issuers here carry no ID, name or broker list,
  // and the results are the same as for filled ones.
  const std::map<int, std::shared_ptr<JQIssuer>> idIssuers = {{9033, ubs}, {9034, ubs}, {1330, other}, {8, other}};
  EXPECT_EQ(JQIssuer::matchedIssuersWithPattern("33", idIssuers), (std::vector<int>{1330, 9033}));
  EXPECT_EQ(JQIssuer::matchedIssuersWithPattern("8", idIssuers), (std::vector<int>{8}));
  EXPECT_TRUE(JQIssuer::matchedIssuersWithPattern("77", idIssuers).empty());
  EXPECT_TRUE(JQIssuer::matchedIssuersWithPattern("33", {}).empty());
}

TEST_F(ModelHandOffTest, AccountTextsNameTheAccountsOfTheUserGiven) {
  auto user = std::make_shared<JQUserData>();
  // Both users own a Hong Kong account of the same kind, so only a check of whose account it is
  // can tell them apart.
  auto other = std::make_shared<JQUserData>();
  using Text = std::optional<std::string>;
  struct Case {
    std::shared_ptr<JQSubAccount> account;
    uint8_t accountType;
    const JQUserData* user;
    Text type;
    Text market;
  };
  const Case cases[] = {
      {user->hkAccount(), 1, user.get(), "保证金账户", "港股"},
      {user->hkAccount(), 0, user.get(), "港股现金账户", "港股"},
      {user->usAccount(), 0, user.get(), "美股现金账户", "美股"},
      {user->hkSimulationAccount(), 0, user.get(), std::nullopt, std::nullopt},
      // Another user's accounts, and no user at all, have no texts.
      {other->hkAccount(), 1, user.get(), std::nullopt, std::nullopt},
      {user->usAccount(), 0, nullptr, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // Some cases share one account object, such as the first two with types 1 and 0, so the type
    // has to be set anew in each round.
    c.account->setAccountType(c.accountType);
    // The user is passed in, and the shared data's user is not asked. An account not found among
    // that user's own, or a null user, gives no text.
    EXPECT_EQ(c.account->accountTypeString(c.user), c.type) << c.type.value_or("none");
    EXPECT_EQ(c.account->accountMarketString(c.user), c.market) << c.type.value_or("none");
  }
}

TEST_F(ModelHandOffTest, AUsersWatchListIsSavedToAndLoadedFromTheStoreGiven) {
  // Unlike the stores above, this one gets real stores and is opened, since the watch list has to
  // go through the database. It is declared before the users because they hold a plain pointer to
  // it.
  JQAppStore store(DataFolderStores::create());
  store.initDatabase();
  ASSERT_TRUE(store.isDatabaseOpen());
  auto a = store.stockByCode("00005"), b = store.stockByCode("00001");
  ASSERT_TRUE(a && b);
  a->setLastClosePrice(60000);
  a->setPrice(61000);
  {
    // The saver lives in a block of its own and is gone before the loader is made, so the list can
    // only come back through the store.
    auto saver = std::make_shared<JQUserData>(&store);
    // The login is set before the ID, so that the ID is remembered under this login; the loader
    // below gives only the login and gets 777001 back.
    saver->setLogin("handoff");
    saver->setUserID(777001);  // on the main queue: loads the (empty) stored list at once
    EXPECT_TRUE(saver->watchStocks().empty());
    saver->setWatchStocks({a, b});
    ASSERT_TRUE(saver->saveWatchStocks());
  }
  // The stored list keeps the user's order, not the order of the IDs or codes.
  EXPECT_EQ(store.watchListIDsForUserID(777001), (std::vector<uint64_t>{a->ID(), b->ID()}));

  auto loader = std::make_shared<JQUserData>(&store);
  loader->setLogin("handoff");  // the remembered ID loads the list
  EXPECT_EQ(loader->userID(), 777001u);
  ASSERT_EQ(loader->watchStocks().size(), 2u);
  // The loaded entries are the store's own stock objects, the same ones that were saved.
  EXPECT_EQ(loader->watchStocks()[0], a);
  EXPECT_EQ(loader->watchStocks()[1], b);

  // The server's whole list, an ID the stock table lacks included.
  ASSERT_TRUE(loader->saveWatchStocks({b->ID(), 424242, a->ID()}));
  EXPECT_EQ(store.watchListIDsForUserID(777001), (std::vector<uint64_t>{b->ID(), 424242, a->ID()}));
}

}  // namespace
