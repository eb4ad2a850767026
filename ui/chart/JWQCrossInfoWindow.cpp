/*
 * Keeps one cross-hair window and moves it, with its overlay, from chart to chart. Attaching
 * builds the pair if needed, wipes the previous cross-hair, then adds the window to the new chart
 * and fits both frames.
 */
#include "ui/chart/JWQCrossInfoWindow.h"

#include "ui/chart/JWQCrossInfoView.h"

using uikit::Rect;

namespace {
// Main thread only; the window lives for the process once made.
std::shared_ptr<JWQCrossInfoWindow>& sharedCrossInfoWindow() {
  // Never deleted, so the window's destructor does not run during static teardown at exit.
  static auto* shared = new std::shared_ptr<JWQCrossInfoWindow>();
  return *shared;
}
}  // namespace

JWQCrossInfoWindow::JWQCrossInfoWindow(const Rect& frame) : JWQChartAbstractView(frame) {}

JWQCrossInfoWindow::~JWQCrossInfoWindow() = default;

std::shared_ptr<JWQCrossInfoWindow> JWQCrossInfoWindow::crossLineInfoWindowAttachToView(
    const std::shared_ptr<JWQChartAbstractView>& view, const Rect& chartRect, bool isKlineView) {
  auto& shared = sharedCrossInfoWindow();
  if (!shared) {
    shared = std::make_shared<JWQCrossInfoWindow>(chartRect);
    shared->infoType_ = 0;
    auto overlay = std::make_shared<JWQCrossInfoView>(shared->bounds());
    overlay->setBackgroundColor(uikit::Color::clear());
    overlay->setShowValueLabel(true);
    overlay->setShowCrossLine(true);
    overlay->setShowDots(true);
    overlay->setShowDetailInfo(true);
    shared->crossInfoView_ = overlay;
    shared->addSubview(overlay);
  }
  // Set on every call because the overlay is reused; the window's own infoType_ is left alone.
  shared->crossInfoView_->infoItem().infoType = isKlineView ? 0 : 1;
  // A null view skips the reset and the adding, yet the panel kind and both frames still change.
  shared->setAttachToView(view);
  if (view) view->addSubview(shared);
  shared->setFrame(chartRect);
  // Must follow setFrame, or the overlay would take the previous chart's size.
  shared->crossInfoView_->setFrame(shared->bounds());
  return shared;
}

std::shared_ptr<JWQCrossInfoWindow> JWQCrossInfoWindow::crossLineDetailInfoWindowAttachToView(
    const std::shared_ptr<JWQChartAbstractView>&, const Rect&, bool, bool) {
  return sharedCrossInfoWindow();
}

void JWQCrossInfoWindow::setAttachToView(const std::shared_ptr<JWQChartAbstractView>& view) {
  if (!view) return;
  attachToView_ = view;
  // Null when the window was constructed directly instead of by the factory.
  if (!crossInfoView_) return;
  auto& overlay = *crossInfoView_;
  overlay.setCrossPoint({-10, -10});
  overlay.setLeftValue(std::nullopt);
  overlay.setBottomValue(std::nullopt);
  overlay.setRightValue(std::nullopt);
  overlay.setLeftValueSize({});
  overlay.setBottomValueSize({});
  overlay.setRightValueSize({});
  overlay.setDot1Y(-10);
  overlay.setDot2Y(-10);
  overlay.setRestrictedRectInScreen({});
}

void JWQCrossInfoWindow::updateDetailInfoWindowPositionInRect(const Rect&) {}
