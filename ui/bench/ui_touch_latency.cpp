// From a mouse press on the host to the repainted frame showing its effect.

#include <benchmark/benchmark.h>

#include "ui/bench/BenchApp.h"
#include <QMouseEvent>
#include <QPixmap>

#include <memory>

#include "ui/uikit/Button.h"
#include "ui/uikit/HostWidget.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/Window.h"

namespace {

// The fifth argument is the button that caused the event, the sixth the buttons held after it,
// hence none for a release. sendEvent delivers before it returns, so an event on the stack is
// enough.
void send(QWidget& w, QEvent::Type type, QPointF at) {
  QMouseEvent e(type, at, w.mapToGlobal(at), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &e);
}

// Iterations alternate press and release, and each gives the button another background, so each
// grabbed frame has a change to show. The point (160, 272) is the button's centre: 60 + 200 / 2
// and 250 + 44 / 2.
void BM_TouchToRedraw(benchmark::State& state) {
  uibench::app();
  uikit::HostWidget host({320, 568}, 1.0);
  uikit::Window window(uikit::Screen::bounds());
  window.setBackgroundColor(uikit::palette::kScreenBackground);
  auto button = std::make_shared<uikit::Button>(uikit::Rect{60, 250, 200, 44});
  button->setTitle("买入", uikit::ControlStateNormal);
  button->addTarget([&](uikit::Control& c) { c.setBackgroundColor(uikit::palette::kPriceRed); },
                    uikit::ControlEventTouchDown);
  button->addTarget([&](uikit::Control& c) { c.setBackgroundColor(uikit::palette::kPriceGreen); },
                    uikit::ControlEventTouchUpInside);
  window.addSubview(button);
  window.makeKeyAndVisible();
  bool down = false;
  for (auto _ : state) {
    send(host, down ? QEvent::MouseButtonRelease : QEvent::MouseButtonPress, {160, 272});
    down = !down;
    QPixmap frame = host.grab();
    benchmark::DoNotOptimize(frame);
  }
  // An odd number of iterations leaves the button pressed; the touch is finished while the button
  // and window still exist.
  if (down) send(host, QEvent::MouseButtonRelease, {160, 272});
}
BENCHMARK(BM_TouchToRedraw)->Unit(benchmark::kMillisecond);

}  // namespace
