// The desktop program: a Qt application whose event loop is the main queue,
// showing the phone screen in one host widget, with the application delegate
// started in it. Qt's application states drive the delegate's life cycle;
// closing the window quits, and the delegate saves and closes the stores on
// the way out.
//
//   quelmo            the 568-point screen
//   quelmo --small    the 480-point screen
//   quelmo --zoom 2   two desktop pixels a point
//   quelmo --screen JWIPOSSubscribeController
//                     opens a registered screen alone, first in a navigation
//                     stack, instead of launching
//   quelmo --snapshot shot.png
//                     writes the screen's picture two seconds later and quits

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/MainQueue.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/shell/JWAppDelegate.h"
#include "ui/uikit/ApplicationExit.h"
#include "ui/uikit/HostWidget.h"
#include "ui/uikit/QtMainQueue.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Window.h"

namespace {

// Qt's application state, as the phone's life-cycle calls.
class LifeCycle {
 public:
  explicit LifeCycle(JWAppDelegate& delegate) : delegate_(delegate) {}

  void changed(Qt::ApplicationState state) {
    if (state == state_) return;
    const Qt::ApplicationState previous = state_;
    state_ = state;
    switch (state) {
      case Qt::ApplicationActive:
        if (previous == Qt::ApplicationHidden || previous == Qt::ApplicationSuspended) {
          delegate_.applicationWillEnterForeground();
        }
        delegate_.applicationDidBecomeActive();
        break;
      case Qt::ApplicationInactive:
        if (previous == Qt::ApplicationActive) delegate_.applicationWillResignActive();
        break;
      case Qt::ApplicationHidden:
      case Qt::ApplicationSuspended:
        if (previous == Qt::ApplicationActive) delegate_.applicationWillResignActive();
        delegate_.applicationDidEnterBackground();
        break;
    }
  }

 private:
  JWAppDelegate& delegate_;
  // Not yet active: the first activation is the launch's.
  Qt::ApplicationState state_ = Qt::ApplicationInactive;
};

}  // namespace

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
  auto delegate = JWAppDelegate::create();
  // "退出" of a forced upgrade leaves through the ordinary quit, so the
  // stores are saved and closed on the way.
  uikit::ApplicationExit::setHook([](int code) { QCoreApplication::exit(code); });
  LifeCycle lifeCycle(*delegate);
  QObject::connect(&app, &QGuiApplication::applicationStateChanged,
                   [&lifeCycle](Qt::ApplicationState state) { lifeCycle.changed(state); });
  QObject::connect(&app, &QCoreApplication::aboutToQuit, [&delegate] { delegate->applicationWillTerminate(); });

  std::shared_ptr<uikit::Window> screenWindow;
  if (screenName.empty()) {
    delegate->didFinishLaunchingWithOptions();
  } else {
    // The delegate has registered every screen; this one is shown alone.
    auto screen = uikit::ScreenRegistry::instantiateViewControllerWithIdentifier(screenName);
    if (!screen) {
      std::fprintf(stderr, "quelmo: no screen named %s\n", screenName.c_str());
      uikit::ApplicationExit::setHook(nullptr);
      platform::setMainQueue(nullptr);
      return 2;
    }
    if (!std::dynamic_pointer_cast<uikit::NavigationController>(screen)) screen = JWBaseNavController::initWithCoder(screen);
    screenWindow = std::make_shared<uikit::Window>(uikit::Screen::bounds());
    screenWindow->setBackgroundColor(uikit::Color::black());
    screenWindow->setRootViewController(screen);
    screenWindow->makeKeyAndVisible();
  }
  host.show();
  if (QGuiApplication::applicationState() == Qt::ApplicationActive) lifeCycle.changed(Qt::ApplicationActive);
  if (!snapshotPath.empty()) {
    QTimer::singleShot(2000, &app, [&snapshotPath] {
      const bool written = uikit::Window::screenImage(2).writePng(snapshotPath);
      if (!written) std::fprintf(stderr, "quelmo: cannot write %s\n", snapshotPath.c_str());
      QCoreApplication::exit(written ? 0 : 1);
    });
  }

  const int rc = app.exec();
  uikit::ApplicationExit::setHook(nullptr);
  platform::setMainQueue(nullptr);
  return rc;
}
