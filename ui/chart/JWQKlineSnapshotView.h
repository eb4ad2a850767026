#pragma once

// The overview strip of the K-line chart: the whole loaded history as a
// close-price line over a filled area, a line with the year at the first
// bar of each calendar year, and a shaded mask with two arrow marks over the
// bars the main pane shows. The paths are built when the data, the range or
// the frame change, with at most one point per point of width however long
// the history is; drawing only strokes and fills them. No touches, no
// delegate calls. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "engine/chart/JQIndicatorItem.h"
#include "ui/chart/JWQKlineGraphView.h"
#include "ui/uikit/Path.h"

class JQChartDataSectionRangeItem;

class JWQKlineSnapshotView : public JWQKlineGraphView {
 public:
  explicit JWQKlineSnapshotView(const uikit::Rect& frame);

  const std::shared_ptr<JQChartDataSectionRangeItem>& dataRangeItem() const { return dataRangeItem_; }
  void setDataRangeItem(std::shared_ptr<JQChartDataSectionRangeItem> range) { dataRangeItem_ = std::move(range); }
  const JQChartItems& aryItems() const { return aryItems_; }
  int dataVersion() const { return dataVersion_; }
  uint32_t highestValue() const { return highestValue_; }
  uint32_t lowestValue() const { return lowestValue_; }
  double widthRate() const { return widthRate_; }
  double gridLineGap() const { return gridLineGap_; }
  const std::map<int, double>& dicYearXPositionAndLabel() const { return dicYearXPositionAndLabel_; }
  uikit::Rect maskRect() const { return maskRect_; }
  const std::optional<uikit::Path>& priceTrendLinePath() const { return priceTrendLinePath_; }
  const std::optional<uikit::Path>& priceTrendAreaPath() const { return priceTrendAreaPath_; }
  const std::optional<uikit::Path>& gridOfYearsPath() const { return gridOfYearsPath_; }

  uikit::Rect graphRect() const;

  void setFrame(const uikit::Rect& frame) override;
  // Forgets the items and the range (the paths stay until the next rebuild).
  void clearContent();
  // New data: items (when changed), paths and a full redraw.
  void snapshotItemDidChanged();
  // The visible range moved: the mask and a full redraw.
  void updateDisplayWithRangeChanged();
  void checkToUpdateItemsWithForce(bool force);
  void updateHighestLowestValue() override;
  void updateDrawingParamaters();
  void updateDrawingMask();
  void clearDrawingParamaters();
  void drawInContext(uikit::GraphicsContext& context) override;

  // The year labels as drawn: text and left edge (top-left space).
  struct YearLabel {
    std::string text;
    double x;
  };
  std::vector<YearLabel> yearLabels() const;

 private:
  std::shared_ptr<JQChartDataSectionRangeItem> dataRangeItem_;
  JQChartItems aryItems_;
  int dataVersion_ = -1;
  uint32_t highestValue_ = 0;
  uint32_t lowestValue_ = 0;
  double widthRate_ = 0;
  std::optional<uikit::Path> priceTrendAreaPath_, priceTrendLinePath_, gridOfYearsPath_;
  std::map<int, double> dicYearXPositionAndLabel_;
  bool hasYearDictionary_ = false;
  double gridLineGap_ = 0;
  uikit::Rect maskRect_;
};
