/*
 * Paints stacked colour bands from a list of heights and redraws when that list changes.
 */
#include "ui/kit/JWView.h"

#include "ui/kit/JWTableViewCell.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/Palette.h"

using namespace uikit;

namespace {
constexpr double kBandWidth = 320;
}

void JWView::awakeFromNib() {
  titleColor_ = palette::kDeepSlate;
  detailColor_ = jwcell::rowFill();
}

void JWView::setHeightsArray(const std::vector<double>& heights) {
  if (heights == heights_) return;
  heights_ = heights;
  setNeedsDisplay();
}

// Heights {44, 30} give the title colour from 0 to 44, the detail colour from 44 to 74, then the
// detail colour down to 480 or 568.
void JWView::drawRect(GraphicsContext& context, const Rect&) {
  double y = 0;
  for (std::size_t i = 0; i < heights_.size(); ++i) {
    context.setFillColor(i % 2 == 0 ? titleColor_ : detailColor_);
    context.fillRect({0, y, kBandWidth, heights_[i]});
    y += heights_[i];
  }
  const double bottom = Screen::isTall() ? 568 : 480;
  if (bottom > y) {
    context.setFillColor(detailColor_);
    context.fillRect({0, y, kBandWidth, bottom - y});
  }
}
