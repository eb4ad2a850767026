// The desktop program: a Qt application whose event loop is the main queue,
// showing the phone screen in one host widget.
//
//   quelmo            the 568-point screen
//   quelmo --small    the 480-point screen
//   quelmo --zoom 2   two desktop pixels a point
//   quelmo --walk DIR renders the screens to DIR/*.png and quits (headless
//                     with QT_QPA_PLATFORM=offscreen)

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/MainQueue.h"
#include "ui/quote/JWIndexController.h"
#include "ui/uikit/HostWidget.h"
#include "ui/uikit/QtMainQueue.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ViewController.h"
#include "ui/uikit/Window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  double height = 568;
  double zoom = 1;
  std::string walkFolder;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--small") == 0) {
      height = 480;
    } else if (std::strcmp(argv[i], "--zoom") == 0 && i + 1 < argc) {
      const double z = std::atof(argv[++i]);
      if (z > 0 && z <= 8) zoom = z;
    } else if (std::strcmp(argv[i], "--walk") == 0 && i + 1 < argc) {
      walkFolder = argv[++i];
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

  // The index panel sits at the bottom of the screen, as its hosts place it.
  JWIndexController::registerScreen();
  auto indexPanel = std::make_shared<JWIndexController>();
  const double bottom = root->view()->bounds().height();
  indexPanel->setMiniViewFrame({0, bottom - 50, 320, 50});
  indexPanel->setDetailsViewFrame({0, bottom - 236, 320, 236});
  indexPanel->view()->setFrame(indexPanel->miniViewFrame());
  root->view()->addSubview(indexPanel->view());

  window.makeKeyAndVisible();
  host.show();

  if (!walkFolder.empty()) {
    // Each step renders what shows, then moves on.
    const auto shoot = [&host, &walkFolder](const char* name) {
      host.grab().save(QString::fromStdString(walkFolder + "/" + name + ".png"));
    };
    QTimer::singleShot(600, [shoot, indexPanel] {
      shoot("index_collapsed");
      indexPanel->onChangeStatusButton(indexPanel->expandButton());
    });
    QTimer::singleShot(1400, [shoot, indexPanel] {
      shoot("index_expanded");
      indexPanel->segmentedControl()->setSelectedSegmentIndex(2);
    });
    QTimer::singleShot(1800, [shoot, indexPanel] {
      shoot("index_futures");
      indexPanel->onChangeStatusButton(indexPanel->collapseButton());
    });
    QTimer::singleShot(6500, [shoot] {
      shoot("index_next_step");
      QApplication::quit();
    });
  }

  const int rc = app.exec();
  indexPanel->invalidateTimer();
  indexPanel.reset();
  platform::setMainQueue(nullptr);
  return rc;
}
