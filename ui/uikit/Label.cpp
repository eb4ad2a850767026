/*
 * Holds a text with its style and draws it centred vertically, in a smaller font where shrinking
 * is on and needed. effectiveFont works the size out from the current bounds on each call;
 * textRectForBounds places the text with it and drawRect draws with both. sizeThatFits measures
 * with the unshrunk font instead, so it gives the size at which no shrinking is needed.
 */
#include "ui/uikit/Label.h"

#include <algorithm>
#include <cmath>

namespace uikit {

Label::Label() { setUserInteractionEnabled(false); }
Label::Label(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

// Setting what is already shown draws nothing: pushes often repeat a figure.
void Label::setText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  setNeedsDisplay();
}
void Label::setFont(const Font& font) {
  if (font == font_) return;
  font_ = font;
  setNeedsDisplay();
}
void Label::setTextColor(const Color& color) {
  if (color == textColor_) return;
  textColor_ = color;
  setNeedsDisplay();
}
void Label::setTextAlignment(TextAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  setNeedsDisplay();
}
void Label::setNumberOfLines(int lines) {
  lines_ = std::max(lines, 0);
  setNeedsDisplay();
}
void Label::setLineBreakMode(LineBreakMode mode) {
  if (mode == lineBreak_) return;
  lineBreak_ = mode;
  setNeedsDisplay();
}
void Label::setAdjustsFontSizeToFitWidth(bool adjusts) {
  adjusts_ = adjusts;
  setNeedsDisplay();
}
void Label::setMinimumScaleFactor(double factor) {
  // NaN is replaced first because clamp would let it through, as comparisons with it are false. A
  // factor of 0 leaves the lower limit to the minimum font size.
  minimumScale_ = std::clamp(std::isnan(factor) ? 0.0 : factor, 0.0, 1.0);
  setNeedsDisplay();
}
void Label::setMinimumFontSize(double size) {
  minimumFontSize_ = std::max(size, 0.0);
  setNeedsDisplay();
}
void Label::setShadowColor(const Color& color) {
  if (color == textShadowColor_) return;
  textShadowColor_ = color;
  setNeedsDisplay();
}
void Label::setShadowOffset(Size offset) {
  textShadowOffset_ = offset;
  setNeedsDisplay();
}
void Label::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  setNeedsDisplay();
}

Font Label::effectiveFont() const {
  // Only a one-line label with some text can shrink.
  if (!adjusts_ || lines_ != 1 || text_.empty()) return font_;
  const double width = bounds().width();
  const double natural = font_.sizeOfText(text_).width;
  if (natural <= width || natural <= 0) return font_;
  // With neither limit set, smallest stays at the full size and the text does not shrink. A
  // 17-point font with a factor of 0.5 may go down to 8.5; the factor wins over a minimum font
  // size.
  double smallest = font_.pointSize;
  if (minimumScale_ > 0) {
    smallest = font_.pointSize * minimumScale_;
  } else if (minimumFontSize_ > 0) {
    // A minimum above the font's own size must not enlarge the text.
    smallest = std::min(minimumFontSize_, font_.pointSize);
  }
  // Text width grows nearly linearly with size; check the estimate and step down.
  double size = std::max(smallest, font_.pointSize * width / natural);
  // Text 200 wide at 20 points in a width of 150 starts at 15, then tries 14.75, 14.5 and so on
  // while it measures too wide. Forty steps take off at most 10 points and bound the number of
  // measurements.
  for (int i = 0; i < 40 && size > smallest && font_.withSize(size).sizeOfText(text_).width > width; ++i) {
    size = std::max(smallest, size - 0.25);
  }
  return font_.withSize(size);
}

Size Label::sizeThatFits(Size size) const {
  // A one-line label passes 0 whatever width it is offered; the width counts only for other line
  // settings.
  const double maxWidth = lines_ == 1 ? 0 : (size.width > 0 ? size.width : 0);
  return font_.sizeOfText(text_, maxWidth, lines_);
}

Rect Label::textRectForBounds(const Rect& b) const {
  const Font font = effectiveFont();
  const Size needed = font.sizeOfText(text_, lines_ == 1 ? 0 : b.width(), lines_);
  // Text taller than the bounds is held to their height. Otherwise the spare height is split
  // evenly: 20 high in 44 starts 12 from the top.
  const double h = std::min(needed.height, b.height());
  return {b.x(), b.y() + (b.height() - h) / 2, b.width(), h};
}

void Label::drawRect(GraphicsContext& context, const Rect& rect) {
  if (text_.empty()) return;
  TextStyle style;
  style.font = effectiveFont();
  // A clear highlighted colour counts as not set, so highlighting then leaves the text colour as
  // it is.
  style.color = highlighted_ && !highlightedTextColor_.isClear() ? highlightedTextColor_ : textColor_;
  style.alignment = alignment_;
  style.lineBreak = lineBreak_;
  style.numberOfLines = lines_;
  style.shadowColor = textShadowColor_;
  style.shadowOffset = textShadowOffset_;
  context.drawText(text_, textRectForBounds(rect), style);
}

}  // namespace uikit
