// The alert's shared queue, its transitions and its layout per content
// style, all on the manual clock.

#include "ui/kit/JWAlertView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/ui/kit/AlertTestSupport.h"
#include "tests/ui/support/HostDriver.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/TextField.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using alerttest::AlertEvents;
using alerttest::tapButton;

namespace {

using Alerts = std::vector<std::shared_ptr<JWAlertView>>;

// Fixture for the queue tests. The queue, the current alert and the dimming window are static
// state of JWAlertView, so they outlive a single test, and each test has to hand them on empty.
// Time moves only through advance() and pump(), which lets a test stop in the middle of a
// transition.
class AlertTest : public uitest::EngineUiTest {
 protected:
  void TearDown() override {
    // The queue is cleared before the clock moves, so no queued alert can take its turn during the
    // last second. That second is longer than the slowest transition timed here (0.5 s), so
    // pending completions run before the base class takes the screen down.
    JWAlertView::clearSharedQueue();
    advance(1.0);
    EngineUiTest::TearDown();
  }

  // A message alert with one button per type; the handler counts taps.
  std::shared_ptr<JWAlertView> alert(const std::string& title, std::vector<int> types = {JWAlertViewButtonTypeDefault}) {
    auto a = std::make_shared<JWAlertView>(title, "消息");
    a->setCornerRadius(8);
    // The handler captures the fixture, so taps_ adds up the taps on all alerts made here, not on
    // one of them.
    for (int type : types) a->addButtonWithTitle("按钮", type, [this](JWAlertView&) { ++taps_; });
    return a;
  }

  // No window of the alert levels is on screen.
  static bool noAlertWindowShown() {
    // The limit of 1998 takes in both the dimming window (1998) and the alert's own window (1999).
    // Hidden windows may still be listed, so they are passed over.
    for (Window* w : Window::windows()) {
      if (w->windowLevel() >= 1998 && !w->isHidden()) return false;
    }
    return true;
  }

  int taps_ = 0;
};

// The case separates being pushed aside from being dismissed: A gives way to B but keeps its place
// in the queue, while B leaves the queue once its button is tapped.
TEST_F(AlertTest, AnAlertShownOverAnotherPushesItAsideAndGivesItBackWhenClosed) {
  AlertEvents events;
  auto a = alert("A");
  a->show();
  // One pump is enough because alert() leaves the default transition in place, which has no timed
  // entrance, only a 0.25 s fade on the way out.
  pump();
  ASSERT_TRUE(a->isVisible());
  EXPECT_FALSE(JWAlertView::isAnimating());

  auto b = alert("B");
  b->show();
  EXPECT_EQ(JWAlertView::sharedQueue(), (Alerts{a, b}));
  EXPECT_FALSE(b->isVisible());
  advance(0.2);  // A fades out over 0.25 s
  EXPECT_TRUE(a->isVisible());
  EXPECT_FALSE(b->isVisible());
  // Now 0.3 s after B was shown, past the 0.25 s fade, so A has lost its window and B has taken
  // the screen.
  advance(0.1);
  EXPECT_FALSE(a->isVisible());
  EXPECT_EQ(a->alertWindow(), nullptr);
  EXPECT_TRUE(b->isVisible());
  EXPECT_EQ(JWAlertView::currentAlertView(), b);
  EXPECT_EQ(JWAlertView::sharedQueue(), (Alerts{a, b})) << "pushed aside, not dropped";

  tapButton(*b, 0);
  EXPECT_EQ(taps_, 1);
  advance(0.3);
  EXPECT_TRUE(a->isVisible());
  EXPECT_EQ(JWAlertView::sharedQueue(), (Alerts{a}));
  // A announces itself twice, once for its own show() and once when B's departure brings it back.
  EXPECT_EQ(events.count(QBAlertViewWillShowNotification, a.get()), 2);
  EXPECT_EQ(events.count(QBAlertViewDidDismissNotification, b.get()), 1);
  // The dimming stays up between alerts; it goes only when no alert is left to follow.
  ASSERT_NE(JWAlertView::backgroundWindow(), nullptr);

  // The last one goes: the dimming window fades out with it over 0.3 s.
  tapButton(*a, 0);
  // Half of the 0.3 s fade. The wide band of 0.2 to 0.8 proves the alpha is in between without
  // tying the test to a timing curve.
  advance(0.15);
  ASSERT_NE(JWAlertView::backgroundWindow(), nullptr);
  const double alpha = JWAlertView::backgroundWindow()->presentationState().alpha;
  EXPECT_GT(alpha, 0.2);
  EXPECT_LT(alpha, 0.8);
  advance(0.2);
  EXPECT_EQ(JWAlertView::backgroundWindow(), nullptr);
  EXPECT_TRUE(JWAlertView::sharedQueue().empty());
  EXPECT_TRUE(noAlertWindowShown());
}

TEST_F(AlertTest, AnAlertShownFromAButtonHandlerAppearsOnceTheTappedOneHasGone) {
  auto b = alert("B");
  auto a = std::make_shared<JWAlertView>("A", "消息");
  // Capturing by reference matters here: a copy of the shared pointer inside A's own handler would
  // make A own itself and never be freed.
  a->addButtonWithTitle("确定", JWAlertViewButtonTypeDefault, [&](JWAlertView& tapped) {
    EXPECT_EQ(&tapped, a.get());
    b->show();
  });
  a->show();
  pump();
  tapButton(*a, 0);
  EXPECT_FALSE(b->isVisible());
  // The handler runs while A is still queued, so B lines up behind it. A was dismissed rather than
  // pushed aside, so once its fade ends the queue holds B alone.
  EXPECT_EQ(JWAlertView::sharedQueue(), (Alerts{a, b}));
  advance(0.2);
  EXPECT_FALSE(b->isVisible());
  advance(0.1);
  EXPECT_TRUE(b->isVisible());
  EXPECT_EQ(JWAlertView::sharedQueue(), (Alerts{b}));
}

// A show() that arrives mid-transition must not cut it short. A finishes coming in, posts its
// DidShow, and only then is sent away for B.
TEST_F(AlertTest, AnAlertShownDuringATransitionWaitsThenTakesItsTurn) {
  AlertEvents events;
  auto a = alert("A");
  a->setTransitionStyle(JWAlertViewTransitionStyleSlideFromBottom);
  a->show();
  advance(0.1);
  auto b = alert("B");
  b->show();
  EXPECT_FALSE(b->isVisible());
  EXPECT_EQ(events.count(QBAlertViewWillDismissNotification, a.get()), 0) << "not while it comes in";
  advance(0.22);  // A's slide-in (0.3 s) ends and sends it away for B
  EXPECT_EQ(events.count(QBAlertViewDidShowNotification, a.get()), 1);
  EXPECT_EQ(events.count(QBAlertViewWillDismissNotification, a.get()), 1);
  EXPECT_FALSE(b->isVisible());
  // A leaves in 0.3 s as well, so by 0.62 s after its show() it has gone and B is up.
  advance(0.3);
  EXPECT_TRUE(b->isVisible());
  EXPECT_FALSE(a->isVisible());

  tapButton(*b, 0);
  advance(0.3);
  EXPECT_TRUE(a->isVisible());
  // B's 0.25 s fade and A's 0.3 s slide-in add up to 0.55 s, inside the 0.6 s advanced since the
  // tap. A's second DidShow comes only at the end of that slide, although A was already visible
  // halfway.
  advance(0.3);
  EXPECT_EQ(events.count(QBAlertViewDidShowNotification, a.get()), 2);
}

// Covers both moments a repeated show() can come: before the first one has settled, and when the
// alert is already up.
TEST_F(AlertTest, ShowingTwiceQueuesOnce) {
  auto a = alert("A");
  a->show();
  a->show();
  pump();
  a->show();
  EXPECT_EQ(JWAlertView::sharedQueue(), (Alerts{a}));
  EXPECT_TRUE(a->isVisible());
}

// Three alerts queued, the first in its transition in or out, for every
// transition style: afterwards nothing is queued or shown, nobody was
// dismissed twice, the transitions end without effect and nothing holds on.
TEST_F(AlertTest, ClearingTheQueueMidTransitionLeavesNothingAndDismissesNoneTwice) {
  for (bool outgoing : {false, true}) {
    for (int style = 0; style <= 4; ++style) {
      SCOPED_TRACE(std::string(outgoing ? "going out" : "coming in") + ", style " + std::to_string(style));
      // A new log for every round, because it tells alerts apart by raw address and a later alert
      // may be given the address of a freed one.
      AlertEvents events;
      std::weak_ptr<JWAlertView> weak[3];
      {
        auto a = alert("A");
        a->setTransitionStyle(style);
        auto b = alert("B");
        auto c = alert("C");
        a->show();
        // 0.6 s is longer than the slowest entrance (0.5 s, style 3), so A is fully in and showing
        // B starts it on its way out. Without this wait A is still coming in when B and C queue
        // up.
        if (outgoing) advance(0.6);
        b->show();
        c->show();
        advance(0.1);
        ASSERT_TRUE(a->isVisible());
        JWAlertView::clearSharedQueue();
        EXPECT_TRUE(JWAlertView::sharedQueue().empty());
        EXPECT_EQ(JWAlertView::currentAlertView(), nullptr);
        EXPECT_FALSE(JWAlertView::isAnimating());
        EXPECT_EQ(JWAlertView::backgroundWindow(), nullptr);
        for (const auto& x : {a, b, c}) {
          EXPECT_FALSE(x->isVisible());
          EXPECT_EQ(x->alertWindow(), nullptr);
        }
        EXPECT_TRUE(noAlertWindowShown());
        EXPECT_EQ(events.count(QBAlertViewDidDismissNotification, a.get()), 1);
        // Going out, A has already posted its WillDismiss before the clear, so the clear must not
        // post another. Coming in, the clear may be what posts it. Either way the count is one.
        EXPECT_EQ(events.count(QBAlertViewWillDismissNotification, a.get()), 1);
        // B and C only waited in the queue, so they must not be announced as shown when they are
        // thrown out.
        for (const auto& x : {b, c}) EXPECT_EQ(events.count(QBAlertViewWillShowNotification, x.get()), 0);
        // Weak pointers are taken while the locals still own the alerts. When this block ends,
        // only the queue, a pending animation or a completion could keep one alive.
        weak[0] = a, weak[1] = b, weak[2] = c;
      }
      // The log is copied so that notifications arriving in the next second show up as a
      // difference. It stores bare addresses and so does not keep the alerts alive.
      const auto seen = events.log;
      advance(1.0);
      EXPECT_EQ(events.log, seen) << "a transition ended for a cleared alert";
      EXPECT_TRUE(JWAlertView::sharedQueue().empty());
      EXPECT_TRUE(noAlertWindowShown());
      for (const auto& w : weak) EXPECT_TRUE(w.expired()) << "an alert outlived its transitions";
    }
  }
}

// The handler queues B and empties the queue while A's own tap is still being handled. The
// dismissal that follows the tap must cope with A no longer being queued and must not bring B up.
TEST_F(AlertTest, ClearingFromAButtonHandlerLeavesNothingBehind) {
  auto b = alert("B");
  auto a = std::make_shared<JWAlertView>("A", "消息");
  a->addButtonWithTitle("退出", JWAlertViewButtonTypeDefault, [&](JWAlertView&) {
    b->show();
    JWAlertView::clearSharedQueue();
  });
  a->show();
  pump();
  tapButton(*a, 0);
  advance(1.0);
  EXPECT_TRUE(JWAlertView::sharedQueue().empty());
  EXPECT_FALSE(JWAlertView::isAnimating());
  EXPECT_FALSE(b->isVisible());
  EXPECT_EQ(JWAlertView::backgroundWindow(), nullptr);

  // The queue works as before afterwards.
  auto c = alert("C");
  c->show();
  pump();
  EXPECT_TRUE(c->isVisible());
}

// The expected frames follow from a few steps. Two buttons share a row: 10 + 125 + 10 puts the
// second at 145. Stacked buttons are 54 apart (44 high plus 10), and a cancel button at the end
// gets 5 more: 204 + 54 + 5 = 263, against 258 for a default one. Leaving out the message takes 90
// off both the height (207 to 117) and the first button's y (150 to 60).
TEST_F(AlertTest, BoxHeightAndButtonFramesFollowTheContentStyle) {
  const std::vector<alerttest::LayoutCase> cases = {
      {"message, two buttons",
       [] { return std::make_shared<JWAlertView>("标题", "消息"); },
       {2, 0},
       207,
       {{10, 150, 125, 44}, {145, 150, 125, 44}}},
      {"no message, one button",
       [] { return std::make_shared<JWAlertView>("标题", ""); },
       {0},
       117,
       {{10, 60, 260, 44}}},
      {"three stacked, cancel last",
       [] { return std::make_shared<JWAlertView>("标题", "消息"); },
       {0, 1, 2},
       207,
       {{10, 150, 260, 44}, {10, 204, 260, 44}, {10, 263, 260, 44}}},
      {"three stacked, default last",
       [] { return std::make_shared<JWAlertView>("标题", "消息"); },
       {2, 1, 0},
       207,
       {{10, 150, 260, 44}, {10, 204, 260, 44}, {10, 258, 260, 44}}},
      {"no buttons", [] { return std::make_shared<JWAlertView>("标题", "消息"); }, {}, 207, {}},
      {"e-mail",
       [] { return std::make_shared<JWAlertView>("验证邮件", "已发送至", "a@quelmo.cn"); },
       {0},
       207,
       {{10, 150, 260, 44}}},
  };
  // advance() belongs to the fixture and checkLayout() is a free function, so the clock is passed
  // in as a lambda.
  alerttest::checkLayout(cases, [this](double seconds) { advance(seconds); });
}

TEST_F(AlertTest, ButtonsWearTheirTypesPicture) {
  // Type 9 stands for a value with no picture of its own: it falls back to the green button, as
  // type 0 does.
  const std::pair<int, const char*> cases[] = {{0, "btn_green.png"}, {1, "QBAlertView.bundle/button-destructive"},
                                               {2, "btn_normal.png"}, {3, "btn_buy.png"},
                                               {4, "btn_sell.png"},   {9, "btn_green.png"}};
  auto a = std::make_shared<JWAlertView>("标题", "消息");
  for (const auto& [type, name] : cases) a->addButtonWithTitle(name, type, nullptr);
  a->show();
  pump();
  ASSERT_EQ(a->buttons().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& button = a->buttons()[i];
    EXPECT_EQ(button->backgroundImageForState(ControlStateNormal).qimage(), Image::named(cases[i].second).qimage())
        << cases[i].second;
    // The tag is the button's index in the order of adding, whatever its type.
    EXPECT_EQ(button->tag(), std::int64_t(i));
    EXPECT_EQ(button->titleColorForState(ControlStateNormal), Color::whiteColor());
  }
  EXPECT_EQ(a->buttons()[1]->backgroundImageForState(ControlStateHighlighted).qimage(),
            Image::named("QBAlertView.bundle/button-destructive-d").qimage());
}

// A transition style with its durations in seconds. An entrance of 0 means the show completes
// without a timed animation.
struct TransitionCase {
  int style;
  double in;
  double out;
};

// Each end is bracketed by 0.03 s on either side. For style 3, in 0.5 s: 0.25 + 0.22 = 0.47 s
// finds no DidShow yet, and 0.06 s later, at 0.53 s, there is exactly one. Its 0.35 s way out is
// checked in the same way at 0.32 and 0.38 s.
TEST_F(AlertTest, EachTransitionTakesItsTimeInAndOut) {
  const TransitionCase cases[] = {{0, 0.3, 0.3}, {1, 0.3, 0.3}, {2, 0, 0.25}, {3, 0.5, 0.35}, {4, 0.4, 0.3}};
  for (const auto& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    AlertEvents events;
    auto a = alert("A");
    a->setTransitionStyle(c.style);
    a->show();
    if (c.in > 0) {
      advance(c.in / 2);
      const View& box = *a->containerView();
      // The model state already holds the final place while the presentation state holds what is
      // drawn now, so they differ only while the box is moving.
      EXPECT_NE(box.presentationState(), box.modelState()) << "the box is on its way in";
      advance(c.in / 2 - 0.03);
      EXPECT_EQ(events.count(QBAlertViewDidShowNotification, a.get()), 0);
    }
    advance(0.06);
    EXPECT_EQ(events.count(QBAlertViewDidShowNotification, a.get()), 1);
    EXPECT_EQ(a->containerView()->presentationState(), a->containerView()->modelState());
    EXPECT_FALSE(JWAlertView::isAnimating());

    tapButton(*a, 0);
    advance(c.out - 0.03);
    EXPECT_EQ(events.count(QBAlertViewDidDismissNotification, a.get()), 0);
    EXPECT_TRUE(JWAlertView::isAnimating());
    advance(0.06);
    EXPECT_EQ(events.count(QBAlertViewDidDismissNotification, a.get()), 1);
    EXPECT_TRUE(JWAlertView::sharedQueue().empty());
    // Gives the dimming window time to finish its own 0.3 s fade, which can outlast a shorter
    // transition such as style 2's 0.25 s, before the next style starts.
    advance(0.3);
  }
}

// Resetting the transition stops the box where it is meant to be and lets
// the show (or the dismissal) finish at once, in every style.
TEST_F(AlertTest, ResettingTheTransitionFinishesItAtOnce) {
  for (int style = 0; style <= 4; ++style) {
    SCOPED_TRACE("style " + std::to_string(style));
    AlertEvents events;
    auto a = alert("A");
    a->setTransitionStyle(style);
    a->show();
    // Well short of the quickest timed entrance (0.3 s), so what follows is the reset's doing and
    // not the clock's.
    advance(0.05);
    const View& box = *a->containerView();
    // Style 2 comes in without an animation, so there is no difference to see on the way in; its
    // fade out is still reset below.
    if (style != 2) {
      ASSERT_NE(box.presentationState(), box.modelState()) << "on its way in";
    }
    a->resetTransition();
    EXPECT_EQ(box.presentationState(), box.modelState());
    advance(0.02);  // the completion runs on the next pass of the main queue
    EXPECT_EQ(events.count(QBAlertViewDidShowNotification, a.get()), 1);
    EXPECT_FALSE(JWAlertView::isAnimating());
    EXPECT_TRUE(a->isVisible());

    // The same again on the way out: the reset has to complete the dismissal, not put the alert
    // back.
    tapButton(*a, 0);
    advance(0.05);
    EXPECT_TRUE(JWAlertView::isAnimating());
    a->resetTransition();
    advance(0.02);
    EXPECT_EQ(events.count(QBAlertViewDidDismissNotification, a.get()), 1);
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(JWAlertView::sharedQueue().empty());
    advance(0.5);
  }
  // With no transition running it changes nothing.
  auto idle = alert("B");
  idle->show();
  advance(0.5);
  idle->resetTransition();
  advance(0.1);
  EXPECT_TRUE(idle->isVisible());
}

TEST_F(AlertTest, TheDimmingWindowLiesJustUnderTheAlertAndFadesIn) {
  auto a = alert("A");
  a->setBackgroundStyle(JWAlertViewBackgroundStyleSolid);
  a->show();
  // Both windows exist as soon as show() returns, before any time passes; only the dimming's alpha
  // is animated.
  ASSERT_NE(JWAlertView::backgroundWindow(), nullptr);
  ASSERT_NE(a->alertWindow(), nullptr);
  EXPECT_EQ(JWAlertView::backgroundWindow()->windowLevel(), 1998);
  EXPECT_EQ(a->alertWindow()->windowLevel(), 1999);
  EXPECT_LT(a->alertWindow()->windowLevel(), kWindowLevelAlert);
  advance(0.15);
  const double alpha = JWAlertView::backgroundWindow()->presentationState().alpha;
  EXPECT_GT(alpha, 0.2);
  EXPECT_LT(alpha, 0.8);
  advance(0.2);
  EXPECT_EQ(JWAlertView::backgroundWindow()->presentationState().alpha, 1);
  // A tap beside the box lands on the alert, not on what lies below.
  EXPECT_EQ(Window::windowAtScreenPoint({5, 100}), a->alertWindow().get());
}

// The desktop's Escape is the alert's cancel button, pressed as a finger
// presses it: the one titled "取消", else one that only closes the alert;
// an alert whose every button acts stays for the user's choice.
TEST_F(AlertTest, EscapePressesTheCancelButton) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, bool>> buttons;  // title, has a handler
    int pressed;                                        // -1: none
  };
  const Case cases[] = {
      {"confirmation", {{"取消", true}, {"确定", true}}, 0},
      {"cancel second", {{"确定", true}, {"取消", false}}, 1},
      {"a call or I know", {{"致电客服", true}, {"我知道了", false}}, 1},
      {"back or retry", {{"返回", true}, {"重试", false}}, 1},
      {"every button acts", {{"启用实时行情", true}, {"设置密码", true}}, -1},
  };
  uitest::HostDriver driver;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Collects the indices of the handlers that ran, in order, so a double press would show up as
    // well as a wrong one.
    std::vector<int> ran;
    auto a = std::make_shared<JWAlertView>("标题", "消息");
    for (std::size_t i = 0; i < c.buttons.size(); ++i) {
      JWAlertView::Handler handler;
      if (c.buttons[i].second) handler = [&ran, i](JWAlertView&) { ran.push_back(int(i)); };
      // The first button gets the cancel type whatever its title. In "cancel second" that is "确定",
      // yet Escape must press "取消" at index 1, which shows that the title counts for more than the
      // type.
      a->addButtonWithTitle(c.buttons[i].first, i == 0 ? JWAlertViewButtonTypeCancel : 0, handler);
    }
    a->show();
    advance(0.3);
    driver.type("1");  // typing reaches no screen under the alert, and shuts nothing
    EXPECT_TRUE(a->isVisible());
    driver.key(Qt::Key_Escape);
    advance(0.3);
    // No button qualified, so the alert stays up and has to be cleared by hand; otherwise the next
    // case would start behind it in the queue.
    if (c.pressed < 0) {
      EXPECT_TRUE(a->isVisible());
      EXPECT_TRUE(ran.empty());
      JWAlertView::clearSharedQueue();
      advance(0.3);
      continue;
    }
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(JWAlertView::sharedQueue().empty());
    const bool handled = c.buttons[std::size_t(c.pressed)].second;
    EXPECT_EQ(ran, handled ? std::vector<int>{c.pressed} : std::vector<int>{});
  }
}

}  // namespace

namespace {

// How the keys are pressed on an alert, each as the desktop sends it.
enum class AlertKeys { Escape, Return, KeypadEnter, Space, TabReturn };

const char* alertKeysName(AlertKeys keys) {
  switch (keys) {
    case AlertKeys::Escape: return "Escape";
    case AlertKeys::Return: return "Return";
    case AlertKeys::KeypadEnter: return "keypad Enter";
    case AlertKeys::Space: return "Space";
    case AlertKeys::TabReturn: return "Tab then Return";
  }
  // Reached only for a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a new one is not handled.
  return "";
}

void pressAlertKeys(uitest::HostDriver& driver, AlertKeys keys) {
  switch (keys) {
    case AlertKeys::Escape: driver.key(Qt::Key_Escape); break;
    case AlertKeys::Return: driver.key(Qt::Key_Return); break;
    // Qt reports the keypad's Enter as Key_Enter with the keypad modifier, a different key from
    // Key_Return, so it needs a case of its own.
    case AlertKeys::KeypadEnter: driver.key(Qt::Key_Enter, Qt::KeypadModifier); break;
    case AlertKeys::Space: driver.type(" "); break;
    case AlertKeys::TabReturn:
      driver.key(Qt::Key_Tab);
      driver.key(Qt::Key_Return);
      break;
  }
}

}  // namespace

// A one-button alert (as the login's "用户名或密码错误": one button that acts)
// closes on every key a desktop user closes a dialog with; a two-button one
// takes Return, keypad Enter and Space for its default (confirming) button,
// Escape for its cancel button, and Tab moves to the other before Return.
TEST_F(AlertTest, TheKeysADesktopUserClosesADialogWithPressItsButtons) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, int>> buttons;  // title, type; each has a handler
    AlertKeys keys;
    int pressed;
  };
  // The only button has a handler and is not titled "取消", but Escape must still press it. That
  // differs from the two-button alert whose buttons both act, which Escape leaves open.
  const std::vector<std::pair<std::string, int>> one = {{"确定", JWAlertViewButtonTypeCancel}};
  const std::vector<std::pair<std::string, int>> two = {{"取消", JWAlertViewButtonTypeCancel},
                                                        {"确定", JWAlertViewButtonTypeDefault}};
  // With two buttons the ring starts on index 1, so Return, keypad Enter and Space give 1. Tab
  // moves it to 0 and the Return after it presses 0. With one button Tab has nowhere else to go,
  // so the answer stays 0.
  const Case cases[] = {
      {"one", one, AlertKeys::Escape, 0},      {"one", one, AlertKeys::Return, 0},
      {"one", one, AlertKeys::KeypadEnter, 0}, {"one", one, AlertKeys::Space, 0},
      {"one", one, AlertKeys::TabReturn, 0},   {"two", two, AlertKeys::Escape, 0},
      {"two", two, AlertKeys::Return, 1},      {"two", two, AlertKeys::KeypadEnter, 1},
      {"two", two, AlertKeys::Space, 1},       {"two", two, AlertKeys::TabReturn, 0},
  };
  uitest::HostDriver driver;
  // A screen below with a field that has the keys: nothing reaches it, and it
  // has them again once the alert is gone.
  auto window = std::make_shared<Window>(Screen::bounds());
  auto field = std::make_shared<TextField>(Rect{10, 100, 200, 30});
  window->addSubview(field);
  window->makeKeyAndVisible();
  ASSERT_TRUE(field->becomeFirstResponder());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " button(s), " + alertKeysName(c.keys));
    std::vector<int> ran;
    auto a = std::make_shared<JWAlertView>("", "用户名或密码错误");
    a->setCornerRadius(8);
    for (std::size_t i = 0; i < c.buttons.size(); ++i)
      a->addButtonWithTitle(c.buttons[i].first, c.buttons[i].second,
                            [&ran, i](JWAlertView&) { ran.push_back(int(i)); });
    a->show();
    advance(0.3);
    ASSERT_TRUE(a->isVisible());
    // The default button wears the ring from the start.
    ASSERT_EQ(a->keyFocusButtonIndex(), std::optional<std::size_t>(c.buttons.size() - 1));
    // In both sets the default is the last button, index 0 of one or 1 of two, which is why back()
    // is the one to check.
    EXPECT_TRUE(a->buttons().back()->showsFocusRing());
    pressAlertKeys(driver, c.keys);
    advance(0.4);
    EXPECT_EQ(ran, std::vector<int>{c.pressed});
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(JWAlertView::sharedQueue().empty());
    EXPECT_EQ(field->text(), "") << "no key reached the screen below";
    EXPECT_TRUE(field->isFirstResponder()) << "the field below keeps its keys";
  }
  // Shows that the field really receives typing again, not just that it still reports itself as
  // first responder.
  driver.type("1");
  EXPECT_EQ(field->text(), "1");
  field->resignFirstResponder();
}

// A Return held down repeats: its repeats do not answer a question the first
// press raised, and the ring follows Tab, seen on the picture.
TEST_F(AlertTest, AHeldReturnAnswersNothingAndTheRingFollowsTab) {
  uitest::HostDriver driver;
  int cancelled = 0, confirmed = 0;
  auto a = std::make_shared<JWAlertView>("订单明细", "确认下单?");
  a->addButtonWithTitle("取消", JWAlertViewButtonTypeCancel, [&](JWAlertView&) { ++cancelled; });
  a->addButtonWithTitle("确定", JWAlertViewButtonTypeDefault, [&](JWAlertView&) { ++confirmed; });
  a->show();
  advance(0.3);
  // The last argument marks the event as an auto-repeat, which is what the keyboard sends while a
  // key is held. sendEvent() delivers before it returns, so an event on the stack is enough.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
  QCoreApplication::sendEvent(&driver.widget(), &repeat);
  QKeyEvent spaceRepeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
  QCoreApplication::sendEvent(&driver.widget(), &spaceRepeat);
  advance(0.4);
  EXPECT_TRUE(a->isVisible());
  // The sum covers both buttons: a repeat may neither confirm nor cancel.
  EXPECT_EQ(confirmed + cancelled, 0);

  // The ring on the picture: blue along the button's edge, white inside it.
  auto ringBlue = [&](std::size_t index) {
    // Samples the button's top edge at its middle, 1 point down for the ring and 2.5 points down
    // for the white line inside it. The blue is judged by its lead over red and green, so small
    // differences in shade do not matter.
    const auto& button = *a->buttons()[index];
    const QImage picture = driver.picture();
    const Point edge = button.convertPointToView({button.bounds().midX(), 1}, nullptr);
    const Point inside = button.convertPointToView({button.bounds().midX(), 2.5}, nullptr);
    const QColor c = picture.pixelColor(int(edge.x), int(edge.y));
    const QColor w = picture.pixelColor(int(inside.x), int(inside.y));
    return c.blue() > c.red() + 80 && c.blue() > c.green() + 30 && std::min({w.red(), w.green(), w.blue()}) > 230;
  };
  EXPECT_TRUE(ringBlue(1));
  EXPECT_FALSE(ringBlue(0));
  driver.key(Qt::Key_Tab);
  EXPECT_EQ(a->keyFocusButtonIndex(), std::optional<std::size_t>(0));
  EXPECT_TRUE(ringBlue(0));
  EXPECT_FALSE(ringBlue(1));
  // Qt reports Shift+Tab as Key_Backtab. From index 0 of two it leads back to 1.
  driver.key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(a->keyFocusButtonIndex(), std::optional<std::size_t>(1));
  // A fresh press, not a repeat, so this one does answer, and for the button that wears the ring.
  driver.key(Qt::Key_Return);
  advance(0.4);
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(cancelled, 0);
  EXPECT_FALSE(a->isVisible());
}
