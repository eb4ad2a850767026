#pragma once

// Shared set-up of the UI tests: a headless Qt application, a manual clock,
// a pumped main queue and a 320 × 480 screen at scale 2.

#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>

#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/PumpedMainQueue.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Color.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/TouchDispatcher.h"
#include "ui/uikit/View.h"

namespace uitest {

inline QApplication& application() {
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "quelmo-test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    clock_ = std::make_shared<platform::ManualClock>();
    previousClock_ = platform::setClock(clock_);
    main_ = platform::PumpedMainQueue::create();
    previousMain_ = platform::setMainQueue(main_);
    uikit::Screen::setBounds({320, 480});
    uikit::Screen::setScale(2);
    uikit::Screen::setStatusBarHidden(false);
    uikit::Animator::setAnimationsEnabled(true);
    screens_ = uikit::ScreenRegistry::registered();
    runningAtStart_ = uikit::Animator::runningCount();
  }

  void TearDown() override {
    uikit::TouchDispatcher::instance().cancelAll();
    // What the case left moving ends on its own clock: an animation's end is
    // a timer of this clock, which no later case runs.
    for (int frame = 0; uikit::Animator::runningCount() > runningAtStart_ && frame < 600; ++frame) advance(1.0 / 60);
    main_->runUntilIdle();
    platform::setMainQueue(previousMain_);
    platform::setClock(previousClock_);
    // The makers a case registered point at its own objects.
    uikit::ScreenRegistry::restore(std::move(screens_));
  }

  // Moves time on in frame-sized steps, running what falls due on the main
  // queue. Whole nanoseconds, so that steps add up to exactly the total.
  void advance(double seconds, double step = 1.0 / 60) {
    main_->runUntilIdle();
    const auto total = std::chrono::nanoseconds(std::llround(seconds * 1e9));
    const auto stride = std::chrono::nanoseconds(std::max<long long>(1, std::llround(step * 1e9)));
    for (auto done = std::chrono::nanoseconds(0); done < total;) {
      const auto by = std::min(stride, total - done);
      // Half a nanosecond more, so the clock's rounding down lands on `by` exactly.
      clock_->advance(platform::Seconds((double(by.count()) + 0.5) * 1e-9));
      main_->runUntilIdle();
      done += by;
    }
  }
  void pump() { main_->runUntilIdle(); }
  // Turns the main queue until `predicate` holds, for at most `bound` of real
  // time: what it waits for comes from other threads (a broker, a server).
  bool waitFor(const std::function<bool()>& predicate, platform::Seconds bound = std::chrono::seconds(10)) {
    return main_->runUntil(predicate, bound);
  }

  static uikit::TouchDispatcher& touches() { return uikit::TouchDispatcher::instance(); }

  std::shared_ptr<platform::ManualClock> clock_;
  std::shared_ptr<platform::PumpedMainQueue> main_;

 private:
  std::shared_ptr<platform::Clock> previousClock_;
  std::shared_ptr<platform::MainQueue> previousMain_;
  uikit::ScreenRegistry::Makers screens_;
  std::size_t runningAtStart_ = 0;
};

// The middle of a view in screen points, where a tap on it lands (every
// window in these tests sits at the screen's origin).
inline uikit::Point centreOnScreen(const uikit::View& view) {
  const uikit::Rect b = view.bounds();
  return view.convertPointToView({b.midX(), b.midY()}, nullptr);
}

// Colour components as 0 to 255 integers, for pixel checks.
struct Rgb {
  int r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline Rgb rgbAt(const uikit::Image& image, int x, int y) {
  const auto c = image.pixelColor(x, y);
  return {int(c.red * 255 + 0.5), int(c.green * 255 + 0.5), int(c.blue * 255 + 0.5)};
}
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}
// A colour as it lands on an opaque picture.
inline Rgb rgbOf(const uikit::Color& c) {
  return {int(c.red * 255 + 0.5), int(c.green * 255 + 0.5), int(c.blue * 255 + 0.5)};
}
// The colour at a point of `view` in a picture of the screen at `scale`.
inline Rgb colourAt(const uikit::Image& shot, const uikit::View& view, uikit::Point point, double scale = 2) {
  const uikit::Point p = view.convertPointToView(point, nullptr);
  return rgbAt(shot, int(p.x * scale), int(p.y * scale));
}
inline bool near(const Rgb& a, const Rgb& b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

}  // namespace uitest
