#pragma once

// The value column of a watch-list row: a coloured box with the stock's
// change or change in percent, live while it holds the stock. The value type
// is process-wide: a tap on any column flips it for every row and posts
// kNotifySymbolsThirdColumnValueTypeChangeResponse with the new type, on
// which the watch list redraws its rows. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ObserverToken.h"
#include "ui/uikit/Color.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/GraphicsContext.h"
#include "ui/uikit/View.h"

class JQStock;

inline constexpr const char* kNotifySymbolsThirdColumnValueTypeChangeResponse =
    "kNotifySymbolsThirdColumnValueTypeChangeResponse";
inline constexpr const char* kKeyValueType = "kKeyValueType";

class JWSymbolTransformView : public uikit::View {
 public:
  static constexpr int kValueTypeChange = 0;
  static constexpr int kValueTypePercent = 1;

  explicit JWSymbolTransformView(const uikit::Rect& frame);
  ~JWSymbolTransformView() override;

  void setStock(std::shared_ptr<JQStock> stock);
  const std::shared_ptr<JQStock>& stock() const { return stock_; }
  // 1 percent, 0 change: the process-wide counter modulo 2.
  static int valueType();
  // The tap: advances the counter and posts the new type.
  void handleTapGes();
  // Rebuilds the colours from the current theme.
  static void setColor();
  // The box colour of a value: rise above 0, fall below, neutral at 0.
  static uikit::Color colorForValue(float value);

  // What the column shows for a stock under a value type.
  struct Face {
    std::string text;
    uikit::Rect textRect;
    uikit::TextAlignment alignment;
    uikit::Color box;
  };
  static Face faceFor(const JQStock& stock, int valueType, const uikit::Size& size);

  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;

 private:
  std::shared_ptr<JQStock> stock_;
  platform::ObserverToken priceObservation_;
  platform::ObserverToken themeObservation_;
};
