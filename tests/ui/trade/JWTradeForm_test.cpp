/*
 * Drives the order ticket's form without a session: stocks, orders and the account are built by
 * hand, and the form's services are lambdas that answer from the fixture's members. Input goes in
 * as keys, steps, book levels, quotes or a whole order, and the tests read back the order, the
 * field texts and the maxima. Code searches are queued rather than run, so a test picks the order
 * in which answers arrive. Sent orders end up in a recording manager whose refusal can be changed
 * between two steps. Stock prices are in thousandths and order prices in hundred-thousandths, so
 * 80000 on a stock is 8000000 on an order.
 */
#include "ui/trade/JWTradeForm.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQPosition.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQTradeManager.h"
#include "engine/core/JQUserData.h"
#include "engine/trade/JQTradeNotifications.h"
#include "platform/NotificationCenter.h"
#include "tests/ui/support/UiTest.h"

namespace {

// Records what the form sends and answers orderRefusal from a field, so a test can take the
// connection down or bring it back between two calls. It keeps the pointer, not a copy: a later
// change to a sent order also shows in `made`.
struct TradeFormSentOrders : JQTradeManager {
  std::vector<std::shared_ptr<JQOrder>> made;
  // What the manager refuses (the trade connection down, say); none when empty.
  std::optional<std::string> refusal;
  void orderMake(const std::shared_ptr<JQOrder>& order) override { made.push_back(order); }
  std::optional<std::string> orderRefusal(const JQOrder&) const override { return refusal; }
  void orderSetting(const std::shared_ptr<JQOrder>&, JQOrderSettingAction) override {}
  void requestHistoryDatesInYear(uint16_t, platform::Value) override {}
  void historyType(int32_t, double, double, int32_t, platform::Value) override {}
};

// `unit` is the lot size, the quantity an unlocked order starts with. Tests that use several
// stocks at once give them different ids, since the default is the same for each call.
std::shared_ptr<JQStock> tradeFormStock(const std::string& code, uint32_t unit, int type = 3, uint64_t id = 700) {
  auto stock = std::make_shared<JQStock>();
  stock->setID(id);
  stock->setCode(code);
  stock->setUnit(unit);
  stock->setStockType(type);
  return stock;
}

class TradeFormTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    user_ = std::make_shared<JQUserData>();
    JWTradeForm::Services services;
    services.search = [this](const std::string& pattern) -> std::optional<JQAppData::Stocks> {
      ++searches_;
      auto it = answers_.find(pattern);
      // An unknown pattern is a search that succeeded with no match: an empty list, not nullopt.
      if (it == answers_.end()) return JQAppData::Stocks{};
      return it->second;
    };
    // Searches wait here, so a test finishes them in the order it likes.
    services.runInBackground = [this](std::function<void()> work) { pending_.push_back(std::move(work)); };
    // Just the Hong Kong account has a manager; another account gets null.
    services.tradeManager = [this](const std::shared_ptr<JQSubAccount>& account) -> std::shared_ptr<JQTradeManager> {
      return account == user_->hkAccount() ? manager_ : nullptr;
    };
    services.user = [this] { return user_; };
    services.confirmsOrders = [this] { return confirms_; };
    services.endOfToday = [] { return std::optional<double>(1394467199); };
    form_ = std::make_unique<JWTradeForm>(services);
    form_->setSubAccount(user_->hkAccount());
    form_->setOnFocusRequest([this](int tag) { focused_ = tag; });
    form_->start();
  }
  // The form goes first because its services call back into the fixture's members. Searches still
  // queued are then dropped without being run.
  void TearDown() override {
    form_.reset();
    pending_.clear();
    UiTest::TearDown();
  }

  // Runs one queued search, then pumps so that its answer reaches the form. The work is moved out
  // before the erase, which would otherwise destroy it. Later entries shift down by one, so an
  // index is valid for one call; loops that drain the queue take the last entry each time.
  void finishSearch(std::size_t index) {
    auto work = std::move(pending_.at(index));
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
    work();
    pump();
  }
  // Sends one key at a time, as the keypad does. The last argument is the key's kind: 0 for a
  // digit and 11 for the point here, while the tests pass 12 to delete the last character and 13
  // to empty the field.
  void type(int tag, const std::string& keys) {
    for (char c : keys) form_->onKeyBoardTouched(tag, std::string(1, c), c == '.' ? 11 : 0);
  }
  void typeCode(const std::string& keys) { type(JWTradeFieldCode, keys); }
  void choose(const std::shared_ptr<JQStock>& stock) { form_->chooseStock(stock); }
  // With a password digest already on the user, send can go through without asking for one. The
  // tests that send call this first, as the form gets no password gate here.
  void holdPassword() { user_->setOrderPassword(JQUserData::PasswordDigest{1, 2, 3}); }

  std::shared_ptr<JQUserData> user_;
  std::shared_ptr<TradeFormSentOrders> manager_ = std::make_shared<TradeFormSentOrders>();
  std::map<std::string, JQAppData::Stocks> answers_;
  std::deque<std::function<void()>> pending_;
  int searches_ = 0;
  bool confirms_ = false;
  int focused_ = -1;
  std::unique_ptr<JWTradeForm> form_;
};

TEST_F(TradeFormTest, APriceTheUserSetBeforeTheFirstQuoteStays) {
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"typed", [this] { type(JWTradeFieldPrice, "3.5"); }},
      {"stepped", [this] { form_->stepPrice(true); }},
      {"from a level", [this] {
         JQSprite level;
         level.setPrice(3500);
         level.setVolume(800);
         form_->selectLevel(level, 2);
       }},
  };
  for (const auto& [name, setPrice] : ways) {
    // A new order per round, so the price starts at zero again and the previous way's price cannot
    // pass for this one's.
    form_->resetOrder();
    auto stock = tradeFormStock("00005", 400);
    choose(stock);
    setPrice();
    const JQFiveZero chosen = form_->order()->price();
    // A price must really have been set, or the comparisons below would say nothing about keeping
    // the user's choice.
    ASSERT_NE(chosen, JQFiveZero()) << name;
    stock->setPrice(61000);
    EXPECT_EQ(form_->order()->price(), chosen) << name;
    // Nor does a refreshed quote.
    form_->setShouldUseClickRefreshPrice(true);
    stock->setClickRefreshCurrentPrice(62000);
    EXPECT_EQ(form_->order()->price(), chosen) << name;
  }
}

TEST_F(TradeFormTest, QuotesNeverMoveAnAuctionOrderNorAPriceBeingModified) {
  // Auction orders: neither the live nor the refreshed price.
  auto auction = std::make_shared<JQHOrder>();
  auction->setOrderType(JQHOrderType::Auction);
  form_->setOrder(auction);
  auto stock = tradeFormStock("00700", 100);
  choose(stock);
  stock->setPrice(300000);
  EXPECT_EQ(auction->price(), JQFiveZero(0));
  form_->setShouldUseClickRefreshPrice(true);
  stock->setClickRefreshCurrentPrice(301000);
  EXPECT_EQ(auction->price(), JQFiveZero(0));
  EXPECT_TRUE(form_->buyEnabled());  // a quantity alone makes it complete

  // A working order being modified keeps its price against both quotes.
  auto working = std::make_shared<JQHOrder>();
  auto other = tradeFormStock("00388", 100, 3, 388);
  working->setStock(other);
  working->setPrice(JQFiveZero(25000000));
  working->setQuantity(300);
  working->setSide(2);
  // The direction lock marks the order as one being modified. It holds the side as well as the
  // price: with side 2 only selling is enabled below.
  working->setDirectionLock(true);
  form_->setOrder(working);
  other->setPrice(251000);
  EXPECT_EQ(working->price(), JQFiveZero(25000000));
  form_->setShouldUseClickRefreshPrice(true);
  other->setClickRefreshCurrentPrice(252000);
  EXPECT_EQ(working->price(), JQFiveZero(25000000));
  // Only the order's own side can be sent.
  EXPECT_TRUE(form_->sellEnabled());
  EXPECT_FALSE(form_->buyEnabled());

  // An unlocked normal order takes the refreshed price once.
  form_->resetOrder();
  auto fresh = tradeFormStock("00941", 500, 3, 941);
  choose(fresh);
  form_->setShouldUseClickRefreshPrice(true);
  fresh->setClickRefreshCurrentPrice(80000);
  EXPECT_EQ(form_->order()->price(), JQFiveZero(8000000));
  // The flag was raised once and used up by the first refreshed price, so 81000 does not replace
  // the 80000 already taken.
  fresh->setClickRefreshCurrentPrice(81000);
  EXPECT_EQ(form_->order()->price(), JQFiveZero(8000000));
}

TEST_F(TradeFormTest, TheMaximumToBuyFollowsThePurchasingPower) {
  choose(tradeFormStock("00700", 100));
  // At a price of 10, a purchasing power of 5,000 buys 500 shares and 9,000 buys 900. Both are
  // whole lots of 100, so rounding plays no part. Money and price share the scale of 100,000 to
  // one.
  form_->order()->setPrice(JQFiveZero(int64_t{10} * 100'000));
  user_->hkAccount()->setPuchasingPower(int64_t{5'000} * 100'000);
  EXPECT_EQ(form_->maxBuy(), 500u);
  // Funds back from a cancel, nothing else changed: the maximum follows.
  user_->hkAccount()->setPuchasingPower(int64_t{9'000} * 100'000);
  EXPECT_EQ(form_->maxBuy(), 900u);
  EXPECT_EQ(form_->maxBuyText(), "900");
}

TEST_F(TradeFormTest, KeysFollowTheFieldLimits) {
  choose(tradeFormStock("00700", 100));
  struct Case { int tag; const char* keys; const char* shown; };
  // The fifth whole digit, the fourth decimal and the second point are each ignored, while a
  // trailing point stays visible so that decimals can follow.
  for (const Case c : {Case{JWTradeFieldPrice, "99999", "9999"}, Case{JWTradeFieldPrice, "123.4567", "123.456"},
                       Case{JWTradeFieldPrice, "1.5.", "1.5"}, Case{JWTradeFieldPrice, "12.", "12."},
                       // the shown text, separators included, stops at 11 characters
                       Case{JWTradeFieldQuantity, "1234567890123", "123,456,789"}}) {
    // Emptied before each case, since the field still holds the previous case's text or the lot
    // set by choosing the stock.
    form_->onKeyBoardTouched(c.tag, "清空", 13);
    type(c.tag, c.keys);
    EXPECT_EQ(c.tag == JWTradeFieldPrice ? form_->priceText() : form_->quantityText(), c.shown) << c.keys;
  }
  form_->onKeyBoardTouched(JWTradeFieldPrice, "清空", 13);
  type(JWTradeFieldPrice, "12.");
  // The unfinished text "12." already counts as 12.00 in the order.
  EXPECT_EQ(form_->order()->price(), JQFiveZero(1200000));
  form_->stepPrice(true);  // a step rewrites the field from the price
  EXPECT_GT(form_->order()->price(), JQFiveZero(1200000));
  EXPECT_EQ(form_->priceText(), jwFiveZeroMinimalFractionString(form_->order()->price()));
}

// An answer counts only while it belongs to the latest search. Here "0070" matches two stocks, so
// taking its late answer would put a second entry back in the matches.
TEST_F(TradeFormTest, StaleSearchAnswersAreDropped) {
  auto first = tradeFormStock("00700", 100, 3, 700);
  auto second = tradeFormStock("00701", 100, 3, 701);
  answers_["0070"] = {first, second};
  answers_["00701"] = {second};
  typeCode("00701");  // one search per key
  // The queue holds "0", "00", "007", "0070" and "00701", so index 4 is the full code.
  ASSERT_EQ(pending_.size(), 5u);
  // The last search finishes first and chooses its stock; the earlier ones'
  // answers, arriving later, change nothing.
  finishSearch(4);
  EXPECT_EQ(form_->order()->stock(), second);
  EXPECT_FALSE(form_->symbolsListShown());
  while (!pending_.empty()) finishSearch(pending_.size() - 1);
  EXPECT_EQ(form_->order()->stock(), second);
  ASSERT_EQ(form_->matchedStocks().size(), 1u);
  EXPECT_EQ(form_->matchedStocks()[0], second);
}

TEST_F(TradeFormTest, ALockedOrderHandedOverKeepsItsStockAgainstPendingAnswers) {
  answers_["00700"] = {tradeFormStock("00700", 100)};
  typeCode("00700");
  auto working = std::make_shared<JQHOrder>();
  auto own = tradeFormStock("00005", 400, 3, 5);
  working->setStock(own);
  working->setDirectionLock(true);
  // The order changes while five searches are still waiting. The one for the full code has a
  // single match, which would be chosen on an unlocked order.
  form_->setOrder(working);
  while (!pending_.empty()) finishSearch(pending_.size() - 1);
  EXPECT_EQ(working->stock(), own);

  // Unlocked, but the code changed since the search was asked: no choice.
  form_->resetOrder();
  answers_["00388"] = {tradeFormStock("00388", 100, 3, 388)};
  typeCode("00388");
  // Taken before the delete key, which queues one more search behind it. At this point it is the
  // index of the search for "00388".
  const std::size_t asked = pending_.size() - 1;
  form_->onKeyBoardTouched(JWTradeFieldCode, "", 12);  // "0038" now, searched anew
  finishSearch(asked);
  EXPECT_EQ(form_->order()->stock(), nullptr);
}

TEST_F(TradeFormTest, ASearchFinishingAfterTheTicketIsGoneDoesNothing) {
  answers_["00700"] = {tradeFormStock("00700", 100)};
  typeCode("00700");
  // The test holds the order itself, so it can still be looked at once the form is gone.
  auto order = form_->order();
  form_.reset();
  while (!pending_.empty()) finishSearch(pending_.size() - 1);
  EXPECT_EQ(order->stock(), nullptr);
}

TEST_F(TradeFormTest, NewOrdersRefillTheFormThroughTheObservations) {
  auto order = std::make_shared<JQHOrder>();
  order->setStock(tradeFormStock("00700", 100));
  order->setPrice(JQFiveZero(3250000));
  order->setQuantity(1500);
  form_->setOrder(order);
  EXPECT_EQ(form_->priceText(), "32.5");
  // The 1500 set before the handover is replaced by the stock's unit. Setting it again afterwards
  // reaches the field through the form's observation of the order.
  EXPECT_EQ(form_->quantityText(), "100");  // an unlocked order starts at one lot
  order->setQuantity(1500);
  EXPECT_EQ(form_->quantityText(), "1,500");
  EXPECT_EQ(form_->codeText(), "00700.HK");
  // Null does not leave the form without an order: it starts a new, empty one.
  form_->setOrder(nullptr);
  ASSERT_TRUE(form_->order());
  EXPECT_NE(form_->order(), order);
  EXPECT_EQ(form_->priceText(), "");
  EXPECT_EQ(form_->quantityText(), "");
  EXPECT_EQ(form_->codeText(), "");
}

}  // namespace

TEST_F(TradeFormTest, AnAuctionOrderTakesALevelsVolumeButNeverItsPrice) {
  auto auction = std::make_shared<JQHOrder>();
  auction->setOrderType(JQHOrderType::Auction);
  form_->setOrder(auction);
  choose(tradeFormStock("00700", 100));
  JQSprite level;
  level.setPrice(379800);
  level.setVolume(2000);
  for (int selection : {1, 2, 3}) {
    SCOPED_TRACE(selection);
    // Put back to one lot each time, so a volume taken in the previous round cannot hide what this
    // selection does. Selections 1 and 3 take the level's volume; 2 concerns the price alone and
    // leaves the quantity at 100.
    auction->setQuantity(100);
    form_->selectLevel(level, selection);
    EXPECT_EQ(auction->price(), JQFiveZero(0));
    EXPECT_EQ(form_->priceText(), "");
    EXPECT_EQ(auction->quantity(), selection == 2 ? 100 : 2000);
  }
  // The closed price field takes no key, no paste and no step either.
  type(JWTradeFieldPrice, "379.8");
  // False tells the text field to refuse the paste.
  EXPECT_FALSE(form_->replaceText(JWTradeFieldPrice, 0, 0, "379.8"));
  form_->stepPrice(true);
  EXPECT_EQ(auction->price(), JQFiveZero(0));
  EXPECT_FALSE(auction->carriesPrice());
  EXPECT_EQ(auction->priceString(), "竞价");
}

TEST_F(TradeFormTest, AnEmptyLevelTakesNothingAway) {
  choose(tradeFormStock("00700", 100));
  type(JWTradeFieldPrice, "379.8");
  // Choosing the stock has already put its lot of 100 in the field; without emptying it, the new
  // digits would be added behind that.
  form_->onKeyBoardTouched(JWTradeFieldQuantity, "清空", 13);
  type(JWTradeFieldQuantity, "300");
  // A row of the book before its levels came: nothing in it.
  JQSprite empty;
  // A default sprite carries neither price nor volume. Copying those zeros would wipe the 379.8
  // and the 300 and turn the buy button off.
  for (int selection : {1, 2, 3}) {
    SCOPED_TRACE(selection);
    form_->selectLevel(empty, selection);
    EXPECT_EQ(form_->order()->price(), JQFiveZero(37980000));
    EXPECT_EQ(form_->order()->quantity(), 300);
    EXPECT_EQ(form_->priceText(), "379.8");
    EXPECT_TRUE(form_->buyEnabled());
  }
}

TEST_F(TradeFormTest, TheMaximaAreThoseOfTheStockJustChosen) {
  // 1,000 shares of 00700 held, none of 00005.
  auto position = std::make_shared<JQPosition>();
  // The position has just a code and a tradeable quantity, so the code is what links it to the
  // chosen stock.
  position->setCode("00700");
  position->setQuantityTradeable(1000);
  user_->hkAccount()->setPositions({position});
  auto tencent = tradeFormStock("00700", 100, 3, 700);
  auto hsbc = tradeFormStock("00005", 400, 3, 5);
  // The second round returns to 00700 after 00005, so a maximum left over from the other stock
  // would show in either direction.
  for (int round = 0; round < 2; ++round) {
    choose(tencent);
    EXPECT_EQ(form_->maxSell(), 1000u);
    choose(hsbc);
    EXPECT_EQ(form_->maxSell(), 0u);
    form_->takeMaxSell();
    EXPECT_EQ(form_->order()->quantity(), 0);
  }
  // No stock, no maximum: the lot of a typed code is not known.
  form_->onKeyBoardTouched(JWTradeFieldCode, "", 13);
  typeCode("007");
  EXPECT_EQ(form_->order()->stock(), nullptr);
  EXPECT_EQ(form_->maxSell(), 0u);
  EXPECT_EQ(form_->maxBuy(), 0u);
}

TEST_F(TradeFormTest, AnOrderThatCannotGoNowIsToldAndStaysOnTheTicket) {
  holdPassword();
  std::string told;
  form_->setOnNotSent([&](const std::string& why) { told = why; });
  int sent = 0;
  form_->setOnSent([&] { ++sent; });
  auto stock = tradeFormStock("00700", 100);
  choose(stock);
  // The first quote fills the price, 300000 thousandths being 30000000 on the order; the quantity
  // is the lot of 100. The order is now complete, and what stops it below is the manager's
  // refusal.
  stock->setPrice(300000);
  const auto order = form_->order();

  // Down when the button is tapped: refused before the password is asked for.
  manager_->refusal = kJQNotConnectedRefusal;
  EXPECT_EQ(form_->send(false, nullptr), JWTradeForm::SendRefusal::Unsendable);
  EXPECT_EQ(form_->refusalText(), kJQNotConnectedRefusal);

  // Down by the time the confirmation is accepted: told at once, nothing sent.
  manager_->refusal.reset();
  confirms_ = true;
  std::function<void()> accept;
  // With confirmation on, send passes the rest of its work to the callback instead of sending.
  // Keeping `go` lets the test change the connection between the question and the answer.
  form_->send(false, [&](const std::shared_ptr<JQHOrder>&, std::function<void()> go) { accept = std::move(go); });
  ASSERT_TRUE(accept);
  manager_->refusal = kJQNotConnectedRefusal;
  accept();
  EXPECT_EQ(told, kJQNotConnectedRefusal);
  EXPECT_TRUE(manager_->made.empty());
  EXPECT_EQ(sent, 0);
  // The ticket still holds the order as the user set it.
  EXPECT_EQ(form_->order(), order);
  EXPECT_EQ(form_->order()->stock(), stock);
  EXPECT_EQ(form_->order()->price(), JQFiveZero(30000000));
  EXPECT_EQ(form_->priceText(), "300");
  EXPECT_EQ(form_->quantityText(), "100");
  EXPECT_TRUE(form_->buyEnabled());

  // Back up: the same order goes, once.
  manager_->refusal.reset();
  // The refused attempt did not use up the continuation: calling it again asks the manager afresh
  // and sends the order still on the ticket.
  accept();
  EXPECT_EQ(manager_->made.size(), 1u);
  EXPECT_EQ(sent, 1);
}

// A sent modification is remembered with the values the user asked for. If the answer is a refusal
// and the ticket has nothing new on it, those values come back in a separate order with the same
// id, ready to be corrected.
TEST_F(TradeFormTest, ARefusedModificationComesBackForCorrection) {
  holdPassword();
  auto stock = tradeFormStock("00005", 400, 3, 5);
  auto working = std::make_shared<JQHOrder>();
  working->setOrderID("77");
  working->setStock(stock);
  working->setPrice(JQFiveZero(6000000));
  working->setOldPrice(JQFiveZero(6000000));
  working->setQuantity(800);
  working->setOldQuantity(800);
  working->setDirectionLock(true);
  working->setCodeLock(true);
  form_->setOrder(working);
  int restored = 0;
  form_->setOnRejectedEditRestored([&] { ++restored; });
  form_->onKeyBoardTouched(JWTradeFieldPrice, "", 13);
  type(JWTradeFieldPrice, "61.5");
  // Three lots of 400, set on the order directly rather than typed.
  working->setQuantity(1200);
  ASSERT_EQ(form_->send(false, nullptr), JWTradeForm::SendRefusal::None);
  ASSERT_EQ(manager_->made.size(), 1u);
  EXPECT_NE(form_->order(), working);  // a new order started at once

  // The manager puts the working order's values back into what it sent; the
  // alert is the root's. The ticket shows what the user asked for again.
  working->setPrice(working->oldPrice());
  working->setQuantity(working->oldQuantity());
  // Posts the answer to an edit the way the form receives it: on the account, with the order and a
  // result code. Zero means accepted; 5 stands for a refusal here.
  auto refuse = [&](const std::shared_ptr<JQOrder>& answered, int code) {
    platform::Dictionary info{{kJQResponseResultCode, code}, {kJQResponseErrorMessage, std::string("资金不足")}};
    info.set(kJQKeyOrder, platform::Value(answered));
    platform::NotificationCenter::defaultCenter().post(kJQNotifyOrderEditResponse, user_->hkAccount().get(),
                                                       std::move(info));
  };
  refuse(working, 5);
  EXPECT_EQ(restored, 1);
  auto back = form_->order();
  ASSERT_NE(back, working);
  EXPECT_EQ(back->orderID(), "77");
  EXPECT_TRUE(back->directionLock());
  EXPECT_EQ(back->stock(), stock);
  EXPECT_EQ(back->price(), JQFiveZero(6150000));
  EXPECT_EQ(back->quantity(), 1200);
  // The old quantity is still that of the working order, 800, so the restored ticket knows both
  // what is in force and what was asked for.
  EXPECT_EQ(back->oldQuantity(), 800);
  EXPECT_EQ(back->lastError(), "资金不足");
  EXPECT_EQ(form_->priceText(), "61.5");
  EXPECT_EQ(form_->quantityText(), "1,200");
  EXPECT_TRUE(form_->buyEnabled());

  // A ticket holding something new of the user's is left alone.
  form_->send(false, nullptr);
  ASSERT_EQ(manager_->made.size(), 2u);
  // The new order now has a stock of the user's choosing, which a restored edit would overwrite.
  choose(tradeFormStock("00700", 100));
  refuse(back, 5);
  EXPECT_EQ(restored, 1);
  EXPECT_EQ(form_->order()->code(), "00700");
  // An accepted modification, and an answer for another order, leave the
  // new order alone.
  form_->setOrder(back);
  form_->send(false, nullptr);
  ASSERT_EQ(manager_->made.size(), 3u);
  auto other = std::static_pointer_cast<JQHOrder>(back->copy());
  // A copy with another id: the answer is matched to the order that was sent, not merely to the
  // latest edit.
  other->setOrderID("78");
  refuse(other, 5);
  // The order of these two matters. Acceptance ends the wait for an answer, so the refusal after
  // it finds nothing to restore and the count stays at 1.
  refuse(back, 0);
  refuse(back, 5);
  EXPECT_EQ(restored, 1);
  EXPECT_EQ(form_->order()->orderID(), "");
}
