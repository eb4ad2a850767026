#pragma once

// The cross-hair overlay wrapped as a floating window attached to a chart:
// one shared window, made by the first factory call and moved onto whichever
// chart view the next call names. The phone's charts draw their cross-hair
// in the shared overlay view instead (JWQCrossInfoView::iOSCrossInfoView),
// and none of its screens makes this window; a host that wants the
// cross-hair floating over its chart takes it from here. Main thread only.

#include <cstdint>
#include <memory>

#include "ui/chart/JWQChartAbstractView.h"

class JWQCrossInfoView;

class JWQCrossInfoWindow : public JWQChartAbstractView {
 public:
  explicit JWQCrossInfoWindow(const uikit::Rect& frame = {});
  ~JWQCrossInfoWindow() override;

  // The shared window, made on the first call with `chartRect` and infoType
  // 0 around a clear overlay of its size with every show flag on. Each call
  // sets the overlay's panel kind (K-line 0, minute 1), attaches the window
  // to `view`, adds it there at `chartRect` and fits the overlay to it.
  static std::shared_ptr<JWQCrossInfoWindow> crossLineInfoWindowAttachToView(const std::shared_ptr<JWQChartAbstractView>& view,
                                                                             const uikit::Rect& chartRect, bool isKlineView);
  // The same shared window, unchanged (none before the first factory call).
  static std::shared_ptr<JWQCrossInfoWindow> crossLineDetailInfoWindowAttachToView(
      const std::shared_ptr<JWQChartAbstractView>& view, const uikit::Rect& chartRect, bool isKlineView,
      bool displayWithinAttachedView);

  bool displayDetailInfoWithinAttachedView() const { return displayDetailInfoWithinAttachedView_; }
  void setDisplayDetailInfoWithinAttachedView(bool within) { displayDetailInfoWithinAttachedView_ = within; }
  std::shared_ptr<JWQChartAbstractView> attachToView() const { return attachToView_.lock(); }
  // Keeps a weak reference to the chart and clears the overlay's cross-hair
  // (point, value texts and sizes, dots); nil leaves everything as it was.
  void setAttachToView(const std::shared_ptr<JWQChartAbstractView>& view);
  const std::shared_ptr<JWQCrossInfoView>& crossInfoView() const { return crossInfoView_; }
  int32_t infoType() const { return infoType_; }
  void setInfoType(int32_t type) { infoType_ = type; }

  // Sent by the charts with their graph rectangle as the cross-hair moves;
  // the window stays where its factory put it.
  void updateDetailInfoWindowPositionInRect(const uikit::Rect& graphRect);

 private:
  bool displayDetailInfoWithinAttachedView_ = false;
  std::weak_ptr<JWQChartAbstractView> attachToView_;
  std::shared_ptr<JWQCrossInfoView> crossInfoView_;
  int32_t infoType_ = 0;
};
