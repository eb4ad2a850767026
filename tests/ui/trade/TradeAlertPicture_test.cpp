// The trade screens' alerts as the user sees them over a screen: the
// trade-password entry and the order confirmations, rendered headless to PNG
// and checked at the pixels that carry meaning.

#include <gtest/gtest.h>

#include <functional>

#include "tests/ui/kit/AlertPictureSupport.h"
#include "ui/trade/JWAlertViewOrder.h"
#include "ui/trade/JWAlertViewPassword.h"

using namespace uikit;
using namespace alertpicture;

namespace {

// The expected top of the box is 20 + (460 - 185) / 2 - 100 = 57.5 points, multiplied by kScale
// and then cut to a whole pixel.
TEST_F(AlertPictureTest, TradePasswordStyle) {
  auto alert = std::make_shared<JWAlertViewPassword>("请输入交易密码", nullptr);
  alert->addButtonWithTitle("取消", JWAlertViewButtonTypeCancel, nullptr);
  alert->addButtonWithTitle("确认", JWAlertViewButtonTypeDefault, nullptr);
  const Image screen = render(alert, "style1-password");
  checkFrame(screen, *alert, true);
  // Lifted over the keyboard: the box's top 100 points above the centre.
  EXPECT_EQ(inBox(*alert, 0, 0).second, int((20 + (460 - 185) / 2.0 - 100) * kScale));
  EXPECT_EQ(boxPixel(screen, *alert, 255, 91), (Rgb{255, 255, 255})) << "the field's white frame";
  EXPECT_TRUE(uitest::near(boxPixel(screen, *alert, 35, 90), {5, 140, 245}, 10))
      << "the caret: the field has the keyboard";
}

TEST_F(AlertPictureTest, OrderConfirmationStyles) {
  // One row per alert: the name goes to the renderer and to the failure trace, side picks the
  // confirm button's type, and confirm is the colour test that button's pixel must pass.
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
    auto alert =
        std::make_shared<JWAlertViewOrder>(c.style == 3 ? "订单明细" : "操作确认: 撤单", order(c.side), c.style);
    alert->addButtonWithTitle("取消", JWAlertViewButtonTypeCancel, nullptr);
    alert->addButtonWithTitle("确定", c.side == 2 ? JWAlertViewButtonTypeSell : JWAlertViewButtonTypeBuy, nullptr);
    const Image screen = render(alert, c.name);
    checkFrame(screen, *alert, true);
    EXPECT_TRUE(shows(screen, *alert->directionLabel(), c.direction, 20));
    // The name label is the control: if it showed the colour too, finding it in the direction
    // label would not prove that the direction alone is tinted.
    EXPECT_FALSE(shows(screen, *alert->nameLabel(), c.direction, 20)) << "only the direction has its colour";
    // Both buttons are sampled at the same height, y = 250 + 22 = 272; only x differs, 151 for
    // confirm and 16 for cancel.
    EXPECT_TRUE(c.confirm(boxPixel(screen, *alert, 151, 250 + 22))) << boxPixel(screen, *alert, 151, 272);
    EXPECT_TRUE(grey(boxPixel(screen, *alert, 16, 250 + 22)));
    EXPECT_EQ(boxPixel(screen, *alert, 40, 315), (Rgb{255, 255, 255})) << "the empty check box";
    // The alert queue is shared, so it is emptied and given half a second before the next row puts
    // up its own alert.
    JWAlertView::clearSharedQueue();
    advance(0.5);
  }
}

}  // namespace
