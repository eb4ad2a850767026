#include "ui/uikit/HostWidget.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPixmap>

#include "tests/ui/support/UiTest.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

class HostWidgetTest : public uitest::UiTest {};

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

}  // namespace
