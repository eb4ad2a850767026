// The desktop program: a Qt application whose event loop is the main queue,
// showing the phone screen in one host widget.
//
//   quelmo            the 568-point screen
//   quelmo --small    the 480-point screen
//   quelmo --zoom 2   two desktop pixels a point

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/MainQueue.h"
#include "ui/uikit/HostWidget.h"
#include "ui/uikit/QtMainQueue.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ViewController.h"
#include "ui/uikit/Window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  double height = 568;
  double zoom = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--small") == 0) {
      height = 480;
    } else if (std::strcmp(argv[i], "--zoom") == 0 && i + 1 < argc) {
      const double z = std::atof(argv[++i]);
      if (z > 0 && z <= 8) zoom = z;
    }
  }
  auto mainQueue = uikit::QtMainQueue::create();
  platform::setMainQueue(mainQueue);

  uikit::HostWidget host({320, height}, zoom);
  uikit::Window window(uikit::Screen::bounds());
  window.setBackgroundColor(uikit::Color::black());
  auto root = std::make_shared<uikit::ViewController>();
  root->view()->setBackgroundColor(uikit::Color::rgb(30, 33, 39));
  window.setRootViewController(root);
  window.makeKeyAndVisible();
  host.show();

  const int rc = app.exec();
  platform::setMainQueue(nullptr);
  return rc;
}
