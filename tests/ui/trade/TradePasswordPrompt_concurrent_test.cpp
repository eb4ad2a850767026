// The trade-password prompt needs no side menu: a ticket shown alone (as a
// screen opened by itself, or before the menu exists) asks for the password
// when its order meets the gate, and the order goes out once the broker has
// accepted the typed password.

#include "ui/trade/JWTradePasswordPrompt.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devbroker/HKTradeService.h"
#include "devbroker/TradeSessionService.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "platform/UserDefaults.h"
#include "tests/support/HongKongTradeParts.h"
#include "tests/ui/kit/AlertTestSupport.h"
#include "tests/ui/support/SessionUiTest.h"
#include "ui/kit/JWAlertView.h"
#include "ui/trade/JWAlertViewPassword.h"
#include "ui/trade/JWTradeController.h"
#include "ui/trade/JWTradeForm.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Responder.h"
#include "ui/uikit/Window.h"

namespace {

// 380000 stands for 380.000, so the 381 typed later is one above the market price.
constexpr uint32_t kPromptTencentPrice = 380000;  // thousandths

class TradePasswordPromptTest : public uitest::SessionUiTest {
 protected:
  std::shared_ptr<JQEngineParts> engineParts() override { return sessiontest::hongKongTradeParts(); }
  void SetUp() override {
    SessionUiTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so the failure has to be
    // checked here before the market is opened.
    if (HasFatalFailure()) return;
    openMarket({{1000000700, "00700", 1, 1, 1, kPromptTencentPrice}}, kHongKongTrading);
    // Straight to the gate: no confirmation first.
    platform::UserDefaults::standardUserDefaults().setBool(false, kJWFirmOrder);
  }
  // Alerts go first, with a second of frames to finish closing; then the window lets go of its
  // root controller before the ticket and the window are released, and the base is torn down last.
  // The window is still null when a test stops before making it.
  void TearDown() override {
    JWAlertView::clearSharedQueue();
    frames(1.0);
    if (window_) window_->setRootViewController(nullptr);
    ticket_.reset();
    window_.reset();
    SessionUiTest::TearDown();
  }

  // Sends each character to whichever responder is first at that moment, as a keyboard would. The
  // text is split by byte, so it must be ASCII. A failed ASSERT here leaves only this helper, not
  // the calling test.
  static void type(const std::string& text) {
    for (char c : text) {
      uikit::Responder* first = uikit::Responder::firstResponder();
      ASSERT_NE(first, nullptr);
      first->keyPressed({uikit::Key::Character, std::string(1, c)});
    }
  }

  std::shared_ptr<uikit::Window> window_;
  std::shared_ptr<JWTicketController> ticket_;
};

TEST_F(TradePasswordPromptTest, ATicketWithoutTheSideMenuAsksForThePasswordAndTheOrderGoesOut) {
  // A user with a trade password, in a normal account.
  trade_->setTradePassword(880001, "135790");
  // Set at the broker before the login; the wait for the same identifier further down shows that
  // the user's details have reached the client.
  devbroker::TradeSessionService::UserInfo info;
  info.identifier = "HK-880001";
  trade_->setUserInfo(880001, info);
  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(0));
  auto user = JQAppData::shareInstance()->user();
  ASSERT_TRUE(user);
  ASSERT_TRUE(waitFor([&] { return user->identifier() == std::optional<std::string>("HK-880001"); }));
  ASSERT_TRUE(user->hasTradePassword());
  ASSERT_TRUE(waitFor([&] { return user->hkAccount()->puchasingPower() > 0; }));

  // The ticket alone in a window: no menu was ever made.
  ticket_ = JWTicketController::make<JWTradeController>();
  window_ = std::make_shared<uikit::Window>(uikit::Rect{0, 0, 320, 480});
  window_->setRootViewController(std::make_shared<uikit::NavigationController>(ticket_));
  window_->makeKeyAndVisible();
  frames(0.5);
  auto tencent = JQAppData::shareInstance()->stockByCode("00700");
  ASSERT_TRUE(tencent);
  auto& form = static_cast<JWTradeController&>(ticket_->market()).form();
  form.chooseStock(tencent);
  for (const char* key : {"3", "8", "1"}) form.onKeyBoardTouched(JWTradeFieldPrice, key, 0);
  // No quantity was typed, so this is what the form filled in itself; it is kept to compare with
  // the order the broker logs.
  const int64_t lot = form.order()->quantity();
  ASSERT_GT(lot, 0);
  ASSERT_TRUE(ticket_->buyButton().isEnabled());
  // Counted before the tap, so that later checks look for growth and do not depend on what the log
  // already held.
  const auto logged = hk_->orderLog().size();

  ticket_->buyButton().sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  frames(0.5);
  // The cast gives null for no alert as well as for one of another kind, such as an order
  // confirmation.
  auto prompt = std::dynamic_pointer_cast<JWAlertViewPassword>(JWAlertView::currentAlertView());
  ASSERT_TRUE(prompt) << "the password is asked for";
  EXPECT_EQ(prompt->title(), "请输入交易密码");
  EXPECT_EQ(hk_->orderLog().size(), logged) << "nothing goes before the password";
  // The typing helper sends keys to the first responder, so the digits reach the prompt only if
  // its field has the focus.
  ASSERT_TRUE(prompt->textField() && prompt->textField()->isFirstResponder());
  type("135790");
  alerttest::tapButton(*prompt, 1);  // 确认

  ASSERT_TRUE(waitFor([&] { return hk_->orderLog().size() > logged; }));
  const auto placed = hk_->orderLog().back();
  EXPECT_EQ(placed.command, 2211);
  EXPECT_FALSE(placed.sell);
  EXPECT_EQ(placed.code, "00700");
  EXPECT_EQ(placed.quantity, static_cast<uint64_t>(lot));
  EXPECT_EQ(placed.price, 381 * 1000) << "the price typed, in thousandths";
  EXPECT_EQ(placed.result, 0);
  frames(0.6);
  EXPECT_FALSE(prompt->isVisible()) << "the accepted password closes the prompt";
  EXPECT_TRUE(user->orderPassword()) << "held for the next order";
}

}  // namespace
