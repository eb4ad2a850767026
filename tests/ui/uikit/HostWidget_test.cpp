#include "ui/uikit/HostWidget.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPixmap>

#include <vector>

#include "tests/ui/support/UiTest.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ViewController.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

class HostWidgetTest : public uitest::UiTest {};

// A gauge whose fill follows its level at layout only, as a button's insets
// or a scroll view's content size do: a new level asks for no redraw.
class Gauge : public View {
 public:
  using View::View;
  void setLevel(double level) {
    level_ = level;
    setNeedsLayout();
  }
  View* fill() const { return fill_.get(); }
  void layoutSubviews() override {
    if (fill_->superview() != this) addSubview(fill_);
    fill_->setFrame({0, 0, bounds().width() * level_, bounds().height()});
  }

 private:
  double level_ = 0.25;
  std::shared_ptr<View> fill_ = [] {
    auto fill = std::make_shared<View>();
    fill->setBackgroundColor(Color::rgb(200, 0, 0));
    return fill;
  }();
};

class GaugeScreen : public ViewController {
 public:
  Gauge* gauge() const { return gauge_.get(); }
  void viewDidLoad() override {
    view()->setBackgroundColor(Color::rgb(30, 33, 39));
    gauge_ = std::make_shared<Gauge>(Rect{20, 200, 280, 40});
    view()->addSubview(gauge_);
  }

 private:
  std::shared_ptr<Gauge> gauge_;
};

void sendMouse(QWidget& widget, QEvent::Type type, QPointF at) {
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &event);
}

TEST_F(HostWidgetTest, PaintsTheWindowsAndTurnsTheMouseIntoTouches) {
  HostWidget host({320, 568}, 2.0);
  EXPECT_EQ(Screen::bounds().height(), 568);
  EXPECT_EQ(host.width(), 640);
  Window window(Screen::bounds());
  window.setBackgroundColor(Color::rgb(30, 33, 39));
  auto button = std::make_shared<Button>(Rect{100, 200, 100, 50});
  button->setBackgroundColor(Color::rgb(200, 0, 0));
  int taps = 0;
  button->addTarget([&](Control&) { ++taps; }, ControlEventTouchUpInside);
  window.addSubview(button);
  window.makeKeyAndVisible();

  const QImage shot = host.grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(300, 450)), QColor(200, 0, 0));   // the button, at 2 pixels a point
  EXPECT_EQ(QColor(shot.pixel(20, 600)), QColor(30, 33, 39));
  EXPECT_EQ(QColor(shot.pixel(20, 10)), QColor(0, 0, 0));        // the status bar

  sendMouse(host, QEvent::MouseButtonPress, {300, 450});
  EXPECT_TRUE(button->isHighlighted());
  sendMouse(host, QEvent::MouseMove, {310, 455});
  sendMouse(host, QEvent::MouseButtonRelease, {310, 455});
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(host.toPoints({300, 450}), (Point{150, 225}));
}

// Where the picture lies: as large as the widget allows, proportions kept,
// centred; turned, a quarter turn counter-clockwise.
TEST_F(HostWidgetTest, ThePictureFitsTheWidgetAndTurnsWithTheDisplay) {
  const auto map = [](const DisplayPlacement& p, double x, double y) { return p.toWidget.map(QPointF(x, y)); };
  const DisplayPlacement exact = DisplayPlacement::fitting({640, 1136}, {320, 568}, false);
  EXPECT_DOUBLE_EQ(exact.scale, 2);
  EXPECT_EQ(exact.picture, QRectF(0, 0, 640, 1136));
  const DisplayPlacement wide = DisplayPlacement::fitting({800, 1136}, {320, 568}, false);
  EXPECT_DOUBLE_EQ(wide.scale, 2);
  EXPECT_EQ(wide.picture, QRectF(80, 0, 640, 1136)) << "black bars left and right";
  EXPECT_EQ(map(wide, 0, 0), QPointF(80, 0));
  const DisplayPlacement short_ = DisplayPlacement::fitting({640, 568}, {320, 568}, false);
  EXPECT_DOUBLE_EQ(short_.scale, 1);
  EXPECT_EQ(short_.picture, QRectF(160, 0, 320, 568));

  // Turned: the portrait's top edge runs down the left side, its left edge
  // along the bottom, so a picture drawn turned clockwise stands upright.
  const DisplayPlacement turned = DisplayPlacement::fitting({1136, 640}, {320, 568}, true);
  EXPECT_DOUBLE_EQ(turned.scale, 2);
  EXPECT_EQ(turned.picture, QRectF(0, 0, 1136, 640));
  EXPECT_EQ(map(turned, 0, 0), QPointF(0, 640));
  EXPECT_EQ(map(turned, 320, 0), QPointF(0, 0));
  EXPECT_EQ(map(turned, 0, 568), QPointF(1136, 640));
  EXPECT_EQ(turned.toScreen.map(QPointF(1136, 0)), QPointF(320, 568));
}

// A resized window scales the picture as a whole and taps still land on
// what is under them; a click on the black bars lands nowhere.
TEST_F(HostWidgetTest, AResizedWindowKeepsThePictureAndTheTaps) {
  HostWidget host({320, 480}, 1.0);
  Window window(Screen::bounds());
  window.setBackgroundColor(Color::rgb(30, 33, 39));
  auto rows = std::vector<std::shared_ptr<Button>>{};
  std::vector<int> taps(4, 0);
  for (int i = 0; i < 4; ++i) {
    auto row = std::make_shared<Button>(Rect{0, 100 + 40.0 * i, 320, 40});
    row->setBackgroundColor(Color::rgb(40 + 40 * i, 0, 0));
    row->addTarget([&taps, i](Control&) { ++taps[std::size_t(i)]; }, ControlEventTouchUpInside);
    window.addSubview(row);
    rows.push_back(row);
  }
  window.makeKeyAndVisible();
  host.resize(960, 960);  // 2 pixels a point, bars of 160 pixels at either side
  EXPECT_DOUBLE_EQ(host.zoom(), 2);
  const QImage shot = host.grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(480, 2 * 150)), QColor(80, 0, 0)) << "row 1, where the picture shows it";
  EXPECT_EQ(QColor(shot.pixel(480, 2 * 230)), QColor(160, 0, 0)) << "row 3";
  EXPECT_EQ(QColor(shot.pixel(80, 400)), QColor(0, 0, 0)) << "the bar beside the picture";

  // A click on row 2 as shown: 2 × (160, 200) + the left bar.
  sendMouse(host, QEvent::MouseButtonPress, {160 + 320, 400});
  sendMouse(host, QEvent::MouseButtonRelease, {160 + 320, 400});
  EXPECT_EQ(taps, (std::vector<int>{0, 0, 1, 0}));
  EXPECT_EQ(host.toPoints({160 + 320, 400}), (Point{160, 200}));
  sendMouse(host, QEvent::MouseButtonPress, {40, 400});
  sendMouse(host, QEvent::MouseButtonRelease, {40, 400});
  EXPECT_EQ(taps, (std::vector<int>{0, 0, 1, 0})) << "the bar is no part of the screen";
}

// While the display is turned the window is landscape, shows the picture
// turned and maps clicks back onto the portrait screen.
TEST_F(HostWidgetTest, TheWindowTurnsWithTheDisplay) {
  HostWidget host({320, 480}, 1.0);
  Window window(Screen::bounds());
  window.setBackgroundColor(Color::rgb(30, 33, 39));
  auto corner = std::make_shared<Button>(Rect{280, 0, 40, 60});  // the portrait's top right
  corner->setBackgroundColor(Color::rgb(0, 0, 200));
  int taps = 0;
  corner->addTarget([&](Control&) { ++taps; }, ControlEventTouchUpInside);
  window.addSubview(corner);
  window.makeKeyAndVisible();
  Screen::setStatusBarHidden(true);
  Screen::setDisplayTurned(true);
  EXPECT_EQ(host.width(), 480);
  EXPECT_EQ(host.height(), 320);
  const QImage shot = host.grab().toImage();
  // The portrait's top right comes out at the landscape's top left.
  EXPECT_EQ(QColor(shot.pixel(30, 20)), QColor(0, 0, 200));
  EXPECT_EQ(QColor(shot.pixel(30, 300)), QColor(30, 33, 39));
  sendMouse(host, QEvent::MouseButtonPress, {30, 20});
  sendMouse(host, QEvent::MouseButtonRelease, {30, 20});
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(host.toPoints({30, 20}), (Point{300, 30}));

  Screen::setDisplayTurned(false);
  Screen::setStatusBarHidden(false);
  EXPECT_EQ(host.width(), 320);
  EXPECT_EQ(host.height(), 480);
  EXPECT_EQ(QColor(host.grab().toImage().pixel(300, 30)), QColor(0, 0, 200));
}

}  // namespace

// A still screen draws nothing, so a change that asks only for layout has
// no frame to lay it out: the host lays the windows out on the main queue,
// once for all the changes before, and what moved is then drawn.
TEST_F(HostWidgetTest, ALayoutOnlyChangeIsLaidOutAndDrawnWithNothingElseHappening) {
  HostWidget host({320, 480}, 1.0);
  Window window(Screen::bounds());
  window.makeKeyAndVisible();
  window.setRootViewController(std::make_shared<NavigationController>(std::make_shared<ViewController>()));
  std::weak_ptr<GaugeScreen> weak;
  {
    auto screen = std::make_shared<GaugeScreen>();
    weak = screen;
    std::static_pointer_cast<NavigationController>(window.rootViewController())->pushViewController(screen, false);
  }
  Gauge* gauge = weak.lock()->gauge();
  QImage shot = host.grab().toImage();
  const Point at = gauge->convertPointToView({0.6 * 280, 20}, nullptr);  // past a quarter, within four fifths
  EXPECT_EQ(QColor(shot.pixel(int(at.x), int(at.y))), QColor(30, 33, 39));
  main_->runUntilIdle();
  ASSERT_EQ(main_->runUntilIdle(), 0u) << "a still screen asks for nothing";

  gauge->setLevel(0.5);
  gauge->setLevel(0.8);
  EXPECT_EQ(gauge->fill()->frame().width(), 70) << "not laid out yet";
  EXPECT_EQ(main_->runUntilIdle(), 1u) << "one layout pass for both changes";
  EXPECT_EQ(gauge->fill()->frame(), (Rect{0, 0, 224, 40}));
  // The part the fill newly covers is asked to be redrawn, before any paint.
  const auto asked = pendingRedrawBounds();
  ASSERT_TRUE(asked);
  const Rect grown = gauge->convertRectToView({70, 0, 154, 40}, nullptr);
  EXPECT_EQ(asked->unionWith(grown), *asked);
  EXPECT_EQ(main_->runUntilIdle(), 0u) << "and then nothing more";
  shot = host.grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(int(at.x), int(at.y))), QColor(200, 0, 0));

  // Off the screen a view asks for no pass.
  Gauge loose(Rect{0, 0, 100, 10});
  loose.setLevel(1);
  EXPECT_EQ(main_->runUntilIdle(), 0u);

  // Popped, the screen is let go of as in the app.
  std::static_pointer_cast<NavigationController>(window.rootViewController())->popViewControllerAnimated(false);
  main_->runUntilIdle();
  EXPECT_TRUE(weak.expired());
}
