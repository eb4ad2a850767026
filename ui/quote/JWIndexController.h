#pragma once

// The index panel at the bottom of the watch list and the quote screen.
// Collapsed, a one-line ticker shows six indices in turn, one every 5 s.
// Expanded, a segmented control chooses an index whose price, change,
// percent, high, low, open and previous close show beside its minute chart,
// with the market breadth for the Hang Seng index and the premium of the
// index contract "期指" over the index. A tap asks the host to open the
// chosen index.
//
// The ticker timer and the step animations hold the panel weakly, and the
// timer goes with the panel: nothing runs on a panel that is gone, though
// hosts still call invalidateTimer when they go away. Observing the stocks
// is their quote subscription. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ObserverToken.h"
#include "platform/Timer.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/kit/JWSegment.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Label.h"

class JQStock;
class JWIndexController;
class JWMiniIndexView;
class JWQChartDataControlling;
class JWQChartView;

class JWIndexControllerDelegate {
 public:
  virtual ~JWIndexControllerDelegate() = default;
  // The host opens the quote screen of the controller's selectedIndexStock().
  virtual void indexControllerTapped(JWIndexController& controller) = 0;
  // Optional: the panel opened (true) or folded (false); its view already
  // has its new frame.
  virtual void indexController(JWIndexController& /*controller*/, bool /*didTouchedMiniButton*/) {}
};

class JWIndexController : public JWBaseViewController {
 public:
  // The identifier hosts instantiate the panel with.
  static constexpr const char* kIdentifier = "JWIndexController";
  // Tags of the senders of onChangeStatusButton.
  static constexpr int64_t kExpandTag = 1002;
  static constexpr int64_t kCollapseTag = 1001;
  static constexpr int kIndexCount = 6;
  // The index contract, and the index it is compared with.
  static constexpr const char* kHengSengCode = "800000";
  static constexpr const char* kFuturesCode = "999000";

  static void registerScreen();
  // One instance for the process, made on first call (the hosts make their own).
  static std::shared_ptr<JWIndexController> shardInstance();

  JWIndexController();
  ~JWIndexController() override;

  void loadView() override;
  void viewDidLoad() override;

  // A sender tagged 1002 expands the panel, any other (or none) collapses it.
  void onChangeStatusButton(const uikit::View* sender);
  // The segmented control's action: follows the chosen index.
  void segmentSelected(uikit::View* sender = nullptr);
  // Asks the delegate to open the chosen index.
  void onViewTipped(uikit::View* sender = nullptr);
  // Stops and drops the ticker timer.
  void invalidateTimer();
  // One ticker step: the line showing slides up and out, the other in.
  void autoScroll();

  // Charts the panel makes take their data from this controller; none keeps
  // the chart's own.
  void setChartDataController(std::shared_ptr<JWQChartDataControlling> controller);

  // --- state ---
  bool isTimerActive() const { return timer_.isActive(); }
  int index() const { return index_; }
  const std::vector<std::string>& indexNames() const { return indexNames_; }
  const std::vector<std::string>& buttonTitles() const { return buttonTitles_; }
  const std::vector<std::string>& indexesCodes() const { return indexesCodes_; }
  // Which index of the lists each ticker line holds.
  int indexOfMiniView(const JWMiniIndexView* line) const;
  bool isExpanded() const { return expanded_; }

  std::shared_ptr<JWIndexControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<JWIndexControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  uikit::Rect miniViewFrame() const { return miniViewFrame_; }
  void setMiniViewFrame(const uikit::Rect& frame) { miniViewFrame_ = frame; }
  uikit::Rect detailsViewFrame() const { return detailsViewFrame_; }
  void setDetailsViewFrame(const uikit::Rect& frame) { detailsViewFrame_ = frame; }
  uikit::Rect willAppearFrame() const { return willAppearFrame_; }
  uikit::Rect didAppearFrame() const { return didAppearFrame_; }
  uikit::Rect didDisappearFrame() const { return didDisappearFrame_; }

  const std::shared_ptr<JQStock>& selectedIndexStock() const { return selectedIndexStock_; }
  const std::shared_ptr<JQStock>& hengzhiStock() const { return hengzhiStock_; }

  // --- views (loaded with the panel) ---
  JWMiniIndexView* miniIndexView1() const { return miniIndexView1_.get(); }
  JWMiniIndexView* miniIndexView2() const { return miniIndexView2_.get(); }
  JWSegment* segmentedControl() const { return segmentedControl_.get(); }
  JWQChartView* minuteChartView() const { return minuteChartView_.get(); }
  uikit::View* salverView() const { return salverView_.get(); }
  uikit::View* rightView() const { return rightView_.get(); }
  uikit::ImageView* detailsBgImageView() const { return detailsBgImageView_.get(); }
  uikit::View* detailsView() const { return detailsView_.get(); }
  uikit::View* miniView() const { return miniView_.get(); }
  uikit::View* containerView() const { return containerView_.get(); }
  uikit::View* diffView() const { return diffView_.get(); }
  uikit::Button* expandButton() const { return expandButton_.get(); }
  uikit::Button* collapseButton() const { return collapseButton_.get(); }
  uikit::Label* priceLabel() const { return priceLabel_.get(); }
  uikit::Label* changeLabel() const { return changeLabel_.get(); }
  uikit::Label* percentLabel() const { return percentLabel_.get(); }
  uikit::Label* highestLabel() const { return highestLabel_.get(); }
  uikit::Label* lowestLabel() const { return lowestLabel_.get(); }
  uikit::Label* openLabel() const { return openLabel_.get(); }
  uikit::Label* lastCloseLabel() const { return lastCloseLabel_.get(); }
  uikit::Label* upLabel() const { return upLabel_.get(); }
  uikit::Label* sameLabel() const { return sameLabel_.get(); }
  uikit::Label* downLabel() const { return downLabel_.get(); }
  uikit::Label* diffNameLabel() const { return diffNameLabel_.get(); }
  uikit::Label* diffValueLabel() const { return diffValueLabel_.get(); }
  uikit::Label* highestLocalizedLabel() const { return highestLocalizedLabel_.get(); }
  uikit::Label* lowestLocalizedLabel() const { return lowestLocalizedLabel_.get(); }
  uikit::Label* openLocalizedLabel() const { return openLocalizedLabel_.get(); }
  uikit::Label* lastCloseLocalizedLabel() const { return lastCloseLocalizedLabel_.get(); }
  uikit::Label* upLocalizedLabel() const { return upLocalizedLabel_.get(); }
  uikit::Label* sameLocalizedLabel() const { return sameLocalizedLabel_.get(); }
  uikit::Label* downLocalizedLabel() const { return downLocalizedLabel_.get(); }

 private:
  void buildMiniView();
  void buildDetailsView();
  void giveLine(JWMiniIndexView& line, int index);
  void stepFinished(const std::shared_ptr<JWMiniIndexView>& left);
  void priceChanged();
  void simpleChanged();
  void clearValues();
  std::shared_ptr<JWIndexController> self();

  platform::Timer timer_;
  int index_ = 0;
  std::vector<std::string> indexNames_;
  std::vector<std::string> buttonTitles_;
  std::vector<std::string> indexesCodes_;
  std::shared_ptr<JWMiniIndexView> miniIndexView1_;
  std::shared_ptr<JWMiniIndexView> miniIndexView2_;
  std::array<int, 2> lineIndexes_{0, 1};
  uikit::Rect willAppearFrame_;
  uikit::Rect didAppearFrame_;
  uikit::Rect didDisappearFrame_;
  std::weak_ptr<JWIndexControllerDelegate> delegate_;
  std::shared_ptr<JWSegment> segmentedControl_;
  std::shared_ptr<JQStock> selectedIndexStock_;
  bool indexSelected_ = false;
  std::shared_ptr<JQStock> hengzhiStock_;
  std::shared_ptr<JWQChartView> minuteChartView_;
  std::shared_ptr<JWQChartDataControlling> chartDataController_;
  bool expanded_ = false;

  std::shared_ptr<uikit::View> salverView_;
  std::shared_ptr<uikit::View> rightView_;
  std::shared_ptr<uikit::ImageView> detailsBgImageView_;
  std::shared_ptr<uikit::View> detailsView_;
  std::shared_ptr<uikit::Label> priceLabel_, changeLabel_, percentLabel_;
  std::shared_ptr<uikit::Label> highestLabel_, lowestLabel_, openLabel_, lastCloseLabel_;
  std::shared_ptr<uikit::Label> upLabel_, sameLabel_, downLabel_;
  std::shared_ptr<uikit::View> diffView_;
  std::shared_ptr<uikit::Label> diffNameLabel_, diffValueLabel_;
  std::shared_ptr<uikit::View> miniView_;
  std::shared_ptr<uikit::View> stripView_;
  std::shared_ptr<uikit::View> containerView_;
  std::shared_ptr<uikit::Button> expandButton_;
  std::shared_ptr<uikit::Button> collapseButton_;
  std::shared_ptr<uikit::Label> highestLocalizedLabel_, lowestLocalizedLabel_, openLocalizedLabel_,
      lastCloseLocalizedLabel_, upLocalizedLabel_, sameLocalizedLabel_, downLocalizedLabel_;
  uikit::Rect miniViewFrame_;
  uikit::Rect detailsViewFrame_;

  platform::ObserverToken hengzhiObservation_;
  std::vector<platform::ObserverToken> selectedObservations_;
};
