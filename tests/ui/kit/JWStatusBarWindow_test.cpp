// The status-bar notices on the manual clock: newest first, 0.3 s in, 5 s
// shown, 0.3 s out; nothing kept while the status bar is hidden; hide and
// disable; the icons by type; and how a notice looks in the bar.

#include "ui/kit/JWStatusBarWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestHome.h"
#include "tests/ui/support/UiTest.h"
#include "ui/kit/JWSystemVersion.h"
#include "ui/uikit/Screen.h"

using namespace uikit;
using uitest::Rgb;
using uitest::rgbAt;

namespace {

// The tests share one overlay, the one sharedOverlay() hands out, so what one leaves on screen or
// waiting would meet the next. overlay_ is a plain pointer and owns nothing.
class StatusBarTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    overlay_ = JWStatusBarWindow::sharedOverlay().get();
  }
  void TearDown() override {
    // Whatever a test left on its way out ends before the clock goes.
    JWStatusBarWindow::disableToAppear(false);
    JWStatusBarWindow::hide();
    Screen::setStatusBarHidden(false);
    // Six seconds outlast the 5.6 s a notice takes from post to end (0.3 + 5 + 0.3), so one still
    // running finishes here, before UiTest::TearDown() runs.
    advance(6.0, 0.05);
    UiTest::TearDown();
  }

  // The text of the label showing a notice, or "" when none does.
  std::string shown() const {
    // A tag of 1 is the mark of a label in use. It says nothing about the windows, so a notice can
    // still be read here while they are hidden.
    for (int i = 0; i < 2; ++i) {
      if (overlay_->messageLabel(i)->tag() == 1) return overlay_->messageLabel(i)->text();
    }
    return "";
  }
  bool windowsShown() const { return !overlay_->isHidden() && !overlay_->backgroundWindow()->isHidden(); }

  JWStatusBarWindow* overlay_ = nullptr;
};

TEST_F(StatusBarTest, TheWindowsSitOnTheStatusBarAndStartHidden) {
  EXPECT_EQ(overlay_->frame(), (Rect{190, 0, 130, 20}));
  EXPECT_EQ(overlay_->windowLevel(), kWindowLevelStatusBar + 1);
  EXPECT_EQ(overlay_->backgroundWindow()->frame(), (Rect{0, 0, 320, 20}));
  EXPECT_EQ(overlay_->backgroundWindow()->windowLevel(), kWindowLevelStatusBar - 1);
  // Clipping is what keeps a label out of sight before and after its time: at y -20 or 20 a label
  // 20 high lies wholly outside the 20-point window.
  EXPECT_TRUE(overlay_->clipsToBounds());
  EXPECT_EQ(overlay_->shownFrame(), (Rect{0, 0, 125, 20}));
  EXPECT_EQ(overlay_->frameBeforeAppearing(), (Rect{0, -20, 125, 20}));
  EXPECT_EQ(overlay_->frameAfterDisappearing(), (Rect{0, 20, 125, 20}));
  EXPECT_FALSE(windowsShown());
  EXPECT_EQ(overlay_->alpha(), 0);
}

TEST_F(StatusBarTest, WaitingNoticesComeNewestFirstEachForItsTime) {
  JWStatusBarWindow::displayMessage("登录成功");
  const auto& label = overlay_->messageLabel(0);
  EXPECT_EQ(shown(), "登录成功");
  // The frame above the bar has its centre at -20 + 10 = -10, the one in place at 0 + 10 = 10. The
  // presentation state gives the position on screen at this moment of the slide.
  EXPECT_EQ(label->presentationState().center.y, -10) << "starts above the bar";
  EXPECT_TRUE(windowsShown());
  advance(0.3);
  EXPECT_EQ(label->presentationState().center.y, 10);
  advance(0.2);
  JWStatusBarWindow::displayMessage("第二条");
  advance(0.2);
  JWStatusBarWindow::displayMessage("第三条");
  EXPECT_EQ(overlay_->waitingMessages().size(), 2u);
  EXPECT_EQ(shown(), "登录成功");

  // Five seconds in place after sliding in, then 0.3 s down and out. (Each
  // step starts on the first frame after its time: checks allow a frame.)
  advance(5.3 - 0.7 - 0.03);
  // 0.7 s + 4.57 s puts the clock at 5.27 s, just before the way out begins at 5.3 s.
  EXPECT_EQ(label->presentationState().center.y, 10);
  advance(0.08);
  EXPECT_GT(label->presentationState().center.y, 10) << "on its way out";
  EXPECT_EQ(shown(), "登录成功");
  advance(0.3);
  EXPECT_EQ(shown(), "第三条") << "the newest waiting notice goes first";
  // The clock stands at about 5.65 s and this notice began at about 5.6 s, so it is due to end at
  // about 11.2 s: this step goes to 11.15 s and the next 0.1 s passes the end.
  advance(5.6 - 0.1);
  EXPECT_EQ(shown(), "第三条");
  advance(0.1);
  EXPECT_EQ(shown(), "第二条");
  EXPECT_TRUE(overlay_->waitingMessages().empty());
  EXPECT_TRUE(windowsShown());
  advance(5.6);
  EXPECT_EQ(shown(), "");
  EXPECT_FALSE(windowsShown()) << "the queue ran empty: the windows fade away";
}

TEST_F(StatusBarTest, UrgentNoticesGoBeforeTheOthersNewestFirstAmongThemselves) {
  auto urgent = [](const char* text) {
    JWStatusMessage m(text);
    m.setUrgent(true);
    return m;
  };
  // Nothing is on screen yet, so this one starts at once and comes first although it is not
  // urgent; the other five are ordered while they wait.
  JWStatusBarWindow::displayMessage("港股已开盘");
  JWStatusBarWindow::displayMessage("美股已收盘");
  JWStatusBarWindow::displayMessage(urgent("设置已重置"));
  JWStatusBarWindow::displayMessage("港股午间休市");
  JWStatusBarWindow::displayMessage(urgent("登录记录已重置"));
  JWStatusBarWindow::displayMessage("美股已开盘");
  std::vector<std::string> seen;
  // 720 steps of 0.05 s make 36 s, enough for six notices of 5.6 s (33.6 s); the count of six ends
  // the loop sooner.
  for (int i = 0; i < 6 * 120 && seen.size() < 6; ++i) {
    advance(0.05, 0.05);
    const std::string now = shown();
    if (!now.empty() && (seen.empty() || seen.back() != now)) seen.push_back(now);
  }
  const std::vector<std::string> order{"港股已开盘", "登录记录已重置", "设置已重置",
                                       "美股已开盘", "港股午间休市",   "美股已收盘"};
  EXPECT_EQ(seen, order);
}

TEST_F(StatusBarTest, TheIconMatchesTheTypeAndStandsLeftOfTheText) {
  struct Case {
    int type;
    bool seven;
    std::optional<std::string> image;
  };
  const Case cases[] = {{0, false, std::nullopt},         {1, false, "right_gray.png"}, {2, false, "wrong_gray.png"},
                        {0, true, std::nullopt},          {1, true, "right_white.png"}, {2, true, "wrong_white.png"},
                        {7, false, std::nullopt}};
  for (const auto& c : cases) {
    jwSetSystemVersion(c.seven ? "7.0.4" : "6.1");
    EXPECT_EQ(JWStatusMessage("分享成功", c.type).imageName(), c.image) << c.type << " " << c.seven;
  }
  jwSetSystemVersion("6.1");

  const std::string text = "分享成功";
  JWStatusBarWindow::displayMessage(JWStatusMessage(text, JWStatusMessageTypeSuccess));
  const double width = overlay_->messageLabel(0)->font().sizeOfText(text).width;
  EXPECT_EQ(overlay_->iconView()->image().qimage(), Image::named("right_gray.png").qimage());
  const View& icon = *overlay_->iconView();
  // The label is 125 wide, so text 60 wide that ends at its right edge starts at 65; the icon then
  // spans 40 to 60 and leaves a 5-point gap.
  EXPECT_EQ(icon.frame(), (Rect{130 - 30 - width, 0, 20, 20}));
  EXPECT_EQ(icon.presentationState().center.y, -10) << "comes down with the text";
  advance(0.32);
  EXPECT_EQ(icon.presentationState().center.y, 10);
  advance(5.6);

  // A plain text has no icon; one wider than the label is cut and its icon is out of sight.
  const std::string longText = "行情服务器已切换, 实时行情恢复正常, 请放心交易";
  JWStatusBarWindow::displayMessage(longText);
  EXPECT_TRUE(overlay_->iconView()->image().isNull());
  EXPECT_EQ(overlay_->messageLabel(0)->frame().width(), 125);
  EXPECT_LT(overlay_->iconView()->frame().maxX(), 0);
}

TEST_F(StatusBarTest, NothingIsKeptOrShownWhileTheStatusBarIsHidden) {
  Screen::setStatusBarHidden(true);
  JWStatusBarWindow::displayMessage("看不见");
  EXPECT_TRUE(overlay_->waitingMessages().empty());
  EXPECT_EQ(shown(), "");
  EXPECT_FALSE(windowsShown());
  Screen::setStatusBarHidden(false);

  JWStatusBarWindow::displayMessage("一");
  JWStatusBarWindow::displayMessage("二");
  advance(1.0);
  ASSERT_TRUE(windowsShown());
  ASSERT_EQ(overlay_->waitingMessages().size(), 1u);
  Screen::setStatusBarHidden(true);
  EXPECT_FALSE(windowsShown()) << "hidden at once, fading out";
  EXPECT_TRUE(overlay_->waitingMessages().empty());
  Screen::setStatusBarHidden(false);
  // The clock passes 6 s, beyond the first notice's 5.6 s. The bar is visible again by then, so a
  // second notice still waiting would have come up.
  advance(5.0);
  EXPECT_EQ(shown(), "") << "the notice on screen ended unseen and nothing followed";
  EXPECT_FALSE(windowsShown());
}

TEST_F(StatusBarTest, HideEmptiesTheQueueAtOnceAndTheLabelIsFreedWhenItsTimeEnds) {
  JWStatusBarWindow::displayMessage("一");
  advance(1.0);
  JWStatusBarWindow::displayMessage("二");
  JWStatusBarWindow::hide();
  EXPECT_FALSE(windowsShown());
  EXPECT_EQ(overlay_->alpha(), 0);
  EXPECT_TRUE(overlay_->waitingMessages().empty());
  // hide() takes the windows away but leaves the label marked until the notice's own time is over,
  // 5.6 s after its post; the clock reaches 5.7 s below.
  EXPECT_EQ(shown(), "一");
  advance(4.7);
  EXPECT_EQ(shown(), "");
  EXPECT_FALSE(windowsShown());

  // Notices work as before afterwards.
  JWStatusBarWindow::displayMessage("三");
  EXPECT_EQ(shown(), "三");
  EXPECT_TRUE(windowsShown());
}

TEST_F(StatusBarTest, WhileDisabledNoticesWaitAndTheNextPostStartsThem) {
  JWStatusBarWindow::disableToAppear(true);
  JWStatusBarWindow::displayMessage("早");
  advance(1.0);
  EXPECT_EQ(shown(), "");
  EXPECT_FALSE(windowsShown());
  EXPECT_EQ(overlay_->waitingMessages().size(), 1u);

  JWStatusBarWindow::disableToAppear(false);
  advance(1.0);
  EXPECT_EQ(shown(), "") << "clearing the switch starts nothing by itself";
  // The new post starts the queue and is itself the newest, so it goes before the one that has
  // waited since the switch was on.
  JWStatusBarWindow::displayMessage("晚");
  EXPECT_EQ(shown(), "晚");
  advance(5.7);
  EXPECT_EQ(shown(), "早");
}

TEST_F(StatusBarTest, ANoticeLooksLikeWhiteTextAtTheBarsRightEnd) {
  JWStatusBarWindow::displayMessage(JWStatusMessage("交易密码已解锁", JWStatusMessageTypeSuccess));
  advance(0.6);
  const Image screen = Window::screenImage(2);
  EXPECT_TRUE(screen.writePng((testsupport::freshFolder("status-bar") / "notice.png").string()));
  int white = 0;
  // At scale 2 these pixels are the overlay's part of the bar: points 190 to 320 across and 0 to
  // 20 down.
  for (int y = 0; y < 40; ++y) {
    for (int x = 380; x < 640; ++x) white += uitest::near(rgbAt(screen, x, y), {255, 255, 255}, 30);
  }
  EXPECT_GT(white, 20) << "the text";
  // The icon, grey on black, left of the text.
  const Rect icon = overlay_->iconView()->frame().offsetBy(190, 0);
  int grey = 0;
  // The icon's frame is in the overlay's coordinates, hence the shift by the overlay's left edge,
  // 190, and the doubling to pixels.
  for (int y = int(icon.minY() * 2); y < int(icon.maxY() * 2); ++y) {
    for (int x = int(icon.minX() * 2); x < int(icon.maxX() * 2); ++x) grey += uitest::near(rgbAt(screen, x, y), {190, 194, 200}, 20);
  }
  EXPECT_GT(grey, 10);
  EXPECT_EQ(rgbAt(screen, 390, 36), (Rgb{0, 0, 0})) << "black behind";
}

}  // namespace
