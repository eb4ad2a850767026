/*
 * Keeps a pane and its optional header strip tied together. Installing a header makes the pane its
 * delegate, resizing refits it, and replacing it or destroying the pane undoes the link. Clicks in
 * the strip come back through the two callbacks and go on to the graph delegate, if one is set.
 */
#include "ui/chart/JWQKlineGraphView.h"

using uikit::Rect;

JWQKlineGraphView::JWQKlineGraphView(const Rect& frame, bool hasHeader) : JWQChartAbstractView(frame) {
  if (!hasHeader) return;
  auto header = std::make_shared<JWQChartHeaderView>(JWQChartHeaderView::suggestedHeaderFrameInBounds(bounds()));
  header->setHasInfoButton(true);
  header->setHasZoomButton(false);
  setHeaderView(std::move(header));
}

JWQKlineGraphView::JWQKlineGraphView(const Rect& frame, PlainView) : JWQChartAbstractView(frame) {}

// The header is shared and can outlive the pane, so its pointer back to the pane is cleared here.
JWQKlineGraphView::~JWQKlineGraphView() {
  if (headerView_) headerView_->setDelegate(nullptr);
}

void JWQKlineGraphView::setHeaderView(std::shared_ptr<JWQChartHeaderView> header) {
  if (headerView_) {
    headerView_->setDelegate(nullptr);
    headerView_->removeFromSuperview();
  }
  headerView_ = std::move(header);
  if (!headerView_) return;
  headerView_->setDelegate(this);
  addSubview(headerView_);
}

double JWQKlineGraphView::headerHeight() const { return headerView_ ? headerView_->frame().height() : 0; }

void JWQKlineGraphView::setFrame(const Rect& frame) {
  // The frame goes first, because the header is placed from the new bounds.
  uikit::View::setFrame(frame);
  if (headerView_) headerView_->setFrame(JWQChartHeaderView::suggestedHeaderFrameInBounds(bounds()));
}

bool JWQKlineGraphView::shouldDrawWithDirtyRect(const Rect& dirty) {
  if (!headerView_) return true;
  const Rect h = headerView_->frame();
  // Shared edges count as inside: with a header from y 0 to 14, a dirty area from 0 to 14 is
  // skipped, one to 15 is drawn.
  const bool inside = dirty.minX() >= h.minX() && dirty.maxX() <= h.maxX() && dirty.minY() >= h.minY() &&
                      dirty.maxY() <= h.maxY();
  return !inside;
}

double JWQKlineGraphView::updateCrossInfoOfItemAtIndex(int32_t, double) { return kNoValue; }

std::optional<std::string> JWQKlineGraphView::matchedLeftValueAtPoint(uikit::Point) const { return std::nullopt; }
std::optional<std::string> JWQKlineGraphView::matchedRightValueAtPoint(uikit::Point) const { return std::nullopt; }

void JWQKlineGraphView::chartHeaderViewDidClickedBtnZoom(JWQChartHeaderView&, int direction) {
  if (!graphDelegate_) return;
  if (direction == -1) graphDelegate_->clickZoomOutButtton(*this);
  if (direction == 1) graphDelegate_->clickZoomInButtton(*this);
}

void JWQKlineGraphView::chartHeaderViewDidClickedInfoBtn(JWQChartHeaderView&) {
  if (graphDelegate_) graphDelegate_->clickInfoButton(*this);
}
