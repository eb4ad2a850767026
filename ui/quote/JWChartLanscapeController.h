#pragma once

// The full-screen chart of one stock, turned a quarter turn on the portrait
// screen: a header with the stock's figures, a large chart and a bar of
// chart types, indicator panes and main-chart overlays. One shared instance
// at a time; the chart panel opens it on a tap and takes its chart back
// when the back button posts kNotifyResetChartViewRequest.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Label.h"

class JQStock;
class JWQChartDataControlling;
class JWQChartView;
class JWSegment;

class JWChartLanscapeController : public JWBaseViewController {
 public:
  static constexpr const char* kIdentifier = "JWChartLanscapeController";
  static constexpr const char* kNotifyResetChartViewRequest = "kNotifyResetChartViewRequest";
  static constexpr double kTransitionDuration = 0.5;
  static constexpr double kBarDuration = 0.3;
  static const std::vector<int> kChartTypes;
  static const std::vector<int> kIndependantTypes;
  static const std::vector<int> kMainTypes;

  static std::shared_ptr<JWChartLanscapeController> sharedLandscapeController();
  static void releaseController();
  static bool isExistSharedInstance();
  // Puts the screen's view where `outgoing` is in its superview, with a
  // flip of 0.5 s that brackets the screen's appearance; `done` runs when
  // the flip ends.
  static void replaceView(const std::shared_ptr<uikit::View>& outgoing,
                          const std::shared_ptr<JWChartLanscapeController>& screen, std::function<void()> done);

  JWChartLanscapeController();
  ~JWChartLanscapeController() override;

  void setStock(std::shared_ptr<JQStock> stock);
  const std::shared_ptr<JQStock>& stock() const { return stock_; }
  void setChartAppearType(int type) { chartAppearType_ = type; }
  int chartAppearType() const { return chartAppearType_; }
  bool isKlineTypesViewAppear() const { return isKlineTypesViewAppear_; }
  void setIsKlineTypesViewAppear(bool appear);
  bool isShowing() const { return showing_; }
  void setChartDataController(std::shared_ptr<JWQChartDataControlling> controller);

  int currentChartType() const;
  int currentIndependantIndicatorType() const;
  int currentMainIndicatorType() const;
  // The chart-type segment's index for a chart type the screen is opened with.
  static int segmentIndexForChartType(int type);
  // Texts of the price line: (price, change, percent).
  static std::array<std::string, 3> priceTexts(const JQStock& stock);

  void klineChartTypeChanged();
  void indicatorTypeChanged();
  void mainIndicatorTypeChanged();
  void onChartTypeRootButton(uikit::View* sender = nullptr);
  void onIndicatorRootButton(uikit::View* sender = nullptr);
  void onBackButton(uikit::View* sender = nullptr);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  JWQChartView* chartView() const { return chartView_.get(); }
  uikit::View* topView() const { return topView_.get(); }
  uikit::View* middleView() const { return middleView_.get(); }
  uikit::View* bottomView() const { return bottomView_.get(); }
  uikit::View* chartTypesView() const { return chartTypesView_.get(); }
  uikit::View* indicatorTypesView() const { return indicatorTypesView_.get(); }
  JWSegment* klineTypeSeg() const { return klineTypeSeg_.get(); }
  JWSegment* independantIndicatorSeg() const { return independantIndicatorSeg_.get(); }
  JWSegment* mainIndicatorSeg() const { return mainIndicatorSeg_.get(); }
  uikit::Button* backButton() const { return backButton_.get(); }
  uikit::Button* chartTypeRootButton() const { return chartTypeRootButton_.get(); }
  uikit::Button* indicatorRootButton() const { return indicatorRootButton_.get(); }
  uikit::Label* nameLabel() const { return nameLabel_.get(); }
  uikit::Label* codeLabel() const { return codeLabel_.get(); }
  uikit::Label* priceLabel() const { return priceLabel_.get(); }
  uikit::Label* changeLabel() const { return changeLabel_.get(); }
  uikit::Label* percentLabel() const { return percentLabel_.get(); }
  uikit::Label* highLabel() const { return highLabel_.get(); }
  uikit::Label* lowLabel() const { return lowLabel_.get(); }
  uikit::Label* openPriceLabel() const { return openPriceLabel_.get(); }
  uikit::Label* closePriceLabel() const { return closePriceLabel_.get(); }
  uikit::Label* volumnLabel() const { return volumnLabel_.get(); }
  uikit::Label* turnoverLabel() const { return turnoverLabel_.get(); }
  uikit::Rect indicatorInFrame() const;
  uikit::Rect indicatorOutFrame() const;

 private:
  void priceChanged();
  void simpleChanged();
  void showTips(unsigned tipsID);
  void resetIndicatorTypesView(bool inView);
  double screenHeight() const;

  std::shared_ptr<JQStock> stock_;
  std::shared_ptr<JWQChartView> chartView_;
  int chartAppearType_ = 0;
  bool isKlineTypesViewAppear_ = true;
  bool showing_ = false;
  std::shared_ptr<uikit::View> topView_, middleView_, bottomView_;
  std::shared_ptr<uikit::View> chartTypesView_, indicatorTypesView_;
  std::shared_ptr<JWSegment> klineTypeSeg_, independantIndicatorSeg_, mainIndicatorSeg_;
  std::shared_ptr<uikit::Button> backButton_, chartTypeRootButton_, indicatorRootButton_;
  std::shared_ptr<uikit::Label> nameLabel_, codeLabel_, priceLabel_, changeLabel_, percentLabel_;
  std::shared_ptr<uikit::Label> highLabel_, lowLabel_, openPriceLabel_, closePriceLabel_, volumnLabel_,
      turnoverLabel_;
  std::vector<std::shared_ptr<uikit::Label>> captions_;
  platform::ObserverToken priceObservation_, simpleObservation_, tipsObservation_;
};
