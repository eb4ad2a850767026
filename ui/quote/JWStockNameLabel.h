#pragma once

// The stock's name in the quote screen's navigation bar: a long name is
// drawn smaller (never below 80 % of the font) and wraps by character, and
// moves down a point when drawn much smaller, so it stays centred.

#include <string>

#include "ui/kit/JWNumberLabel.h"

class JWStockNameLabel : public JWNumberLabel {
 public:
  explicit JWStockNameLabel(const uikit::Rect& frame = {});

  struct TextLayout {
    double fontSize;
    bool movedDown;
  };
  // The size the text is drawn at in a rectangle `width` wide, for a text
  // `textWidth` wide at the label's font size `pointSize`.
  static TextLayout layoutForWidth(double width, double textWidth, double pointSize);

  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;
};
