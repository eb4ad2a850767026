// The ticket's form on a trade session with the development broker's paper
// account, as a user places an order: the demo account's password prompt
// answered, the order sent, today's orders counted and, once the paper
// account fills it, more to sell.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "devbroker/HKTradeService.h"
#include "devbroker/QuoteSessionService.h"
#include "devbroker/SyntheticMarket.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQOrderHandler.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "engine/quote/JQStockMananger.h"
#include "engine/trade/JQHTradeMananger.h"
#include "engine/trade/JQTradeNotifications.h"
#include "platform/NotificationCenter.h"
#include "tests/support/HongKongTradeParts.h"
#include "tests/support/RecordingPasswordGate.h"
#include "tests/support/SessionFixture.h"
#include "ui/trade/JWTradeForm.h"

namespace {

constexpr uint32_t kTicketSessionTencentPrice = 380000;  // thousandths

class TicketSessionTest : public sessiontest::SessionFixture {
 protected:
  static void SetUpTestSuite() { sessiontest::useHongKongTradeParts(); }
  void SetUp() override {
    SessionFixture::SetUp();
    if (HasFatalFailure()) return;
    openMarket({{1000000700, "00700", 1, 1, 1, kTicketSessionTencentPrice}}, kHongKongTrading);
  }
  void TearDown() override {
    prompts_.reset();
    form_.reset();
    SessionFixture::TearDown();
  }

  std::unique_ptr<JWTradeForm> form_;
  platform::ObserverToken prompts_;
};

TEST_F(TicketSessionTest, ABuyAtTheOfferedPriceIsCountedAndFilledIntoWhatCanBeSold) {
  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(0));
  auto user = JQAppData::shareInstance()->user();
  ASSERT_TRUE(user);
  auto account = user->hkAccount();
  ASSERT_TRUE(waitFor([&] { return account->puchasingPower() > 0; }));

  // The prompt, answered as a user of the demo account would.
  int asked = 0;
  auto gate = std::make_shared<testsupport::RecordingPasswordGate>();
  gate->onAsk = [&](const auto&) {
    ++asked;
    service().orderHandler()->orderPassowrd(std::string("any"));
  };

  form_ = std::make_unique<JWTradeForm>();
  form_->setPasswordGate(gate);
  form_->setSubAccount(account);
  form_->start();
  auto tencent = JQAppData::shareInstance()->stockByCode("00700");
  ASSERT_TRUE(tencent);
  form_->chooseStock(tencent);
  for (const char* key : {"3", "8", "0"}) form_->onKeyBoardTouched(JWTradeFieldPrice, key, 0);
  ASSERT_TRUE(form_->buyEnabled());
  EXPECT_EQ(form_->maxSell(), 0u);
  const std::size_t before = form_->todayOrderCount();
  const int64_t lot = form_->order()->quantity();
  ASSERT_GT(lot, 0);

  EXPECT_EQ(form_->send(false, nullptr), JWTradeForm::SendRefusal::None);
  ASSERT_TRUE(waitFor([&] { return form_->todayOrderCount() == before + 1; }));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(form_->order()->stock(), nullptr);  // a new order of the same type

  form_->chooseStock(tencent);
  // The position comes with the fill; the form re-reads it on its own.
  ASSERT_TRUE(waitFor([&] { return form_->maxSell() > 0; }));
  EXPECT_EQ(form_->maxSell(), static_cast<uint64_t>(lot));  // the lot bought, filled
}

}  // namespace
