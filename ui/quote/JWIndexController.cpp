/*
 * Runs a panel with two faces on one root view: a strip where two recycled lines slide past each
 * other, and a details view with figures and a chart. A timer drives autoScroll, whose completion
 * reloads the line that left. Expanding makes the chart on first use and selects an index if none
 * was chosen; segmentSelected then swaps the observed stock, and its observers fill the labels.
 * One table order links ticker positions, segments and stock codes. The delegate hears of taps and
 * of each change of face.
 */
#include "ui/quote/JWIndexController.h"
#include "ui/quote/QuoteScreens.h"

#include <cstdio>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQStockSimple.h"
#include "platform/MainQueue.h"
#include "ui/chart/JWQChartView.h"
#include "ui/kit/JWControlsArtwork.h"
#include "ui/kit/JWDriftingButton.h"
#include "ui/kit/JWFactory.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/quote/JWMiniIndexView.h"
#include "ui/quote/JWStockSimpleView.h"
#include "ui/quote/QuoteArtwork.h"
#include "ui/quote/QuoteFigures.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/TapGestureRecognizer.h"
#include "ui/quote/QuoteText.h"

using namespace uikit;
using platform::ObservingOptions;
namespace indexpanelstyle = quotestyle::indexpanel;

namespace {

// One index: the stock table code, the longer name for the ticker line and the short title for its
// segment.
struct IndexRow {
  const char* code;
  const char* name;
  const char* title;
};
// Row order is both the ticker order and the segment order. A row too few would leave null
// pointers that the constructor turns into strings, so the table must fill all kIndexCount places.
constexpr IndexRow kIndexes[JWIndexController::kIndexCount] = {
    {"800000", "恒生指数", "恒指"}, {"800100", "国企指数", "国指"}, {"999000", "恒指期货", "期指"},
    {".DJI", "道琼斯", "道指"},     {".IXIC", "纳斯达克", "纳指"},  {".INX", "标普500", "标普"},
};

using quotetext::printed;

// Pads to two characters: 7 gives " 7", while 123 stays "123". The 16-byte buffer holds the
// longest 32-bit int with its sign and terminator.
std::string printedCount(int count) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%2i", count);
  return buffer;
}

// Text too wide for its frame shrinks, down to 0.8 of the font size, so a long figure stays on its
// row.
std::shared_ptr<Label> panelLabel(const Rect& frame, const Font& font, const Color& colour) {
  auto label = std::make_shared<Label>(frame);
  label->setBackgroundColor(Color::clear());
  label->setFont(font);
  label->setTextColor(colour);
  label->setAdjustsFontSizeToFitWidth(true);
  label->setMinimumScaleFactor(0.8);
  return label;
}

// The cast to float may round a large difference but keeps its sign, and never turns a nonzero one
// into zero.
Color colourOfDifference(int64_t difference) { return JWPhoneTheme::colorForValue(static_cast<float>(difference)); }

}  // namespace

// The factory makes a new panel on each call, so hosts do not share the one from shardInstance.
void JWIndexController::registerScreen() {
  ScreenRegistry::registerScreen(kIdentifier, [] { return std::make_shared<JWIndexController>(); });
  // The screens the panel leads to come with it (a tapped index opens its
  // quote screen).
  registerQuoteScreens();
}

// The static pointer keeps this panel until the process ends. The view is loaded here and not in
// the constructor, because loading calls self(), which needs a shared_ptr that already owns the
// object.
std::shared_ptr<JWIndexController> JWIndexController::shardInstance() {
  static const std::shared_ptr<JWIndexController> instance = std::make_shared<JWIndexController>();  // main thread
  instance->view();
  return instance;
}

// Fills three parallel lists: position i means the same index in each. The artwork is registered
// here, ahead of the build methods that look images up by name.
JWIndexController::JWIndexController() {
  quoteartwork::registerQuoteArtwork();
  jwartwork::registerControlsArtwork();
  for (const IndexRow& row : kIndexes) {
    indexesCodes_.emplace_back(row.code);
    indexNames_.push_back(localized(row.name));
    buttonTitles_.push_back(localized(row.title));
  }
}

// The observers capture a bare this, unlike the timer's weak pointer, so they are dropped while
// the labels they write to still exist.
JWIndexController::~JWIndexController() {
  timer_.cancel();
  selectedObservations_.clear();
  hengzhiObservation_.reset();
}

// Valid only once a shared_ptr owns the panel, so not in the constructor.
std::shared_ptr<JWIndexController> JWIndexController::self() {
  return std::static_pointer_cast<JWIndexController>(shared_from_this());
}

// viewDidLoad casts the root to JWHoleyView without a check, so the type made here must stay that
// one.
void JWIndexController::loadView() {
  auto root = std::make_shared<JWHoleyView>(indexpanelstyle::kMiniView);
  root->setBackgroundColor(Color::clear());
  setView(root);
}

void JWIndexController::viewDidLoad() {
  auto* root = static_cast<JWHoleyView*>(view().get());
  // Touches left of the tab, beside the strip, reach the host's views.
  root->setHoleFrame(indexpanelstyle::kHole);
  buildDetailsView();
  // Must come before the ticker lines below, which are added to the containerView_ made in it.
  buildMiniView();

  // The ticker: line 1 shows the first index, line 2 waits below with the second.
  willAppearFrame_ = indexpanelstyle::kTickerWaiting;
  didAppearFrame_ = indexpanelstyle::kTickerShowing;
  didDisappearFrame_ = indexpanelstyle::kTickerGone;
  miniIndexView1_ = std::make_shared<JWMiniIndexView>(didAppearFrame_);
  miniIndexView2_ = std::make_shared<JWMiniIndexView>(willAppearFrame_);
  // Both members are set by now: giveLine tells the lines apart by comparing addresses with
  // miniIndexView1_.
  giveLine(*miniIndexView1_, 0);
  giveLine(*miniIndexView2_, 1);
  containerView_->addSubview(miniIndexView1_);
  containerView_->addSubview(miniIndexView2_);
  index_ = 1;

  // Kept apart from the chosen index because the futures premium is measured against it: a move of
  // this index must refresh the premium even when the futures price stands still. The initial call
  // finds no chosen index, and priceChanged returns at once.
  hengzhiStock_ = JQAppData::shareInstance()->stockByCode(kHengSengCode);
  if (hengzhiStock_) {
    hengzhiObservation_ = hengzhiStock_->observe(JQStock::kPriceKey, ObservingOptions::Initial | ObservingOptions::New,
                                                 [this](const platform::ObservedChange&) { priceChanged(); });
  }

  // The panel owns the timer, so a strong pointer in its callback would form a cycle and keep the
  // panel alive for good.
  std::weak_ptr<JWIndexController> weak = self();
  timer_ = platform::Timer::repeating(platform::mainQueue(), platform::Seconds(indexpanelstyle::kStepInterval),
                                      platform::Seconds(indexpanelstyle::kStepInterval), [weak] {
                                        if (auto panel = weak.lock()) panel->autoScroll();
                                      });
}

void JWIndexController::buildMiniView() {
  std::weak_ptr<JWIndexController> weak = self();
  miniView_ = std::make_shared<View>(indexpanelstyle::kMiniView);
  miniView_->setBackgroundColor(Color::clear());

  expandButton_ = std::make_shared<Button>(indexpanelstyle::kTab);
  // This tag is what makes onChangeStatusButton expand; the button's image plays no part.
  expandButton_->setTag(kExpandTag);
  expandButton_->setImage(Image::named(quoteartwork::kIndexUnfold), ControlStateNormal);
  expandButton_->addTarget(
      [weak](Control& sender) {
        if (auto panel = weak.lock()) panel->onChangeStatusButton(&sender);
      },
      ControlEventTouchUpInside);
  miniView_->addSubview(expandButton_);

  stripView_ = std::make_shared<View>(indexpanelstyle::kStrip);
  stripView_->setBackgroundColor(indexpanelstyle::kStripBackground);
  auto line = std::make_shared<View>(Rect{0, 0, indexpanelstyle::kStrip.width(), 0.5});
  line->setBackgroundColor(indexpanelstyle::kStripLine);
  stripView_->addSubview(line);
  containerView_ = std::make_shared<View>(indexpanelstyle::kContainer);
  containerView_->setBackgroundColor(Color::clear());
  // Clipping hides the line waiting below and the one that has slid out, so only the line in the
  // showing frame is seen.
  containerView_->setClipsToBounds(true);
  stripView_->addSubview(containerView_);
  stripView_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& tap) {
    if (tap.state() != GestureRecognizer::Recognized) return;
    if (auto panel = weak.lock()) panel->onViewTipped(nullptr);
  }));
  miniView_->addSubview(stripView_);
  view()->addSubview(miniView_);
}

// Builds the expanded face hidden, since the panel starts collapsed. The chart is left out:
// salverView_ stays empty until the first expansion.
void JWIndexController::buildDetailsView() {
  std::weak_ptr<JWIndexController> weak = self();
  detailsView_ = std::make_shared<View>(indexpanelstyle::kDetailsView);
  detailsView_->setBackgroundColor(Color::clear());
  detailsView_->setHidden(true);

  // The caps of 10 keep the corners of the image unscaled when it is stretched to the background
  // frame.
  detailsBgImageView_ = std::make_shared<ImageView>(Image::named("popup_bg.png").stretchableImage(10, 10));
  detailsBgImageView_->setFrame(indexpanelstyle::kDetailsBackground);
  detailsView_->addSubview(detailsBgImageView_);

  collapseButton_ = std::make_shared<Button>(indexpanelstyle::kTab);
  collapseButton_->setTag(kCollapseTag);
  collapseButton_->setImage(Image::named(quoteartwork::kIndexFold), ControlStateNormal);
  collapseButton_->addTarget(
      [weak](Control& sender) {
        if (auto panel = weak.lock()) panel->onChangeStatusButton(&sender);
      },
      ControlEventTouchUpInside);
  detailsView_->addSubview(collapseButton_);

  // Segments follow buttonTitles_, so a segment's number can be used directly as a position in
  // indexesCodes_.
  segmentedControl_ = JWFactory::creatSegmentWithArray(buttonTitles_, indexpanelstyle::kSegment, detailsView_.get());
  segmentedControl_->addTarget(self(), &JWIndexController::segmentSelected);

  salverView_ = std::make_shared<View>(indexpanelstyle::kSalver);
  salverView_->setBackgroundColor(Color::clear());
  detailsView_->addSubview(salverView_);

  rightView_ = std::make_shared<View>(indexpanelstyle::kRightView);
  rightView_->setBackgroundColor(Color::clear());
  // Only the column of figures takes this tap; salverView_, which holds the chart, is a separate
  // sibling view.
  rightView_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& tap) {
    if (tap.state() != GestureRecognizer::Recognized) return;
    if (auto panel = weak.lock()) panel->onViewTipped(nullptr);
  }));
  priceLabel_ = panelLabel(indexpanelstyle::kPrice, indexpanelstyle::kPriceFont, indexpanelstyle::kValue);
  changeLabel_ = panelLabel(indexpanelstyle::kChange, indexpanelstyle::kChangeFont, indexpanelstyle::kValue);
  percentLabel_ = panelLabel(indexpanelstyle::kPercent, indexpanelstyle::kChangeFont, indexpanelstyle::kValue);
  percentLabel_->setTextAlignment(TextAlignment::Right);
  for (const auto& label : {priceLabel_, changeLabel_, percentLabel_}) rightView_->addSubview(label);

  // Captions and values: four figures, then the breadth a little apart, then the premium.
  const auto rowY = [](int row) {
    return indexpanelstyle::kFirstRowY + indexpanelstyle::kRowStep * row + (row >= 4 ? indexpanelstyle::kBreadthGap : 0);
  };
  const auto caption = [&](int row, const char* text) {
    auto label = panelLabel({indexpanelstyle::kCaptionX, rowY(row), indexpanelstyle::kCaptionWidth, indexpanelstyle::kRowStep}, indexpanelstyle::kCaptionFont,
                            indexpanelstyle::kCaption);
    label->setText(localized(text));
    rightView_->addSubview(label);
    return label;
  };
  const auto value = [&](int row) {
    auto label = panelLabel({indexpanelstyle::kValueX, rowY(row), indexpanelstyle::kValueWidth, indexpanelstyle::kRowStep}, indexpanelstyle::kValueFont,
                            indexpanelstyle::kValue);
    rightView_->addSubview(label);
    return label;
  };
  highestLocalizedLabel_ = caption(0, "最高:");
  lowestLocalizedLabel_ = caption(1, "最低:");
  openLocalizedLabel_ = caption(2, "今开:");
  lastCloseLocalizedLabel_ = caption(3, "昨收:");
  upLocalizedLabel_ = caption(4, "上涨:");
  sameLocalizedLabel_ = caption(5, "平盘:");
  downLocalizedLabel_ = caption(6, "下跌:");
  highestLabel_ = value(0);
  lowestLabel_ = value(1);
  openLabel_ = value(2);
  lastCloseLabel_ = value(3);
  upLabel_ = value(4);
  sameLabel_ = value(5);
  downLabel_ = value(6);
  // These two colours are fixed here, as the counts stand for rising and falling whatever their
  // size; priceChanged sets only their text.
  upLabel_->setTextColor(JWPhoneTheme::colorForValue(1.0f));
  downLabel_->setTextColor(JWPhoneTheme::colorForValue(-1.0f));

  // Caption and value share a parent so that segmentSelected can show or hide both at once. Their
  // y is 0 because it is relative to this view, which already sits on row 7.
  diffView_ = std::make_shared<View>(Rect{0, rowY(7), indexpanelstyle::kRightView.width(), indexpanelstyle::kRowStep});
  diffView_->setBackgroundColor(Color::clear());
  diffView_->setHidden(true);
  diffNameLabel_ = panelLabel({indexpanelstyle::kCaptionX, 0, indexpanelstyle::kCaptionWidth, indexpanelstyle::kRowStep}, indexpanelstyle::kCaptionFont,
                              indexpanelstyle::kCaption);
  diffNameLabel_->setText(localized("高水:"));
  diffValueLabel_ = panelLabel({indexpanelstyle::kValueX, 0, indexpanelstyle::kValueWidth, indexpanelstyle::kRowStep}, indexpanelstyle::kValueFont,
                               indexpanelstyle::kValue);
  diffView_->addSubview(diffNameLabel_);
  diffView_->addSubview(diffValueLabel_);
  rightView_->addSubview(diffView_);
  detailsView_->addSubview(rightView_);
  view()->addSubview(detailsView_);
}

// Works before or after the chart exists: onChangeStatusButton hands the stored controller to a
// chart made later. Passing null affects only such later charts; one already made is left as it
// is.
void JWIndexController::setChartDataController(std::shared_ptr<JWQChartDataControlling> controller) {
  chartDataController_ = std::move(controller);
  if (minuteChartView_ && chartDataController_) minuteChartView_->setChartDataController(chartDataController_);
}

int JWIndexController::indexOfMiniView(const JWMiniIndexView* line) const {
  if (line && line == miniIndexView1_.get()) return lineIndexes_[0];
  if (line && line == miniIndexView2_.get()) return lineIndexes_[1];
  return -1;
}

// Loads a line with the stock and name at a list position and records that position for
// indexOfMiniView. The index must not be negative; past the end it wraps, so 6 becomes 0.
void JWIndexController::giveLine(JWMiniIndexView& line, int index) {
  const auto i = static_cast<std::size_t>(index % kIndexCount);
  line.setStock(JQAppData::shareInstance()->stockByCode(indexesCodes_[i]));
  line.nameLabel()->setText(indexNames_[i]);
  lineIndexes_[&line == miniIndexView1_.get() ? 0 : 1] = static_cast<int>(i);
}

// ---- the ticker

void JWIndexController::invalidateTimer() { timer_ = platform::Timer(); }

void JWIndexController::autoScroll() {
  if (!miniIndexView1_ || !miniIndexView2_) return;
  // Off the screen (a screen pushed over its host): no slide to run frames for.
  if (!miniIndexView1_->window()) return;
  // An odd counter: line 1 shows now.
  const bool firstShows = index_ % 2 == 1;
  std::shared_ptr<JWMiniIndexView> leaving = firstShows ? miniIndexView1_ : miniIndexView2_;
  std::shared_ptr<JWMiniIndexView> coming = firstShows ? miniIndexView2_ : miniIndexView1_;
  std::weak_ptr<JWIndexController> weak = self();
  std::weak_ptr<JWMiniIndexView> weakLeaving = leaving;
  const Rect gone = didDisappearFrame_, showing = didAppearFrame_;
  // The first block refers to locals, so it relies on running before animate returns. The
  // completion comes later and holds weak pointers, so a slide under way does not keep the panel
  // or the line alive.
  Animator::animate(
      indexpanelstyle::kStepDuration,
      [&] {
        leaving->setFrame(gone);
        coming->setFrame(showing);
      },
      [weak, weakLeaving](bool) {
        auto panel = weak.lock();
        auto line = weakLeaving.lock();
        if (panel && line) panel->stepFinished(line);
      });
  // Parity must flip at the wrap as well: 5 goes to 0, odd to even. That holds only while
  // kIndexCount is even; with 5 indexes, 4 would go to 0 and the same line would be picked to
  // leave twice.
  index_ = (index_ + 1) % kIndexCount;
}

// Moves the line that left back below, unanimated, and loads it with the index after the one on
// show: with index 1 showing it gets 2, with 5 showing it gets 0. Doing this only after the slide
// keeps the old text on the line while it can still be seen.
void JWIndexController::stepFinished(const std::shared_ptr<JWMiniIndexView>& left) {
  const JWMiniIndexView* shown = left == miniIndexView1_ ? miniIndexView2_.get() : miniIndexView1_.get();
  left->setFrame(willAppearFrame_);
  giveLine(*left, (indexOfMiniView(shown) + 1) % kIndexCount);
}

// ---- expanding and collapsing

void JWIndexController::onChangeStatusButton(const View* sender) {
  view();
  const bool expand = sender && sender->tag() == kExpandTag;
  Rect target;
  if (expand) {
    target = detailsViewFrame_;
    miniView_->setHidden(true);
    detailsView_->setHidden(false);
    // Made on the first expansion and kept from then on; collapsing only takes its stock away.
    if (!minuteChartView_) {
      minuteChartView_ = std::make_shared<JWQChartView>(indexpanelstyle::kChartSeed);
      if (chartDataController_) minuteChartView_->setChartDataController(chartDataController_);
      minuteChartView_->setDefaultViewParametersForiOSVertical();
      salverView_->addSubview(minuteChartView_);
      minuteChartView_->setFrame(salverView_->bounds());
    }
    // The flag is tested rather than selectedIndexStock_, which can be null after a choice too,
    // when the stock table lacks the code.
    if (!indexSelected_) segmentSelected(nullptr);
    // Needed on later expansions, when segmentSelected is not called and the chart still has the
    // null stock from the last collapse.
    minuteChartView_->updateViewWithStock(selectedIndexStock_, 1, nullptr);
  } else {
    target = miniViewFrame_;
    miniView_->setHidden(false);
    detailsView_->setHidden(true);
    // The chart's data stop; the chosen index stays observed.
    if (minuteChartView_) minuteChartView_->updateViewWithStock(nullptr, 1, nullptr);
  }
  // Set before the delegate is called, so isExpanded() already gives the new state there.
  expanded_ = expand;
  std::shared_ptr<View> root = view();
  Animator::animate(indexpanelstyle::kResizeDuration, [root, target] { root->setFrame(target); });
  // The host fits itself to the panel's new frame.
  if (auto delegate = delegate_.lock()) delegate->indexController(*this, expand);
}

// ---- the chosen index

void JWIndexController::segmentSelected(View*) {
  view();
  const int selected = segmentedControl_->selectedSegmentIndex();
  // With no valid segment the former choice and its observers stay in place.
  if (selected < 0 || selected >= kIndexCount) return;
  const std::string& code = indexesCodes_[static_cast<std::size_t>(selected)];
  diffView_->setHidden(code != kFuturesCode);

  // Dropped before the stock is replaced, so the former index no longer triggers updates and its
  // subscription ends.
  selectedObservations_.clear();
  selectedIndexStock_ = JQAppData::shareInstance()->stockByCode(code);
  indexSelected_ = true;
  // priceChanged writes the breadth only for the Hang Seng code, so for another index its old
  // counts would otherwise stay on show.
  if (code != kHengSengCode) {
    for (Label* label : {upLabel_.get(), sameLabel_.get(), downLabel_.get()}) label->setText("-");
  }
  if (selectedIndexStock_) {
    // Two keys are watched because they feed different labels: this one the high, low, open and
    // previous close, the next one the price, change, percent, breadth and premium.
    selectedObservations_.push_back(selectedIndexStock_->observe(JQStock::kSimpleKey,
                                                                 ObservingOptions::Initial | ObservingOptions::New,
                                                                 [this](const auto&) { simpleChanged(); }));
    selectedObservations_.push_back(selectedIndexStock_->observe(JQStock::kPriceKey,
                                                                 ObservingOptions::Initial | ObservingOptions::New,
                                                                 [this](const auto&) { priceChanged(); }));
  } else {
    // An index the stock table lacks: nothing to show, rather than the
    // figures of the index chosen before.
    clearValues();
  }
  if (minuteChartView_) minuteChartView_->updateViewWithStock(selectedIndexStock_, 1, nullptr);
}

// The breadth labels are not touched here; segmentSelected has already put "-" in them for codes
// other than the Hang Seng one.
void JWIndexController::clearValues() {
  for (Label* label : {priceLabel_.get(), changeLabel_.get(), percentLabel_.get(), highestLabel_.get(),
                       lowestLabel_.get(), openLabel_.get(), lastCloseLabel_.get(), diffValueLabel_.get()}) {
    label->setText({});
  }
}

// Serves two observers, the chosen index and the Hang Seng index, but always redraws the chosen
// one. When they are the same stock it may run twice for one change, writing the same texts again.
void JWIndexController::priceChanged() {
  const auto& stock = selectedIndexStock_;
  // Covers calls that come before an index is chosen, or after choosing one the stock table lacks.
  if (!stock || !priceLabel_) return;
  const auto texts = JWMiniIndexView::textsForStock(*stock);
  const Color colour = colourOfDifference(quotefigures::changeOf(*stock));
  priceLabel_->setText(texts.price);
  changeLabel_->setText(texts.change);
  percentLabel_->setText(texts.percent);
  for (Label* label : {priceLabel_.get(), changeLabel_.get(), percentLabel_.get()}) label->setTextColor(colour);

  if (stock->code() == kHengSengCode) {
    upLabel_->setText(printedCount(stock->raiseCount()));
    sameLabel_->setText(printedCount(stock->parityCount()));
    downLabel_->setText(printedCount(stock->fallCount()));
  } else if (stock->code() == kFuturesCode) {
    // Without the index in the stock table there is nothing to compare with:
    // the caption alone.
    const auto premium = JWStockSimpleView::premiumOfFutures(*stock, hengzhiStock_.get());
    // A discount is recognised by its caption, compared with the localized string including its
    // three inner spaces. If premiumOfFutures changes that caption, this key must change with it,
    // or a discount would be shown under "高水:".
    const bool discount = premium.label == localized("低   水:");
    diffNameLabel_->setText(localized(discount ? "低水:" : "高水:"));
    diffValueLabel_->setText(premium.text.value_or(std::string()));
    diffValueLabel_->setTextColor(premium.color);
  }
}

// Fills the day's figures and colours high, low and open by their distance from the previous
// close. Without a simple record the four labels are emptied, so no figures of another index
// remain.
void JWIndexController::simpleChanged() {
  const auto& stock = selectedIndexStock_;
  if (!stock || !highestLabel_) return;
  const auto& simple = stock->simple();
  if (!simple) {
    for (Label* label : {highestLabel_.get(), lowestLabel_.get(), openLabel_.get(), lastCloseLabel_.get()})
      label->setText({});
    return;
  }
  // Prices are whole thousandths. The 64-bit type keeps the subtractions below from overflowing:
  // with a close of 20000000 and an open of 20150500 the difference is 150500, and the open prints
  // as "20150.50".
  const int64_t last = simple->lastClosePrice();
  highestLabel_->setText(jwPriceDisplayString(simple->highestPrice()));
  highestLabel_->setTextColor(colourOfDifference(int64_t{simple->highestPrice()} - last));
  lowestLabel_->setText(jwPriceDisplayString(simple->lowestPrice()));
  lowestLabel_->setTextColor(colourOfDifference(int64_t{simple->lowestPrice()} - last));
  lastCloseLabel_->setText(printed("%.2f", simple->lastClosePrice() / 1000.0));
  openLabel_->setText(printed("%.2f", simple->openPrice() / 1000.0));
  openLabel_->setTextColor(colourOfDifference(int64_t{simple->openPrice()} - last));
}

// The delegate reads the choice from selectedIndexStock(), which is null until an index is chosen
// or when the stock table lacks its code.
void JWIndexController::onViewTipped(View*) {
  if (auto delegate = delegate_.lock()) delegate->indexControllerTapped(*this);
}
