/*
 * Runs a chart panel where type 1 shows the minute chart beside the trade list and other types
 * show klineView_ in their place. The segment bar and the drop-down both lead to setChartType,
 * which reloads klineView_, swaps the charts and hands the minute chart and the list stock_ for
 * type 1 or null otherwise. viewDidLoad builds the views, and setStock forces that load before it
 * touches them. Taps, landscape resets and tick counts arrive through observers that hold the
 * controller weakly. stock_ and chartType_ stay set while the landscape screen is open, so
 * klineView_ can be refilled from them.
 */
#include "ui/quote/JWKLineController.h"

#include <algorithm>

#include "engine/core/JQStock.h"
#include "platform/NotificationCenter.h"
#include "ui/chart/JWQChartContentView.h"
#include "ui/chart/JWQChartView.h"
#include "ui/kit/JWFactory.h"
#include "ui/kit/JWSegment.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/quote/JWChartLanscapeController.h"
#include "ui/quote/JWTransactionView.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/quote/QuoteScreenArtwork.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/Window.h"

#include "ui/kit/JWControlsArtwork.h"
#include "ui/kit/JWKitArtwork.h"
#include "ui/uikit/Palette.h"

using namespace uikit;

namespace {
constexpr double kTypeChangeDuration = 0.3;
constexpr double kDropDownDuration = 0.4;
// Five buttons of 27 points make 135, the height of both drop-down frames; change them together.
constexpr double kMinuteButtonHeight = 27;
// Index for index with kSegmentTypes, as kMinuteTitles is with kMinuteTypes: reordering one list
// alone would open the wrong chart.
const char* const kSegmentTitles[] = {"分时", "多日", "日K", "周K", "月K"};
const char* const kMinuteTitles[] = {"1分", "5分", "15分", "30分", "60分"};
}  // namespace

JWKLineController::JWKLineController() = default;

// The observations end before the views are emptied, so clearing the stocks below sends nothing
// back to this controller.
JWKLineController::~JWKLineController() {
  tapObservation_.reset();
  resetObservation_.reset();
  tickerCountObservation_.reset();
  // Tear-down: no stock anywhere below, the landscape screen dropped.
  if (klineView_) klineView_->updateViewWithStock(nullptr, chartType_);
  if (minuteView_) minuteView_->updateViewWithStock(nullptr, 1);
  if (transactionView_) transactionView_->setStock(nullptr);
  // landscape_ is set only by a tap this panel accepted, so a panel that never opened the shared
  // landscape screen does not release it.
  if (landscape_) JWChartLanscapeController::releaseController();
}

void JWKLineController::loadView() {
  auto root = std::make_shared<View>(Rect{0, 110, 320, 190});
  // The closed drop-down lies at y -135, above the root's bounds; clipping is what hides it.
  root->setClipsToBounds(true);
  setView(root);
}

void JWKLineController::viewDidLoad() {
  // The artwork is registered before the first Image::named call below asks for a picture by name.
  jwartwork::registerKitArtwork();
  jwartwork::registerControlsArtwork();
  quoteartwork::registerQuoteScreenArtwork();
  View& root = *view();
  root.setBackgroundColor(quotestyle::kScreenBackground);

  auto bar = std::make_shared<ImageView>(Rect{0, 0, 320, 30});
  bar->setImage(Image::named("moving_seg_bg.png").stretchableImage(10, 10));
  bar->setBackgroundColor(palette::kBarBackground);
  bar->setUserInteractionEnabled(true);
  buttonBar_ = bar;
  std::vector<std::string> titles;
  for (const char* t : kSegmentTitles) titles.push_back(localized(t));
  segment_ = JWFactory::creatSegmentWithArray(titles, {0, 0, 250, 30}, buttonBar_.get());
  // The buttons and observers belong to the controller, so a strong pointer in their callbacks
  // would keep it alive for good. Both this and shared_from_this need a shared_ptr to own the
  // controller before its view loads.
  std::weak_ptr<ViewController> weak = weak_from_this();
  segment_->addTarget(std::static_pointer_cast<JWKLineController>(shared_from_this()),
                      &JWKLineController::onSegmentSelected);

  rootButton_ = std::make_shared<Button>(Rect{250, 0, 70, 30});
  rootButton_->setBackgroundImage(Image::named("kline_root_button.png").stretchableImage(60, 20), ControlStateNormal);
  rootButton_->titleLabel()->setFont(Font::boldSystemFont(13));
  rootButton_->setTitle(localized("分钟"), ControlStateNormal);
  rootButton_->setTitleColor(quotestyle::kCaption, ControlStateNormal);
  rootButton_->addTarget(
      [weak](Control& sender) {
        if (auto self = std::static_pointer_cast<JWKLineController>(weak.lock())) self->onMinuteRootButton(&sender);
      },
      ControlEventTouchUpInside);
  buttonBar_->addSubview(rootButton_);

  dropDown_ = std::make_shared<View>(kDropDownClosedFrame);
  dropDown_->setBackgroundColor(palette::kBarBackground);
  // The tag is both the button's place and its index into kMinuteTypes: tag 2 sits at y 54 and
  // selects type 7.
  for (int tag = 0; tag < 5; ++tag) {
    auto button = std::make_shared<Button>(Rect{0, tag * kMinuteButtonHeight, 70, kMinuteButtonHeight});
    button->setTag(tag);
    button->setTitle(localized(kMinuteTitles[tag]), ControlStateNormal);
    button->setTitleColor(quotestyle::kLightText, ControlStateNormal);
    button->titleLabel()->setFont(Font::boldSystemFont(13));
    button->setBackgroundImage(Image::named("seg_on_new.png"), ControlStateHighlighted);
    button->addTarget(
        [weak](Control& sender) {
          if (auto self = std::static_pointer_cast<JWKLineController>(weak.lock())) self->onMinuteButtons(&sender);
        },
        ControlEventTouchUpInside);
    dropDown_->addSubview(button);
    minuteButtons_[std::size_t(tag)] = button;
  }

  // Its left edge, 190, is where the narrow minute chart ends. It has to be in the root before
  // buildCharts, which inserts both charts below it.
  transactionView_ = std::make_shared<JWTransactionView>(Rect{190, 35, 130, 150});
  root.addSubview(transactionView_);
  // The drop-down slides out from under the bar, over the charts.
  root.addSubview(dropDown_);
  root.addSubview(buttonBar_);

  // Runs before the charts exist, so it only settles the type that buildCharts then reads. A
  // different type chosen before the view loaded is replaced by 1.
  setChartType(1);
  buildCharts();

  auto& center = platform::NotificationCenter::defaultCenter();
  tapObservation_ = center.addObserver(kNotifyChartViewTapped, nullptr, [weak](const platform::Notification& n) {
    auto self = std::static_pointer_cast<JWKLineController>(weak.lock());
    if (!self) return;
    // Other charts of the screen (the index panel's) post the same tap: only
    // a chart showing this panel's stock and chart opens the landscape one.
    const auto type = n.userInfo.getInteger<int>(kChartViewType);
    // A tap that carries no chart type is matched by its stock alone.
    if (n.userInfo.getObject<JQStock>(kChartViewStockKey) != self->stock_ || (type && *type != self->chartType_))
      return;
    self->onChartViewTappedResponse();
  });
  resetObservation_ =
      center.addObserver(JWChartLanscapeController::kNotifyResetChartViewRequest, nullptr,
                         [weak](const platform::Notification&) {
                           if (auto self = std::static_pointer_cast<JWKLineController>(weak.lock()))
                             self->onResetChartViewResponse();
                         });
  tickerCountObservation_ = transactionView_->observeTickerCount([weak](int) {
    if (auto self = std::static_pointer_cast<JWKLineController>(weak.lock())) self->tickerCountChanged();
  });
  // The earlier setChartType ran without a minute chart, so its width is first fitted to the tick
  // count here.
  tickerCountChanged();
}

void JWKLineController::buildCharts() {
  klineView_ = std::make_shared<JWQChartView>(kKlineFrame);
  // The data controller goes in ahead of any stock, so the first load already uses it.
  if (chartDataController_) klineView_->setChartDataController(chartDataController_);
  klineView_->setDefaultViewParametersForiOSVertical();
  klineView_->setHidden(true);
  view()->insertSubviewBelow(klineView_, transactionView_.get());
  minuteView_ = std::make_shared<JWQChartView>(kMinuteFrame);
  if (chartDataController_) minuteView_->setChartDataController(chartDataController_);
  minuteView_->setDefaultViewParametersForiOSVertical();
  view()->insertSubviewBelow(minuteView_, transactionView_.get());
  // Empty when setStock triggered the load, since it stores the stock only afterwards and fills
  // the charts itself. The minute chart takes transactionViewStock_ because
  // setTransactionViewStock could not reach it before it was built.
  if (stock_) {
    klineView_->updateViewWithStock(stock_, chartType_);
    klineView_->setMainViewIndicatorType(9);
    if (chartType_ == 1) minuteView_->updateViewWithStock(transactionViewStock_, 1);
  }
}

// May be called before the view loads: the controller is kept and buildCharts applies it. Null is
// stored too, but charts already built keep the one they have.
void JWKLineController::setChartDataController(std::shared_ptr<JWQChartDataControlling> controller) {
  chartDataController_ = std::move(controller);
  if (!chartDataController_) return;
  if (klineView_) klineView_->setChartDataController(chartDataController_);
  if (minuteView_) minuteView_->setChartDataController(chartDataController_);
}

void JWKLineController::setStock(std::shared_ptr<JQStock> stock) {
  // Loads the view if needed; klineView_ is used below without a null check.
  view();
  if (stock != stock_) {
    stock_ = std::move(stock);
    klineView_->updateViewWithStock(stock_, chartType_);
  }
  // Done even for an unchanged stock, to bring the minute chart and the list in line with the
  // current type.
  setTransactionViewStock(chartType_ == 1 ? stock_ : nullptr);
  klineView_->setMainViewIndicatorType(9);
}

void JWKLineController::setTransactionViewStock(std::shared_ptr<JQStock> stock) {
  // Moving between two types other than 1 passes null again and stops here, so nothing is
  // reloaded.
  if (stock == transactionViewStock_) return;
  transactionViewStock_ = std::move(stock);
  if (transactionView_) transactionView_->setStock(transactionViewStock_);
  if (minuteView_) minuteView_->updateViewWithStock(transactionViewStock_, 1);
}

// Going from 1 to 2 loads type 2 into klineView_, then shows it, hides the minute chart and the
// list, and takes the stock from those two. The same type again does nothing.
void JWKLineController::setChartType(int chartType) {
  if (chartType == chartType_) return;
  chartType_ = chartType;
  if (klineView_) klineView_->updateViewWithStock(stock_, chartType_);
  const bool minute = chartType_ == 1;
  Animator::animate(kTypeChangeDuration, 0, AnimationOptions{AnimationCurve::EaseInOut, true}, [this, minute] {
    if (klineView_) klineView_->setHidden(minute);
    if (minuteView_) minuteView_->setHidden(!minute);
    tickerCountChanged();
  });
  setTransactionViewStock(minute ? stock_ : nullptr);
}

// Fits the list and the minute chart to each other. With no ticks, or for a US stock, the list is
// hidden and the chart widens from 190 to 310 points. Called on type changes as well as on new
// counts, since both decide whether the list shows.
void JWKLineController::tickerCountChanged() {
  if (!transactionView_) return;
  const bool us = stock_ && stock_->stockMarketType() == JQStockMarketTypeUS;
  const bool hidden = chartType_ != 1 || transactionView_->tickerCount() == 0 || us;
  transactionView_->setHidden(hidden);
  if (minuteView_) {
    Rect frame = kMinuteFrame;
    // The list hides itself outside the intraday chart; the width follows only its ticks.
    frame.size.width = (transactionView_->tickerCount() == 0 || us) ? kMinuteWideWidth : kMinuteFrame.width();
    minuteView_->setFrame(frame);
  }
}

void JWKLineController::onSegmentSelected(View*) {
  // A positive y means the drop-down is open (30, against -135 when closed), so the toggle can
  // only close it here.
  if (dropDown_->frame().y() > 0) onMinuteRootButton(nullptr);
  const int index = segment_->selectedSegmentIndex();
  // Index 1 gives type 11. An index outside the table, such as the -1 set by onMinuteButtons,
  // leaves the type alone.
  if (index >= 0 && index < int(kSegmentTypes.size())) setChartType(kSegmentTypes[std::size_t(index)]);
  rootButton_->setTitle(localized("分钟"), ControlStateNormal);
  rootButton_->setTitleColor(quotestyle::kCaption, ControlStateNormal);
}

void JWKLineController::onMinuteRootButton(View*) {
  // The frame itself is the open or closed state; no separate flag has to be kept in step with it.
  const bool closed = dropDown_->frame().y() < 0;
  Animator::animate(kDropDownDuration, 0, AnimationOptions{AnimationCurve::EaseInOut, true},
                    [this, closed] { dropDown_->setFrame(closed ? kDropDownOpenFrame : kDropDownClosedFrame); });
}

void JWKLineController::onMinuteButtons(View* sender) {
  // A null sender becomes -1, which skips the type change but still clears the segment and toggles
  // the drop-down.
  const auto tag = sender ? sender->tag() : -1;
  if (tag >= 0 && tag < int(kMinuteTypes.size())) {
    setChartType(kMinuteTypes[std::size_t(tag)]);
    rootButton_->setTitle(localized(kMinuteTitles[tag]), ControlStateNormal);
    rootButton_->setTitleColor(quotestyle::kLightText, ControlStateNormal);
  }
  // No segment stands for a minute type, so none may stay selected.
  segment_->setSelectedSegmentIndex(-1);
  onMinuteRootButton(nullptr);
}

void JWKLineController::onChartViewTappedResponse() {
  // A panel whose screen is not on display (under another one in the
  // stack) leaves the tap to the one that is.
  if (!view()->window()) return;
  landscape_ = JWChartLanscapeController::sharedLandscapeController();
  JWStatusBarWindow::hide();
  Window* window = Window::applicationWindow();
  if (!window) window = Window::keyWindow();
  auto root = window ? window->rootViewController() : nullptr;
  // The swap below needs a root view that is loaded and already sits in a hierarchy.
  if (!root || !root->isViewLoaded() || !root->view()->superview()) return;
  Screen::setStatusBarHidden(true);
  const double h = Screen::isTall() ? 568 : 480;
  landscape_->view()->setFrame({0, 0, 320, h});
  landscape_->setStock(stock_);
  landscape_->setChartAppearType(chartType_);
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Only klineView_ is emptied, and stock_ is left alone so that onResetChartViewResponse can load
  // it again. The callback locks a weak pointer because the panel may be gone when it runs.
  JWChartLanscapeController::replaceView(root->view(), landscape_, [weak] {
    auto self = std::static_pointer_cast<JWKLineController>(weak.lock());
    if (self && self->klineView_) self->klineView_->updateViewWithStock(nullptr, self->chartType_);
  });
}

void JWKLineController::onResetChartViewResponse() {
  JWChartLanscapeController::releaseController();
  landscape_.reset();
  if (klineView_) klineView_->updateViewWithStock(stock_, chartType_);
}
