// The today card's figures at the edges of their bands: the badge, caption,
// title of honour, figure text and colour of profit, ratio and trades.

#include "ui/shell/JWTodaySharedController.h"

#include <gtest/gtest.h>

#include "engine/core/JQSubAccount.h"
#include "engine/core/JQTrade.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/shell/JWOpenPlatformsManager.h"
#include "ui/shell/JWSharedController.h"
#include "ui/uikit/Window.h"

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

class TodayCardScreenTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    window_ = std::make_shared<uikit::Window>(uikit::Screen::bounds());
    root_ = std::make_shared<uikit::ViewController>();
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
    uikit::Window::setApplicationWindow(window_.get());
  }
  void TearDown() override {
    uikit::Window::setApplicationWindow(nullptr);
    window_->setRootViewController(nullptr);
    root_.reset();
    window_.reset();
    // The shared manager the case made goes with it: a later case makes its own.
    JWOpenPlatformsManager::releaseSharedInstance();
    advance(1.0);
    EngineUiTest::TearDown();
  }
  // Presented as the capital account presents it: the presenter alone holds it.
  std::weak_ptr<JWTodaySharedController> present(const std::shared_ptr<JQSubAccount>& account) {
    auto card = std::make_shared<JWTodaySharedController>();
    card->setSubAccount(account);
    root_->presentViewController(card, true);
    advance(0.6);
    return card;
  }
  std::shared_ptr<uikit::Window> window_;
  std::shared_ptr<uikit::ViewController> root_;
};

TEST_F(TodayCardScreenTest, TheShownCardFollowsTheAccountsProfitAndTrades) {
  auto account = std::make_shared<JQSubAccount>();
  account->setCurrency("HKD");
  account->setOpenCash(100000000);  // 1,000.00000
  const auto card = present(account);
  ASSERT_FALSE(card.expired());
  auto& c = *card.lock();
  EXPECT_EQ(c.designationLabel()->text(), "淡定砖家");
  EXPECT_EQ(c.pictureDesignationLabel()->text(), "淡定砖家");

  // A push of the day's profit: the card and the picture shared follow it.
  account->setProfit(150000000);  // 1,500.00000
  EXPECT_EQ(c.valueLabel()->text(), JWSharedComponent::profit(150000000, "HKD").valueString);
  EXPECT_EQ(c.designationLabel()->text(), "牛股达人");
  EXPECT_EQ(c.pictureValueLabel()->text(), c.valueLabel()->text());
  EXPECT_EQ(c.pictureCaptionLabel()->text(), "来来，看看我辉煌的战绩");
  EXPECT_EQ(c.pictureDesignationLabel()->textColor(), uikit::Color::rgb(252, 176, 64));
  EXPECT_FALSE(c.badgeImageView()->image().isNull());
  EXPECT_EQ(c.pictureBadgeImageView()->image().size(), (uikit::Size{160, 160}));

  // The ratio shown follows too; a profit change does not change the figure chosen.
  c.buttons()[1]->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  EXPECT_EQ(c.valueLabel()->text(), "+150.000%");
  account->setProfit(-50000000);
  EXPECT_EQ(c.selectedIndex(), JWTodaySharedController::kRatio);
  EXPECT_EQ(c.valueLabel()->text(), "-50.000%");
  EXPECT_EQ(c.pictureValueLabel()->text(), "-50.000%");

  // Trades, while the trades figure is shown.
  c.buttons()[2]->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  EXPECT_EQ(c.valueLabel()->text(), "0 笔");
  JQSubAccount::Trades trades;
  for (int i = 0; i < 12; ++i) trades.push_back(std::make_shared<JQTrade>());
  account->setTrades(trades);
  EXPECT_EQ(c.valueLabel()->text(), "12 笔");
  EXPECT_EQ(c.captionLabel()->text(), "我是该出手时就出手");
  EXPECT_EQ(c.pictureBottomLabel()->text(), c.bottomLabel()->text());
}

TEST_F(TodayCardScreenTest, ThePictureSharedIsTheCardsOwnViewWithTheFigureShown) {
  auto account = std::make_shared<JQSubAccount>();
  account->setCurrency("HKD");
  const auto card = present(account);
  auto& c = *card.lock();
  account->setProfit(-120000000);  // a loss: the loss colour
  c.sharedControllerDidTouchedSharedButton(*c.sharedController());
  const auto manager = JWOpenPlatformsManager::sharedInstance();
  const uikit::Image picture = manager->bigImage();
  ASSERT_EQ(picture.size(), (uikit::Size{640, 880}));
  ASSERT_TRUE(picture.writePng(testing::TempDir() + "today_card_picture.png"));
  // The picture's figure is drawn in the loss colour where its label sits.
  const uikit::Rect value = c.pictureValueLabel()->frame();
  bool lossColoured = false;
  for (int x = int(value.x() * 2); x < int(value.maxX() * 2) && !lossColoured; x += 2)
    lossColoured = uitest::near(uitest::rgbAt(picture, x, int(value.midY() * 2)), {0, 160, 233}, 10);
  EXPECT_TRUE(lossColoured);
  // Its background is the picture's own, at its top left corner.
  EXPECT_TRUE(uitest::near(uitest::rgbAt(picture, 2, 2), {30, 33, 39}));
  // The visible card is not the picture: it is on the screen, the picture is not.
  EXPECT_LT(c.displayView()->frame().maxX(), 320.5);
  EXPECT_GE(c.screenShotView()->frame().x(), 320);
}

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

TEST_F(TodayCardScreenTest, TheChosenFigureButtonStandsApartAndTheMarkFollowsTheTap) {
  auto account = std::make_shared<JQSubAccount>();
  const auto card = present(account);
  auto& c = *card.lock();
  ASSERT_EQ(c.buttons().size(), 3u);
  // A point of each button's face clear of its title, as the screen shows it.
  auto face = [&](std::size_t i) {
    const auto shot = uikit::Window::screenImage(2);
    const uikit::View& b = *c.buttons()[i];
    return uitest::colourAt(shot, b, {5, b.bounds().height() / 2});
  };
  auto apart = [](uitest::Rgb a, uitest::Rgb b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
  };
  for (std::size_t chosen : {std::size_t(0), std::size_t(2), std::size_t(1)}) {
    SCOPED_TRACE(chosen);
    uitest::UiTest::touches().tap(uitest::centreOnScreen(*c.buttons()[chosen]));
    advance(0.1);
    EXPECT_EQ(c.selectedIndex(), uint32_t(chosen + 1));
    const auto mark = face(chosen);
    const auto first = face((chosen + 1) % 3), second = face((chosen + 2) % 3);
    // The other two look alike, and the chosen one unlike them.
    EXPECT_LE(apart(first, second), 6) << first << " against " << second;
    EXPECT_GE(apart(mark, first), 90) << mark << " against " << first;
  }
}

TEST_F(TodayCardScreenTest, AShareToAPlatformWithoutItsClientIsToldAsAFailure) {
  // The program's own clients: none is installed on the desktop.
  JWOpenPlatformsManager::releaseSharedInstance();
  JWStatusBarWindow::disableToAppear(true);  // the notices wait, to be read
  JWStatusBarWindow::hide();
  const auto card = present(std::make_shared<JQSubAccount>());
  auto* panel = card.lock()->sharedController();
  ASSERT_NE(panel, nullptr);
  ASSERT_GE(panel->shareButtons().size(), 3u);
  uitest::UiTest::touches().tap(uitest::centreOnScreen(*panel->shareButtons()[0]));  // 微信好友
  advance(0.6);
  // The card went away with the share, and the status bar says it did not go.
  EXPECT_TRUE(card.expired());
  const auto& waiting = JWStatusBarWindow::sharedOverlay()->waitingMessages();
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(waiting.back().message(), "分享失败：未安装微信");
  EXPECT_EQ(waiting.back().messageType(), JWStatusMessageTypeFailure);
  JWStatusBarWindow::hide();
  JWStatusBarWindow::disableToAppear(false);
}

}  // namespace
