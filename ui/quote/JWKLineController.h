#pragma once

// The quote screen's chart panel: five chart choices on a segment bar and a
// drop-down of minute K-lines; the intraday chart beside the trade-tick
// list, or one K-line or multi-day chart across the full width. A tap on a
// chart opens the landscape chart screen; the panel takes its chart back
// when that screen closes.

#include <array>
#include <memory>

#include "platform/ObserverToken.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/uikit/Button.h"

class JQStock;
class JWChartLanscapeController;
class JWQChartDataControlling;
class JWQChartView;
class JWSegment;
class JWTransactionView;

class JWKLineController : public JWBaseViewController {
 public:
  static constexpr const char* kIdentifier = "JWKLineController";
  // Chart types of the segment and of the drop-down's buttons (by tag).
  static constexpr std::array<int, 5> kSegmentTypes{1, 11, 2, 3, 4};
  static constexpr std::array<int, 5> kMinuteTypes{10, 6, 7, 8, 9};
  inline static const uikit::Rect kKlineFrame{0, 35, 315, 150};
  inline static const uikit::Rect kMinuteFrame{0, 35, 190, 150};
  static constexpr double kMinuteWideWidth = 310;
  inline static const uikit::Rect kDropDownOpenFrame{250, 30, 70, 135};
  inline static const uikit::Rect kDropDownClosedFrame{250, -135, 70, 135};

  JWKLineController();
  ~JWKLineController() override;

  void setStock(std::shared_ptr<JQStock> stock);
  const std::shared_ptr<JQStock>& stock() const { return stock_; }
  void setChartType(int chartType);
  int chartType() const { return chartType_; }
  void setTransactionViewStock(std::shared_ptr<JQStock> stock);
  const std::shared_ptr<JQStock>& transactionViewStock() const { return transactionViewStock_; }
  // Where both charts take their data; none keeps the process-wide
  // controller.
  void setChartDataController(std::shared_ptr<JWQChartDataControlling> controller);

  void onSegmentSelected(uikit::View* sender = nullptr);
  void onMinuteRootButton(uikit::View* sender = nullptr);
  void onMinuteButtons(uikit::View* sender);

  void loadView() override;
  void viewDidLoad() override;

  JWQChartView* klineView() const { return klineView_.get(); }
  JWQChartView* minuteView() const { return minuteView_.get(); }
  JWTransactionView* transactionView() const { return transactionView_.get(); }
  JWSegment* segment() const { return segment_.get(); }
  uikit::View* minuteDropDown() const { return dropDown_.get(); }
  uikit::Button* minuteRootButton() const { return rootButton_.get(); }
  uikit::Button* minuteButton(int tag) const { return minuteButtons_.at(std::size_t(tag)).get(); }
  const std::shared_ptr<JWChartLanscapeController>& landscapeController() const { return landscape_; }

 private:
  void onChartViewTappedResponse();
  void onResetChartViewResponse();
  void tickerCountChanged();
  void buildCharts();

  std::shared_ptr<JQStock> stock_;
  int chartType_ = 0;
  std::shared_ptr<JQStock> transactionViewStock_;
  std::shared_ptr<JWQChartView> klineView_;
  std::shared_ptr<JWQChartView> minuteView_;
  std::shared_ptr<JWTransactionView> transactionView_;
  std::shared_ptr<uikit::View> buttonBar_;
  std::shared_ptr<JWSegment> segment_;
  std::shared_ptr<uikit::View> dropDown_;
  std::shared_ptr<uikit::Button> rootButton_;
  std::array<std::shared_ptr<uikit::Button>, 5> minuteButtons_;
  std::shared_ptr<JWChartLanscapeController> landscape_;
  std::shared_ptr<JWQChartDataControlling> chartDataController_;
  platform::ObserverToken tapObservation_;
  platform::ObserverToken resetObservation_;
  platform::ObserverToken tickerCountObservation_;
};
