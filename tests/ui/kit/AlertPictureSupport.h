#pragma once

// What the alert picture tests share: an alert shown over a plain light
// screen, rendered headless to PNG (kept under the test home with
// QUELMO_KEEP_TEST_HOME set), and readers of the pixels that carry meaning.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "tests/support/TestHome.h"
#include "tests/ui/support/UiTest.h"
#include "ui/kit/JWAlertView.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/Window.h"

namespace alertpicture {

using uikit::Color;
using uikit::Image;
using uikit::Point;
using uikit::Rect;
using uikit::Screen;
using uikit::View;
using uikit::Window;
using uitest::Rgb;
using uitest::rgbAt;

inline constexpr double kScale = 2;
inline const Rgb kBox{223, 235, 252};
inline const Rgb kTitleBar{192, 208, 231};

class AlertPictureTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // A plain light screen behind, so the dimming shows.
    app_ = std::make_shared<Window>(Screen::bounds());
    app_->setBackgroundColor(Color::rgb(255, 255, 255));
    app_->makeKeyAndVisible();
  }
  void TearDown() override {
    JWAlertView::clearSharedQueue();
    advance(1.0);
    app_.reset();
    UiTest::TearDown();
  }

  Image render(const std::shared_ptr<JWAlertView>& alert, const std::string& name) {
    alert->show();
    advance(0.6);
    const Image screen = Window::screenImage(kScale);
    EXPECT_TRUE(screen.writePng((folder_ / (name + ".png")).string()));
    return screen;
  }

  // A point of the box, in pixels of the screen image.
  static std::pair<int, int> inBox(const JWAlertView& alert, double x, double y) {
    const View& box = *alert.containerView();
    const Point p = box.convertPointToView({x, y}, nullptr);
    return {int(p.x * kScale), int(p.y * kScale)};
  }
  static Rgb boxPixel(const Image& screen, const JWAlertView& alert, double x, double y) {
    const auto [px, py] = inBox(alert, x, y);
    return rgbAt(screen, px, py);
  }
  // Some pixel of a view's area comes within `tolerance` of `colour`.
  static bool shows(const Image& screen, const View& view, Rgb colour, int tolerance = 24) {
    const Rect r = view.convertRectToView(view.bounds(), nullptr);
    for (int y = int(r.minY() * kScale); y < int(r.maxY() * kScale); ++y) {
      for (int x = int(r.minX() * kScale); x < int(r.maxX() * kScale); ++x) {
        if (uitest::near(rgbAt(screen, x, y), colour, tolerance)) return true;
      }
    }
    return false;
  }

  static std::shared_ptr<JQHOrder> order(int side) {
    auto stock = std::make_shared<JQStock>();
    stock->setCode("00700");
    auto o = std::make_shared<JQHOrder>();
    o->setStock(stock);
    o->setName("腾讯控股");
    o->setSide(side);
    o->setQuantity(200);
    o->setPrice(JQFiveZero(32060000));
    return o;
  }

  // Checks every alert shares: its title bar, its box, the dimming round it.
  void checkFrame(const Image& screen, const JWAlertView& alert, bool radial) {
    EXPECT_TRUE(uitest::near(boxPixel(screen, alert, 12, 42), kTitleBar)) << boxPixel(screen, alert, 12, 42);
    const double h = alert.containerView()->bounds().height();
    EXPECT_TRUE(uitest::near(boxPixel(screen, alert, 272, h - 4), kBox)) << boxPixel(screen, alert, 272, h - 4);
    const Rgb side = rgbAt(screen, 4 * kScale, 300 * kScale);
    const Rgb corner = rgbAt(screen, 4 * kScale, 470 * kScale);
    if (radial) {
      EXPECT_LT(corner.r + 40, side.r) << "the shade darkens towards the edges: " << corner << " " << side;
      EXPECT_LT(side.r, 235) << side;
    } else {
      EXPECT_TRUE(uitest::near(side, {128, 128, 128}, 4)) << side;
      EXPECT_TRUE(uitest::near(corner, {128, 128, 128}, 4)) << corner;
    }
  }

  std::shared_ptr<Window> app_;
  std::filesystem::path folder_ = testsupport::freshFolder("alert-pictures");
};

// The colour family of a button's face.
inline bool green(Rgb c) { return c.g > c.r + 40 && c.g > c.b + 40; }
inline bool grey(Rgb c) { return std::abs(c.r - c.b) < 40 && c.b > 100 && c.b < 200 && std::abs(c.r - c.g) < 20; }
inline bool blue(Rgb c) { return c.b > c.r + 100; }
inline bool orange(Rgb c) { return c.r > c.g + 60 && c.g > c.b + 40; }

}  // namespace alertpicture
