// The conditional-order list: both filters, the empty-list texts, expanded
// rows, sideways scrolling, and editing and deleting as a user does.

#include "ui/trade/JWTriggersController.h"

#include <gtest/gtest.h>

#include "tests/ui/support/CellCensus.h"
#include "tests/ui/trade/OrdersTestSupport.h"

namespace orderstest {
namespace {

// Noon in Hong Kong. Expiry times are offsets from this moment, and the firing time in the last
// test is 3.5 hours after it, which gives 15:30.
constexpr int64_t kTriggersNow = 1'797'220'800;

// Builds a conditional order that expires expiresIn seconds after kTriggersNow; a negative value
// makes it already expired. The price counts hundred-thousandths, so 345'50000 is 345.5.
std::shared_ptr<JQHOrder> trigger(const std::string& id, int state, double expiresIn, int side = 1) {
  auto o = hkOrder(id, 0, 1000, 0, side);
  o->setTriggerOrder(true);
  o->setTriggerState(state);
  o->setTriggerPrice(JQFiveZero(345'50000));
  o->setTriggerExpired(double(kTriggersNow) + expiresIn);
  return o;
}

class TriggersTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    // The engine's clock is set to the moment trigger() counts from, so the expiry filter gives
    // the same answer whenever the test runs.
    JQAppData::shareInstance()->setServerTime(double(kTriggersNow));
  }
  void open() {
    screen_ = std::make_shared<JWTriggersController>(JWSubAccountViewController::FromStoryboard{});
    screen_->setManagers(managers());
    show(screen_);
  }
  // Calls the picker's handler directly instead of turning a wheel. Column 0 is the expiry and
  // column 1 the state; each keeps its choice until that column is chosen again.
  void choose(unsigned row, unsigned column) { screen_->didSelectRow(*screen_->pickerView(), row, column); }
  // The ids come in the screen's own order, so comparing them with a list checks the order of the
  // rows as well as the filtering.
  std::vector<std::string> shown() const {
    std::vector<std::string> ids;
    for (const auto& t : screen_->matchedTriggers()) ids.push_back(t->orderID());
    return ids;
  }
  // Null when the table gives no cell for the row or one of another class. The cell is looked up
  // on every call, since a reload may put a different one in the row.
  JWTriggerCell* row(int r) { return dynamic_cast<JWTriggerCell*>(screen_->tableView()->cellForRowAtIndexPath({0, r})); }
  // Touches 10 points below the top of the row rather than its middle, so a row that is cut off by
  // the bottom edge can still be hit.
  void tapRow(int r) {
    auto* table = screen_->tableView();
    const uikit::Rect rect = table->rectForRowAtIndexPath({0, r});
    tapAt(*table, {40, rect.y() + 10});
  }

  std::shared_ptr<JWTriggersController> screen_;
};

TEST_F(TriggersTest, NoConditionalOrdersSaysSoUnderAnyFilter) {
  open();
  EXPECT_EQ(screen_->title(), "条件管理");
  choose(2, 0);
  choose(3, 1);
  // Without orders the table still has one row, which carries the message. The filters do not
  // change its text here; orders that exist but fail the filters get a different one.
  ASSERT_EQ(screen_->tableView()->numberOfRowsInSection(0), 1);
  ASSERT_TRUE(row(0));
  EXPECT_EQ(row(0)->emptyLabel()->text(), "暂无条件单");
  EXPECT_EQ(screen_->dateTextField()->text(), "7天内");
  EXPECT_EQ(screen_->stateTextField()->text(), "触发失败");
  // Both fields edit with the one picker; a touch beside the table puts it away.
  ASSERT_TRUE(screen_->dateTextField()->becomeFirstResponder());
  EXPECT_EQ(screen_->dateTextField()->inputView(), screen_->stateTextField()->inputView());
  advance(0.5);
  ASSERT_TRUE(screen_->dateTextField()->isEditing());
  tapAt(*screen_->view(), {160, 18});
  advance(0.5);
  EXPECT_FALSE(screen_->dateTextField()->isEditing());
}

TEST_F(TriggersTest, FilterChangesReuseTheEmptyRow) {
  open();
  uitest::CellCensus census;
  for (unsigned i = 0; i < 40; ++i) {
    // The expiry changes on each pass and the state on every second one: 0/0, 1/0, 2/1, 3/1, 0/2
    // and so on. The pattern repeats after 8 passes, so 40 passes go round it five times.
    choose(i % 4, 0);
    choose((i / 2) % 4, 1);
    // Layout is forced before the count, so that a cell made for this filter change is already in
    // the table when the census looks.
    screen_->tableView()->layoutIfNeeded();
    census.take(*screen_->tableView());
  }
  ASSERT_TRUE(row(0));
  EXPECT_EQ(census.distinct(), 1u);  // the one "no conditional orders" row throughout
}

TEST_F(TriggersTest, FiltersByExpiryAndState) {
  const double day = 86400;
  user_->hkAccount()->setTriggers({trigger("soon", 0, 2 * day + 20 * 3600), trigger("later", 0, 4 * day),
                                   trigger("past", 3, -2 * day), trigger("gone", 4, 40 * day),
                                   trigger("fired", 1, 10 * day)});
  open();
  EXPECT_EQ(shown().size(), 5u);
  struct Case {
    unsigned expiry, state;
    std::vector<std::string> ids;
  };
  // Expiry row 1 takes "soon" at 2 days 20 hours but not "later" at 4 days; row 2 takes "later"
  // but not "fired" at 10 days. An order already expired passes both. State row 0 lets every state
  // through and the rows after it are shifted by one, so row 4 finds "past" with state 3.
  const Case cases[] = {
      {1, 0, {"soon", "past"}},
      {2, 0, {"soon", "later", "past"}},
      {0, 4, {"past"}},
      {0, 2, {"fired"}},
      {1, 1, {"soon"}},
      {0, 0, {"soon", "later", "past", "gone", "fired"}},
  };
  for (const Case& c : cases) {
    choose(c.expiry, 0);
    choose(c.state, 1);
    EXPECT_EQ(shown(), c.ids) << c.expiry << "/" << c.state;
  }
  choose(1, 0);
  choose(3, 1);
  ASSERT_TRUE(shown().empty());
  EXPECT_EQ(row(0)->emptyLabel()->text(), "无匹配的条件单");
}

TEST_F(TriggersTest, RowsExpandAndAPushCollapsesThemKeepingTheFilters) {
  user_->hkAccount()->setTriggers({trigger("a", 0, 86400), trigger("b", 1, 86400)});
  open();
  tapRow(0);
  EXPECT_EQ(screen_->selectedRow(), 0);
  EXPECT_EQ(screen_->tableView()->rectForRowAtIndexPath({0, 0}).height(), 80);
  ASSERT_TRUE(row(0)->showButtons());
  EXPECT_TRUE(row(0)->editButton()->isEnabled());
  picture("triggers_open");
  tapRow(1);
  EXPECT_EQ(screen_->selectedRow(), 1);
  EXPECT_FALSE(row(1)->editButton()->isEnabled()) << "a fired order cannot be edited";
  EXPECT_TRUE(row(1)->deleteButton()->isEnabled());
  // Both orders pass this filter, yet the open row closes: selectedRow is a position, and after a
  // filter change another order may stand there.
  choose(1, 0);
  EXPECT_EQ(screen_->selectedRow(), JWTriggersController::kNoRow);
  tapRow(0);
  // New order objects play the part of a push. Nothing is called on the screen, so it has to
  // notice the change of the account by itself.
  user_->hkAccount()->setTriggers({trigger("a", 2, 86400), trigger("b", 1, 86400)});
  EXPECT_EQ(screen_->selectedRow(), JWTriggersController::kNoRow);
  EXPECT_EQ(screen_->expiredDateSelectedRow(), 1u);
  // Sideways: every visible row and the header follow.
  row(0)->detailsScrollView()->setContentOffset({40, 0});
  EXPECT_EQ(row(1)->detailsScrollView()->contentOffset().x, 40);
  EXPECT_EQ(screen_->headerCell()->detailsScrollView()->contentOffset().x, 40);
}

TEST_F(TriggersTest, ARowOpenedNearTheBottomScrollsIntoViewAnimated) {
  JQSubAccount::Triggers many;
  for (int i = 0; i < 20; ++i) many.push_back(trigger("t" + std::to_string(i), 0, 86400));
  user_->hkAccount()->setTriggers(many);
  open();
  auto* table = screen_->tableView();
  const double height = table->bounds().height();
  ASSERT_GT(table->contentSize().height, height);
  // The lowest row whose top shows: opened, its 80 points reach past the bottom.
  int r = 0;
  while (table->rectForRowAtIndexPath({0, r + 1}).y() + 12 < height) ++r;
  // The loop's margin of 12 points keeps the touch of tapRow, 10 points below the row's top,
  // inside the visible table.
  const double top = table->rectForRowAtIndexPath({0, r}).y();
  ASSERT_GT(top + 80, height);
  ASSERT_EQ(table->contentOffset().y, 0);

  tapRow(r);
  ASSERT_EQ(screen_->selectedRow(), r);
  // The opened row is 80 points high and 10 more stay free below it. With a top of 380 in a table
  // 400 high the offset becomes 70, which shows 70 to 470 while the row ends at 460.
  const double target = top + 90 - height;
  const double midway = table->contentOffset().y;
  EXPECT_GT(midway, 0) << "the scroll has begun";
  EXPECT_LT(midway, target) << "and moves over time";
  advance(0.5);
  EXPECT_DOUBLE_EQ(table->contentOffset().y, target);
  const uikit::Rect opened = table->rectForRowAtIndexPath({0, r});
  EXPECT_EQ(opened.height(), 80);
  EXPECT_GE(opened.y(), table->contentOffset().y);
  EXPECT_LE(opened.maxY(), table->contentOffset().y + height);
  // On screen too: the opened row's buttons lie inside the table and the window.
  ASSERT_TRUE(row(r));
  ASSERT_TRUE(row(r)->showButtons());
  // Table and buttons are compared in window coordinates. The visible bottom edge lies at offset
  // plus height in the table's scrolled content, hence the sum before converting.
  const double tableBottom = table->convertPointToView({0, table->contentOffset().y + height}, nullptr).y;
  EXPECT_LE(tableBottom, window_->bounds().height());
  for (const uikit::View* button : {static_cast<uikit::View*>(row(r)->editButton()),
                                    static_cast<uikit::View*>(row(r)->deleteButton())}) {
    const double bottom = button->convertPointToView({0, button->bounds().height()}, nullptr).y;
    EXPECT_LE(bottom, tableBottom);
  }
  picture("triggers_open_near_bottom");
}

TEST_F(TriggersTest, EditHandsALockedCopyAndDeleteAsksFirst) {
  auto sell = trigger("a", 0, 86400, 2);
  user_->hkAccount()->setTriggers({sell});
  open();
  tapRow(0);
  tap(*row(0)->editButton());
  ASSERT_EQ(requested_.size(), 1u);
  EXPECT_NE(requested_[0], sell);
  EXPECT_TRUE(requested_[0]->codeLock() && requested_[0]->directionLock());
  EXPECT_FALSE(sell->codeLock() || sell->directionLock()) << "the engine's order stays as it is";

  // With this setting on, delete asks first: button 0 backs out and sends nothing, button 1 sends.
  // With it off the request goes at once, which makes the second entry at the end.
  setFirmOrder(true);
  tap(*row(0)->deleteButton());
  EXPECT_EQ(alertTitle(), "操作确认: 删除");
  tapAlertButton(0);
  EXPECT_TRUE(hk_->settings.empty());
  tap(*row(0)->deleteButton());
  tapAlertButton(1);
  ASSERT_EQ(hk_->settings.size(), 1u);
  // Deleting passes on the engine's own order object, where editing passed on a copy.
  EXPECT_EQ(hk_->settings[0].order, sell);
  EXPECT_EQ(hk_->settings[0].action, JQOrderSettingActionDelete);
  setFirmOrder(false);
  tap(*row(0)->deleteButton());
  EXPECT_EQ(alertTitle(), "(none)");
  EXPECT_EQ(hk_->settings.size(), 2u);
}

TEST_F(TriggersTest, RowsShowTheConditionAndTheFiring) {
  auto t = trigger("a", 1, 86400);
  // 2026-12-14 15:30 in Hong Kong.
  t->setTriggerDate(double(kTriggersNow + 3.5 * 3600));
  JWTriggerCell cell("TriggerNormalCell");
  cell.setTrigger(t);
  EXPECT_EQ(cell.triggerPriceLabel()->text(), "345.5");
  EXPECT_EQ(cell.quantityLabel()->text(), "1000");
  EXPECT_EQ(cell.dateLabel()->text(), "26/12/14");
  EXPECT_EQ(cell.timeLabel()->text(), "15:30");
  EXPECT_EQ(cell.statusLabel()->text(), "触发成功");
  // Only the order changes; the cell is not given it a second time, so the label has to follow the
  // order itself.
  t->setTriggerState(3);
  EXPECT_EQ(cell.statusLabel()->text(), t->statusText().value_or("?"));
  EXPECT_NE(cell.statusLabel()->text(), "触发成功");
}

}  // namespace
}  // namespace orderstest
