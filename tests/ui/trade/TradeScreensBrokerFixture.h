#pragma once

// The trade screens with the assembled engine against the development broker:
// a 320x480 window, the paper trading of one market over a universe of the
// test's, firm orders on, and the manual clock stepped a frame at a time.

#include "tests/ui/support/SessionUiTest.h"

#include <memory>
#include <utility>
#include <vector>

#include "platform/UserDefaults.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/trade/TradeScreens.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/TableView.h"
#include "ui/uikit/TouchDispatcher.h"
#include "ui/uikit/Window.h"

namespace sessiontest {

class TradeScreensBrokerTest : public uitest::SessionUiTest {
 protected:
  TradeScreensBrokerTest(std::vector<devbroker::MarketInstrument> universe, Trading trading)
      : universe_(std::move(universe)), trading_(trading) {}

  std::shared_ptr<JQEngineParts> engineParts() override { return testengine::SessionParts::program(); }

  void SetUp() override {
    SessionUiTest::SetUp();
    if (HasFatalFailure()) return;
    uikit::Screen::setScale(2);
    openMarket(universe_, trading_);
    registerTradeScreens();
    platform::UserDefaults::standardUserDefaults().setBool(true, kJWFirmOrder);
    window_ = std::make_shared<uikit::Window>(uikit::Screen::bounds());
    uikit::Window::setApplicationWindow(window_.get());
  }

  void TearDown() override {
    uikit::TouchDispatcher::instance().cancelAll();
    JWAlertView::clearSharedQueue();
    uiAdvance(0.5);
    nav_.reset();
    uikit::Window::setApplicationWindow(nullptr);
    window_.reset();
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(kJWFirmOrder);
    SessionUiTest::TearDown();
  }

  void show(const std::shared_ptr<uikit::ViewController>& screen) {
    nav_ = JWBaseNavController::initWithCoder(screen);
    window_->setRootViewController(nav_);
    window_->makeKeyAndVisible();
    window_->layoutIfNeeded();
    uiAdvance(0.6);
  }
  // Frame-sized steps of the manual clock, so animations run their course.
  void uiAdvance(double seconds) {
    for (double done = 0; done < seconds; done += 1.0 / 60) {
      clock_->advance(platform::Seconds(1.0 / 60));
      main_->runUntilIdle();
    }
  }
  void tap(const uikit::View& view) {
    uikit::TouchDispatcher::instance().tap(uitest::centreOnScreen(view));
    uiAdvance(0.05);
  }
  // Taps a table's row across its middle, just below its top, where its controls open.
  void tapRow(const uikit::TableView& table, uikit::IndexPath path) {
    const uikit::Rect r = table.rectForRowAtIndexPath(path);
    uikit::TouchDispatcher::instance().tap(table.convertPointToView({r.midX(), r.y() + 10}, nullptr));
    uiAdvance(0.1);
  }

  std::vector<devbroker::MarketInstrument> universe_;
  Trading trading_;
  std::shared_ptr<uikit::Window> window_;
  std::shared_ptr<JWBaseNavController> nav_;
};

}  // namespace sessiontest
