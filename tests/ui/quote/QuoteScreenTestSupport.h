/*
 * Puts a quote screen into a running window and records what it asks of its surroundings. SetUp
 * registers makers that hand the chart panels one shared CountingChartData and the quote screen a
 * recording watch-list access, then logs a user in and stacks window, Root, navigation controller
 * and RootPage. push() takes its screen from that registry, so the makers have to be in place
 * before it. Afterwards a test reads charts_, toggled_, Root's orders and observersOf() to see
 * what was registered, toggled, ordered or is still observed. TearDown takes the stack down from
 * the window inwards.
 */
#pragma once

// A quote screen in a window as the application shows it: a root screen in
// a stock-switching navigation controller, charts that register with a
// counting fake instead of the chart cache, the index panel likewise, and
// the watch-list toggle and the trade presentation recorded: every quote
// screen the registry makes toggles through the test's watch-list access.

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/chart/JQChartData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "tests/ui/quote/QuoteViewTestSupport.h"
#include "ui/chart/JWQChartDataControlling.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWTipsView.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/quote/JWChartLanscapeController.h"
#include "ui/quote/JWIndexController.h"
#include "ui/quote/JWKLineController.h"
#include "ui/quote/JWQuoteController.h"
#include "ui/quote/JWQuoteNavController.h"
#include "ui/quote/QuoteScreens.h"
#include "ui/quote/WatchListAccess.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Window.h"

namespace quotescreentest {

// Charts register here: the views registered now, by stock ID and type.
class CountingChartData : public JWQChartDataControlling {
 public:
  // A view's old entry goes first, so one that registers again after a change of stock or type is
  // held once, under its new pair. A view without a stock, with ID 0 or with type 0 thus ends up
  // unregistered and gets nullptr.
  std::shared_ptr<JQChartData> registerView(const std::shared_ptr<JQChartDataViewProtocol>& view) override {
    active.erase(view.get());
    if (!view->stock() || view->stockID() == 0 || view->chartType() == 0) return nullptr;
    active[view.get()] = {view->stockID(), view->chartType()};
    ++registrations;
    const auto it = data.find({view->stockID(), view->chartType()});
    return it != data.end()
               ? it->second
               : JQChartData::chartDataWithStockID(view->stockID(), view->chartType(),
                                                   ChartDataEnvironment(JQAppData::shareInstance()->weak_from_this()));
  }
  void unRegisterView(const std::shared_ptr<JQChartDataViewProtocol>& view) override { active.erase(view.get()); }
  bool fetchChartDataForView(const std::shared_ptr<JQChartDataViewProtocol>&) override { return false; }
  bool fetchSnapshotDataForView(const std::shared_ptr<JQChartDataViewProtocol>&) override { return false; }

  // Counts views, not chart types: with entries {700, 1}, {700, 2} and {5, 1} the answer for 700
  // is 2.
  std::size_t activeFor(uint64_t stockID) const {
    return std::size_t(std::count_if(active.begin(), active.end(), [&](auto& e) { return e.second.first == stockID; }));
  }
  // Keyed by the view's address, which owns nothing: a view that goes without unregistering leaves
  // its entry behind and still counts in activeFor().
  std::map<const void*, std::pair<uint64_t, int>> active;
  int registrations = 0;
  // Chart data to hand over by stock ID and type (else an empty one).
  std::map<std::pair<uint64_t, int>, std::shared_ptr<JQChartData>> data;
};

// The screen under the quote screen, and the root container's trade presentation.
class RootPage : public uikit::ViewController {
 public:
  void loadView() override {
    auto v = std::make_shared<uikit::View>(uikit::Rect{0, 0, 320, 416});
    v->setBackgroundColor(uikit::Color::rgb(0, 0, 255));
    setView(v);
  }
};

class Root : public uikit::ViewController, public JWOrderTradeViewPresenting {
 public:
  explicit Root(std::shared_ptr<uikit::ViewController> child) : child_(std::move(child)) {}
  void viewDidLoad() override {
    addChildViewController(child_);
    child_->view()->setFrame(view()->bounds());
    view()->addSubview(child_->view());
  }
  // The container passes its appearance on, as the root container does.
  void viewWillAppear(bool animated) override { child_->beginAppearanceTransition(true, animated); }
  // Closes the transition that viewWillAppear opened on the child; the two calls belong together
  // as a pair.
  void viewDidAppear(bool) override { child_->endAppearanceTransition(); }
  void showTradeViewWithOrder(const std::shared_ptr<JQOrder>& order) override { orders.push_back(order); }
  void dismissTradeController() override {}
  std::vector<std::shared_ptr<JQOrder>> orders;

 private:
  std::shared_ptr<uikit::ViewController> child_;
};

// Key paths the screen's panels observe on the shown stock.
inline const char* const kStockPaths[] = {"price",
                                          "simple",
                                          "tickers",
                                          "spriteData.buyArray",
                                          "spriteData.askArray",
                                          "clickRefreshSpriteData.buyArray",
                                          "clickRefreshSpriteData.askArray",
                                          "issuerData.buyArray",
                                          "issuerData.askArray"};

// Adds up observations, not observers: one panel watching three of the paths adds three. Compare
// the sum with one taken earlier rather than with a number of panels.
inline std::size_t observersOf(const JQStock& stock) {
  std::size_t n = 0;
  for (const char* path : kStockPaths) n += stock.observationCount(path);
  return n;
}

class QuoteScreenTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    uikit::Animator::setAnimationsEnabled(true);
    // Runs before the makers below, so that theirs are the last registered for their identifiers.
    registerQuoteScreens();
    charts_ = std::make_shared<CountingChartData>();
    // The makers capture this copy instead of the fixture: TearDown does not replace the three
    // chart makers, and each keeps the fake alive through its own pointer.
    auto charts = charts_;
    uikit::ScreenRegistry::registerScreen(JWKLineController::kIdentifier, [charts] {
      auto panel = std::make_shared<JWKLineController>();
      panel->setChartDataController(charts);
      return panel;
    });
    uikit::ScreenRegistry::registerScreen(JWIndexController::kIdentifier, [charts] {
      auto panel = std::make_shared<JWIndexController>();
      panel->setChartDataController(charts);
      return panel;
    });
    uikit::ScreenRegistry::registerScreen(JWChartLanscapeController::kIdentifier, [charts] {
      auto screen = std::make_shared<JWChartLanscapeController>();
      screen->setChartDataController(charts);
      return screen;
    });
    // Looks the stock up by pointer, then hands the user a whole edited list: toggling one stock
    // twice leaves the list's members as they were but adds two entries to toggled_. user_ is read
    // when the toggle runs, so it may still be empty here.
    watchList_.toggle = [this](const std::shared_ptr<JQStock>& stock) {
      toggled_.push_back(stock);
      auto list = user_->watchStocks();
      const auto it = std::find(list.begin(), list.end(), stock);
      if (it == list.end())
        list.push_back(stock);
      else
        list.erase(it);
      user_->setWatchStocks(list);
    };
    // Copied once the toggle is set; a test that changes watchList_ later does not reach the
    // screens made from this copy.
    const auto watchList = watchList_;
    uikit::ScreenRegistry::registerScreen(JWQuoteController::kIdentifier, [watchList] {
      auto quote = std::make_shared<JWQuoteController>();
      quote->setWatchListAccess(watchList);
      return quote;
    });
    user_ = quoteviewtest::logIn(1);
    nav_ = JWQuoteNavController::initWithCoder(std::make_shared<RootPage>());
    root_ = std::make_shared<Root>(nav_);
    window_ = std::make_shared<uikit::Window>(uikit::Screen::bounds());
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
    // The application window is a plain pointer, so TearDown clears it before it lets the window
    // go.
    uikit::Window::setApplicationWindow(window_.get());
    pump();
  }

  void TearDown() override {
    JWAlertView::clearSharedQueue();
    if (JWChartLanscapeController::isExistSharedInstance()) JWChartLanscapeController::releaseController();
    uikit::Window::setApplicationWindow(nullptr);
    window_->setRootViewController(nullptr);
    window_.reset();
    root_.reset();
    nav_.reset();
    // Time runs on once the fixture has let go of its screens but before the log-out, so delayed
    // work still finds a user.
    advance(2.0, 0.1);
    // The maker above points at this test.
    uikit::ScreenRegistry::registerScreen(JWQuoteController::kIdentifier,
                                          [] { return std::make_shared<JWQuoteController>(); });
    quoteviewtest::logOut();
    EngineUiTest::TearDown();
  }

  // The stock and its origin are set before the push, so the screen has them when it first
  // appears. The push is not animated, and the closing layout leaves the frames ready for touches
  // and pixel checks.
  std::shared_ptr<JWQuoteController> push(const std::shared_ptr<JQStock>& stock, int from = 0) {
    auto quote = std::dynamic_pointer_cast<JWQuoteController>(
        uikit::ScreenRegistry::instantiateViewControllerWithIdentifier(JWQuoteController::kIdentifier));
    quote->setStock(stock);
    quote->setStockFrom(from);
    nav_->pushViewController(quote, false);
    pump();
    // The first visit's coach mark would take the touches.
    JWTipsView::removeAllTips();
    window_->layoutIfNeeded();
    return quote;
  }

  std::shared_ptr<CountingChartData> charts_;
  std::shared_ptr<JQUserData> user_;
  std::shared_ptr<JWQuoteNavController> nav_;
  std::shared_ptr<Root> root_;
  std::shared_ptr<uikit::Window> window_;
  std::vector<std::shared_ptr<JQStock>> toggled_;
  watchlistaccess::Access watchList_;
};

}  // namespace quotescreentest
