// A US order through the screens against the development broker's paper
// account: placed from the US ticket's form, changed from today's orders
// (the edit hands a locked copy; the engine's order keeps its price until the
// broker answers), then cancelled from its row.

#include "tests/ui/trade/TradeScreensBrokerFixture.h"

#include "engine/core/JQOrder.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "engine/trade/JQTradeNotifications.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/trade/JWOrderCell.h"
#include "ui/trade/JWOrderController.h"
#include "ui/trade/JWUTradeForm.h"
#include "ui/uikit/ScreenRegistry.h"

namespace sessiontest {
namespace {

constexpr uint64_t kUsOrderApple = 10000000001;

class UsOrderBrokerTest : public TradeScreensBrokerTest {
 protected:
  UsOrderBrokerTest() : TradeScreensBrokerTest({{kUsOrderApple, "AAPL", 1, 11, 4, 190000}}, kUsTrading) {}

  void SetUp() override {
    TradeScreensBrokerTest::SetUp();
    if (HasFatalFailure()) return;
    requests_ = platform::NotificationCenter::defaultCenter().addObserver(
        kJQNotifyOrderMakeRequest, nullptr,
        [this](const platform::Notification& n) { handedOver_ = n.userInfo.getObject<JQOrder>("JQOrder"); });
  }

  void TearDown() override {
    requests_.reset();
    form_.reset();
    TradeScreensBrokerTest::TearDown();
  }

  void typePrice(const char* text) {
    form_->onKeyBoardTouched(JWUTradeFieldPrice, "", 0);  // entering the field
    for (const char* p = text; *p; ++p) form_->onKeyBoardTouched(JWUTradeFieldPrice, std::string(1, *p), 0);
  }
  // The form's send with the confirmation a user accepts.
  void sendConfirmed() {
    bool confirmed = false;
    ASSERT_EQ(form_->send(false,
                          [&](const std::shared_ptr<JQUOrder>&, std::function<void()> send) {
                            confirmed = true;
                            send();
                          }),
              JWUTradeForm::SendRefusal::None);
    EXPECT_TRUE(confirmed);
  }
  std::shared_ptr<JQUOrder> engineOrder(const std::string& id) {
    for (const auto& o : user_->usAccount()->orders())
      if (o->orderID() == id) return std::dynamic_pointer_cast<JQUOrder>(o);
    return nullptr;
  }

  std::shared_ptr<JQUserData> user_;
  std::unique_ptr<JWUTradeForm> form_;
  platform::ObserverToken requests_;
  std::shared_ptr<JQOrder> handedOver_;
};

TEST_F(UsOrderBrokerTest, AnOrderIsPlacedChangedAndCancelledFromTheScreens) {
  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(0));
  user_ = JQAppData::shareInstance()->user();
  ASSERT_TRUE(user_ && user_->usAccount());
  user_->setOrderPassword(JQUserData::PasswordDigest{7});
  auto account = user_->usAccount();
  ASSERT_TRUE(waitFor([&] { return account->puchasingPower() > 0; }));

  // Placed from the ticket's form, far below the market so it stays open.
  form_ = std::make_unique<JWUTradeForm>();
  form_->setSubAccount(account);
  form_->start();
  auto apple = JQAppData::shareInstance()->stockByCode("AAPL");
  ASSERT_TRUE(apple);
  form_->chooseStock(apple);
  typePrice("100");
  ASSERT_TRUE(form_->buyEnabled());
  sendConfirmed();
  ASSERT_TRUE(waitFor([&] { return account->orders().size() == 1u; }));
  const std::string id = account->orders().front()->orderID();
  ASSERT_FALSE(id.empty());
  const JQFiveZero placedPrice = engineOrder(id)->price();

  // Today's orders: the row's edit hands the ticket a locked copy.
  auto screen = std::dynamic_pointer_cast<JWOrderController>(
      uikit::ScreenRegistry::instantiateViewControllerWithIdentifier("JWUOrderController"));
  ASSERT_TRUE(screen);
  show(screen);
  ASSERT_EQ(screen->todayOrders().size(), 1u);
  auto* table = screen->tableView();
  auto row = [&] { return dynamic_cast<JWOrderCell*>(table->cellForRowAtIndexPath({0, 0})); };
  auto openRow = [&] {
    if (!row() || !row()->showControls()) tapRow(*table, {0, 0});
  };
  openRow();
  ASSERT_TRUE(row() && row()->showControls());
  ASSERT_TRUE(row()->editButton()->isEnabled());
  tap(*row()->editButton());
  uiAdvance(0.6);
  auto copy = std::dynamic_pointer_cast<JQUOrder>(handedOver_);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), engineOrder(id).get());
  EXPECT_TRUE(copy->directionLock());

  form_->setOrder(copy);
  form_->stepPrice(true);
  ASSERT_NE(copy->price(), placedPrice);
  EXPECT_EQ(engineOrder(id)->price(), placedPrice);  // unchanged until the broker answers
  sendConfirmed();
  ASSERT_TRUE(waitFor([&] {
    auto o = engineOrder(id);
    return o && o->price() == copy->price();
  }));

  // Cancelled from its row.
  uiAdvance(0.2);
  openRow();
  ASSERT_TRUE(row() && row()->showControls());
  ASSERT_TRUE(row()->cancelButton()->isEnabled());
  tap(*row()->cancelButton());
  auto alert = JWAlertView::currentAlertView();
  ASSERT_TRUE(alert);
  ASSERT_EQ(alert->buttons().size(), 2u);
  tap(*alert->buttons()[1]);
  uiAdvance(0.6);
  ASSERT_TRUE(waitFor([&] {
    auto o = engineOrder(id);
    return !o || o->status() == 3;  // cancelled, or gone from the list
  }));
}

}  // namespace
}  // namespace sessiontest
