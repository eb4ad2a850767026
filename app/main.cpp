// The desktop program: a Qt application whose event loop is the main queue,
// showing the phone screen in one host widget.
//
//   quelmo            the 568-point screen
//   quelmo --small    the 480-point screen
//   quelmo --zoom 2   two desktop pixels a point
//   quelmo --help     the options with their defaults

#include <QApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <memory>

#include "app/ProgramOptions.h"
#include "engine/core/JQTradeService.h"
#include "engine/trade/JQEngineAssembly.h"
#include "platform/MainQueue.h"
#include "platform/Shutdown.h"
#include "ui/uikit/HostWidget.h"
#include "ui/uikit/QtMainQueue.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ViewController.h"
#include "ui/uikit/Window.h"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  // Our options first: --help and a bad option answer without a display.
  quelmo::ProgramOptions options;
  const auto parsed = options.parse(argc, argv);
  if (parsed.kind != platform::CommandLine::Result::kRun) return options.line().finish(parsed);
  const quelmo::ProgramSettings& settings = options.settings();

  QApplication app(argc, argv);
  quitOnStopSignals(app);
  auto mainQueue = uikit::QtMainQueue::create();
  platform::setMainQueue(mainQueue);

  // The engine starts as at every launch: its first act is a short data
  // refresh.
  installEngineParts();
  JQTradeService::tradeService();

  uikit::HostWidget host({320, settings.screenHeight}, settings.zoom);
  uikit::Window window(uikit::Screen::bounds());
  window.setBackgroundColor(uikit::Color::black());
  auto root = std::make_shared<uikit::ViewController>();
  root->view()->setBackgroundColor(uikit::Color::rgb(30, 33, 39));
  window.setRootViewController(root);
  window.makeKeyAndVisible();
  host.show();

  const int rc = app.exec();
  // The quit path: sessions, sockets, queues, timers and workers stop and
  // their threads are joined while every object they use still exists.
  platform::shutdown();
  platform::setMainQueue(nullptr);
  return rc;
}
