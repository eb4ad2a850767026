#include "ui/uikit/View.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <numbers>
#include <thread>

#include "tests/support/TestHome.h"
#include "tests/ui/support/UiTest.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using uitest::Rgb;
using uitest::rgbAt;

namespace {

class ViewTest : public uitest::UiTest {};

std::shared_ptr<View> coloured(const Rect& frame, Color colour) {
  auto v = std::make_shared<View>(frame);
  v->setBackgroundColor(colour);
  return v;
}

void expectRect(const Rect& actual, const Rect& expected) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
  EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
  EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
  EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

TEST_F(ViewTest, FrameFollowsCentreBoundsAndTransform) {
  View v(Rect{10.5, 20.25, 100, 50});
  expectRect(v.frame(), {10.5, 20.25, 100, 50});
  EXPECT_EQ(v.center(), (Point{60.5, 45.25}));
  expectRect(v.bounds(), {0, 0, 100, 50});

  v.setTransform(AffineTransform::scale(2, 2));
  expectRect(v.frame(), {-39.5, 20.25 - 25, 200, 100});
  EXPECT_EQ(v.bounds().size, (Size{100, 50}));  // bounds are untouched by the transform

  v.setTransform(AffineTransform::identity());
  v.setBounds({5, 5, 40, 40});  // size change keeps the centre
  expectRect(v.frame(), {40.5, 25.25, 40, 40});
}

TEST_F(ViewTest, AChangeOffTheMainThreadFailsTheTest) {
  auto parent = std::make_shared<View>(Rect{0, 0, 100, 100});
  auto child = std::make_shared<View>(Rect{0, 0, 10, 10});
  parent->addSubview(child);
  child->setFrame({5, 5, 10, 10});
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"frame", [&] { child->setFrame({1, 1, 10, 10}); }}, {"display", [&] { child->setNeedsDisplay(); }},
      {"layout", [&] { child->setNeedsLayout(); }},        {"remove", [&] { child->removeFromSuperview(); }},
      {"add", [&] { parent->addSubview(child); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Caught here instead of failing this test; one change may report more
    // than once (an added view asks for layout too).
    ::testing::TestPartResultArray failures;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
      std::thread(c.change).join();
    }
    ASSERT_GT(failures.size(), 0);
    for (int i = 0; i < failures.size(); ++i)
      EXPECT_NE(
          std::string(failures.GetTestPartResult(i).message()).find("a view change called off the main queue's thread"),
          std::string::npos);
  }
  // On the main thread nothing fails.
  child->setFrame({2, 2, 10, 10});
  parent->addSubview(child);
}

TEST_F(ViewTest, AutoresizingSharesTheChangeAmongFlexibleParts) {
  struct Case {
    unsigned mask;
    Rect expected;  // child of (10, 10, 80, 80) in a parent growing from 100 × 100 to 200 × 150
  };
  const Case cases[] = {
      {AutoresizingNone, {10, 10, 80, 80}},
      {AutoresizingFlexibleWidth, {10, 10, 180, 80}},
      {AutoresizingFlexibleLeftMargin, {110, 10, 80, 80}},
      {AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin, {60, 10, 80, 80}},
      {AutoresizingFlexibleHeight | AutoresizingFlexibleBottomMargin, {10, 10, 80, 80 + 50.0 * 80 / 90}},
      {AutoresizingFlexibleWidth | AutoresizingFlexibleHeight, {10, 10, 180, 130}},
      {AutoresizingFlexibleTopMargin, {10, 60, 80, 80}},
  };
  for (const auto& c : cases) {
    auto parent = std::make_shared<View>(Rect{0, 0, 100, 100});
    auto child = std::make_shared<View>(Rect{10, 10, 80, 80});
    child->setAutoresizingMask(c.mask);
    parent->addSubview(child);
    parent->setFrame({0, 0, 200, 150});
    SCOPED_TRACE(c.mask);
    expectRect(child->frame(), c.expected);
  }
  // Turned off on the parent, nothing moves.
  auto parent = std::make_shared<View>(Rect{0, 0, 100, 100});
  auto child = std::make_shared<View>(Rect{10, 10, 80, 80});
  child->setAutoresizingMask(AutoresizingFlexibleWidth);
  parent->setAutoresizesSubviews(false);
  parent->addSubview(child);
  parent->setFrame({0, 0, 200, 200});
  expectRect(child->frame(), {10, 10, 80, 80});
}

TEST_F(ViewTest, TreeKeepsOneSuperviewAndRefusesCycles) {
  auto a = std::make_shared<View>(), b = std::make_shared<View>(), c = std::make_shared<View>();
  a->addSubview(b);
  b->addSubview(c);
  c->addSubview(a);  // would make a cycle: ignored
  EXPECT_EQ(a->superview(), nullptr);
  a->addSubview(c);  // moves c from b to a
  EXPECT_EQ(c->superview(), a.get());
  EXPECT_TRUE(b->subviews().empty());
  a->sendSubviewToBack(c.get());
  EXPECT_EQ(a->subviews().front(), c);
  c->setTag(7);
  EXPECT_EQ(a->viewWithTag(7), c.get());
  c->removeFromSuperview();
  EXPECT_EQ(a->subviews().size(), 1u);
  EXPECT_EQ(c->superview(), nullptr);
}

TEST_F(ViewTest, LayoutRunsWhenMarkedAndAfterResize) {
  struct Counting : View {
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
  };
  auto v = std::make_shared<Counting>();
  v->layoutIfNeeded();
  EXPECT_EQ(v->layouts, 1);
  v->layoutIfNeeded();
  EXPECT_EQ(v->layouts, 1);  // not marked again
  v->setFrame({0, 0, 10, 10});
  v->layoutIfNeeded();
  EXPECT_EQ(v->layouts, 2);
  v->setCenter({50, 50});  // moving is not resizing
  v->layoutIfNeeded();
  EXPECT_EQ(v->layouts, 2);
}

TEST_F(ViewTest, HitTestingGoesThroughTransformsAndSkipsHiddenAndInert) {
  auto root = std::make_shared<View>(Rect{0, 0, 320, 480});
  // A 100 × 20 bar rotated a quarter turn about its centre at (100, 100): it
  // covers x 90..110, y 50..150 on screen.
  auto rotated = std::make_shared<View>(Rect{50, 90, 100, 20});
  rotated->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
  root->addSubview(rotated);
  auto scaled = std::make_shared<View>(Rect{200, 200, 20, 20});  // doubled about (210, 210): 200..220 → 190..230
  scaled->setTransform(AffineTransform::scale(2, 2));
  root->addSubview(scaled);
  auto hidden = coloured({0, 300, 50, 50}, Color::black());
  hidden->setHidden(true);
  root->addSubview(hidden);
  auto inert = coloured({100, 300, 50, 50}, Color::black());
  inert->setUserInteractionEnabled(false);
  root->addSubview(inert);
  auto faint = coloured({200, 300, 50, 50}, Color::black());
  faint->setAlpha(0.005);
  root->addSubview(faint);
  auto outside = std::make_shared<View>(Rect{0, 400, 20, 20});
  auto sticking = std::make_shared<View>(Rect{30, 0, 20, 20});  // drawn outside its parent, not hit there
  outside->addSubview(sticking);
  root->addSubview(outside);

  EXPECT_EQ(root->hitTest({100, 60}), rotated.get());
  EXPECT_EQ(root->hitTest({140, 100}), root.get());  // inside the unrotated frame, outside the rotated one
  EXPECT_EQ(root->hitTest({192, 192}), scaled.get());
  EXPECT_EQ(root->hitTest({10, 310}), root.get());
  EXPECT_EQ(root->hitTest({110, 310}), root.get());
  EXPECT_EQ(root->hitTest({210, 310}), root.get());
  EXPECT_EQ(root->hitTest({35, 405}), root.get());
  EXPECT_EQ(root->hitTest({-1, 0}), nullptr);

  // A point into the rotated bar and back.
  const Point inBar = root->convertPointToView({100, 60}, rotated.get());
  EXPECT_NEAR(inBar.x, 10, 1e-9);
  EXPECT_NEAR(inBar.y, 10, 1e-9);
  const Point back = rotated->convertPointToView(inBar, root.get());
  EXPECT_NEAR(back.x, 100, 1e-9);
  EXPECT_NEAR(back.y, 60, 1e-9);
}

TEST_F(ViewTest, RendersBackgroundsClippingAlphaAndCorners) {
  auto root = coloured({0, 0, 100, 100}, Color::rgb(255, 0, 0));
  auto clipper = coloured({10, 10, 40, 40}, Color::rgb(0, 0, 255));
  clipper->setClipsToBounds(true);
  clipper->addSubview(coloured({20, 20, 60, 60}, Color::rgb(0, 255, 0)));  // cut at the clipper's edge
  root->addSubview(clipper);
  auto spill = coloured({60, 10, 20, 20}, Color::rgb(0, 0, 255));
  spill->addSubview(coloured({10, 10, 30, 5}, Color::rgb(255, 255, 0)));  // not clipped: spills right
  root->addSubview(spill);
  auto hidden = coloured({60, 60, 30, 30}, Color::black());
  hidden->setHidden(true);
  root->addSubview(hidden);
  auto half = coloured({10, 60, 30, 30}, Color::rgb(0, 0, 255));
  half->setAlpha(0.5);
  root->addSubview(half);
  auto round = coloured({50, 50, 40, 40}, Color::rgb(255, 255, 255));
  round->setCornerRadius(20);
  root->addSubview(round);

  const Image image = root->snapshotImage(2, true);
  ASSERT_EQ(image.pixelWidth(), 200);
  EXPECT_EQ(rgbAt(image, 10, 10), (Rgb{255, 0, 0}));        // root
  EXPECT_EQ(rgbAt(image, 30, 30), (Rgb{0, 0, 255}));        // clipper
  EXPECT_EQ(rgbAt(image, 90, 90), (Rgb{0, 255, 0}));        // clipped child inside
  EXPECT_EQ(rgbAt(image, 110, 110), (Rgb{255, 0, 0}));      // clipped child cut off
  EXPECT_EQ(rgbAt(image, 170, 44), (Rgb{255, 255, 0}));     // spilling child beyond its parent
  EXPECT_EQ(rgbAt(image, 150, 150), (Rgb{255, 255, 255}));  // rounded view's middle
  EXPECT_EQ(rgbAt(image, 101, 101), (Rgb{255, 0, 0}));      // its cut corner
  EXPECT_EQ(rgbAt(image, 140, 168), (Rgb{255, 255, 255}));  // hidden view not drawn over it
  EXPECT_TRUE(uitest::near(rgbAt(image, 40, 150), Rgb{128, 0, 128}, 2)) << rgbAt(image, 40, 150);
}

TEST_F(ViewTest, WindowsDrawByLevelAndWriteAPng) {
  Window low(Rect{0, 0, 320, 480});
  low.setBackgroundColor(Color::rgb(255, 0, 0));
  low.makeKeyAndVisible();
  Window high(Rect{0, 0, 320, 480});
  high.setWindowLevel(kWindowLevelAlert);
  high.setBackgroundColor(Color::clear());
  high.addSubview(coloured({100, 100, 50, 50}, Color::rgb(0, 255, 0)));
  high.setHidden(false);

  const Image screen = Window::screenImage(2);
  EXPECT_EQ(rgbAt(screen, 20, 100), (Rgb{255, 0, 0}));
  EXPECT_EQ(rgbAt(screen, 250, 250), (Rgb{0, 255, 0}));
  EXPECT_EQ(rgbAt(screen, 20, 20), (Rgb{0, 0, 0}));  // the status bar
  // The upper window takes the touch where it has a view, the lower one elsewhere.
  EXPECT_EQ(Window::windowAtScreenPoint({120, 120}), &high);
  EXPECT_EQ(Window::windowAtScreenPoint({10, 300}), &high);  // a window with no background is still a view
  high.setUserInteractionEnabled(false);
  EXPECT_EQ(Window::windowAtScreenPoint({10, 300}), &low);

  const auto path = testsupport::freshFolder("png") / "screen.png";
  ASSERT_TRUE(screen.writePng(path.string()));
  QImage read(QString::fromStdString(path.string()));
  ASSERT_EQ(read.width(), 640);
  EXPECT_EQ(QColor(read.pixel(250, 250)), QColor(0, 255, 0));
}

TEST_F(ViewTest, FadedViewCompositesItsSubviewsOnce) {
  auto root = coloured({0, 0, 100, 100}, Color::rgb(255, 255, 255));
  // Two opaque children overlap inside a half-faded parent with no background:
  // the overlap shows only the upper child, faded once.
  auto group = std::make_shared<View>(Rect{10, 10, 60, 40});
  group->setAlpha(0.5);
  group->addSubview(coloured({0, 0, 40, 40}, Color::rgb(0, 0, 255)));
  group->addSubview(coloured({20, 0, 40, 40}, Color::rgb(0, 255, 0)));
  root->addSubview(group);
  // Nested fades multiply, and a faded group still obeys its parent's clip
  // and transform.
  auto clipper = std::make_shared<View>(Rect{0, 60, 50, 40});
  clipper->setClipsToBounds(true);
  clipper->setTransform(AffineTransform::translation(10, 0));
  clipper->setAlpha(0.5);
  auto inner = coloured({0, 0, 80, 40}, Color::rgb(0, 0, 0));
  inner->setAlpha(0.5);
  inner->addSubview(coloured({0, 0, 10, 10}, Color::rgb(0, 0, 0)));
  clipper->addSubview(inner);
  root->addSubview(clipper);

  const Image image = root->snapshotImage(2, true);
  const Rgb halfBlue{128, 128, 255}, halfGreen{128, 255, 128};
  EXPECT_TRUE(uitest::near(rgbAt(image, 40, 40), halfBlue)) << rgbAt(image, 40, 40);
  EXPECT_TRUE(uitest::near(rgbAt(image, 90, 40), halfGreen)) << rgbAt(image, 90, 40);  // the overlap
  EXPECT_TRUE(uitest::near(rgbAt(image, 130, 40), halfGreen)) << rgbAt(image, 130, 40);
  const Rgb quarterBlack{191, 191, 191};
  EXPECT_TRUE(uitest::near(rgbAt(image, 30, 130), quarterBlack)) << rgbAt(image, 30, 130);  // inner and its child, once
  EXPECT_TRUE(uitest::near(rgbAt(image, 60, 170), quarterBlack)) << rgbAt(image, 60, 170);
  EXPECT_EQ(rgbAt(image, 10, 170), (Rgb{255, 255, 255}));   // moved right by the transform
  EXPECT_EQ(rgbAt(image, 130, 170), (Rgb{255, 255, 255}));  // cut at the clip
}

}  // namespace
