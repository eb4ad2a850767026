#pragma once

// A text label: font, colour, alignment, lines, truncation, shrink-to-fit and
// a text shadow. Shrinking scales the font down (no further than the minimum
// scale factor, or the minimum font size when no factor is set) until one
// line fits the width; what still does not fit is truncated.

#include <string>

#include "ui/uikit/View.h"

namespace uikit {

class Label : public View {
 public:
  Label();
  explicit Label(const Rect& frame);

  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  Color textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  int numberOfLines() const { return lines_; }
  void setNumberOfLines(int lines);
  LineBreakMode lineBreakMode() const { return lineBreak_; }
  void setLineBreakMode(LineBreakMode mode);
  bool adjustsFontSizeToFitWidth() const { return adjusts_; }
  void setAdjustsFontSizeToFitWidth(bool adjusts);
  double minimumScaleFactor() const { return minimumScale_; }
  void setMinimumScaleFactor(double factor);
  double minimumFontSize() const { return minimumFontSize_; }
  void setMinimumFontSize(double size);
  Color shadowColor() const { return textShadowColor_; }
  void setShadowColor(const Color& color);
  Size shadowOffset() const { return textShadowOffset_; }
  void setShadowOffset(Size offset);
  Color highlightedTextColor() const { return highlightedTextColor_; }
  void setHighlightedTextColor(const Color& color) { highlightedTextColor_ = color; }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);

  // The font the text is drawn with now, after any shrinking.
  Font effectiveFont() const;

  Size sizeThatFits(Size size) const override;
  void drawRect(GraphicsContext& context, const Rect& rect) override;
  // Where the text goes inside `bounds`; vertically centred as the toolkit does.
  virtual Rect textRectForBounds(const Rect& bounds) const;

 private:
  std::string text_;
  Font font_ = Font::systemFont(17);
  Color textColor_ = Color::black();
  Color highlightedTextColor_;
  bool highlighted_ = false;
  TextAlignment alignment_ = TextAlignment::Left;
  int lines_ = 1;
  LineBreakMode lineBreak_ = LineBreakMode::TruncateTail;
  bool adjusts_ = false;
  double minimumScale_ = 0;
  double minimumFontSize_ = 0;
  Color textShadowColor_;
  Size textShadowOffset_{0, -1};
};

}  // namespace uikit
