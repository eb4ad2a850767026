// Each alert style as the user sees it over a screen: rendered headless to
// PNG (kept under the test home with QUELMO_KEEP_TEST_HOME set) and checked
// at the pixels that carry meaning.

#include "ui/kit/JWAlertView.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "tests/support/TestHome.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using uitest::Rgb;
using uitest::rgbAt;

namespace {

constexpr double kScale = 2;
const Rgb kBox{223, 235, 252};
const Rgb kTitleBar{192, 208, 231};

class AlertPictureTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    // A plain light screen behind, so the dimming shows.
    app_ = std::make_shared<Window>(Screen::bounds());
    app_->setBackgroundColor(Color::rgb(255, 255, 255));
    app_->makeKeyAndVisible();
  }
  void TearDown() override {
    JWAlertView::clearSharedQueue();
    advance(1.0);
    app_.reset();
    EngineUiTest::TearDown();
  }

  Image render(const std::shared_ptr<JWAlertView>& alert, const std::string& name) {
    alert->show();
    advance(0.6);
    const Image screen = Window::screenImage(kScale);
    EXPECT_TRUE(screen.writePng((folder_ / (name + ".png")).string()));
    return screen;
  }

  // A point of the box, in pixels of the screen image.
  static std::pair<int, int> inBox(const JWAlertView& alert, double x, double y) {
    const View& box = *alert.containerView();
    const Point p = box.convertPointToView({x, y}, nullptr);
    return {int(p.x * kScale), int(p.y * kScale)};
  }
  static Rgb boxPixel(const Image& screen, const JWAlertView& alert, double x, double y) {
    const auto [px, py] = inBox(alert, x, y);
    return rgbAt(screen, px, py);
  }
  // Some pixel of a view's area comes within `tolerance` of `colour`.
  static bool shows(const Image& screen, const View& view, Rgb colour, int tolerance = 24) {
    const Rect r = view.convertRectToView(view.bounds(), nullptr);
    for (int y = int(r.minY() * kScale); y < int(r.maxY() * kScale); ++y) {
      for (int x = int(r.minX() * kScale); x < int(r.maxX() * kScale); ++x) {
        if (uitest::near(rgbAt(screen, x, y), colour, tolerance)) return true;
      }
    }
    return false;
  }

  static std::shared_ptr<JQHOrder> order(int side) {
    auto stock = std::make_shared<JQStock>();
    stock->setCode("00700");
    auto o = std::make_shared<JQHOrder>();
    o->setStock(stock);
    o->setName("腾讯控股");
    o->setSide(side);
    o->setQuantity(200);
    o->setPrice(JQFiveZero(32060000));
    return o;
  }

  // Checks every alert shares: its title bar, its box, the dimming round it.
  void checkFrame(const Image& screen, const JWAlertView& alert, bool radial) {
    EXPECT_TRUE(uitest::near(boxPixel(screen, alert, 12, 42), kTitleBar)) << boxPixel(screen, alert, 12, 42);
    const double h = alert.containerView()->bounds().height();
    EXPECT_TRUE(uitest::near(boxPixel(screen, alert, 272, h - 4), kBox)) << boxPixel(screen, alert, 272, h - 4);
    const Rgb side = rgbAt(screen, 4 * kScale, 300 * kScale);
    const Rgb corner = rgbAt(screen, 4 * kScale, 470 * kScale);
    if (radial) {
      EXPECT_LT(corner.r + 40, side.r) << "the shade darkens towards the edges: " << corner << " " << side;
      EXPECT_LT(side.r, 235) << side;
    } else {
      EXPECT_TRUE(uitest::near(side, {128, 128, 128}, 4)) << side;
      EXPECT_TRUE(uitest::near(corner, {128, 128, 128}, 4)) << corner;
    }
  }

  std::shared_ptr<Window> app_;
  std::filesystem::path folder_ = testsupport::freshFolder("alert-pictures");
};

// The colour family of a button's face.
bool green(Rgb c) { return c.g > c.r + 40 && c.g > c.b + 40; }
bool grey(Rgb c) { return std::abs(c.r - c.b) < 40 && c.b > 100 && c.b < 200 && std::abs(c.r - c.g) < 20; }
bool blue(Rgb c) { return c.b > c.r + 100; }
bool orange(Rgb c) { return c.r > c.g + 60 && c.g > c.b + 40; }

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

TEST_F(AlertPictureTest, TradePasswordStyle) {
  auto alert = std::make_shared<JWAlertView>("请输入交易密码", JWAlertViewContentStyleTradePassword);
  alert->addButtonWithTitle("取消", JWAlertViewButtonTypeCancel, nullptr);
  alert->addButtonWithTitle("确认", JWAlertViewButtonTypeDefault, nullptr);
  const Image screen = render(alert, "style1-password");
  checkFrame(screen, *alert, true);
  // Lifted over the keyboard: the box's top 100 points above the centre.
  EXPECT_EQ(inBox(*alert, 0, 0).second, int((20 + (460 - 185) / 2.0 - 100) * kScale));
  EXPECT_EQ(boxPixel(screen, *alert, 255, 91), (Rgb{255, 255, 255})) << "the field's white frame";
  EXPECT_TRUE(uitest::near(boxPixel(screen, *alert, 35, 90), {5, 140, 245}, 10)) << "the caret: the field has the keyboard";
}

TEST_F(AlertPictureTest, OrderConfirmationStyles) {
  struct Case {
    const char* name;
    int style;
    int side;
    Rgb direction;
    std::function<bool(Rgb)> confirm;
  };
  const Case cases[] = {{"style3-sell", JWAlertViewContentStyleNewOrder, 2, {252, 115, 37}, orange},
                        {"style2-buy", JWAlertViewContentStyleOrderOperation, 1, {14, 117, 216}, blue}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto alert = std::make_shared<JWAlertView>(c.style == 3 ? "订单明细" : "操作确认: 撤单", order(c.side), c.style);
    alert->addButtonWithTitle("取消", JWAlertViewButtonTypeCancel, nullptr);
    alert->addButtonWithTitle("确定", c.side == 2 ? JWAlertViewButtonTypeSell : JWAlertViewButtonTypeBuy, nullptr);
    const Image screen = render(alert, c.name);
    checkFrame(screen, *alert, true);
    EXPECT_TRUE(shows(screen, *alert->directionLabel(), c.direction, 20));
    EXPECT_FALSE(shows(screen, *alert->nameLabel(), c.direction, 20)) << "only the direction has its colour";
    EXPECT_TRUE(c.confirm(boxPixel(screen, *alert, 151, 250 + 22))) << boxPixel(screen, *alert, 151, 272);
    EXPECT_TRUE(grey(boxPixel(screen, *alert, 16, 250 + 22)));
    EXPECT_EQ(boxPixel(screen, *alert, 40, 315), (Rgb{255, 255, 255})) << "the empty check box";
    JWAlertView::clearSharedQueue();
    advance(0.5);
  }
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
