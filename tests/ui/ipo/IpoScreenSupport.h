#pragma once

// What the IPO screen tests share: the application's window with a root
// container (it answers the trade button, as the side-panel container does)
// holding a navigation controller whose first screen is under test, taps
// where a user makes them, and pictures of the screen.

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/TestHome.h"
#include "tests/ui/ipo/IpoTestSupport.h"
#include "ui/ipo/JWIPOScreens.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScrollView.h"
#include "ui/uikit/TouchDispatcher.h"
#include "ui/uikit/Window.h"

namespace ipotest {

// The root container of the logged-in application, reduced to its centre.
class RootContainer : public uikit::ViewController, public JWTradeViewPresenting {
 public:
  explicit RootContainer(std::shared_ptr<uikit::ViewController> centre) : centre_(std::move(centre)) {}
  void viewDidLoad() override {
    addChildViewController(centre_);
    centre_->view()->setFrame(view()->bounds());
    view()->addSubview(centre_->view());
  }
  void showTradeViewWithOrder(uikit::Button&) override {}

 private:
  std::shared_ptr<uikit::ViewController> centre_;
};

// A plain root: not the container.
class PlainRoot : public uikit::ViewController {};

class IpoScreenTest : public IpoTest {
 protected:
  void SetUp() override {
    IpoTest::SetUp();
    // The screens send through the case's manager, as the delegate's do through its own.
    registerIpoScreens({}, manager_);
    window_ = std::make_shared<uikit::Window>(uikit::Screen::bounds());
    window_->setBackgroundColor(uikit::Color::black());
    uikit::Window::setApplicationWindow(window_.get());
  }
  void TearDown() override {
    JWAlertView::clearSharedQueue();
    advance(0.5);
    nav_.reset();
    uikit::Window::setApplicationWindow(nullptr);
    window_.reset();
    IpoTest::TearDown();
  }

  // Shows `screen` as the first screen of a navigation controller in the
  // root container.
  void show(const std::shared_ptr<uikit::ViewController>& screen, bool container = true) {
    nav_ = JWBaseNavController::initWithCoder(screen);
    if (container) {
      window_->setRootViewController(std::make_shared<RootContainer>(nav_));
    } else {
      window_->setRootViewController(nav_);
    }
    window_->makeKeyAndVisible();
    window_->layoutIfNeeded();
    advance(0.1);
  }

  // A tap at the middle of a view (or at a point of it), as a finger makes it.
  void tap(const uikit::View& view) {
    const uikit::Rect b = view.bounds();
    tapAt(view, {b.midX(), b.midY()});
  }
  void tapAt(const uikit::View& view, uikit::Point point) {
    touches().tap(view.convertPointToView(point, nullptr));
    advance(0.05);
  }
  // Pulls the list down past the refresh threshold and lets go.
  void pull(uikit::ScrollView& list) {
    const uikit::Point start = list.convertPointToView({160, list.contentOffset().y + 100}, nullptr);
    touches().touchBegan(1, start);
    for (int i = 1; i <= 12; ++i) {
      advance(1.0 / 60);
      touches().touchMoved(1, {start.x, start.y + 180.0 * i / 12});
    }
    advance(0.3);
    touches().touchMoved(1, {start.x, start.y + 180});
    touches().touchEnded(1, {start.x, start.y + 180});
    advance(0.05);
  }
  // Taps button `index` of the alert on screen.
  void tapAlertButton(size_t index) {
    auto alert = JWAlertView::currentAlertView();
    ASSERT_TRUE(alert);
    ASSERT_LT(index, alert->buttons().size());
    tap(*alert->buttons()[index]);
    advance(0.6);
  }

  uikit::Image picture(const std::string& name) {
    window_->layoutIfNeeded();
    const uikit::Image shot = uikit::Window::screenImage(2);
    // Below the case's own data root, which ends with the case.
    const std::filesystem::path folder = testsupport::testHome() / "ipo";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(shot.writePng((folder / (name + ".png")).string()));
    return shot;
  }

  std::shared_ptr<uikit::Window> window_;
  std::shared_ptr<JWBaseNavController> nav_;
};

}  // namespace ipotest
