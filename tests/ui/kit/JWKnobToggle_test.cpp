/*
 * Checks two sliding controls built on the same toggle: a switch with ON and OFF titles, and a
 * two-part segment that lights the title under its knob. A touch or setOn changes the state and
 * the knob's model frame at once, while titles, colours and the action wait for the animation's
 * end. Tests therefore move the clock by hand and look before and after that moment. The receiver
 * samples the control when the action arrives, so its lists show the order of those changes.
 */
#include "ui/kit/JWKnobToggle.h"

#include <gtest/gtest.h>

#include "tests/support/TestHome.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/kit/JWControlsArtwork.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

struct Receiver {
  // Not owned. It must point to a living control whenever an action can arrive, and make() moves
  // it to the control built last.
  JWKnobToggle* control = nullptr;
  std::vector<bool> states;  // the control's state at each action
  std::vector<View*> senders;
  std::vector<Color> offTitleColours;
  void toggled(View* sender) {
    senders.push_back(sender);
    states.push_back(control->on());
    offTitleColours.push_back(control->offTitleLabel()->textColor());
  }
};

class KnobTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    window_ = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window_->setBackgroundColor(Color::rgb(30, 33, 39));
    window_->makeKeyAndVisible();
    receiver_ = std::make_shared<Receiver>();
  }
  template <typename T>
  std::shared_ptr<T> make(const Rect& frame) {
    // addTarget also puts the control into the view given as its third argument, so nothing here
    // calls addSubview. The window then shares ownership with the caller.
    auto control = std::make_shared<T>(frame);
    receiver_->control = control.get();
    control->addTarget(receiver_, &Receiver::toggled, window_.get());
    return control;
  }
  std::shared_ptr<Window> window_;
  std::shared_ptr<Receiver> receiver_;
};

const Color kGrey = Color::rgb(112, 120, 139);
const Color kLight = Color::rgb(217, 217, 217);

TEST_F(KnobTest, SwitchIsBuiltOnWithItsOnTitle) {
  auto sw = make<JWSwith>({100, 100, 67, 24});
  EXPECT_EQ(sw->superview(), window_.get());
  EXPECT_TRUE(sw->on());
  EXPECT_EQ(sw->button()->frame(), (Rect{0, 0, 67, 24}));
  // The knob is 22 square with a margin of 1: it ends at 44 + 22 = 66 of 67 when on and starts at
  // 1 when off.
  EXPECT_EQ(sw->onFrame(), (Rect{44, 1, 22, 22}));
  EXPECT_EQ(sw->offFrame(), (Rect{1, 1, 22, 22}));
  EXPECT_EQ(sw->movingImageView()->frame(), sw->onFrame());
  EXPECT_FALSE(sw->movingImageView()->isUserInteractionEnabled());
  EXPECT_EQ(sw->onTitleLabel()->text(), "ON");
  EXPECT_FALSE(sw->onTitleLabel()->isHidden());
  EXPECT_EQ(sw->offTitleLabel()->text(), "OFF");
  EXPECT_TRUE(sw->offTitleLabel()->isHidden());
  EXPECT_EQ(sw->onTitleLabel()->frame(), (Rect{10, 4, 67, 24}));
  // The width of 57 is 67 - 10, so the right-aligned OFF ends 10 points before the edge, mirroring
  // the 10 points ON starts from the left.
  EXPECT_EQ(sw->offTitleLabel()->frame(), (Rect{0, 0, 57, 24}));
  EXPECT_EQ(sw->onTitleLabel()->textColor(), kGrey);
  EXPECT_EQ(sw->offTitleLabel()->textAlignment(), TextAlignment::Right);
  // Order of subviews: button, knob, on title, off title.
  ASSERT_EQ(sw->subviews().size(), 4u);
  EXPECT_EQ(sw->subviews()[0].get(), sw->button());
  EXPECT_EQ(sw->subviews()[1].get(), sw->movingImageView());
}

TEST_F(KnobTest, ATouchTogglesAndTheActionFollowsTheKnob) {
  auto sw = make<JWSwith>({100, 100, 67, 24});
  touches().tap({130, 112});
  EXPECT_FALSE(sw->on());
  EXPECT_EQ(sw->movingImageView()->frame(), sw->offFrame());  // where it is going
  // Nothing has been sent at 0.25 seconds, and other tests find the action after 0.31, so the
  // animation ends between the two. A changed duration breaks these waits.
  advance(0.25);
  EXPECT_TRUE(receiver_->states.empty());
  EXPECT_FALSE(sw->onTitleLabel()->isHidden());  // the labels follow at the end
  advance(0.1);
  EXPECT_EQ(receiver_->states, (std::vector<bool>{false}));
  // The sender is the inner button, not the toggle, so a receiver cannot compare it with the
  // control.
  EXPECT_EQ(receiver_->senders, (std::vector<View*>{sw->button()}));
  EXPECT_TRUE(sw->onTitleLabel()->isHidden());
  EXPECT_FALSE(sw->offTitleLabel()->isHidden());
  // Equal presentation and model states mean no animation is still moving the knob.
  EXPECT_EQ(sw->movingImageView()->presentationState(), sw->movingImageView()->modelState());
}

TEST_F(KnobTest, TheSameStateSendsAgainAndTwoQuickTouchesSendTwice) {
  auto sw = make<JWSwith>({100, 100, 67, 24});
  // The control is already on. Setting the same state is no shortcut: it runs the animation and
  // sends the action again.
  sw->setOn(true);
  advance(0.31);
  EXPECT_EQ(receiver_->states, (std::vector<bool>{true}));

  receiver_->states.clear();
  touches().tap({130, 112});
  // Short enough for the second touch to come while the first knob movement is still running.
  advance(0.1);
  touches().tap({130, 112});
  advance(0.5);
  // Both actions come after the second touch: the state is already back.
  EXPECT_EQ(receiver_->states, (std::vector<bool>{true, true}));
  EXPECT_EQ(sw->movingImageView()->frame(), sw->onFrame());
}

TEST_F(KnobTest, ATargetRegisteredDuringTheAnimationGetsTheAction) {
  // Built without make(), so it has no target when setOn starts the animation. The target added
  // 0.2 seconds later is still called, which shows that targets are looked up at the end.
  auto sw = std::make_shared<JWSwith>(Rect{0, 0, 67, 24});
  sw->setOn(false);
  advance(0.2);
  receiver_->control = sw.get();
  sw->addTarget(receiver_, &Receiver::toggled, window_.get());
  sw->addTarget(receiver_, &Receiver::toggled, window_.get());  // already there: not added twice
  EXPECT_EQ(std::count_if(window_->subviews().begin(), window_->subviews().end(),
                          [&](const auto& v) { return v == sw; }),
            1);
  advance(0.2);
  // One entry, although the target was registered twice.
  EXPECT_EQ(receiver_->states, (std::vector<bool>{false}));
}

TEST_F(KnobTest, ASwitchDroppedDuringItsAnimationIsKeptUntilItEnds) {
  auto sw = make<JWSwith>({0, 0, 67, 24});
  std::weak_ptr<JWSwith> weak = sw;
  sw->setOn(false);
  // The window and the local variable are the two owners in this test, and both let go. The
  // receiver's raw pointer stays valid during the action because the animation still holds the
  // control.
  sw->removeFromSuperview();
  sw.reset();
  EXPECT_FALSE(weak.expired());  // the animation holds it
  advance(0.31);
  EXPECT_EQ(receiver_->states, (std::vector<bool>{false}));
  EXPECT_TRUE(weak.expired());

  // One not held by a shared owner is simply left alone once gone.
  receiver_->states.clear();
  {
    // A stack object has no shared owner the animation could extend. After the block the
    // receiver's pointer dangles, so the test depends on no action arriving.
    JWSwith local(Rect{0, 0, 67, 24});
    receiver_->control = &local;
    local.addTarget(receiver_, &Receiver::toggled, nullptr);
    local.setOn(false);
  }
  advance(0.31);
  EXPECT_TRUE(receiver_->states.empty());
}

TEST_F(KnobTest, SlidingSegmentHighlightsTheSideUnderTheKnob) {
  auto seg = make<JWMovingSeg>({100, 200, 70, 34});
  EXPECT_EQ(seg->onFrame(), (Rect{0, 0, 35, 34}));
  EXPECT_EQ(seg->offFrame(), (Rect{35, 0, 35, 34}));
  EXPECT_EQ(seg->onTitleLabel()->text(), "");
  EXPECT_EQ(seg->offTitleLabel()->text(), "");
  EXPECT_EQ(seg->onTitleLabel()->frame(), seg->onFrame());
  EXPECT_EQ(seg->offTitleLabel()->frame(), seg->offFrame());
  EXPECT_EQ(seg->onTitleLabel()->textColor(), kLight);
  EXPECT_EQ(seg->offTitleLabel()->textColor(), kGrey);
  EXPECT_EQ(seg->onTitleLabel()->font(), Font::boldSystemFont(15));
  seg->setOnTitle("开");
  seg->setOffTitle("关");
  seg->setFont(Font::boldSystemFont(12));
  EXPECT_EQ(seg->offTitleLabel()->font(), Font::boldSystemFont(12));

  // x 130 is 30 points into the segment, on the left half that is already selected. The touch
  // still switches to the other side: any touch toggles, wherever it lands.
  touches().tap({130, 217});
  advance(0.31);
  // The colours change before the action is sent.
  EXPECT_EQ(receiver_->states, (std::vector<bool>{false}));
  EXPECT_EQ(receiver_->offTitleColours, (std::vector<Color>{kLight}));
  EXPECT_EQ(seg->onTitleLabel()->textColor(), kGrey);

  // New colours wait for the next animation's end.
  seg->setHighlightColor(Color::rgb(255, 0, 0));
  EXPECT_EQ(seg->offTitleLabel()->textColor(), kLight);
  seg->setOn(true);
  advance(0.31);
  EXPECT_EQ(seg->onTitleLabel()->textColor(), Color::rgb(255, 0, 0));
  EXPECT_EQ(seg->offTitleLabel()->textColor(), kGrey);

  // Only the sliding segment shows a new knob image.
  const Image blue = Image::named("keyboard_blue.png");
  seg->setMovingImage(blue);
  EXPECT_TRUE(jwartwork::isSameImage(seg->movingImageView()->image(), blue));
  auto sw = make<JWSwith>({0, 0, 67, 24});
  sw->setMovingImage(blue);
  EXPECT_FALSE(jwartwork::isSameImage(sw->movingImageView()->image(), blue));
}

TEST_F(KnobTest, RendersForReview) {
  auto on = make<JWSwith>({20, 100, 67, 24});
  auto off = make<JWSwith>({120, 100, 67, 24});
  off->setOn(false);
  auto seg = make<JWMovingSeg>({20, 150, 70, 34});
  seg->setOnTitle("开");
  seg->setOffTitle("关");
  seg->setFont(Font::boldSystemFont(12));
  // Lets the second switch's knob reach its left end before the screen is captured.
  advance(0.31);
  window_->layoutIfNeeded();
  const Image shot = Window::screenImage(2);
  ASSERT_TRUE(shot.writePng((testsupport::freshFolder("switches") / "switches.png").string()));
  // The knob is light grey at the right end when on, at the left end when off.
  auto light = [&](double x, double y) {
    // Sums the channels against 420. The ON title's grey, 112 + 120 + 139 = 371, stays below that,
    // so a title pixel at the sampled spot is not taken for the knob. The samples at 55 and 12 are
    // the knob's centres, 44 + 11 and 1 + 11.
    const auto c = uitest::rgbAt(shot, int(2 * x), int(2 * y));
    return c.r + c.g + c.b > 3 * 140;
  };
  EXPECT_TRUE(light(20 + 55, 112));
  EXPECT_FALSE(light(20 + 12, 112));
  EXPECT_TRUE(light(120 + 12, 112));
  EXPECT_FALSE(light(120 + 55, 112));
}

}  // namespace
