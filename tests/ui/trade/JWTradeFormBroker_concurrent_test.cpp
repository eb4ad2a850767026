// The ticket's form on a quote session with the development broker's
// synthetic market: the first live price of the order's stock goes into the
// order once, and a price the user chose first is never replaced.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "tests/ui/quote/QuoteBrokerTestSupport.h"
#include "tests/ui/quote/QuoteViewTestSupport.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/trade/JWTradeForm.h"

namespace {

using quotebroker::kTencent;

class TradeFormBrokerTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    user_ = quoteviewtest::logIn(1);
    user_->setUserID(880001);
    user_->setSessionID(0x5E55000000000001ull);
    ASSERT_TRUE(quote_.start([&](const std::function<bool()>& p) { return waitFor(p); }));
    tencent_ = JQAppData::shareInstance()->stockByCode("00700");
    ASSERT_TRUE(tencent_);
    tencent_->setPrice(0);  // no price known before the session pushes one
    form_ = std::make_unique<JWTradeForm>();
    form_->setSubAccount(user_->hkAccount());
    form_->start();
  }
  void TearDown() override {
    form_.reset();
    quote_.stop([&] { pump(); });
    quoteviewtest::logOut();
    EngineUiTest::TearDown();
  }
  // The batched subscription goes out on its 1.0 s timer.
  bool subscribed() {
    advance(1.0);
    return waitFor([&] { return quote_.subscribed(kTencent); });
  }
  // Pushes until the stock's price differs from `from`.
  bool pushUntilThePriceMoves(uint32_t from) {
    for (int i = 0; i < 50; ++i) {
      quote_.market->step();
      if (waitFor([&] { return tencent_->price() == quote_.market->priceOf(kTencent); }) && tencent_->price() != from)
        return true;
    }
    return false;
  }

  std::shared_ptr<JQUserData> user_;
  quotebroker::QuoteBroker quote_;
  std::shared_ptr<JQStock> tencent_;
  std::unique_ptr<JWTradeForm> form_;
};

TEST_F(TradeFormBrokerTest, TheFirstPushedPriceFillsTheOrderOnce) {
  form_->chooseStock(tencent_);
  ASSERT_TRUE(subscribed());  // observing the order's stock price is its subscription
  quote_.market->step();
  ASSERT_TRUE(waitFor([&] { return tencent_->price() != 0; }));
  const uint32_t first = tencent_->price();
  EXPECT_EQ(form_->order()->price(), JQFiveZero::fromThousandths(JQThousandths(first)));
  EXPECT_EQ(form_->priceText(), jwFiveZeroMinimalFractionString(static_cast<int64_t>(first) * 100));
  ASSERT_TRUE(pushUntilThePriceMoves(first));
  EXPECT_EQ(form_->order()->price(), JQFiveZero::fromThousandths(JQThousandths(first)));
}

TEST_F(TradeFormBrokerTest, APriceTypedBeforeTheFirstPushStays) {
  form_->chooseStock(tencent_);
  for (const char* key : {"3", "7", "5"}) form_->onKeyBoardTouched(JWTradeFieldPrice, key, 0);
  ASSERT_TRUE(subscribed());
  ASSERT_TRUE(pushUntilThePriceMoves(0));
  EXPECT_EQ(form_->order()->price(), JQFiveZero(37'500'000));
  EXPECT_EQ(form_->priceText(), "375");
  EXPECT_TRUE(form_->buyEnabled());
}

}  // namespace
