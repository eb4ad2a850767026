// The today card's figures at the edges of their bands: the badge, caption,
// title of honour, figure text and colour of profit, ratio and trades.

#include "ui/shell/JWTodaySharedController.h"

#include <gtest/gtest.h>

#include "tests/ui/support/UiTest.h"
#include "ui/shell/JWOpenPlatformsManager.h"

namespace {

const uikit::Color kTodayTestGain = uikit::Color::rgb(252, 176, 64);
const uikit::Color kTodayTestLoss = uikit::Color::rgb(0, 160, 233);

TEST(TodayCardTest, ProfitBandsAtTheirEdges) {
  struct Case {
    int64_t profit;
    const char* image;
    const char* designation;
  } cases[] = {
      {1099999, "tired_1", "淡定砖家"},     {1100000, "happy_1", "未来之星"},    {-1099999, "tired_1", "淡定砖家"},
      {-1100000, "sad_1", "交费青年"},      {99999999, "happy_1", "未来之星"},   {100000000, "happy_2", "牛股达人"},
      {999999999, "happy_2", "牛股达人"},   {1000000000, "happy_3", "土豪股神"}, {-99999999, "sad_1", "交费青年"},
      {-100000000, "sad_2", "捐钱队长"},    {-999999999, "sad_2", "捐钱队长"},  {-1000000000, "sad_3", "吐血圣人"},
      {0, "tired_1", "淡定砖家"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profit);
    const auto component = JWSharedComponent::profit(c.profit, "HKD");
    EXPECT_EQ(component.imageName, c.image);
    EXPECT_EQ(component.bigImageName, std::string(c.image) + "_big");
    EXPECT_EQ(component.designation, c.designation);
    EXPECT_EQ(component.color, c.profit < 0 ? kTodayTestLoss : kTodayTestGain);
    EXPECT_EQ(component.valueString.substr(component.valueString.size() - 4), " HKD");
  }
  EXPECT_EQ(JWSharedComponent::profit(1100000, "HKD").title, "呵呵，今天我小赚了一把");
  EXPECT_EQ(JWSharedComponent::profit(-1000000000, "USD").title, "妈呀，这下亏傻了");
}

TEST(TodayCardTest, RatioBandsAtTheirEdgesAndWithoutAnOpeningValue) {
  // A base of 100.00000 so a profit of p / 100 of it gives the ratio wanted.
  const int64_t base = 10000000;
  struct Case {
    int64_t profit;
    const char* image;
    const char* figure;
  } cases[] = {
      {-100000, "tired_1", "-1.000%"},  // exactly -0.01
      {100000, "happy_1", "+1.000%"},   // exactly 0.01
      {99999, "tired_1", "+1.000%"},    {1000000, "happy_1", "+10.000%"}, {1000001, "happy_2", "+10.000%"},
      {3000000, "happy_2", "+30.000%"},  // exactly 0.3
      {3000001, "happy_3", "+30.000%"}, {-100001, "sad_1", "-1.000%"},     {-1000000, "sad_1", "-10.000%"},
      {-1000001, "sad_2", "-10.000%"},  {-3000000, "sad_2", "-30.000%"},  {-3000001, "sad_3", "-30.000%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profit);
    const auto component = JWSharedComponent::ratio(c.profit, base / 2, base / 2);
    EXPECT_EQ(component.imageName, c.image);
    EXPECT_EQ(component.valueString, c.figure);
  }
  const auto none = JWSharedComponent::ratio(5000000, 0, 0);
  EXPECT_EQ(none.valueString, "0.00%");
  EXPECT_EQ(none.imageName, "tired_1");
  EXPECT_EQ(none.color, kTodayTestGain);
  EXPECT_EQ(JWSharedComponent::ratio(-5, 0, 0).color, kTodayTestLoss);
}

TEST(TodayCardTest, TradeBandsAtTheirEdges) {
  struct Case {
    uint32_t count;
    const char* image;
    const char* caption;
  } cases[] = {
      {0, "tired_1", "今天我在鸥鸥操作了"},   {1, "tired_2", "我只是路过一下而已"},   {10, "tired_2", "我只是路过一下而已"},
      {11, "tired_3", "我是该出手时就出手"},  {50, "tired_3", "我是该出手时就出手"},  {51, "tired_4", "我好久没有这样嗨过了"},
      {100, "tired_4", "我好久没有这样嗨过了"}, {101, "tired_5", "我这次数是不是太多了"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const auto component = JWSharedComponent::trades(c.count);
    EXPECT_EQ(component.imageName, c.image);
    EXPECT_EQ(component.title, c.caption);
    EXPECT_EQ(component.valueString, std::to_string(c.count) + " 笔");
    EXPECT_EQ(component.color, uikit::Color::rgb(213, 163, 233));
  }
}

class TodayCardScreenTest : public uitest::UiTest {};

TEST_F(TodayCardScreenTest, TheButtonsChooseTheFigureShown) {
  auto card = std::make_shared<JWTodaySharedController>();
  card->view();
  EXPECT_EQ(card->selectedIndex(), JWTodaySharedController::kProfit);
  ASSERT_EQ(card->buttons().size(), 3u);
  card->buttons()[2]->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  EXPECT_EQ(card->selectedIndex(), JWTodaySharedController::kTrades);
  EXPECT_EQ(card->valueLabel()->text(), "0 笔");
  EXPECT_EQ(card->captionLabel()->text(), "今天我在鸥鸥操作了");
  card->buttons()[1]->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  EXPECT_EQ(card->valueLabel()->text(), "0.00%");
  // A share makes the picture from the card first: 640 × 880 and its thumbnail.
  ASSERT_NE(card->sharedController(), nullptr);
  card->sharedControllerDidTouchedSharedButton(*card->sharedController());
  const auto manager = JWOpenPlatformsManager::sharedInstance();
  EXPECT_EQ(manager->bigImage().size(), (uikit::Size{640, 880}));
  EXPECT_EQ(manager->thumbImage().size(), (uikit::Size{160, 240}));
  JWOpenPlatformsManager::releaseSharedInstance();
}

}  // namespace
