// The action sheet: its button order, the index and tag its delegate hears,
// cancelling by a tap outside; and the idle-timer switch.

#include "ui/uikit/ActionSheet.h"

#include <gtest/gtest.h>

#include "tests/ui/support/HostDriver.h"
#include "tests/ui/support/UiTest.h"
#include "ui/uikit/TextField.h"
#include "ui/uikit/IdleTimer.h"
#include "ui/uikit/ViewController.h"
#include "ui/uikit/Window.h"

namespace {

using namespace uikit;

// Keeps each report as a pair of sheet tag and button index, in the order heard, so one comparison
// checks which sheet spoke, which button it named and that nothing was reported twice.
struct Recorder : ActionSheetDelegate {
  void actionSheetClickedButtonAtIndex(ActionSheet& sheet, int index) override {
    heard.push_back({sheet.tag(), index});
  }
  std::vector<std::pair<int64_t, int>> heard;
};

// The recorder belongs to the fixture and is handed to each sheet by make(), so a test can drop
// recorder_ to see a sheet outlive its delegate.
class ActionSheetTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_ = std::make_shared<Window>(Screen::bounds());
    window_->setRootViewController(std::make_shared<ViewController>());
    window_->makeKeyAndVisible();
    recorder_ = std::make_shared<Recorder>();
  }
  void TearDown() override {
    // A sheet left up by a failed test is taken down without animation while its window still
    // exists; -1 matches no button.
    if (auto sheet = ActionSheet::visibleSheet()) sheet->dismissWithClickedButtonIndex(-1, false);
    window_.reset();
    UiTest::TearDown();
  }
  std::shared_ptr<ActionSheet> make(int tag) {
    // The button order the tests rely on follows from these arguments: destructive 0, the two
    // others 1 and 2, cancel 3.
    auto sheet = std::make_shared<ActionSheet>("请选择", recorder_, "取消", "删除", std::vector<std::string>{"甲", "乙"});
    sheet->setTag(tag);
    return sheet;
  }
  void tapAt(Point p) {
    // The first wait lets the sheet finish sliding in before the touch, the second lets it slide
    // away, so callers can check the end state at once.
    advance(0.4);
    touches().tap(p);
    advance(0.4);
  }
  std::shared_ptr<Window> window_;
  std::shared_ptr<Recorder> recorder_;
};

TEST_F(ActionSheetTest, EachButtonReportsItsIndexWithTheSheetsTag) {
  auto probe = make(7);
  probe->showInKeyWindow();
  ASSERT_EQ(probe->numberOfButtons(), 4);
  EXPECT_EQ(probe->destructiveButtonIndex(), 0);
  EXPECT_EQ(probe->firstOtherButtonIndex(), 1);
  EXPECT_EQ(probe->cancelButtonIndex(), 3);
  EXPECT_EQ(probe->buttonTitleAtIndex(2), "乙");
  probe->dismissWithClickedButtonIndex(-1, false);
  // Drops whatever the probe's dismissal may have reported, leaving only the four taps to compare.
  recorder_->heard.clear();
  for (int index = 0; index < 4; ++index) {
    auto sheet = make(10 + index);
    sheet->showInKeyWindow();
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(ActionSheet::visibleSheet(), sheet);
    const auto& button = *sheet->buttons()[std::size_t(index)];
    // The point is worked out before tapAt() advances the clock, so it has to come from the
    // button's final place, not from where the slide shows it.
    tapAt(uitest::centreOnScreen(button));
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->superview(), nullptr) << "gone once it slid away";
  }
  EXPECT_EQ(recorder_->heard, (std::vector<std::pair<int64_t, int>>{{10, 0}, {11, 1}, {12, 2}, {13, 3}}));
}

TEST_F(ActionSheetTest, ATapOutsideCancelsAndADelegateGoneIsNotCalled) {
  auto sheet = make(3);
  sheet->showInKeyWindow();
  tapAt({160, 40});
  // The tap beside the sheet reports index 3, just as the cancel button would.
  EXPECT_EQ(recorder_->heard, (std::vector<std::pair<int64_t, int>>{{3, 3}}));
  auto other = make(4);
  other->showInView(*window_->rootViewController()->view());
  // Releases the fixture's recorder while the sheet is up; the tap must still dismiss it.
  recorder_.reset();
  const auto& button = *other->buttons()[0];
  tapAt(button.convertPointToView({10, 10}, nullptr));
  EXPECT_FALSE(other->isVisible());
}

// The desktop's Escape cancels a sheet, as a tap beside it does; the field
// that had the keys gives them up while the sheet is up.
TEST_F(ActionSheetTest, EscapeCancels) {
  uitest::HostDriver keys;
  auto field = std::make_shared<TextField>(Rect{10, 100, 200, 30});
  window_->rootViewController()->view()->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  auto sheet = make(5);
  sheet->showInKeyWindow();
  advance(0.4);
  keys.type("1");
  EXPECT_EQ(field->text(), "") << "the sheet has the keys";
  keys.key(Qt::Key_Escape);
  advance(0.4);
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_EQ(recorder_->heard, (std::vector<std::pair<int64_t, int>>{{5, 3}}));
  // The field does not get the keys back once the sheet has gone.
  EXPECT_EQ(Responder::firstResponder(), nullptr);
}

TEST(IdleTimerTest, TheSwitchTellsItsHandlerOfEachChange) {
  std::vector<bool> told;
  auto previous = IdleTimer::setHandler([&](bool disabled) { told.push_back(disabled); });
  IdleTimer::setDisabled(true);
  // Repeating the same value is no change: three calls give two reports.
  IdleTimer::setDisabled(true);
  EXPECT_TRUE(IdleTimer::isDisabled());
  IdleTimer::setDisabled(false);
  EXPECT_FALSE(IdleTimer::isDisabled());
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  // The handler is shared by the whole process and captures the local vector by reference, so the
  // earlier one goes back before the test returns.
  IdleTimer::setHandler(std::move(previous));
}

}  // namespace
