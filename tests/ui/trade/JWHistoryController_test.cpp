// The orders screens: the tab chosen by today's orders, the filled tab,
// and the embedded lists' frames.

#include "ui/trade/JWHistoryController.h"

#include <gtest/gtest.h>

#include "tests/ui/trade/OrdersTestSupport.h"
#include "ui/trade/JWOrderController.h"
#include "ui/trade/JWRecordsController.h"
#include "ui/uikit/ScreenRegistry.h"

namespace orderstest {
namespace {

// Opens an orders screen by its registered name, so one fixture serves both the Hong Kong and the
// US screen.
class OrdersScreenTest : public OrdersTest {
 protected:
  // The registry returns a navigation controller with the orders screen at its front. The managers
  // are handed over before the window shows it. A failed ASSERT here ends only this helper, not
  // the calling test.
  void open(const char* name) {
    auto nav = uikit::ScreenRegistry::instantiateViewControllerWithIdentifier(name);
    auto* n = dynamic_cast<uikit::NavigationController*>(nav.get());
    ASSERT_TRUE(n);
    screen_ = std::dynamic_pointer_cast<JWHistoryController>(n->viewControllers().front());
    ASSERT_TRUE(screen_);
    screen_->setManagers(managers());
    window_->setRootViewController(nav);
    window_->makeKeyAndVisible();
    window_->layoutIfNeeded();
    advance(0.6);
  }
  // Whether the today list or the records are in front is read from the hidden state of the
  // records' view.
  bool recordsShown() const { return !screen_->recordsController()->view()->isHidden(); }

  std::shared_ptr<JWHistoryController> screen_;
};

TEST_F(OrdersScreenTest, TheTabFollowsTodaysOrders) {
  open("JWHistoryController_nav");
  EXPECT_EQ(screen_->title(), "港股订单");
  EXPECT_EQ(screen_->tradeButton()->tag(), 1);
  EXPECT_TRUE(recordsShown()) << "no orders today: the records";
  auto* today = screen_->todayOrderController();
  EXPECT_EQ(today->navController(), screen_->navigationController());
  EXPECT_EQ(today->view()->frame().height(), 416 - screen_->topView()->frame().height());
  EXPECT_EQ(today->view()->frame().width(), 320);

  // Order 1 has no fill and order 2 has 50 of 100. Both belong to the today tab, and only order 2
  // passes the filled filter used below.
  user_->hkAccount()->setOrders(
      std::vector<std::shared_ptr<JQOrder>>{hkOrder("1", 0, 100, 0), hkOrder("2", 1, 100, 50)});
  advance(0.3);
  EXPECT_FALSE(recordsShown());
  EXPECT_EQ(today->todayOrders().size(), 2u);
  tap(*screen_->successButton());
  advance(0.3);
  EXPECT_EQ(today->type(), 1);
  EXPECT_EQ(today->todayOrders().size(), 1u);
  // The chosen tab has the light title and the others the grey one.
  EXPECT_EQ(screen_->successButton()->titleColorForState(uikit::ControlStateNormal), uikit::Color::rgb(217, 217, 217));
  EXPECT_EQ(screen_->todayOrdersButton()->titleColorForState(uikit::ControlStateNormal), uikit::Color::rgb(112, 120, 135));
  tap(*screen_->tradesButton());
  advance(0.3);
  EXPECT_TRUE(recordsShown());
  // Set while the records are in front and the filter is still on fills: the change brings the
  // today list back and also resets the filter to 0.
  user_->hkAccount()->setOrders(std::vector<std::shared_ptr<JQOrder>>{hkOrder("3", 0, 100, 0)});
  advance(0.3);
  EXPECT_FALSE(recordsShown()) << "a change of today's orders brings the today tab back";
  EXPECT_EQ(today->type(), 0);
  picture("orders_screen");
}

TEST_F(OrdersScreenTest, TheUSScreenShowsTheUSAccount) {
  // Set before open(), so the screen is laid out for the taller height.
  uikit::Screen::setBounds({320, 568});
  // The account has an order before the screen exists, so the today tab must be chosen on opening
  // and not by a later change.
  user_->usAccount()->setOrders(std::vector<std::shared_ptr<JQOrder>>{usOrder("1", 2, 10, 0)});
  open("JWUHistoryController_nav");
  EXPECT_EQ(screen_->title(), "美股订单");
  EXPECT_EQ(screen_->tradeButton()->tag(), 2);
  EXPECT_EQ(screen_->subAccount(), user_->usAccount());
  // The embedded list has to follow the US account as well as the screen around it.
  EXPECT_EQ(screen_->recordsController()->subAccount(), user_->usAccount());
  EXPECT_FALSE(recordsShown());
  EXPECT_EQ(screen_->todayOrderController()->todayOrders().size(), 1u);
  // 568 less 64 leaves 504 points, which the tab row and the list below it share.
  EXPECT_EQ(screen_->recordsController()->view()->frame().height(), 504 - screen_->topView()->frame().height());
}

TEST_F(OrdersScreenTest, TheHiddenDatePanelStaysOffTheTabRow) {
  open("JWHistoryController_nav");
  // The date panel belongs to the records, so they must be in front for its button to be tapped.
  ASSERT_TRUE(recordsShown());
  auto* records = screen_->recordsController();
  auto* tabs = screen_->topView();
  // Left of the first tab button, where only the tab row's own background shows.
  const uikit::Point beside{2, 2};
  const auto tabRow = uitest::Rgb{46, 51, 62};
  const auto panel = uitest::Rgb{185, 188, 195};
  // The starting colour is checked first; otherwise the comparison after hiding would prove
  // nothing.
  ASSERT_TRUE(uitest::near(uitest::colourAt(picture("records_before_panel"), *tabs, beside), tabRow));

  tap(*records->dateSelectedButton());
  advance(0.6);
  ASSERT_NE(records->dateSelectedView(), nullptr);
  // Shown: the panel's strip below its buttons covers the records.
  EXPECT_TRUE(uitest::near(uitest::colourAt(picture("records_panel_shown"), *records->view(), {5, 345}), panel));

  tap(*records->todayButton());
  advance(0.6);
  // Hidden above the records, its button strip sits right behind the tab row.
  ASSERT_EQ(records->dateSelectedView()->frame(), (uikit::Rect{0, -350, 320, 350}));
  const auto after = uitest::colourAt(picture("records_panel_hidden"), *tabs, beside);
  EXPECT_TRUE(uitest::near(after, tabRow)) << after;
  EXPECT_FALSE(uitest::near(after, panel));
}

}  // namespace
}  // namespace orderstest
