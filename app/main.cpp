// The desktop program: a Qt application whose event loop is the main queue,
// showing the phone screen in one host widget.
//
//   quelmo            the 568-point screen
//   quelmo --small    the 480-point screen
//   quelmo --zoom 2   two desktop pixels a point
//   quelmo --screen JWIPOSSubscribeController
//                     opens a registered screen, first in a navigation stack
//   quelmo --screen NAME --snapshot shot.png
//                     writes the screen's picture two seconds later and quits

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/MainQueue.h"
#include "ui/ipo/JWIPOScreens.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/uikit/HostWidget.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/QtMainQueue.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/ViewController.h"
#include "ui/uikit/Window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  double height = 568;
  double zoom = 1;
  std::string screenName;
  std::string snapshotPath;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--small") == 0) {
      height = 480;
    } else if (std::strcmp(argv[i], "--zoom") == 0 && i + 1 < argc) {
      const double z = std::atof(argv[++i]);
      if (z > 0 && z <= 8) zoom = z;
    } else if (std::strcmp(argv[i], "--screen") == 0 && i + 1 < argc) {
      screenName = argv[++i];
    } else if (std::strcmp(argv[i], "--snapshot") == 0 && i + 1 < argc) {
      snapshotPath = argv[++i];
    }
  }
  auto mainQueue = uikit::QtMainQueue::create();
  platform::setMainQueue(mainQueue);

  uikit::HostWidget host({320, height}, zoom);
  uikit::Window window(uikit::Screen::bounds());
  window.setBackgroundColor(uikit::Color::black());
  registerIpoScreens();
  std::shared_ptr<uikit::ViewController> root;
  if (!screenName.empty()) {
    auto screen = uikit::ScreenRegistry::instantiateViewControllerWithIdentifier(screenName);
    if (!screen) {
      std::fprintf(stderr, "quelmo: no screen named %s\n", screenName.c_str());
      platform::setMainQueue(nullptr);
      return 2;
    }
    if (std::dynamic_pointer_cast<uikit::NavigationController>(screen)) {
      root = screen;
    } else {
      root = JWBaseNavController::initWithCoder(screen);
    }
  } else {
    root = std::make_shared<uikit::ViewController>();
    root->view()->setBackgroundColor(uikit::Color::rgb(30, 33, 39));
  }
  window.setRootViewController(root);
  window.makeKeyAndVisible();
  host.show();
  if (!snapshotPath.empty()) {
    QTimer::singleShot(2000, &app, [&snapshotPath] {
      const bool written = uikit::Window::screenImage(2).writePng(snapshotPath);
      if (!written) std::fprintf(stderr, "quelmo: cannot write %s\n", snapshotPath.c_str());
      QCoreApplication::exit(written ? 0 : 1);
    });
  }

  const int rc = app.exec();
  platform::setMainQueue(nullptr);
  return rc;
}
