#pragma once

// The watch list in a window as the application shows it: the screen at the
// root of its stock-switching navigation controller inside a root that
// answers for the centre panel; the index panel's charts go to a counting
// fake; toggles and uploads change the user's list and are recorded; the
// background sort runs where the test says. The watch list, the search and
// the quote screen the registry makes are handed the test's watch-list
// access and runner as they are made.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/JQAppData.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQUserData.h"
#include "platform/UserDefaults.h"
#include "tests/ui/quote/QuoteScreenTestSupport.h"
#include "ui/kit/JWTipsView.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/quote/JWIndexController.h"
#include "ui/quote/JWQuoteController.h"
#include "ui/quote/JWQuoteNavController.h"
#include "ui/quote/JWSymbolCell.h"
#include "ui/quote/JWSymbolPickerController.h"
#include "ui/quote/JWSymbolTransformView.h"
#include "ui/quote/JWSymbolsController.h"
#include "ui/quote/QuoteScreens.h"
#include "ui/quote/WatchListAccess.h"
#include "ui/quote/QuoteBackground.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Window.h"

namespace watchlisttest {

using Stocks = std::vector<std::shared_ptr<JQStock>>;

class SymbolsRoot : public uikit::ViewController, public JWRootContainerPresenting {
 public:
  explicit SymbolsRoot(std::shared_ptr<uikit::ViewController> child) : child_(std::move(child)) {}
  void viewDidLoad() override {
    addChildViewController(child_);
    child_->view()->setFrame(view()->bounds());
    view()->addSubview(child_->view());
  }
  void viewWillAppear(bool animated) override { child_->beginAppearanceTransition(true, animated); }
  void viewDidAppear(bool) override { child_->endAppearanceTransition(); }
  void showCenterPanelControllerAnimated(bool) override { ++centreShown; }
  void exchangeQuoteToRealtime() override { ++realtimeAsked; }
  void showTodayOrders() override { ++todayOrdersShown; }
  void getWhetherBindingOpenPlatforms() override { ++bindingsAsked; }
  int bindingsAsked = 0;
  int todayOrdersShown = 0;
  int centreShown = 0;
  int realtimeAsked = 0;

 private:
  std::shared_ptr<uikit::ViewController> child_;
};

// The search screen's place.
class PickerPage : public uikit::ViewController {};

class WatchListTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    registerQuoteScreens();
    charts_ = std::make_shared<quotescreentest::CountingChartData>();
    auto charts = charts_;
    uikit::ScreenRegistry::registerScreen(JWIndexController::kIdentifier, [charts] {
      auto panel = std::make_shared<JWIndexController>();
      panel->setChartDataController(charts);
      return panel;
    });
    uikit::ScreenRegistry::registerScreen(JWKLineController::kIdentifier, [charts] {
      auto panel = std::make_shared<JWKLineController>();
      panel->setChartDataController(charts);
      return panel;
    });
    uikit::ScreenRegistry::registerScreen(JWSymbolsController::kPickerIdentifier,
                                          [] { return std::make_shared<PickerPage>(); });
    watchList_.toggle = [this](const std::shared_ptr<JQStock>& stock) {
      toggled_.push_back(stock);
      auto list = user_->watchStocks();
      const auto it = std::find(list.begin(), list.end(), stock);
      if (it == list.end())
        list.insert(list.begin(), stock);
      else
        list.erase(it);
      user_->setWatchStocks(list);
    };
    watchList_.upload = [this](int action, const Stocks& stocks) {
      uploads_.emplace_back(action, stocks);
      if (action == 2) user_->setWatchStocks(stocks);
    };
    // Sorts run at once unless a test holds them.
    runner_ = [this](std::function<void()> work) {
      if (holdSorts_)
        heldSorts_.push_back(std::move(work));
      else
        work();
    };
    // Made when opened, so a test's SetUp may still change the runner.
    uikit::ScreenRegistry::registerScreen(JWSymbolsController::kIdentifier, [this] {
      auto screen = std::make_shared<JWSymbolsController>();
      screen->setWatchListAccess(watchList_);
      screen->setBackgroundRunner(runner_);
      return screen;
    });
    uikit::ScreenRegistry::registerScreen(JWQuoteController::kIdentifier, [this] {
      auto quote = std::make_shared<JWQuoteController>();
      quote->setWatchListAccess(watchList_);
      return quote;
    });
    platform::UserDefaults::standardUserDefaults().setInteger(2, JWSymbolsController::kDefaultStockKey);
    user_ = quoteviewtest::logIn(1);
    user_->setLogin("tester");
    stocks_ = {stock(1, "01001", 12'000, 10'000), stock(2, "01002", 9'000, 10'000), stock(3, "01003", 110'000, 100'000),
               stock(4, "01004", 10'500, 10'000)};
    user_->setWatchStocks(stocks_);
  }

  void TearDown() override {
    closeScreen();
    advance(1.0, 0.1);
    // The makers above point at this test.
    registerQuoteScreens();
    JWTipsView::removeAllTips();
    quoteviewtest::logOut();
    EngineUiTest::TearDown();
  }

  // The real search screen where the watch list's add row opens it.
  void registerPicker() {
    uikit::ScreenRegistry::registerScreen(JWSymbolPickerController::kIdentifier, [this] {
      auto picker = std::make_shared<JWSymbolPickerController>();
      picker->setWatchListAccess(watchList_);
      picker->setBackgroundRunner(runner_);
      return picker;
    });
  }

  // A stock at `price` with yesterday's close `lastClose` (thousandths).
  static std::shared_ptr<JQStock> stock(uint64_t offset, const std::string& code, uint32_t price, uint32_t lastClose) {
    auto s = quoteviewtest::makeStock(600 + offset, code, 1, lastClose);
    s->setLastClosePrice(lastClose);
    s->setPrice(price);
    return s;
  }

  void openScreen() {
    screen_ = std::dynamic_pointer_cast<JWSymbolsController>(
        uikit::ScreenRegistry::instantiateViewControllerWithIdentifier(JWSymbolsController::kIdentifier));
    ASSERT_TRUE(screen_);
    nav_ = JWQuoteNavController::initWithCoder(screen_);
    root_ = std::make_shared<SymbolsRoot>(nav_);
    window_ = std::make_shared<uikit::Window>(uikit::Screen::bounds());
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
    uikit::Window::setApplicationWindow(window_.get());
    pump();
    JWTipsView::removeAllTips();
    window_->layoutIfNeeded();
  }

  void closeScreen() {
    if (!window_) return;
    uikit::Window::setApplicationWindow(nullptr);
    window_->setRootViewController(nullptr);
    window_.reset();
    root_.reset();
    nav_.reset();
    screen_.reset();
  }

  // The codes of the rows, in order.
  std::vector<std::string> shownCodes() const {
    std::vector<std::string> codes;
    for (const auto& s : screen_->symbols()) codes.push_back(s->code());
    return codes;
  }

  // The centre of row `row` (or of the header for -1) in screen points.
  uikit::Point rowPoint(int row, double x) {
    uikit::TableView* table = screen_->tableView();
    table->layoutIfNeeded();
    const uikit::Rect r = row < 0 ? uikit::Rect{0, table->contentOffset().y, 320, 36} : table->rectForRowAtIndexPath({0, row});
    return table->convertPointToView({x, r.y() + r.height() / 2}, nullptr);
  }

  JWSymbolCell* cellAt(int row) {
    screen_->tableView()->layoutIfNeeded();
    return dynamic_cast<JWSymbolCell*>(screen_->tableView()->cellForRowAtIndexPath({0, row}));
  }

  void tapAt(uikit::Point p) {
    touches().tap(p);
    pump();
  }

  // A quick leftward stroke across a row.
  void swipeRow(int row) {
    const uikit::Point from = rowPoint(row, 250);
    touches().touchBegan(1, from);
    for (int i = 1; i <= 8; ++i) {
      clock_->advance(platform::Seconds(0.01));
      touches().touchMoved(1, {from.x - 15.0 * i, from.y});
    }
    touches().touchEnded(1, {from.x - 120, from.y});
    advance(0.5);
  }

  void tapHeaderColumn(int column) {
    const double xs[] = {40, 170, 280};
    tapAt(rowPoint(-1, xs[column]));
    pump();
  }

  std::shared_ptr<quotescreentest::CountingChartData> charts_;
  std::shared_ptr<JQUserData> user_;
  Stocks stocks_;
  std::shared_ptr<JWSymbolsController> screen_;
  std::shared_ptr<JWQuoteNavController> nav_;
  std::shared_ptr<SymbolsRoot> root_;
  std::shared_ptr<uikit::Window> window_;
  Stocks toggled_;
  std::vector<std::pair<int, Stocks>> uploads_;
  watchlistaccess::Access watchList_;
  // Empty: the global pool.
  quotebackground::Runner runner_;
  bool holdSorts_ = false;
  std::deque<std::function<void()>> heldSorts_;
};

}  // namespace watchlisttest
