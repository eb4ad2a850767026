/*
 * Draws the table row and the section bands of the menu screens. The row keeps its separator
 * outside the content view and stretches it to the real width at layout. Header and footer paint
 * themselves through one shared band routine and differ only in the colour of the top line.
 */
#include "ui/shell/JWMoreViews.h"

#include "ui/shell/JWShellMetrics.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Palette.h"

using namespace uikit;

namespace {
// Fill, then the bottom line, then the top line, each across the width.
void drawBand(GraphicsContext& context, const Rect& bounds, const Color& fill, const Color& bottom, const Color& top) {
  // The fill goes first because the half-point lines lie inside the bounds and would be covered
  // otherwise. A footer 13 high gets its bottom line at y 12.5.
  context.setFillColor(fill);
  context.fillRect(bounds);
  context.setFillColor(bottom);
  context.fillRect({bounds.x(), bounds.height() - 0.5, bounds.width(), 0.5});
  context.setFillColor(top);
  context.fillRect({bounds.x(), 0, bounds.width(), 0.5});
}
}  // namespace

JWMoreTableViewCell::JWMoreTableViewCell() {
  setFrame({0, 0, 320, kHeight});
  setBackgroundColor(shellmetrics::kScreenBackground);
  title_ = std::make_shared<Label>(Rect{15, 0, 200, kHeight});
  title_->setBackgroundColor(Color::clear());
  title_->setTextColor(shellmetrics::kSilver);
  title_->setFont(Font::systemFont(15));
  contentView()->addSubview(title_);
  sep_ = std::make_shared<ImageView>(Rect{0, kHeight - 1, 320, 1});
  sep_->setBackgroundColor(palette::kMoreSeparator);
  addSubview(sep_);
}

void JWMoreTableViewCell::setHighlighted(bool highlighted, bool animated) {
  JWAnoleTableViewCellNoSeparator::setHighlighted(highlighted, animated);
  sep_->setHidden(highlighted);
}

void JWMoreTableViewCell::layoutSubviews() {
  JWAnoleTableViewCellNoSeparator::layoutSubviews();
  // The width of 320 set at construction is only a start; each layout puts the line back on the
  // last point of the actual height.
  sep_->setFrame({0, bounds().height() - 1, bounds().width(), 1});
}

JWMoreHeaderView::JWMoreHeaderView(const Rect& frame) : View(frame) {}

void JWMoreHeaderView::drawRect(GraphicsContext& context, const Rect&) {
  drawBand(context, bounds(), palette::kMoreBandFill, palette::kMoreBandLine, palette::kMoreBandTopLine);
}

JWMoreFooterView::JWMoreFooterView(const Rect& frame) : View(frame) {}

void JWMoreFooterView::drawRect(GraphicsContext& context, const Rect&) {
  drawBand(context, bounds(), palette::kMoreBandFill, palette::kMoreBandLine, palette::kMoreBandLine);
}
