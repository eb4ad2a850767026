/*
 * Fills an alert box with six caption and value rows that describe one order, and adds a tick box
 * that turns the order confirmation off. makeMiddleView copies the order's values into labels once
 * and hands the finished view to the base class; nothing here refreshes them afterwards.
 * didSetupButtons puts the tick box and its label straight into the container view. A tap on the
 * box stores the kJWFirmOrder setting at once, whatever the user then does with the order.
 */
#include "ui/trade/JWAlertViewOrder.h"

#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "platform/UserDefaults.h"
#include "ui/kit/JWAlertViewMetrics.h"
#include "ui/trade/JWOrderConfirmationTexts.h"
#include "ui/trade/JWTradeAlertMetrics.h"
#include "ui/uikit/Localization.h"

using namespace uikit;
namespace m = jwalert;

JWAlertViewOrder::JWAlertViewOrder(std::string title, std::shared_ptr<JQOrder> order, int contentStyle)
    : JWAlertView(std::move(title), contentStyle), order_(std::move(order)) {}

JWAlertViewOrder::~JWAlertViewOrder() = default;

// Must stay equal to the height of the view built in makeMiddleView; both use the same constant.
double JWAlertViewOrder::middleHeight() const { return m::kOrderMiddleHeight; }

double JWAlertViewOrder::extraHeight() const { return m::kOrderFirmBoxHeight; }

// Empties each caption and value pair in place, so rows_ keeps its size.
void JWAlertViewOrder::didTeardown() {
  for (auto& row : rows_) row = {};
  orderFirmButton_.reset();
  orderFirmLabel_.reset();
}

void JWAlertViewOrder::makeMiddleView() {
  auto middle = std::make_shared<View>(Rect{0, m::kTitleBarHeight, m::kBoxWidth, m::kOrderMiddleHeight});
  const Font heiti = Font::fontWithName("STHeitiTC-Medium", 18);
  const Font helvetica = Font::fontWithName("Helvetica-Bold", 18);

  struct Content {
    const char* caption;
    std::string value;
    Font font;
    Color color;
  };
  const JQOrder* order = order_.get();
  std::string symbol;
  // The attached stock's symbol comes first; the order's own serves when it has no stock.
  if (order) symbol = order->stock() ? order->stock()->symbol() : order->symbol();
  // A null order still gives all six rows, with captions but empty values.
  const Content rows[6] = {
      {"方向:", order ? order->directionString().value_or("") : "", heiti,
       order && order->isSell() ? m::kSellColor : m::kBuyColor},
      {"代码:", symbol, helvetica, m::kMessageColor},
      {"名称:", order ? jworderconfirm::nameText(order->name()) : "", heiti, m::kMessageColor},
      {"价格:", order ? order->priceString() : "", helvetica, m::kMessageColor},
      {"数量:", order ? jworderconfirm::quantityText(order->quantity()) : "", helvetica, m::kMessageColor},
      // An order without a price of its own (auction, market) has no total to confirm.
      {"总价:",
       order ? (order->carriesPrice() ? jworderconfirm::totalText(order->quantity(), order->price()) : "--") : "",
       helvetica, m::kMessageColor},
  };
  for (int i = 0; i < 6; ++i) {
    // Measured inside the middle view, which already starts below the title bar: row 0 sits at
    // kOrderRowTop, row 5 five pitches lower.
    const double y = m::kOrderRowTop + i * m::kOrderRowPitch;
    auto caption = std::make_shared<Label>(Rect{m::kOrderCaptionX, y, m::kOrderCaptionWidth, m::kOrderRowHeight});
    caption->setTextAlignment(TextAlignment::Left);
    caption->setBackgroundColor(Color::clear());
    caption->setFont(heiti);
    caption->setTextColor(m::kMessageColor);
    caption->setText(localized(rows[i].caption));
    auto value = std::make_shared<Label>(Rect{m::kOrderValueX, y, m::kOrderValueWidth, m::kOrderRowHeight});
    value->setTextAlignment(TextAlignment::Left);
    value->setBackgroundColor(Color::clear());
    value->setFont(rows[i].font);
    value->setTextColor(rows[i].color);
    value->setText(rows[i].value);
    middle->addSubview(caption);
    middle->addSubview(value);
    rows_[i] = {caption, value};
  }
  setMiddleView(std::move(middle));
}

void JWAlertViewOrder::didSetupButtons() {
  // Always starts unticked: the callers ask only while confirmation is on.
  orderFirmButton_ = std::make_shared<Button>(m::kOrderFirmButtonFrame);
  orderFirmButton_->setBackgroundImage(Image::named("alert_unselected.png"), ControlStateNormal);
  // The alert holds the button and the button holds this handler, so a strong pointer here would
  // keep the alert alive in a cycle.
  std::weak_ptr<JWAlertViewOrder> weak = std::static_pointer_cast<JWAlertViewOrder>(sharedSelf());
  orderFirmButton_->addTarget(
      [weak](Control&) {
        if (auto self = weak.lock()) self->onOrderFirmButton();
      },
      ControlEventTouchUpInside);
  containerView()->addSubview(orderFirmButton_);
  orderFirmLabel_ = std::make_shared<Label>(m::kOrderFirmLabelFrame);
  orderFirmLabel_->setText(localized("下次不再提醒"));
  orderFirmLabel_->setTextColor(m::kMessageColor);
  orderFirmLabel_->setFont(Font::fontWithName("STHeitiTC-Medium", 16));
  orderFirmLabel_->setTextAlignment(TextAlignment::Left);
  orderFirmLabel_->setBackgroundColor(Color::clear());
  containerView()->addSubview(orderFirmLabel_);
}

// Flips the stored setting, which is the only record of the tick. With true stored, a tap shows
// the selected image and stores false; the next tap reads false, shows the unselected image and
// stores true again.
void JWAlertViewOrder::onOrderFirmButton() {
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  const bool confirming = defaults.boolForKey(kJWFirmOrder);
  // Ticked means "do not ask again".
  if (orderFirmButton_) {
    orderFirmButton_->setBackgroundImage(Image::named(confirming ? "alert_selected.png" : "alert_unselected.png"),
                                         ControlStateNormal);
  }
  defaults.setBool(!confirming, kJWFirmOrder);
  defaults.synchronize();
}
