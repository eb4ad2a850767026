/*
 * Tests the logic of the US order form without its screen. Keypad keys go in through
 * onKeyBoardTouched, and the order, the field texts and the maxima are read back. The fixture
 * supplies the form's services: searches are answered from a table but wait in a queue, so a test
 * decides when and in which order they finish. Quotes arrive by setting the price of a stock, and
 * the form has to carry them into its order. Order prices count hundred-thousandths, while stock
 * prices count thousandths.
 */
#include "ui/trade/JWUTradeForm.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQPosition.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQTradeManager.h"
#include "engine/core/JQUserData.h"
#include "tests/ui/support/EngineUiTest.h"

namespace {

// Trade manager for the form that keeps the orders it is asked to make instead of sending them;
// the other requests do nothing.
struct UTradeFormSentOrders : JQTradeManager {
  std::vector<std::shared_ptr<JQOrder>> made;
  void orderMake(const std::shared_ptr<JQOrder>& order) override { made.push_back(order); }
  void orderSetting(const std::shared_ptr<JQOrder>&, JQOrderSettingAction) override {}
  void requestHistoryDatesInYear(uint16_t, platform::Value) override {}
  void historyType(int32_t, double, double, int32_t, platform::Value) override {}
};

// Makes a US stock that has no price set yet. Tests choose it first and call setPrice afterwards,
// which then acts as the first quote.
std::shared_ptr<JQStock> uTradeFormStock(const std::string& code, uint32_t unit, uint64_t id) {
  auto stock = std::make_shared<JQStock>();
  stock->setID(id);
  stock->setCode(code);
  stock->setUnit(unit);
  stock->setStockType(1);
  stock->setStockMarketType(JQStockMarketTypeUS);
  return stock;
}

// Builds a started form around services under the test's control. A test fills answers_ with
// search results, types with type() and clear(), and runs waiting searches with finishSearch().
class UTradeFormTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    user_ = std::make_shared<JQUserData>();
    JWUTradeForm::Services services;
    services.search = [this](const std::string& pattern) -> std::optional<JQAppData::Stocks> {
      auto it = answers_.find(pattern);
      // A pattern without an entry gets an empty list, not an empty optional, so it counts as a
      // search that found nothing.
      if (it == answers_.end()) return JQAppData::Stocks{};
      return it->second;
    };
    // Searches wait here, so a test finishes them in the order it likes.
    services.runInBackground = [this](std::function<void()> work) { pending_.push_back(std::move(work)); };
    // The manager belongs to the US account alone; any other account gets null.
    services.tradeManager = [this](const std::shared_ptr<JQSubAccount>& account) -> std::shared_ptr<JQTradeManager> {
      return account == user_->usAccount() ? manager_ : nullptr;
    };
    services.user = [this] { return user_; };
    services.confirmsOrders = [this] { return confirms_; };
    form_ = std::make_unique<JWUTradeForm>(services);
    // The account and the focus callback are in place before start(), so a focus request made
    // while starting is recorded too.
    form_->setSubAccount(user_->usAccount());
    form_->setOnFocusRequest([this](int tag) { focused_ = tag; });
    form_->start();
  }
  void TearDown() override {
    // The form goes first and the searches that never ran are dropped after it, both before the
    // base class takes its environment down.
    form_.reset();
    pending_.clear();
    EngineUiTest::TearDown();
  }

  // Runs one waiting search; index 0 is the oldest. The work is moved out and erased before it
  // runs, because running it may queue another search and change pending_. The pump afterwards
  // lets the answer reach the form.
  void finishSearch(std::size_t index) {
    auto work = std::move(pending_.at(index));
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
    work();
    pump();
  }
  // Sends one key per character. The character travels as the key's title; the index is 11 for the
  // decimal point and 0 for the rest. Special keys are told apart by index: 12 deletes and 13
  // clears.
  void type(int tag, const std::string& keys) {
    for (char c : keys) form_->onKeyBoardTouched(tag, std::string(1, c), c == '.' ? 11 : 0);
  }
  void clear(int tag) { form_->onKeyBoardTouched(tag, "清空", 13); }

  std::shared_ptr<JQUserData> user_;
  std::shared_ptr<UTradeFormSentOrders> manager_ = std::make_shared<UTradeFormSentOrders>();
  std::map<std::string, JQAppData::Stocks> answers_;
  std::deque<std::function<void()>> pending_;
  bool confirms_ = false;
  // Tag of the field the form last asked to focus; -1 means there was no request.
  int focused_ = -1;
  std::unique_ptr<JWUTradeForm> form_;
};

TEST_F(UTradeFormTest, PriceAndQuantityKeysKeepToTheFieldLimits) {
  struct Case { int tag; const char* keys; const char* shown; int64_t value; };
  // A typed "12." keeps its point on screen while the order already holds 12 * 100000. Prices stop
  // after six whole digits and five decimals, and a second point is ignored. Quantities stop after
  // nine digits and show thousands separators.
  for (const Case c : {Case{JWUTradeFieldPrice, "12.", "12.", 1200000},
                       Case{JWUTradeFieldPrice, "1.234567", "1.23456", 123456},  // a sixth decimal is ignored
                       Case{JWUTradeFieldPrice, "1234567", "123456", 12345600000},
                       Case{JWUTradeFieldPrice, "1.5.", "1.5", 150000},
                       Case{JWUTradeFieldQuantity, "1234", "1,234", 1234},
                       Case{JWUTradeFieldQuantity, "9999999999", "999,999,999", 999999999}}) {
    // The same form serves all cases, so what the previous one typed has to go first.
    clear(c.tag);
    type(c.tag, c.keys);
    const bool price = c.tag == JWUTradeFieldPrice;
    EXPECT_EQ(price ? form_->priceText() : form_->quantityText(), c.shown) << c.keys;
    EXPECT_EQ(price ? form_->order()->price().count() : form_->order()->quantity(), c.value) << c.keys;
  }
  // The tenth digit was refused and holds the field: the first delete takes
  // it back, the next one deletes a digit shown.
  EXPECT_TRUE(form_->refusing(JWUTradeFieldQuantity));
  form_->onKeyBoardTouched(JWUTradeFieldQuantity, "", 12);
  EXPECT_FALSE(form_->refusing(JWUTradeFieldQuantity));
  EXPECT_EQ(form_->quantityText(), "999,999,999");
  form_->onKeyBoardTouched(JWUTradeFieldQuantity, "", 12);
  EXPECT_EQ(form_->quantityText(), "99,999,999");
  EXPECT_EQ(form_->order()->quantity(), 99999999);
}

TEST_F(UTradeFormTest, StepsFollowThePriceStepAndThePowerOfTenOfTheQuantity) {
  struct Case { int64_t quantity; bool up; int64_t after; const char* title; };
  // The step is the largest power of ten within the quantity: 150 steps by 100 down to 50, and
  // 12345 by 10000 up to 22345. Quantity 0 has step 1 and does not go below zero.
  for (const Case c : {Case{150, false, 50, "100"}, Case{100, false, 0, "100"}, Case{12345, true, 22345, "10K"},
                       Case{7, false, 6, "1"}, Case{0, false, 0, "1"}, Case{2'000'000, true, 3'000'000, "1M"}}) {
    form_->order()->setQuantity(c.quantity);
    EXPECT_EQ(form_->quantityStepTitle(), c.title) << c.quantity;
    form_->stepQuantity(c.up);
    EXPECT_EQ(form_->order()->quantity(), c.after) << c.quantity;
  }
  form_->order()->setPrice(JQFiveZero(1050000));
  // One step is a single hundred-thousandth, so 10.5 becomes 10.50001.
  form_->stepPrice(true);
  EXPECT_EQ(form_->order()->price(), JQFiveZero(1050001));
  EXPECT_EQ(form_->priceText(), "10.50001");
  // This is the smallest price above zero, and a step down leaves it there.
  form_->order()->setPrice(JQFiveZero(1));
  form_->stepPrice(false);
  EXPECT_EQ(form_->order()->price(), JQFiveZero(1));
  // Quantity 0 leaves nothing to send.
  form_->order()->setQuantity(0);
  EXPECT_FALSE(form_->buyEnabled());
  EXPECT_FALSE(form_->sellEnabled());
}

TEST_F(UTradeFormTest, AFirstPriceAboveTwoToTheThirtyFirstIsTakenWholeAndATypedPriceStays) {
  // A price above 2^31 in the order's units is computed in 64 bits.
  auto dear = uTradeFormStock("BRK.A", 1, 9002);
  form_->chooseStock(dear);
  // The order takes the quote times 100. The quote of 200,000,000 still fits in 32 bits, but the
  // product of 20,000,000,000 does not.
  dear->setPrice(200'000'000);
  EXPECT_EQ(form_->order()->price(), JQFiveZero(int64_t{20'000'000'000}));

  // A price the user typed before the first quote stays.
  form_->resetOrder();
  auto later = uTradeFormStock("MSFT", 1, 9003);
  form_->chooseStock(later);
  type(JWUTradeFieldPrice, "3.5");
  // Taken over, this quote would have made the price 6100000 instead of the typed 350000.
  later->setPrice(61000);
  EXPECT_EQ(form_->order()->price(), JQFiveZero(350000));
}

TEST_F(UTradeFormTest, AMarketOrderIsCompleteWithAQuantityAndNeverTakesAQuote) {
  form_->setOrderType(JQUOrderType::Market);
  auto stock = uTradeFormStock("AAPL", 1, 9001);
  form_->chooseStock(stock);
  stock->setPrice(150000);
  // The quote stays out of the order, and both sides are enabled all the same, since a market
  // order needs no price.
  EXPECT_EQ(form_->order()->price(), JQFiveZero(0));
  EXPECT_TRUE(form_->buyEnabled());
  EXPECT_TRUE(form_->sellEnabled());
}

TEST_F(UTradeFormTest, StaleSearchAnswersAreDropped) {
  auto apple = uTradeFormStock("AAPL", 1, 9001);
  auto amd = uTradeFormStock("AMD", 1, 9004);
  answers_["A"] = {apple, amd};
  answers_["AM"] = {amd};
  type(JWUTradeFieldCode, "AM");
  // Each key starts its own search, so "A" waits at index 0 and "AM" at index 1.
  ASSERT_EQ(pending_.size(), 2u);
  EXPECT_TRUE(form_->symbolsListShown());
  finishSearch(1);  // the newer search finishes first
  finishSearch(0);
  // Had the late answer for "A" been accepted, the list would hold two stocks.
  ASSERT_EQ(form_->matchedStocks().size(), 1u);
  EXPECT_EQ(form_->matchedStocks()[0], amd);

  // A locked order handed over makes pending answers stale and keeps its stock.
  type(JWUTradeFieldCode, "D");
  auto working = std::make_shared<JQUOrder>();
  working->setStock(apple);
  working->setDirectionLock(true);
  form_->setOrder(working);
  while (!pending_.empty()) finishSearch(pending_.size() - 1);
  EXPECT_EQ(working->stock(), apple);
  EXPECT_EQ(form_->matchedStocks().size(), 1u);
  // Keys on the code field of a locked order change nothing.
  type(JWUTradeFieldCode, "X");
  EXPECT_TRUE(pending_.empty());
  EXPECT_EQ(working->symbol(), apple->symbol());
}

TEST_F(UTradeFormTest, ClearingTheCodeDropsTheStockAndTheMaxima) {
  form_->chooseStock(uTradeFormStock("AAPL", 1, 9001));
  // Choosing a stock may itself ask for focus, so the tag is reset to make sure the last check
  // sees the request caused by clearing.
  focused_ = -1;
  clear(JWUTradeFieldCode);
  EXPECT_EQ(form_->order()->stock(), nullptr);
  EXPECT_FALSE(form_->symbolsListShown());
  EXPECT_EQ(form_->maxBuyText(), "0");
  EXPECT_EQ(form_->maxSellText(), "0");
  EXPECT_EQ(focused_, JWUTradeFieldCode);
}

TEST_F(UTradeFormTest, EnteringAFieldWhileAnOrderIsHandedOverKeepsTheOrdersPrice) {
  // The screen focuses the price field when a stock arrives, and entering a
  // field sends the keypad's switch key, before the price text has caught up.
  form_->setOnFocusRequest([this](int tag) { form_->onKeyBoardTouched(tag, "", 16); });
  // These texts belong to the old order. If the switch key made the form read them back during
  // setOrder, the order handed over would get 3.5 and 7 in place of 150 and 500.
  type(JWUTradeFieldPrice, "3.5");
  type(JWUTradeFieldQuantity, "7");
  auto working = std::make_shared<JQUOrder>();
  working->setStock(uTradeFormStock("AAPL", 1, 9001));
  working->setPrice(JQFiveZero(15000000));
  working->setQuantity(500);
  working->setDirectionLock(true);
  form_->setOrder(working);
  EXPECT_EQ(working->price(), JQFiveZero(15000000));
  EXPECT_EQ(working->quantity(), 500);
  EXPECT_EQ(form_->priceText(), "150");
}

}  // namespace

TEST_F(UTradeFormTest, AMarketOrderKeepsTheTypedPriceUnderItsClosedField) {
  auto stock = uTradeFormStock("AAPL", 1, 9001);
  // Buying power of 1000 in hundred-thousandths, the unit of the order price.
  user_->usAccount()->setPuchasingPower(int64_t{1000} * 100'000);
  form_->chooseStock(stock);
  stock->setPrice(190000);
  ASSERT_EQ(form_->order()->price(), JQFiveZero(19000000));
  // The quote has filled the field with 190, so it is cleared before a price of the user's own is
  // typed.
  clear(JWUTradeFieldPrice);
  type(JWUTradeFieldPrice, "19.5");
  // 1000 / 19.5 is 51.28, rounded down to whole shares.
  ASSERT_EQ(form_->maxBuy(), 51u);
  form_->setOrderType(JQUOrderType::Market);
  // The price stays under the closed field for the way back; the order goes
  // without it, and nothing under the cover moves or counts.
  EXPECT_EQ(form_->order()->price(), JQFiveZero(1950000));
  EXPECT_EQ(form_->priceText(), "19.5");
  EXPECT_FALSE(form_->order()->carriesPrice());
  EXPECT_EQ(form_->order()->priceString(), "市价");
  // Without a price that counts there is nothing to divide the buying power by, so the maximum is
  // 0.
  EXPECT_EQ(form_->maxBuy(), 0u);
  form_->stepPrice(true);
  form_->stepPrice(false);
  type(JWUTradeFieldPrice, "1");
  EXPECT_FALSE(form_->replaceText(JWUTradeFieldPrice, 0, 0, "2"));
  EXPECT_EQ(form_->order()->price(), JQFiveZero(1950000));
  stock->setPrice(191000);  // no quote fills it either
  EXPECT_EQ(form_->order()->price(), JQFiveZero(1950000));
  // Back to a normal order: the typed price shows and counts again.
  form_->setOrderType(JQUOrderType::Normal);
  EXPECT_EQ(form_->order()->price(), JQFiveZero(1950000));
  EXPECT_EQ(form_->priceText(), "19.5");
  EXPECT_TRUE(form_->order()->carriesPrice());
  EXPECT_EQ(form_->maxBuy(), 51u);
  EXPECT_TRUE(form_->buyEnabled());
}

TEST_F(UTradeFormTest, ATypedSymbolWithoutAChosenStockHasItsMaxima) {
  // A US order can go with a symbol typed and no stock chosen; every US
  // stock trades in single shares, so its maxima are known.
  auto position = std::make_shared<JQPosition>();
  position->setCode("MSFT");
  position->setQuantityTradeable(35);
  // The holding is found by comparing its code with the typed symbol, so no search has to finish
  // and no stock has to be chosen.
  user_->usAccount()->setPositions({position});
  user_->usAccount()->setPuchasingPower(int64_t{1000} * 100'000);
  type(JWUTradeFieldCode, "MSFT");
  EXPECT_EQ(form_->order()->stock(), nullptr);
  EXPECT_EQ(form_->maxSell(), 35u);
  type(JWUTradeFieldPrice, "30");
  // 1000 / 30 is 33.3, so 33 shares; takeMaxBuy then writes that number into the order.
  EXPECT_EQ(form_->maxBuy(), 33u);
  form_->takeMaxBuy();
  EXPECT_EQ(form_->order()->quantity(), 33);
  // Another symbol, another holding.
  form_->onKeyBoardTouched(JWUTradeFieldCode, "", 12);
  // The code now reads "MSFX", which matches no position.
  type(JWUTradeFieldCode, "X");
  EXPECT_EQ(form_->maxSell(), 0u);
}
