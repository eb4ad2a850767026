// The trade-password alert against the development broker with a logged-in
// trade session: what the user types goes out as the unlock request (2006)
// and the reply closes the alert or shakes it; other alerts wait meanwhile.

#include "tests/ui/support/SessionUiTest.h"

#include <atomic>
#include <functional>
#include <iterator>

#include "engine/core/JQUserData.h"
#include "tests/ui/kit/AlertTestSupport.h"
#include "tests/ui/support/HostDriver.h"
#include "tests/ui/support/UiTest.h"
#include "ui/kit/JWAlertView.h"
#include "ui/trade/JWAlertViewPassword.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Responder.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/Window.h"

namespace sessiontest {
namespace {

using alerttest::AlertEvents;
using alerttest::tapButton;
using namespace uikit;

// Logs in to the development broker and records the result code of every password reply, so that a
// case can match what the alert does with what the broker answered.
class PasswordAlertTest : public uitest::SessionUiTest {
 protected:
  void SetUp() override {
    SessionUiTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // before the session is used here.
    if (HasFatalFailure()) return;
    Screen::setStatusBarHidden(false);
    Animator::setAnimationsEnabled(true);
    // The handler captures this fixture, so the token is reset in TearDown, before the fixture
    // goes.
    responses_ = platform::NotificationCenter::defaultCenter().addObserver(
        kJQNotifyOrderPasswordResponse, nullptr, [this](const platform::Notification& n) {
          // A reply without a code is kept as -1, so it cannot pass for the 0 of an acceptance.
          codes_.push_back(n.userInfo.getInteger<int>(kJQResponseResultCode).value_or(-1));
        });
    service().sessionLoginWithUsername("demo", "demo1234");
    ASSERT_TRUE(waitForLogin(0));
  }

  // The alerts are cleared and given a second to end while the session still stands, because
  // frames() here also settles the connection.
  void TearDown() override {
    JWAlertView::clearSharedQueue();
    frames(1.0);
    responses_.reset();
    broker_->setRequestHook(nullptr);
    SessionUiTest::TearDown();
  }

  // Frame by frame, as the screen would see it, then what the session's
  // manager took in meanwhile.
  void frames(double seconds) {
    // Hides the base's frames(), which is not virtual. The main queue is turned once more after
    // settling, for whatever that step left on it.
    SessionUiTest::frames(seconds);
    settleConnection();
    main_->runUntilIdle();
  }

  // As the program's prompt asks for the password: what is typed goes to
  // the trade session.
  std::shared_ptr<JWAlertViewPassword> passwordAlert() {
    // The password leaves through this callback. The button handlers below only count their runs,
    // and the send button's is expected not to run at all.
    auto alert = std::make_shared<JWAlertViewPassword>(
        "请输入交易密码", [this](const std::string& password) { service().orderHandler()->orderPassowrd(password); });
    alert->setCornerRadius(8);
    alert->addButtonWithTitle("取消", JWAlertViewButtonTypeCancel, [this](JWAlertView&) { ++cancelled_; });
    alert->addButtonWithTitle("确认", JWAlertViewButtonTypeDefault, [this](JWAlertView&) { ++sendHandlerRuns_; });
    return alert;
  }

  // Shown, risen and holding the keyboard.
  std::shared_ptr<JWAlertViewPassword> shownPasswordAlert() {
    auto alert = passwordAlert();
    alert->show();
    frames(0.3);
    EXPECT_TRUE(alert->textField() && alert->textField()->isFirstResponder());
    return alert;
  }

  // Sends one byte at a time, so it suits ASCII only. The first responder is looked up for each
  // character, since a key may move the focus. A failed ASSERT here leaves this helper, not the
  // calling test.
  static void type(const std::string& text) {
    for (char c : text) {
      Responder* first = Responder::firstResponder();
      ASSERT_NE(first, nullptr);
      first->keyPressed({Key::Character, std::string(1, c)});
    }
  }

  // Counts the unlock requests the broker received, which shows whether a tap sent anything,
  // whatever the alert displays.
  std::size_t unlocksAtBroker() const {
    std::size_t n = 0;
    for (const auto& r : trade_->requests()) n += r.command == 2006;
    return n;
  }

  // codes_ is not cleared within a case, so n is the running total: 1 for the first reply, 2 for
  // the second.
  bool waitForReplies(std::size_t n) {
    return waitFor([&] { return codes_.size() >= n; });
  }

  platform::ObserverToken responses_;
  std::vector<int> codes_;
  int cancelled_ = 0;
  int sendHandlerRuns_ = 0;
};

TEST_F(PasswordAlertTest, EmptyShakesRefusedShakesAndClearsAcceptedCloses) {
  trade_->setTradePassword(880001, "135790");
  auto alert = shownPasswordAlert();

  // Empty: a shake, nothing sent.
  tapButton(*alert, 1);
  // A tenth of a second in, the shake holds the alert about 20 points to the left; the 0.4 s after
  // the check lets it finish.
  frames(0.1);
  EXPECT_NEAR(alert->presentationState().transform.tx, -20, 0.5);
  frames(0.4);

  // Refused: the keyboard closes on sending, then the field is emptied, the
  // alert shakes and the keyboard comes back.
  type("000000");
  // The field keeps the real text while it displays one dot for each character.
  EXPECT_EQ(alert->textField()->text(), "000000");
  EXPECT_EQ(alert->textField()->displayText(), "●●●●●●");
  tapButton(*alert, 1);
  EXPECT_FALSE(alert->textField()->isFirstResponder());
  ASSERT_TRUE(waitForReplies(1));
  EXPECT_NE(codes_[0], 0);
  EXPECT_TRUE(alert->isVisible());
  EXPECT_EQ(alert->textField()->text(), "");
  EXPECT_TRUE(alert->textField()->isFirstResponder());
  frames(0.1);
  EXPECT_NEAR(alert->presentationState().transform.tx, -20, 0.5);
  // The shake moves the alert sideways only: it keeps the 100 points it was raised by for the
  // keyboard, and rests exactly there afterwards.
  EXPECT_NEAR(alert->presentationState().transform.ty, -100, 1e-6);
  frames(0.4);
  EXPECT_EQ(alert->transform(), AffineTransform::translation(0, -100));

  // Accepted: the reply closes it and the user holds the unlock.
  type("135790");
  tapButton(*alert, 1);
  ASSERT_TRUE(waitForReplies(2));
  EXPECT_EQ(codes_[1], 0);
  frames(0.6);
  EXPECT_FALSE(alert->isVisible());
  // Closing must leave nothing behind: an empty queue, no hold on it and no dimming window, or
  // later alerts would be affected.
  EXPECT_TRUE(JWAlertView::sharedQueue().empty());
  EXPECT_FALSE(JWAlertView::isAnimating());
  EXPECT_EQ(JWAlertView::backgroundWindow(), nullptr);
  auto user = JQAppData::shareInstance()->user();
  ASSERT_TRUE(user);
  EXPECT_TRUE(user->orderPassword().has_value());
  // Three taps on the send button, two requests: the refused password and the accepted one.
  EXPECT_EQ(unlocksAtBroker(), 2u) << "the empty field sent nothing";
  EXPECT_EQ(sendHandlerRuns_, 0);
  EXPECT_EQ(cancelled_, 0);
}

// Typed at the desktop's keyboard as soon as the prompt appears, before it
// has risen: the whole password goes out, by the send button or by Return.
TEST_F(PasswordAlertTest, APasswordTypedWhileThePromptRisesGoesOutWhole) {
  trade_->setTradePassword(880001, "135790");
  struct Case {
    const char* name;
    std::function<void(uitest::HostDriver&)> keys;
    bool tapSend;  // else Return among the keys sends it
  };
  const Case cases[] = {
      {"typed, then the send button", [](uitest::HostDriver& d) { d.type("135790"); }, true},
      {"typed with Return",
       [](uitest::HostDriver& d) {
         d.type("135790");
         d.key(Qt::Key_Return);
       },
       false},
      {"pasted and corrected",
       [](uitest::HostDriver& d) {
         // 13579 is pasted, the x is typed and deleted, and the 0 completes 135790.
         d.paste("13579");
         d.type("x");
         d.key(Qt::Key_Backspace);
         d.type("0");
       },
       true},
  };
  // Made after SetUp has set the screen's size, which the widget takes on, and shared by all the
  // rounds.
  uitest::HostDriver driver;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto alert = passwordAlert();
    alert->show();
    // The keys go in before any frame has passed, so the prompt has not yet begun to rise.
    cases[i].keys(driver);
    frames(0.3);
    if (cases[i].tapSend) {
      ASSERT_TRUE(alert->textField());
      EXPECT_TRUE(alert->textField()->isFirstResponder());
      tapButton(*alert, 1);
    }
    // The rounds share one session, so round i waits for i + 1 replies and reads its own at index
    // i.
    ASSERT_TRUE(waitForReplies(i + 1));
    EXPECT_EQ(codes_[i], 0);
    frames(0.6);
    EXPECT_FALSE(alert->isVisible());
  }
  EXPECT_EQ(unlocksAtBroker(), std::size(cases));
  EXPECT_TRUE(JWAlertView::sharedQueue().empty());
  EXPECT_EQ(cancelled_, 0);
}

TEST_F(PasswordAlertTest, ReturnSendsWithTheKeyboardStillOpen) {
  auto alert = shownPasswordAlert();
  type("246810");
  // Return leaves the field as first responder, whereas a tap on the send button gives the
  // keyboard up at once.
  Responder::firstResponder()->keyPressed({Key::Enter, {}});
  EXPECT_TRUE(alert->textField()->isFirstResponder());
  ASSERT_TRUE(waitForReplies(1));
  EXPECT_EQ(codes_[0], 0) << "the demo account has no trade password set: any is taken";
  frames(0.6);
  EXPECT_TRUE(JWAlertView::sharedQueue().empty());
}

TEST_F(PasswordAlertTest, AnAcceptanceTakesAWaitingPasswordAlertAwayUnseen) {
  // Listening starts before either alert is shown, so a notice that the second will appear could
  // not be missed.
  AlertEvents events;
  auto first = shownPasswordAlert();
  type("246810");
  tapButton(*first, 1);
  auto second = passwordAlert();
  second->show();
  EXPECT_FALSE(second->isVisible()) << "waits: a password is on its way";
  ASSERT_TRUE(waitForReplies(1));
  EXPECT_EQ(codes_[0], 0);
  // Long enough for the first alert to go out and for a waiting one to appear, had it been kept in
  // the queue.
  frames(0.7);
  EXPECT_TRUE(JWAlertView::sharedQueue().empty());
  EXPECT_EQ(events.count(QBAlertViewWillShowNotification, second.get()), 0);
  EXPECT_FALSE(second->isVisible());
  EXPECT_EQ(JWAlertView::backgroundWindow(), nullptr) << "the dimming goes with the last alert";
  EXPECT_FALSE(JWAlertView::isAnimating());
}

TEST_F(PasswordAlertTest, OtherAlertsWaitUntilThePasswordAlertHasGone) {
  trade_->setTradePassword(880001, "135790");
  auto alert = shownPasswordAlert();
  // Wrong on purpose: only a refusal leaves the password alert up with the notice still behind it.
  type("111111");
  tapButton(*alert, 1);
  auto notice = std::make_shared<JWAlertView>("提示", "行情已切换");
  notice->addButtonWithTitle("确定", JWAlertViewButtonTypeDefault, nullptr);
  notice->show();
  ASSERT_TRUE(waitForReplies(1));
  ASSERT_NE(codes_[0], 0);
  frames(1.0);
  EXPECT_TRUE(alert->isVisible());
  EXPECT_FALSE(notice->isVisible()) << "a refusal keeps the queue held";

  // Cancelling releases the queue, and within 0.3 s the alert has gone and the notice has taken
  // its place.
  tapButton(*alert, 0);
  EXPECT_EQ(cancelled_, 1);
  frames(0.3);
  EXPECT_FALSE(alert->isVisible());
  EXPECT_TRUE(notice->isVisible());
}

TEST_F(PasswordAlertTest, WithoutAReplyCancelStillClosesIt) {
  std::atomic<int> swallowed{0};
  // Returning true takes the unlock request without a reply; other commands return false and go on
  // as usual. The counter is atomic because the broker may call the hook from another thread.
  broker_->setRequestHook([&](devbroker::FrameConnection&, const devbroker::Frame& frame) {
    if (frame.head.command != 2006) return false;
    ++swallowed;
    return true;
  });
  auto alert = shownPasswordAlert();
  type("135790");
  tapButton(*alert, 1);
  ASSERT_TRUE(waitFor([&] { return swallowed.load() == 1; }));
  // Three seconds of the manual clock, not of real time: the alert does not give up by itself.
  frames(3.0);
  EXPECT_TRUE(alert->isVisible());
  // isAnimating() also stands for the hold on the queue while a reply is awaited, not just for
  // visible movement.
  EXPECT_TRUE(JWAlertView::isAnimating());
  EXPECT_TRUE(codes_.empty());

  tapButton(*alert, 0);
  EXPECT_EQ(cancelled_, 1);
  frames(0.1);
  EXPECT_TRUE(JWAlertView::isAnimating()) << "held until the alert has gone out";
  frames(0.2);
  EXPECT_FALSE(alert->isVisible());
  EXPECT_FALSE(JWAlertView::isAnimating());
  EXPECT_TRUE(JWAlertView::sharedQueue().empty());
}

}  // namespace
}  // namespace sessiontest
