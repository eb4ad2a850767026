/*
 * Makes stocks and holdings whose values a test chooses, and shows an account screen under a root
 * that counts or stores its requests. A test fills hk_ or us_, which are the logged-in user's own
 * accounts, then calls show() and reads the root it returns. Prices go in as thousandths, while
 * costs and values are in five-zero units. The user, the stock cache and the application window
 * are shared by the process; TearDown() clears the user and the window.
 */
#pragma once

// A logged-in user with live Hong Kong positions, and a window whose root
// records what the account screens ask of the root container (tickets,
// the centre panel, the real-time switch).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQPosition.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQSubscribeStock.h"
#include "engine/core/JQUserData.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWTipsView.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/quote/QuoteScreens.h"
#include "ui/trade/TradeScreens.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/View.h"
#include "ui/uikit/ViewController.h"
#include "ui/uikit/Window.h"

namespace positiontest {

inline constexpr int64_t kOne = 100000;  // 1.00000 in five-zero units
// Added to each offset, so offset 1 gives the id 7'900'000'001. Two stocks in one test need
// different offsets.
inline constexpr uint64_t kPositionTestIDs = 7'900'000'000ull;

inline std::shared_ptr<JQStock> hkStock(uint64_t offset, const std::string& code, uint32_t priceThousandths) {
  auto stock = std::make_shared<JQSubscribeStock>();
  stock->setID(kPositionTestIDs + offset);
  stock->setCode(code);
  stock->setMarketID(1);
  stock->setName("测试" + code);
  stock->setStockType(1);
  stock->setPrice(priceThousandths);
  // Returns what the cache hands back, not the object built above, so the test works with the
  // cache's own answer for this id.
  return JQAppData::shareInstance()->cacheStock(stock, false);
}

// A holding that values itself from its stock, as the engine makes them.
inline std::shared_ptr<JQHPosition> hkPosition(const std::shared_ptr<JQStock>& stock, int64_t quantity,
                                               int64_t totalCost, int64_t tradeable = -1) {
  auto p = std::make_shared<JQHPosition>();
  p->setSymbol(stock->symbol());
  p->setName(stock->name());
  p->setQuantity(quantity);
  // A negative value, the default, means that the whole quantity can be traded. Zero is kept as
  // zero, for a holding of which nothing can be sold.
  p->setQuantityTradeable(tradeable < 0 ? quantity : tradeable);
  p->setTotalCost(totalCost);
  // The last day's value equals the cost, so today's profit and the total profit start from the
  // same base unless a test changes one.
  p->setLastDayValue(totalCost);
  // Set last, when quantity and cost are already there for the valuation to use.
  p->setStock(stock);
  return p;
}

// The root container as far as the account screens use it.
class RecordingRoot : public uikit::ViewController, public JWOrderTradeViewPresenting, public JWRootContainerPresenting {
 public:
  // Without a child the root stays empty, and the appearance calls below do nothing.
  explicit RecordingRoot(std::shared_ptr<uikit::ViewController> child = nullptr) : child_(std::move(child)) {}
  void viewDidLoad() override {
    if (!child_) return;
    addChildViewController(child_);
    child_->view()->setFrame(view()->bounds());
    view()->addSubview(child_->view());
  }
  // Passes the start of the appearance on to the child; viewDidAppear() ends the same transition.
  // The two belong together: a begun transition without its end would leave the child half shown.
  void viewWillAppear(bool animated) override {
    if (child_) child_->beginAppearanceTransition(true, animated);
  }
  void viewDidAppear(bool) override {
    if (child_) child_->endAppearanceTransition();
  }
  void showTradeViewWithOrder(const std::shared_ptr<JQOrder>& order) override { orders.push_back(order); }
  void dismissTradeController() override {}
  void showCenterPanelControllerAnimated(bool) override { ++centreShown; }
  void exchangeQuoteToRealtime() override { ++realtimeAsked; }
  void showTodayOrders() override { ++todayOrdersShown; }
  void getWhetherBindingOpenPlatforms() override {
    ++bindingsAsked;
    // Runs after the count has gone up, so a test can give its answer from inside the request. An
    // empty function is skipped.
    if (onBindingsAsked) onBindingsAsked();
  }
  int bindingsAsked = 0;
  std::function<void()> onBindingsAsked;
  int todayOrdersShown = 0;

  std::vector<std::shared_ptr<JQOrder>> orders;
  int centreShown = 0;
  int realtimeAsked = 0;

 private:
  std::shared_ptr<uikit::ViewController> child_;
};

class PositionScreenTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    registerQuoteScreens();
    registerTradeScreens();
    user_ = std::make_shared<JQUserData>();
    user_->setNickName("演示用户");
    user_->setName("陈大文");
    user_->setIdentifier("A880001");
    JQAppData::shareInstance()->setUser(user_);
    // Taken from the user, not made separately, so figures set on hk_ and us_ are those a screen
    // finds through the user.
    hk_ = user_->hkAccount();
    us_ = user_->usAccount();
    hk_->setCurrency("HKD");
    us_->setCurrency("USD");
    JWTipsView::resetKeyToShowTipsAgain();
  }

  void TearDown() override {
    JWTipsView::removeAllTips();
    JWAlertView::clearSharedQueue();
    // A test that never called show() has no window to take down.
    if (window_) {
      uikit::Window::setApplicationWindow(nullptr);
      window_->setRootViewController(nullptr);
      window_.reset();
    }
    root_.reset();
    // With window and root released, the clock runs on so that delayed work of the closed screen
    // ends while the user is still set.
    advance(2.0, 0.1);
    JQAppData::shareInstance()->setUser(nullptr);
    EngineUiTest::TearDown();
  }

  // `screen` as the application window's content, under a recording root.
  RecordingRoot& show(std::shared_ptr<uikit::ViewController> screen) {
    // The root is kept in root_, so the reference returned stays valid until the next show() or
    // TearDown().
    root_ = std::make_shared<RecordingRoot>(std::move(screen));
    window_ = std::make_shared<uikit::Window>(uikit::Screen::bounds());
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
    uikit::Window::setApplicationWindow(window_.get());
    pump();
    window_->layoutIfNeeded();
    return *root_;
  }

  // A tap at the centre of `view`.
  void tapView(const uikit::View& view) {
    const auto b = view.bounds();
    // The null view stands for the window, whose coordinates the touch driver takes.
    touches().tap(view.convertPointToView({b.width() / 2, b.height() / 2}, nullptr));
    pump();
  }

  std::shared_ptr<JQUserData> user_;
  std::shared_ptr<JQHSubAccount> hk_;
  std::shared_ptr<JQSubAccount> us_;
  std::shared_ptr<RecordingRoot> root_;
  std::shared_ptr<uikit::Window> window_;
};

}  // namespace positiontest
