// Each alert style as the user sees it over a screen: rendered headless to
// PNG (kept under the test home with QUELMO_KEEP_TEST_HOME set) and checked
// at the pixels that carry meaning.

#include "ui/kit/JWAlertView.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/ui/kit/AlertPictureSupport.h"
#include "tests/ui/support/UiTest.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using uitest::Rgb;
using uitest::rgbAt;

namespace {

using namespace alertpicture;

TEST_F(AlertPictureTest, MessageStyle) {
  auto alert = std::make_shared<JWAlertView>("退出登录", "确定要退出当前账号吗? 退出后需要重新输入密码。");
  alert->setCornerRadius(8);
  alert->addButtonWithTitle("取消", JWAlertViewButtonTypeCancel, nullptr);
  alert->addButtonWithTitle("确定", JWAlertViewButtonTypeDefault, nullptr);
  const Image screen = render(alert, "style0-message");
  checkFrame(screen, *alert, true);
  EXPECT_TRUE(grey(boxPixel(screen, *alert, 16, 150 + 22))) << boxPixel(screen, *alert, 16, 172);
  EXPECT_TRUE(green(boxPixel(screen, *alert, 151, 150 + 22))) << boxPixel(screen, *alert, 151, 172);
  EXPECT_TRUE(shows(screen, *alert->messageLabel(), {99, 109, 132}, 30));
  EXPECT_TRUE(shows(screen, *alert->titleLabel(), {60, 77, 117}, 30));
  EXPECT_TRUE(shows(screen, *alert->buttons()[1], {255, 255, 255}, 10)) << "white button title";
}

// The box casts a soft shadow, radius 8: darkest next to the box, fading out
// over 8 points onto the flat shade around it.
TEST_F(AlertPictureTest, TheBoxCastsASoftShadow) {
  auto alert = std::make_shared<JWAlertView>("提示", "消息");
  alert->setCornerRadius(8);
  alert->setBackgroundStyle(JWAlertViewBackgroundStyleSolid);
  alert->addButtonWithTitle("确定", JWAlertViewButtonTypeDefault, nullptr);
  EXPECT_EQ(alert->shadowRadius(), 8);
  const Image screen = render(alert, "style0-shadow");
  EXPECT_EQ(alert->containerView()->shadowRadius(), 8);
  const double h = alert->containerView()->bounds().height();
  // Along the box's left side, at mid height: 1, 4 and 7 points out, and far off.
  const auto shade = [&](double out) { return boxPixel(screen, *alert, -out, h / 2); };
  const Rgb far = shade(20);
  EXPECT_TRUE(uitest::near(far, {128, 128, 128}, 4)) << far;
  EXPECT_LT(shade(1).r + 20, far.r) << shade(1);
  EXPECT_LT(shade(1).r, shade(4).r);
  EXPECT_LT(shade(4).r, shade(7).r);
  EXPECT_LE(shade(7).r, far.r);
  EXPECT_TRUE(uitest::near(shade(10), far, 3)) << shade(10);
}

TEST_F(AlertPictureTest, MessageStyleWithoutTitleOnAFlatShade) {
  auto alert = std::make_shared<JWAlertView>("", "");
  alert->setBackgroundStyle(JWAlertViewBackgroundStyleSolid);
  alert->addButtonWithTitle("删除", JWAlertViewButtonTypeDestructive, nullptr);
  alert->addButtonWithTitle("保留", JWAlertViewButtonTypeDefault, nullptr);
  alert->addButtonWithTitle("取消", JWAlertViewButtonTypeCancel, nullptr);
  const Image screen = render(alert, "style0-untitled-stacked");
  checkFrame(screen, *alert, false);
  // The bar is still drawn, empty.
  EXPECT_TRUE(uitest::near(boxPixel(screen, *alert, 140, 25), kTitleBar));
  const Rgb destructive = boxPixel(screen, *alert, 16, 60 + 22);
  EXPECT_GT(destructive.r, destructive.g + 80) << destructive;
  EXPECT_TRUE(grey(boxPixel(screen, *alert, 16, 60 + 54 * 2 + 5 + 22)));
}

TEST_F(AlertPictureTest, EmailStyle) {
  auto alert = std::make_shared<JWAlertView>("验证邮件", "验证邮件已发送至:", "service@quelmo.cn");
  alert->addButtonWithTitle("确定", JWAlertViewButtonTypeDefault, nullptr);
  const Image screen = render(alert, "style4-email");
  checkFrame(screen, *alert, true);
  EXPECT_TRUE(shows(screen, *alert->showyMessagelabel(), {58, 106, 219}, 24));
  EXPECT_TRUE(green(boxPixel(screen, *alert, 16, 150 + 22)));
}

}  // namespace
