// The order confirmation: its row texts (the name cut by characters, the
// total computed without a 64-bit overflow), its colours and buttons by
// direction, and the box that switches the confirmation off.

#include "ui/trade/JWOrderConfirmationTexts.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <limits>

#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "platform/UserDefaults.h"
#include "tests/ui/kit/AlertTestSupport.h"
#include "tests/ui/support/UiTest.h"
#include "ui/kit/JWAlertView.h"
#include "ui/trade/JWAlertViewOrder.h"

using namespace uikit;
using alerttest::tap;
using alerttest::tapButton;

namespace {

// Names up to fifteen characters stay whole; from sixteen on, the first fourteen are kept and
// "..." is added. The mixed-width row has eighteen characters, and its fourteenth is 年, so a cut
// by bytes or by display width would end somewhere else.
TEST(OrderConfirmationTexts, ANameOfSixteenCharactersOrMoreIsCutToFourteenCountedInCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"},                    // 15: whole
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMN..."},                 // 16
      {"腾讯控股有限公司腾讯控股有限公", "腾讯控股有限公司腾讯控股有限公"},  // 15 characters, 45 bytes
      {"腾讯控股有限公司腾讯控股有限公司", "腾讯控股有限公司腾讯控股有限..."},  // 16
      {"中国移动A股认购证2024年到期汇丰", "中国移动A股认购证2024年..."},       // mixed widths
      {"𝔸𝔹ℂ𝔻𝔼𝔽𝔾ℍ𝕀𝕁𝕂𝕃𝕄ℕ𝕆ℙ", "𝔸𝔹ℂ𝔻𝔼𝔽𝔾ℍ𝕀𝕁𝕂𝕃𝕄ℕ..."},              // four-byte characters
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(jworderconfirm::nameText(name), shown) << name;
}

// Prices are integers in units of 1/100000, so the total is quantity times price with the point
// moved five places and trailing zeros dropped: 200 x 123456 = 24691200, shown as 246.912.
TEST(OrderConfirmationTexts, TheTotalIsQuantityTimesFiveDecimalPriceWithoutOverflow) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::int64_t quantity, price;
    const char* total;
  };
  // The large rows need a product wider than 64 bits. 10^12 x 10^12 is 10^24, and even after the
  // division by 10^5 the 10^19 left is beyond an int64. The kMin row also needs care with the
  // sign, as the magnitude of kMin does not fit an int64 either.
  const Case cases[] = {
      {200, 12500, "25"},                    // 200 at 0.125: no decimal point
      {200, 123456, "246.912"},              // 200 at 1.23456
      {0, 123456, "0"},
      {1, 1, "0.00001"},
      {-3, 100000, "-3"},
      {1000000000000, 1000000000000, "10000000000000000000"},
      {3037000500, 3037000500, "92233720370002.5"},  // just past 2^63
      {kMax, kMax, "850705917302346158473969077842325.01249"},
      {kMin, kMax, "-850705917302346158566202798210872.77056"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jworderconfirm::totalText(c.quantity, c.price), c.total) << c.quantity << " x " << c.price;
  }
  EXPECT_EQ(jworderconfirm::quantityText(200), "200");
}

// Shows a real confirmation alert through the shared queue and notes which of its two buttons'
// handlers ran.
class OrderAlertTest : public uitest::UiTest {
 protected:
  // The queue is emptied first and then given a second of manual time to finish what was moving.
  // Both must come before the base TearDown, which puts the previous clock and main queue back.
  void TearDown() override {
    JWAlertView::clearSharedQueue();
    advance(1.0);
    UiTest::TearDown();
  }

  // Side 1 buys and side 2 sells. The price 12500 stands for 0.125, so the 200 shares come to the
  // total of 25 the row test expects.
  static std::shared_ptr<JQHOrder> order(int side, const std::string& name) {
    auto stock = std::make_shared<JQStock>();
    stock->setCode("00700");
    auto o = std::make_shared<JQHOrder>();
    o->setStock(stock);
    o->setName(name);
    o->setSide(side);
    o->setQuantity(200);
    o->setPrice(JQFiveZero(12500));
    return o;
  }

  // As the order tickets ask: cancel first, then confirm by direction.
  std::shared_ptr<JWAlertViewOrder> confirm(const std::shared_ptr<JQHOrder>& o) {
    auto alert = std::make_shared<JWAlertViewOrder>("订单明细", o, JWAlertViewContentStyleNewOrder);
    alert->setCornerRadius(8);
    // The order of adding fixes the indexes that tapButton() takes: 0 cancels, 1 confirms.
    alert->addButtonWithTitle("取消", JWAlertViewButtonTypeCancel, [this](JWAlertView&) { ++cancelled_; });
    // The cast holds because this handler is attached only to the JWAlertViewOrder made above.
    alert->addButtonWithTitle("确定", o->isSell() ? JWAlertViewButtonTypeSell : JWAlertViewButtonTypeBuy,
                              [this](JWAlertView& a) { confirmed_ = static_cast<JWAlertViewOrder&>(a).order(); });
    alert->show();
    pump();
    return alert;
  }

  int cancelled_ = 0;
  // Stays null until the confirming handler runs, so a null here after a tap means the order was
  // not confirmed.
  std::shared_ptr<JQOrder> confirmed_;
};

TEST_F(OrderAlertTest, TheRowsDescribeTheOrderAndTheDirectionHasItsColour) {
  struct Case {
    int side;
    const char* direction;
    Color colour;
    const char* confirmImage;
  };
  const Case cases[] = {{2, "卖出", Color::rgb(252, 115, 37), "btn_sell.png"},
                        {1, "买入", Color::rgb(14, 117, 216), "btn_buy.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.direction);
    auto o = order(c.side, "腾讯控股有限公司腾讯控股有限公司");
    auto alert = confirm(o);
    // Pointers to the label pointers, so that the loop can check each label for null before it
    // reads its text and frame.
    const std::pair<const std::shared_ptr<Label>*, const char*> captions[] = {
        {&alert->directionLocalizedLabel(), "方向:"}, {&alert->symbolLocalizedLabel(), "代码:"},
        {&alert->nameLocalizedLabel(), "名称:"},      {&alert->priceLocalizedLabel(), "价格:"},
        {&alert->quantityLocalizedLabel(), "数量:"},  {&alert->totalValueLocalizedLabel(), "总价:"}};
    // The six captions stand 30 points apart, from y = 18 for the direction down to y = 168 for
    // the total.
    double y = 18;
    for (const auto& [label, text] : captions) {
      ASSERT_TRUE(*label);
      EXPECT_EQ((*label)->text(), text);
      EXPECT_EQ((*label)->frame(), (Rect{20, y, 42, 20}));
      y += 30;
    }
    EXPECT_EQ(alert->directionLabel()->text(), c.direction);
    EXPECT_EQ(alert->directionLabel()->textColor(), c.colour);
    EXPECT_EQ(alert->directionLabel()->frame(), (Rect{64, 18, 200, 20}));
    EXPECT_EQ(alert->symbolLabel()->text(), "00700.HK");
    EXPECT_EQ(alert->nameLabel()->text(), "腾讯控股有限公司腾讯控股有限...");
    EXPECT_EQ(alert->priceLabel()->text(), o->priceString());
    EXPECT_EQ(alert->quantityLabel()->text(), "200");
    EXPECT_EQ(alert->totalValueLabel()->text(), "25");
    // QImage compares by content, so this checks the picture the direction gives the confirming
    // button, not which object holds it.
    EXPECT_EQ(alert->buttons()[1]->backgroundImageForState(ControlStateNormal).qimage(),
              Image::named(c.confirmImage).qimage());
    EXPECT_EQ(alert->orderFirmLabel()->text(), "下次不再提醒");
    EXPECT_EQ(alert->orderFirmButton()->frame(), (Rect{25, 300, 30, 30}));

    tapButton(*alert, 1);
    // Each round makes its own order, so the one kept from the first round cannot satisfy the
    // second.
    EXPECT_EQ(confirmed_, o) << "the confirming handler reads the order back";
    // Lets this alert go before the next direction shows its own.
    advance(0.3);
  }
}

TEST_F(OrderAlertTest, AnOrderWithoutAPriceOfItsOwnConfirmsNoPriceAndNoTotal) {
  // A price left in the order's field (a tapped level, a limit price typed
  // before the type changed) is not what the order carries.
  auto auction = order(1, "腾讯控股");
  auction->setOrderType(JQHOrderType::Auction);
  // 379.8 in the price field: if it were used, the total would read 75960 instead of "--".
  auction->setPrice(JQFiveZero(37980000));
  auto alert = confirm(auction);
  EXPECT_EQ(alert->priceLabel()->text(), "竞价");
  EXPECT_EQ(alert->totalValueLabel()->text(), "--");
  EXPECT_EQ(alert->quantityLabel()->text(), "200");
  // The first alert has to be gone before the next one is shown, since alerts share one queue.
  alert->dismissAnimated(false);
  advance(0.5);

  // The same rule for the other order class. confirm() takes only a JQHOrder, so this alert is
  // built by hand.
  auto market = std::make_shared<JQUOrder>();
  market->setSymbol("AAPL");
  market->setType(JQUOrderType::Market);
  market->setQuantity(10);
  market->setPrice(JQFiveZero(19000001));
  auto us = std::make_shared<JWAlertViewOrder>("订单明细", market, JWAlertViewContentStyleNewOrder);
  us->addButtonWithTitle("取消", JWAlertViewButtonTypeCancel, nullptr);
  us->show();
  pump();
  EXPECT_EQ(us->priceLabel()->text(), "市价");
  EXPECT_EQ(us->totalValueLabel()->text(), "--");
}

TEST_F(OrderAlertTest, TheBoxSwitchesTheConfirmationOffAndTheOrderInHandIsStillDecidedByTheButtons) {
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  // Set outright, so the box starts unticked whatever value was stored before.
  defaults.setBool(true, kJWFirmOrder);
  auto alert = confirm(order(1, "腾讯控股"));
  const auto unticked = Image::named("alert_unselected.png").qimage();
  const auto ticked = Image::named("alert_selected.png").qimage();
  ASSERT_EQ(alert->orderFirmButton()->backgroundImageForState(ControlStateNormal).qimage(), unticked);

  // The tick is the inverse of the setting: ticked means kJWFirmOrder is false. Three taps take it
  // off, on and off again, and leave it off for the checks below.
  tap(*alert->orderFirmButton());
  EXPECT_FALSE(defaults.boolForKey(kJWFirmOrder));
  EXPECT_EQ(alert->orderFirmButton()->backgroundImageForState(ControlStateNormal).qimage(), ticked);
  tap(*alert->orderFirmButton());
  EXPECT_TRUE(defaults.boolForKey(kJWFirmOrder));
  EXPECT_EQ(alert->orderFirmButton()->backgroundImageForState(ControlStateNormal).qimage(), unticked);
  tap(*alert->orderFirmButton());
  EXPECT_TRUE(alert->isVisible()) << "the box decides nothing about this order";

  // Cancelling the order does not take back the change of setting made by the box.
  tapButton(*alert, 0);
  advance(0.3);
  EXPECT_EQ(cancelled_, 1);
  EXPECT_EQ(confirmed_, nullptr);
  EXPECT_FALSE(defaults.boolForKey(kJWFirmOrder));
  // Written at once, not only in memory.
  platform::UserDefaults stored(defaults.file());
  EXPECT_FALSE(stored.boolForKey(kJWFirmOrder));
  // A false alone could also come from a key that is absent, so this checks that a value was
  // really written to the file.
  EXPECT_TRUE(stored.objectForKey(kJWFirmOrder).has_value());
}

}  // namespace
