// The trade screens' alerts in the alert's queue: the layout of the
// trade-password entry and the order confirmations, and the password
// entry's own motions (the rise over the keyboard, the shake, the keys typed
// while it rises), all on the manual clock.

#include "ui/trade/JWAlertViewPassword.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "tests/ui/kit/AlertTestSupport.h"
#include "tests/ui/support/HostDriver.h"
#include "tests/ui/support/UiTest.h"
#include "ui/trade/JWAlertViewOrder.h"
#include "ui/uikit/Responder.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using alerttest::tapButton;

namespace {

class PasswordAlertMotionTest : public uitest::UiTest {
 protected:
  void TearDown() override {
    JWAlertView::clearSharedQueue();
    advance(1.0);
    UiTest::TearDown();
  }
};

TEST_F(PasswordAlertMotionTest, BoxHeightAndButtonFramesOfTheTradeStyles) {
  auto stock = std::make_shared<JQStock>();
  stock->setCode("00700");
  auto o = std::make_shared<JQHOrder>();
  o->setStock(stock);
  o->setName("腾讯控股");
  o->setSide(1);
  o->setQuantity(200);
  o->setPrice(JQFiveZero(32000000));
  const std::vector<alerttest::LayoutCase> cases = {
      {"trade password",
       [] { return std::make_shared<JWAlertViewPassword>("请输入交易密码", nullptr); },
       {2, 0},
       185,
       {{10, 128, 125, 44}, {145, 128, 125, 44}}},
      {"order operation",
       [o] { return std::make_shared<JWAlertViewOrder>("操作确认: 删除", o, 2); },
       {2, 3},
       337,
       {{10, 250, 125, 44}, {145, 250, 125, 44}}},
      {"new order",
       [o] { return std::make_shared<JWAlertViewOrder>("订单明细", o, 3); },
       {2, 4},
       337,
       {{10, 250, 125, 44}, {145, 250, 125, 44}}},
  };
  alerttest::checkLayout(cases, [this](double seconds) { advance(seconds); });
}

TEST_F(PasswordAlertMotionTest, ThePasswordAlertRisesForTheKeyboardByScreenHeight) {
  const std::pair<Size, double> cases[] = {{{320, 480}, -100}, {{320, 568}, -40}};
  for (const auto& [screen, lift] : cases) {
    SCOPED_TRACE(screen.height);
    Screen::setBounds(screen);
    auto a = std::make_shared<JWAlertViewPassword>("请输入交易密码", nullptr);
    a->addButtonWithTitle("取消", JWAlertViewButtonTypeCancel, nullptr);
    a->addButtonWithTitle("确认", JWAlertViewButtonTypeDefault, nullptr);
    a->show();
    EXPECT_TRUE(a->alertWindow()->isKeyWindow());
    ASSERT_TRUE(a->textField());
    EXPECT_TRUE(a->textField()->isSecureTextEntry());
    EXPECT_EQ(a->textField()->frame(), (Rect{30, 29, 220, 22}));
    advance(0.1);
    const double midway = a->presentationState().transform.ty;
    EXPECT_LT(midway, 0);
    EXPECT_GT(midway, lift);
    EXPECT_FALSE(a->textField()->isFirstResponder()) << "the keyboard opens once the alert has risen";
    advance(0.12);
    EXPECT_EQ(a->transform(), AffineTransform::translation(0, lift));
    EXPECT_TRUE(a->textField()->isFirstResponder());
    JWAlertView::clearSharedQueue();
    EXPECT_FALSE(a->textField()) << "torn down";
    EXPECT_EQ(Responder::firstResponder(), nullptr);
  }
}

TEST_F(PasswordAlertMotionTest, AnEmptyPasswordShakesTheAlertSidewaysAndKeepsItUp) {
  bool sent = false;
  auto a = std::make_shared<JWAlertViewPassword>("请输入交易密码", nullptr);
  a->addButtonWithTitle("取消", JWAlertViewButtonTypeCancel, nullptr);
  a->addButtonWithTitle("确认", JWAlertViewButtonTypeDefault, [&](JWAlertView&) { sent = true; });
  a->show();
  advance(0.3);
  tapButton(*a, 1);
  // Four steps of 0.1 s: left, right, left, home; the lift stays. (Frames
  // fall on each tenth of a second; the samples are taken just after.)
  advance(0.001);
  for (double x : {-20.0, 20.0, -20.0, 0.0}) {
    advance(0.1);
    EXPECT_NEAR(a->presentationState().transform.tx, x, 0.5);
    EXPECT_NEAR(a->presentationState().transform.ty, -100, 1e-6);
  }
  EXPECT_EQ(a->transform(), AffineTransform::translation(0, -100));
  EXPECT_TRUE(a->isVisible());
  EXPECT_FALSE(sent) << "the send button's handler never runs";
  EXPECT_TRUE(JWAlertView::isAnimating()) << "the send button holds the queue until the alert goes";

  // Return on an empty field shakes too, and says no.
  auto* delegate = a->textField()->delegate();
  ASSERT_NE(delegate, nullptr);
  EXPECT_FALSE(delegate->textFieldShouldReturn(*a->textField()));
  advance(0.05);
  EXPECT_NEAR(a->presentationState().transform.tx, -10, 1);
  advance(0.5);

  // Cancel still closes it, and frees the queue at the end of its way out.
  tapButton(*a, 0);
  EXPECT_TRUE(JWAlertView::isAnimating());
  advance(0.3);
  EXPECT_FALSE(a->isVisible());
  EXPECT_FALSE(JWAlertView::isAnimating());
  EXPECT_TRUE(JWAlertView::sharedQueue().empty());
}

// The password alert's field has the keys; Escape leaves it and cancels.
TEST_F(PasswordAlertMotionTest, EscapeInThePasswordFieldCancels) {
  uitest::HostDriver driver;
  int cancelled = 0;
  auto a = std::make_shared<JWAlertViewPassword>("请输入交易密码", nullptr);
  a->addButtonWithTitle("取消", JWAlertViewButtonTypeCancel, [&](JWAlertView&) { ++cancelled; });
  a->addButtonWithTitle("确认", JWAlertViewButtonTypeDefault, nullptr);
  a->show();
  advance(0.3);
  ASSERT_TRUE(a->textField()->isFirstResponder());
  driver.type("12");
  EXPECT_EQ(a->textField()->text(), "12");
  driver.key(Qt::Key_Escape);
  advance(0.3);
  EXPECT_EQ(cancelled, 1);
  EXPECT_FALSE(a->isVisible());
  EXPECT_EQ(Responder::firstResponder(), nullptr);
}

// On the desktop a user may type, or paste, the password as soon as the
// prompt appears: what is typed while it rises reaches its field in order
// once the field takes the keys, and the caret still comes only then.
TEST_F(PasswordAlertMotionTest, KeysTypedWhileThePasswordAlertRisesReachItsField) {
  struct Case {
    const char* name;
    std::function<void(uitest::HostDriver&)> keys;
    std::string text;
    bool fieldTakesKeysEarly = false;  // Tab hands it the keys before the alert has risen
  };
  const Case cases[] = {
      {"typed", [](uitest::HostDriver& d) { d.type("135790"); }, "135790"},
      {"pasted between keys",
       [](uitest::HostDriver& d) {
         d.type("13");
         d.paste("579");
         d.type("0");
       },
       "135790"},
      {"corrected",
       [](uitest::HostDriver& d) {
         d.type("1357x");
         d.key(Qt::Key_Backspace);
         d.type("90");
       },
       "135790"},
      {"select all, typed over",
       [](uitest::HostDriver& d) {
         d.type("999");
         d.key(Qt::Key_A, Qt::ControlModifier);
         d.type("135790");
       },
       "135790"},
      // Tab hands the keys to the field at once: what came before goes first.
      {"tabbed into the field",
       [](uitest::HostDriver& d) {
         d.type("135");
         d.key(Qt::Key_Tab);
         d.type("790");
       },
       "135790", true},
  };
  uitest::HostDriver driver;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = std::make_shared<JWAlertViewPassword>("请输入交易密码", nullptr);
    a->addButtonWithTitle("取消", JWAlertViewButtonTypeCancel, nullptr);
    a->addButtonWithTitle("确认", JWAlertViewButtonTypeDefault, nullptr);
    a->show();
    c.keys(driver);
    advance(0.1);
    ASSERT_TRUE(a->textField());
    if (!c.fieldTakesKeysEarly) {
      EXPECT_FALSE(a->textField()->isFirstResponder()) << "the caret comes once the alert has risen";
      EXPECT_EQ(a->textField()->text(), "");
    }
    advance(0.12);
    EXPECT_TRUE(a->textField()->isFirstResponder());
    EXPECT_EQ(a->textField()->text(), c.text);
    EXPECT_EQ(a->textField()->selectedRange(), (TextRange{c.text.size(), 0}));
    // Typing goes on where it left off.
    driver.type("1");
    EXPECT_EQ(a->textField()->text(), c.text + "1");
    JWAlertView::clearSharedQueue();
    advance(0.3);
  }
}

// Escape while the password alert rises cancels it, and what was typed
// before goes nowhere.
TEST_F(PasswordAlertMotionTest, EscapeWhileThePasswordAlertRisesCancelsIt) {
  uitest::HostDriver driver;
  int cancelled = 0;
  auto a = std::make_shared<JWAlertViewPassword>("请输入交易密码", nullptr);
  a->addButtonWithTitle("取消", JWAlertViewButtonTypeCancel, [&](JWAlertView&) { ++cancelled; });
  a->addButtonWithTitle("确认", JWAlertViewButtonTypeDefault, nullptr);
  a->show();
  driver.type("1357");
  driver.key(Qt::Key_Escape);
  driver.type("90");
  EXPECT_EQ(cancelled, 1);
  advance(0.5);
  EXPECT_FALSE(a->isVisible());
  EXPECT_TRUE(JWAlertView::sharedQueue().empty());
  EXPECT_EQ(Responder::firstResponder(), nullptr);

  // Shown again, it starts empty.
  a->show();
  advance(0.3);
  ASSERT_TRUE(a->textField());
  EXPECT_TRUE(a->textField()->isFirstResponder());
  EXPECT_EQ(a->textField()->text(), "");
}

}  // namespace

// Tab goes from the password field to the buttons (a ring on the one that
// has the keys) and back; Return presses the button that has them, Space too.
TEST_F(PasswordAlertMotionTest, TabGoesFromThePasswordFieldToItsButtonsAndBack) {
  uitest::HostDriver driver;
  int cancelled = 0;
  std::vector<std::string> sent;
  auto a = std::make_shared<JWAlertViewPassword>("请输入交易密码",
                                                 [&](const std::string& password) { sent.push_back(password); });
  a->addButtonWithTitle("取消", JWAlertViewButtonTypeCancel, [&](JWAlertView&) { ++cancelled; });
  a->addButtonWithTitle("确认", JWAlertViewButtonTypeDefault, nullptr);
  a->show();
  advance(0.3);
  ASSERT_TRUE(a->textField()->isFirstResponder());
  EXPECT_EQ(a->keyFocusButtonIndex(), std::nullopt) << "the field has the keys, no button the ring";
  driver.type("135790");
  driver.key(Qt::Key_Tab);
  EXPECT_FALSE(a->textField()->isFirstResponder());
  EXPECT_EQ(a->keyFocusButtonIndex(), std::optional<std::size_t>(0));
  EXPECT_TRUE(a->buttons()[0]->showsFocusRing());
  driver.key(Qt::Key_Tab);
  EXPECT_EQ(a->keyFocusButtonIndex(), std::optional<std::size_t>(1));
  EXPECT_FALSE(a->buttons()[0]->showsFocusRing());
  driver.type("9");  // no field has the keys: nothing is typed
  driver.key(Qt::Key_Tab);
  ASSERT_TRUE(a->textField()->isFirstResponder());
  EXPECT_FALSE(a->buttons()[1]->showsFocusRing());
  EXPECT_EQ(a->textField()->text(), "135790");
  driver.key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(a->keyFocusButtonIndex(), std::optional<std::size_t>(1));
  driver.key(Qt::Key_Return);
  advance(0.3);
  EXPECT_EQ(sent, std::vector<std::string>{"135790"});
  EXPECT_TRUE(a->isVisible()) << "it waits for the reply";
  driver.key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(a->keyFocusButtonIndex(), std::optional<std::size_t>(0));
  driver.type(" ");
  advance(0.4);
  EXPECT_EQ(cancelled, 1);
  EXPECT_FALSE(a->isVisible());
}
