// The desktop program: a Qt application whose event loop is the main queue,
// showing the phone screen in one host widget, with the application delegate
// started in it. Qt's application states drive the delegate's life cycle and
// the platform's life-cycle notifications; closing the window, SIGINT or
// SIGTERM quit, the delegate saves and closes the stores on the way out, the
// engine's threads are stopped, and the engine ends last.
//
//   quelmo            the 568-point screen
//   quelmo --small    the 480-point screen
//   quelmo --zoom 2   two desktop pixels a point
//   quelmo --screen JWIPOSSubscribeController
//                     opens a registered screen alone, first in a navigation
//                     stack, instead of launching
//   quelmo --snapshot shot.png
//                     writes the window's picture two seconds later and quits
//   quelmo --help     the options with their defaults
//
// One copy runs per data folder: a second one says so and exits with 3.

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <QTransform>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "app/DataFolderClaim.h"
#include "app/ProgramOptions.h"
#include "engine/root/JQTradeService.h"
#include "platform/MainQueue.h"
#include "platform/Shutdown.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/shell/JWAppDelegate.h"
#include "ui/uikit/ApplicationExit.h"
#include "ui/uikit/ApplicationLifeCycle.h"
#include "ui/uikit/HostWidget.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/QtMainQueue.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/ScreenSaverInhibitor.h"
#include "ui/uikit/Window.h"
#ifdef QUELMO_WEBENGINE
#include "ui/webengine/WebEngineLoader.h"
#include "ui/webengine/WebEngineModule.h"
#endif

namespace {

#ifdef QUELMO_WEBENGINE
// Before the application object: WebEngine has no sandbox as root and draws
// without the GPU (Xvfb has none). It and its shared GL context load with
// the first page (WebEngineLoader.h).
void prepareWebEngine() {
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
}
// Headless platforms keep the text web view.
bool webEngineCanShow() {
  const QString platform = QGuiApplication::platformName();
  return platform != "offscreen" && platform != "minimal";
}
#endif

int gStopSignalPipe[2] = {-1, -1};

void onStopSignal(int) {
  // Only async-signal-safe work here; the event loop does the rest.
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(gStopSignalPipe[0], &byte, 1);
}

// SIGINT and SIGTERM end the event loop like a quit from the window, so the
// quit path below runs instead of the process dying mid-work.
void quitOnStopSignals(QApplication& app) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gStopSignalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(gStopSignalPipe[1], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
    char byte = 0;
    [[maybe_unused]] const auto read = ::read(gStopSignalPipe[1], &byte, 1);
    QApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// The registered screen shown alone, in a navigation stack unless it is one.
std::shared_ptr<uikit::Window> showScreenAlone(const std::string& name) {
  auto screen = uikit::ScreenRegistry::instantiateViewControllerWithIdentifier(name);
  if (!screen) return nullptr;
  if (!std::dynamic_pointer_cast<uikit::NavigationController>(screen)) screen = JWBaseNavController::initWithCoder(screen);
  auto window = std::make_shared<uikit::Window>(uikit::Screen::bounds());
  window->setBackgroundColor(uikit::Color::black());
  window->setRootViewController(screen);
  window->makeKeyAndVisible();
  return window;
}

}  // namespace

int main(int argc, char** argv) {
  // Our options first: --help and a bad option answer without a display.
  quelmo::ProgramOptions options;
  const auto parsed = options.parse(argc, argv);
  if (parsed.kind != platform::CommandLine::Result::kRun) return options.line().finish(parsed);
  const quelmo::ProgramSettings& settings = options.settings();

#ifdef QUELMO_WEBENGINE
  prepareWebEngine();
#endif
  QApplication app(argc, argv);
  // A second copy on the same data folder says so and stops, touching nothing.
  if (const auto claim = quelmo::claimDataFolder(); !claim.mayRun) {
    std::fprintf(stderr, "quelmo: %s\n", claim.message.c_str());
    const QString platform = QGuiApplication::platformName();
    if (platform != "offscreen" && platform != "minimal")
      QMessageBox::information(nullptr, "Quelmo", QString::fromStdString(claim.message));
    return 3;
  }
  quitOnStopSignals(app);
  auto mainQueue = uikit::QtMainQueue::create();
  platform::setMainQueue(mainQueue);
  // The engine, for the whole run: made before the delegate and the screens
  // that reach it, ended after them and after the workers stopped.
  auto engine = std::make_unique<JQTradeService>();

  int rc = 0;
  {
    uikit::HostWidget host({320, settings.screenHeight}, settings.zoom);
#ifdef QUELMO_WEBENGINE
    if (webEngineCanShow())
      webengine::installOnFirstPage(
          host, (QCoreApplication::applicationDirPath() + "/" + webengine::kModuleFileName).toStdString());
#endif
    // While the user keeps the screen lit, the desktop's screen saver waits;
    // made before the delegate, which sets the switch at launch, and released
    // after it at exit.
    uikit::ScreenSaverInhibitor screenSaver;
    screenSaver.attachToIdleTimer();
    // The delegate registers every screen; it connects to the engine at launch.
    auto delegate = JWAppDelegate::create();
    // "退出" of a forced upgrade leaves through the ordinary quit, so the
    // stores are saved and closed on the way.
    uikit::ApplicationExit::setHook([](int code) { QCoreApplication::exit(code); });
    // The window's activation, as the phone's life-cycle calls and notifications.
    uikit::ApplicationLifeCycle lifeCycle(*delegate);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&delegate] { delegate->applicationWillTerminate(); });

    std::shared_ptr<uikit::Window> screenWindow;
    if (settings.screen.empty()) {
      delegate->didFinishLaunchingWithOptions();
    } else {
      screenWindow = showScreenAlone(settings.screen);
      if (!screenWindow) {
        std::fprintf(stderr, "quelmo: no screen named %s\n", settings.screen.c_str());
        rc = 2;
      }
    }
    if (rc == 0) {
      host.show();
      if (QGuiApplication::applicationState() == Qt::ApplicationActive) lifeCycle.changed(Qt::ApplicationActive);
      if (!settings.snapshot.empty()) {
        QTimer::singleShot(2000, &app, [path = settings.snapshot] {
          // The picture as the window shows it: turned with the display.
          uikit::Image shot = uikit::Window::screenImage(2);
          if (uikit::Screen::isDisplayTurned() && shot.qimage())
            shot = uikit::Image(shot.qimage()->transformed(QTransform().rotate(-90)), shot.scale());
          const bool written = shot.writePng(path);
          if (!written) std::fprintf(stderr, "quelmo: cannot write %s\n", path.c_str());
          QCoreApplication::exit(written ? 0 : 1);
        });
      }
      rc = app.exec();
    }
    uikit::ApplicationExit::setHook(nullptr);
  }
  // The quit path: sessions, sockets, queues, timers and workers stop and
  // their threads are joined while every object they use still exists.
  platform::shutdown();
  engine.reset();
  platform::setMainQueue(nullptr);
  return rc;
}
