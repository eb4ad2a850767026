/*
 * Paints a stock's change as a coloured box with text. Two pieces of state belong to the process
 * and not to a view: the tap counter that picks the text and the pair of colours taken from the
 * theme. Each view adds two observations, one on its stock's price and one on theme changes, and
 * both end in a redraw. drawRect reads stock, counter and colours anew, so no computed text or box
 * is kept between draws.
 */
#include "ui/quote/JWSymbolTransformView.h"

#include <cstdio>

#include "engine/core/JQStock.h"
#include "platform/NotificationCenter.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/quote/WatchListStyle.h"
#include "ui/uikit/TapGestureRecognizer.h"

using namespace uikit;

namespace {

// Shared by every column for the life of the process, never saved.
uint32_t& transformValueCounter() {
  // Starting at 1 makes percent the first mode. Wrapping keeps the modes alternating: 4294967295
  // is odd and the 0 after it is even.
  static uint32_t counter = 1;
  return counter;
}

struct TransformColours {
  Color rise = watchliststyle::kValueRed;
  Color fall = watchliststyle::kValueGreen;
};

TransformColours& transformColours() {
  static TransformColours colours = [] {
    TransformColours made;
    if (!JWPhoneTheme::currentTheme()->redIncrease()) std::swap(made.rise, made.fall);
    return made;
  }();
  return colours;
}

}  // namespace

JWSymbolTransformView::JWSymbolTransformView(const Rect& frame) : View(frame) {
  transformColours();
  setBackgroundColor(Color::clear());
  addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& tap) {
    if (tap.state() == GestureRecognizer::Recognized) handleTapGes();
  }));
  // Each live view rebuilds the same shared colours with the same result; the redraw is what it
  // must do for itself. The callback holds a plain this, so the observation must end with the
  // view.
  themeObservation_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJWNotificationThemeChanged, nullptr, [this](const platform::Notification&) {
        setColor();
        setNeedsDisplay();
      });
}

JWSymbolTransformView::~JWSymbolTransformView() {
  themeObservation_.reset();
  priceObservation_.reset();
}

int JWSymbolTransformView::valueType() { return int(transformValueCounter() % 2); }

void JWSymbolTransformView::setColor() {
  TransformColours made;
  if (!JWPhoneTheme::currentTheme()->redIncrease()) std::swap(made.rise, made.fall);
  transformColours() = made;
}

Color JWSymbolTransformView::colorForValue(float value) {
  if (value > 0) return transformColours().rise;
  if (value < 0) return transformColours().fall;
  return watchliststyle::kValueNeutral;
}

void JWSymbolTransformView::setStock(std::shared_ptr<JQStock> stock) {
  if (stock == stock_) return;  // a reload hands rows their own stocks again
  priceObservation_.reset();
  stock_ = std::move(stock);
  if (stock_) {
    priceObservation_ =
        stock_->observe(JQStock::kPriceKey, platform::ObservingOptions::New | platform::ObservingOptions::Initial,
                        [this](const platform::ObservedChange&) { setNeedsDisplay(); });
  }
  // Needed for a null stock, where no observation starts: the redraw then leaves the old box out.
  setNeedsDisplay();
}

void JWSymbolTransformView::handleTapGes() {
  // Counted before the type is read, so the notice carries the new one: 1 becomes 2, and type 0
  // goes out.
  ++transformValueCounter();
  platform::Dictionary info;
  info.set(kKeyValueType, platform::Value(uint32_t(valueType())));
  platform::NotificationCenter::defaultCenter().post(kNotifySymbolsThirdColumnValueTypeChangeResponse, nullptr,
                                                     std::move(info));
}

JWSymbolTransformView::Face JWSymbolTransformView::faceFor(const JQStock& stock, int type, const Size& size) {
  const double w = size.width, h = size.height;
  Face face{{}, {0, 14, w - 10, h - 28}, TextAlignment::Center, colorForValue(float(stock.change()))};
  char text[48];
  if (stock.suspended()) {
    face.text = "--";
  } else if (type == kValueTypePercent) {
    std::snprintf(text, sizeof text, "%+.2f%%", double(stock.percent()));
    face.text = text;
    // The box ends at w - 10, so right-aligned text ending at w - 20 keeps 10 points from its
    // edge.
    face.textRect = {0, 14, w - 20, h - 28};
    face.alignment = TextAlignment::Right;
  } else {
    // The change is divided by 1000 for display: 1250 shows as +1.250.
    std::snprintf(text, sizeof text, "%+.3f", stock.change() / 1000.0);
    face.text = text;
  }
  return face;
}

void JWSymbolTransformView::drawRect(GraphicsContext& context, const Rect&) {
  if (!stock_) return;
  const Size size = bounds().size;
  const Face face = faceFor(*stock_, valueType(), size);
  context.setFillColor(face.box);
  context.fillRect({0, 7, size.width - 10, size.height - 14});
  TextStyle style;
  style.font = watchliststyle::kValueFont;
  style.color = watchliststyle::kValueText;
  style.alignment = face.alignment;
  style.lineBreak = LineBreakMode::TruncateTail;
  context.drawText(face.text, face.textRect, style);
}
