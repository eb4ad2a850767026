// The desktop's wheel over views that do not take it themselves: a turn is
// a drag in its direction on the picture, and fine turns (a high-resolution
// wheel, a touchpad) add up to one rather than landing as taps.

#include <gtest/gtest.h>

#include <QWheelEvent>

#include <memory>

#include "tests/ui/support/UiTest.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/HostWidget.h"
#include "ui/uikit/ScrollView.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

// The test's manual clock, but every reading of it comes a millisecond
// after the one before, as time passes while the desktop's events are
// handled; calls are scheduled on the manual clock, so advance() runs them.
class CreepingClock : public platform::Clock {
 public:
  explicit CreepingClock(std::shared_ptr<platform::ManualClock> base) : base_(std::move(base)) {}
  WallTime wallNow() const override { return base_->wallNow() + creep_; }
  MonoTime monotonicNow() const override {
    creep_ += std::chrono::milliseconds(1);
    return base_->monotonicNow() + creep_;
  }
  Ticket schedule(MonoTime deadline, Fire fire) override { return base_->schedule(deadline - creep_, std::move(fire)); }
  void cancel(Ticket ticket) override { base_->cancel(ticket); }

 private:
  std::shared_ptr<platform::ManualClock> base_;
  mutable Duration creep_{};
};

class HostWidgetWheelTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    host_ = std::make_unique<HostWidget>(uikit::Screen::bounds().size, 1.0);
    window_ = std::make_shared<Window>(uikit::Screen::bounds());
    // A band that scrolls sideways, with a button on its content.
    band_ = std::make_shared<ScrollView>(Rect{0, 100, 320, 44});
    band_->setContentSize({900, 0});
    button_ = std::make_shared<Button>(Rect{0, 0, 900, 44});
    button_->addTarget([this](Control&) { ++presses_; }, ControlEventTouchUpInside);
    band_->addSubview(button_);
    window_->addSubview(band_);
    window_->makeKeyAndVisible();
    pump();
  }
  void TearDown() override {
    window_.reset();
    host_.reset();
    UiTest::TearDown();
  }
  void wheel(Point at, QPoint angle, QPoint pixels = {}) {
    const QPointF p(at.x, at.y);
    QWheelEvent event(p, host_->mapToGlobal(p), pixels, angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(host_.get(), &event);
    pump();
  }

  std::unique_ptr<HostWidget> host_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<ScrollView> band_;
  std::shared_ptr<Button> button_;
  int presses_ = 0;
};

}  // namespace

TEST_F(HostWidgetWheelTest, FineTurnsAddUpToADragAndNeverPress) {
  struct Case {
    const char* what;
    QPoint angle, pixels;
    int turns;
    double lowest, highest;  // where the band may come to rest
  };
  for (const Case& c : {
           Case{"whole notches", {-120, 0}, {}, 2, 60, 60},
           Case{"eighths of a notch", {-15, 0}, {}, 16, 48, 64},
           Case{"a touchpad's pixels", {-12, 0}, {-3, 0}, 20, 48, 60},
       }) {
    SCOPED_TRACE(c.what);
    band_->setContentOffset({0, 0});
    const int pressedBefore = presses_;
    for (int turn = 0; turn < c.turns; ++turn) wheel(uitest::centreOnScreen(*band_), c.angle, c.pixels);
    advance(2);
    EXPECT_EQ(presses_, pressedBefore) << "no turn is a tap";
    EXPECT_FALSE(button_->isHighlighted());
    EXPECT_GE(band_->contentOffset().x, c.lowest);
    EXPECT_LE(band_->contentOffset().x, c.highest);
    EXPECT_EQ(band_->contentOffset().y, 0);
    // Turned back as far, it comes back to its start.
    const QPoint back(-c.angle.x(), -c.angle.y()), backPixels(-c.pixels.x(), -c.pixels.y());
    for (int turn = 0; turn < c.turns; ++turn) wheel(uitest::centreOnScreen(*band_), back, backPixels);
    advance(2);
    EXPECT_EQ(presses_, pressedBefore);
    EXPECT_NEAR(band_->contentOffset().x, 0, 1e-6);
  }
  // A click is still a press.
  const int before = presses_;
  touches().tap(uitest::centreOnScreen(*band_));
  EXPECT_EQ(presses_, before + 1);
}

// However long the desktop takes over one turn, the turn is a drag without
// speed: the band moves as far as the turn and no farther.
TEST_F(HostWidgetWheelTest, ANotchMovesItsLengthAndNoMoreWhileTimePasses) {
  const auto manual = clock_;
  platform::setClock(std::make_shared<CreepingClock>(manual));
  wheel(uitest::centreOnScreen(*band_), {-120, 0});
  advance(2);
  EXPECT_NEAR(band_->contentOffset().x, 30, 1e-6);
  EXPECT_FALSE(band_->isDecelerating());
  wheel(uitest::centreOnScreen(*band_), {0, -120}, {});  // along an axis it cannot scroll
  advance(2);
  EXPECT_NEAR(band_->contentOffset().x, 30, 1e-6);
  wheel(uitest::centreOnScreen(*band_), {120, 0});
  advance(2);
  EXPECT_NEAR(band_->contentOffset().x, 0, 1e-6);
  EXPECT_EQ(presses_, 0);
  platform::setClock(manual);
}
