/*
 * Builds and drives a landscape chart screen inside a portrait view by laying out three strips and
 * rotating them. setStock() starts two observations that fill the header, while the segments
 * translate their selected index into a code and pass it to the chart view. Appearing hands the
 * stock to the chart and disappearing takes it away, with showing_ marking the time between.
 * replaceView() flips the screen in and onBackButton() flips it out, both pairing the begin and
 * end of the appearance transition. The shared instance sits in a slot guarded by a mutex.
 */
#include "ui/quote/JWChartLanscapeController.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <numbers>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQStockSimple.h"
#include "platform/NotificationCenter.h"
#include "ui/chart/JWQChartContentView.h"
#include "ui/chart/JWQChartView.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/kit/JWSegment.h"
#include "ui/kit/JWSystemVersion.h"
#include "ui/kit/JWTipsView.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Window.h"

#include "ui/kit/JWControlsArtwork.h"
#include "ui/kit/JWKitArtwork.h"
#include "ui/quote/QuoteText.h"
#include "ui/quote/QuoteScreenArtwork.h"
#include "ui/uikit/Palette.h"

using namespace uikit;

// Indexed by the position of the button in klineTypeSeg_, so the order must match the titles set
// in viewDidLoad. The fifth button, "1分", has code 10 and not 5; segmentIndexForChartType() holds
// the reverse mapping and must change with this list.
const std::vector<int> JWChartLanscapeController::kChartTypes{1, 2, 3, 4, 10, 6, 7, 8, 9};
// Runs parallel to the eight titles from "VOL" to "RSI": the second button, "MACD", gives code 2.
const std::vector<int> JWChartLanscapeController::kIndependantTypes{1, 2, 3, 4, 5, 6, 7, 8};
// Runs parallel to "MA", "BOLL", "EMA" and "SAR"; the numbers carry on after the independent
// indicators, so the two sets don't overlap.
const std::vector<int> JWChartLanscapeController::kMainTypes{9, 10, 11, 12};

namespace {

// Guards the slot below. The mutex is not recursive, and it is held while the screen is
// constructed and possibly while it is destroyed, so neither the constructor nor the destructor
// may call the three static functions that lock it.
std::mutex sharedLock;
std::shared_ptr<JWChartLanscapeController>& sharedSlot() {
  static std::shared_ptr<JWChartLanscapeController> shared;
  return shared;
}

using quotetext::printed;

// Turns a segment's selection into a code. A negative index counts as the first button and one
// past the end as the last; `none` comes back when there are no buttons or the list is shorter
// than the index. With kChartTypes, index 4 gives 10 and index -1 gives 1.
int codeAt(const JWSegment* segment, const std::vector<int>& codes, int none) {
  if (!segment || segment->buttons().empty()) return none;
  int index = std::max(0, segment->selectedSegmentIndex());
  index = std::min(index, int(segment->buttons().size()) - 1);
  return index < int(codes.size()) ? codes[std::size_t(index)] : none;
}

std::shared_ptr<Label> label(const Rect& frame, const Font& font, const Color& color) {
  auto l = std::make_shared<Label>(frame);
  l->setBackgroundColor(Color::clear());
  l->setFont(font);
  l->setTextColor(color);
  l->setAdjustsFontSizeToFitWidth(true);
  // Long text may shrink to 70% of its size before it is cut, for example from 15 points to 10.5.
  l->setMinimumScaleFactor(0.7);
  return l;
}

// A view turned a quarter turn clockwise that covers `portraitFrame`.
std::shared_ptr<View> turnedArea(const Rect& portraitFrame) {
  // The size is given with width and height swapped, and the rotation about the centre swaps them
  // back. For {275, 0, 45, 568} the view is 568 by 45 with its centre at (297.5, 284), so once
  // turned it covers x 275 to 320 and y 0 to 568. Children can then be laid out in plain landscape
  // coordinates.
  auto area = std::make_shared<View>(Rect{0, 0, portraitFrame.height(), portraitFrame.width()});
  area->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
  area->setCenter({portraitFrame.midX(), portraitFrame.midY()});
  area->setBackgroundColor(Color::clear());
  return area;
}

}  // namespace

// Creates the instance on first use and after a release. The screen is registered just when the
// identifier is still free, so an earlier registration takes precedence.
std::shared_ptr<JWChartLanscapeController> JWChartLanscapeController::sharedLandscapeController() {
  std::lock_guard lock(sharedLock);
  auto& shared = sharedSlot();
  if (!shared) {
    if (!ScreenRegistry::contains(kIdentifier))
      ScreenRegistry::registerScreen(kIdentifier, [] { return std::make_shared<JWChartLanscapeController>(); });
    shared = std::dynamic_pointer_cast<JWChartLanscapeController>(
        ScreenRegistry::instantiateViewControllerWithIdentifier(kIdentifier));
    // The cast gives null if the registry yields nothing or a screen of another class; building
    // one directly means callers don't get null.
    if (!shared) shared = std::make_shared<JWChartLanscapeController>();
  }
  return shared;
}

// Drops the slot's reference and no more. A screen that others still hold, such as one in the
// middle of its flip back, lives on, while the next request makes a new one.
void JWChartLanscapeController::releaseController() {
  std::lock_guard lock(sharedLock);
  sharedSlot().reset();
}

bool JWChartLanscapeController::isExistSharedInstance() {
  std::lock_guard lock(sharedLock);
  return sharedSlot() != nullptr;
}

void JWChartLanscapeController::replaceView(const std::shared_ptr<View>& outgoing,
                                            const std::shared_ptr<JWChartLanscapeController>& screen,
                                            std::function<void()> done) {
  // Without a superview to work in, or without a screen, there is no flip, but `done` still runs
  // at once so that the caller's follow-up isn't lost.
  View* super = outgoing ? outgoing->superview() : nullptr;
  if (!super || !screen) {
    if (done) done();
    return;
  }
  // Fetched before the transition begins, so the view is loaded by the time the appearance
  // callbacks use its chart and segments.
  std::shared_ptr<View> incoming = screen->view();
  screen->beginAppearanceTransition(true, true);
  // The outgoing view is the reference for the position, so it has to stay in the superview until
  // the incoming one is inserted.
  super->insertSubviewAbove(incoming, outgoing.get());
  outgoing->removeFromSuperview();
  // The flip: the incoming side turns in about its vertical axis.
  incoming->setTransform(AffineTransform::scale(0.02, 1));
  // Held weakly, so the flip does not prolong the screen's life. If the screen is gone by the end,
  // its transition is skipped and `done` runs all the same.
  std::weak_ptr<ViewController> weak = screen;
  Animator::animate(
      kTransitionDuration, [incoming] { incoming->setTransform(AffineTransform::identity()); },
      [weak, done = std::move(done)](bool) {
        if (auto s = weak.lock()) s->endAppearanceTransition();
        if (done) done();
      });
}

JWChartLanscapeController::JWChartLanscapeController() = default;

JWChartLanscapeController::~JWChartLanscapeController() {
  // Covers a screen destroyed while still showing, when viewDidDisappear has not run to clear the
  // flag.
  if (showing_) Screen::setDisplayTurned(false);
  // The observations end before the chart lets go of its stock, so no callback arrives during the
  // rest of the teardown.
  priceObservation_.reset();
  simpleObservation_.reset();
  tipsObservation_.reset();
  if (chartView_) chartView_->updateViewWithStock(nullptr, chartView_->type());
}

double JWChartLanscapeController::screenHeight() const { return Screen::isTall() ? 568 : 480; }

Rect JWChartLanscapeController::indicatorInFrame() const {
  return {48, 0, indicatorTypesView_ ? indicatorTypesView_->frame().width() : 0, 30};
}
// Leaves 38 points of the bar in sight at the right edge, 568 - 530 or 480 - 442, which is enough
// to reach its root button. The inner position, 48, keeps the 40-point root button of the chart
// types uncovered.
Rect JWChartLanscapeController::indicatorOutFrame() const {
  return {screenHeight() > 480 ? 530.0 : 442.0, 0, indicatorTypesView_ ? indicatorTypesView_->frame().width() : 0, 30};
}

void JWChartLanscapeController::loadView() {
  setView(std::make_shared<View>(Rect{0, 0, 320, screenHeight()}));
}

// Builds the whole screen once. It needs the controller to be owned by a shared_ptr already, since
// shared_from_this() below throws otherwise.
void JWChartLanscapeController::viewDidLoad() {
  // Artwork is registered ahead of the first Image::named() call below.
  jwartwork::registerKitArtwork();
  jwartwork::registerControlsArtwork();
  quoteartwork::registerQuoteScreenArtwork();
  View& root = *view();
  root.setBackgroundColor(quotestyle::kScreenBackground);
  const double h = screenHeight();
  const bool tall = h > 480;
  const double chartWidth = tall ? 560 : 472;
  // Nine buttons after the 40-point root button must end before the parked indicator bar: 40 + 9 *
  // 52.4 = 511.6 against 530 on the tall screen, and 40 + 9 * 44 = 436 against 442 on the short
  // one.
  const double typeWidth = tall ? 52.4 : 44;
  const double indicatorWidth = tall ? 40 : 33;
  const Font indicatorFont = Font::fontWithName("Arial", tall ? 12 : 10);

  // The three strips divide the portrait width of 320 into 45, 245 and 30. After a clockwise turn
  // the right edge of the portrait screen is the top, hence the header at x 275 and the bar at x
  // 0.
  topView_ = turnedArea({275, 0, 45, h});
  middleView_ = turnedArea({30, 0, 245, h});
  bottomView_ = turnedArea({0, 0, 30, h});
  // The parked indicator bar reaches far beyond the strip's right end, and clipping cuts that part
  // off.
  bottomView_->setClipsToBounds(true);
  for (const auto& area : {middleView_, bottomView_, topView_}) root.addSubview(area);

  // Header: the stock's line, then six captioned figures.
  const Font bold = Font::fontWithName("Helvetica-Bold", 15);
  nameLabel_ = label({8, 2, 110, 22}, Font::boldSystemFont(16), Color::whiteColor());
  codeLabel_ = label({120, 2, 60, 22}, Font::systemFont(13), quotestyle::kCodeText);
  priceLabel_ = label({184, 2, 80, 22}, bold, quotestyle::kNeutral);
  changeLabel_ = label({266, 2, 70, 22}, bold, quotestyle::kNeutral);
  percentLabel_ = label({338, 2, 76, 22}, bold, quotestyle::kNeutral);
  for (const auto& l : {nameLabel_, codeLabel_, priceLabel_, changeLabel_, percentLabel_}) topView_->addSubview(l);
  backButton_ = std::make_shared<Button>(Rect{h - 56, 1, 50, 24});
  backButton_->setBackgroundImage(Image::named("topbtn_finish.png").stretchableImage(10, 10), ControlStateNormal);
  backButton_->setBackgroundImage(Image::named("topbtn_finish.png").stretchableImage(10, 10), ControlStateHighlighted);
  backButton_->setTitle(localized("返回"), ControlStateNormal);
  backButton_->titleLabel()->setFont(Font::boldSystemFont(14));
  backButton_->setTitleColor(quotestyle::kLightText, ControlStateNormal);
  // The controls belong to this screen, so a strong capture in their handlers would form a cycle
  // and keep it alive. The handlers lock the weak pointer and do nothing once the screen is gone.
  std::weak_ptr<ViewController> weak = weak_from_this();
  const auto self = [weak] { return std::static_pointer_cast<JWChartLanscapeController>(weak.lock()); };
  backButton_->addTarget(
      [self](Control& sender) {
        if (auto s = self()) s->onBackButton(&sender);
      },
      ControlEventTouchUpInside);
  topView_->addSubview(backButton_);
  const char* const captions[] = {"最高:", "最低:", "今开:", "昨收:", "成交量:", "成交额:"};
  // Same order as the captions: high, low, open, previous close, volume, turnover. The entries
  // point to the members themselves, so the loop below can fill them.
  std::shared_ptr<Label>* values[] = {&highLabel_, &lowLabel_, &openPriceLabel_, &closePriceLabel_, &volumnLabel_,
                                      &turnoverLabel_};
  // The figures share the second line up to the back button's column, so
  // that none of them stands under "返回"; each caption is as wide as its text.
  const Font captionFont = Font::systemFont(10);
  const double rowEnd = backButton_->frame().minX() - 6;
  // Six equal columns start at x 8. With a height of 568 the button begins at 512, the row ends at
  // 506 and a column is 83 points wide; with 480 it is about 68.3.
  const double step = (rowEnd - 8) / 6;
  for (int i = 0; i < 6; ++i) {
    const std::string text = localized(captions[i]);
    const double captionWidth = std::ceil(captionFont.sizeOfText(text).width) + 2;
    const double x = 8 + i * step;
    auto caption = label({x, 26, captionWidth, 18}, captionFont, quotestyle::kCaption);
    caption->setText(text);
    *values[i] = label({x + captionWidth, 26, step - captionWidth - 2, 18}, Font::fontWithName("Helvetica-Bold", 11),
                       quotestyle::kNeutral);
    (*values[i])->setMinimumScaleFactor(0.6);
    topView_->addSubview(caption);
    topView_->addSubview(*values[i]);
    captions_.push_back(caption);
  }

  // The chart behind whatever else the area holds.
  chartView_ = std::make_shared<JWQChartView>(Rect{0, 0, chartWidth, 245});
  chartView_->setDefaultViewParametersForiOSHorizontal();
  middleView_->insertSubview(chartView_, 0);

  // The bar: chart types under the indicator bar, which slides over them.
  const Image selected = Image::named("chart_seg_selected.png").stretchableImage(5, 5);
  const Image unselected = Image::named("chart_seg_unselected.png").stretchableImage(5, 5);
  chartTypesView_ = std::make_shared<View>(Rect{0, 0, h, 30});
  chartTypesView_->setBackgroundColor(palette::kBarBackground);
  chartTypeRootButton_ = std::make_shared<Button>(Rect{0, 0, 40, 30});
  chartTypeRootButton_->setTitle(localized("周期"), ControlStateNormal);
  chartTypeRootButton_->titleLabel()->setFont(Font::boldSystemFont(12));
  chartTypeRootButton_->addTarget(
      [self](Control& sender) {
        if (auto s = self()) s->onChartTypeRootButton(&sender);
      },
      ControlEventTouchUpInside);
  chartTypesView_->addSubview(chartTypeRootButton_);
  std::vector<std::string> typeTitles;
  for (const char* t : {"分时", "日K", "周K", "月K", "1分", "5分", "15分", "30分", "60分"}) typeTitles.push_back(localized(t));
  klineTypeSeg_ = std::make_shared<JWSegment>(Rect{40, 0, 9 * typeWidth, 30});
  klineTypeSeg_->setArray(typeTitles);
  chartTypesView_->addSubview(klineTypeSeg_);

  // Room for the root button and twelve indicator cells: 40 + 12 * 40 = 520 on the tall screen,
  // which fills the strip exactly from x 48 to 568.
  indicatorTypesView_ = std::make_shared<View>(Rect{0, 0, 40 + 12 * indicatorWidth, 30});
  indicatorTypesView_->setBackgroundColor(palette::kBarBackground);
  indicatorRootButton_ = std::make_shared<Button>(Rect{0, 0, 40, 30});
  indicatorRootButton_->setTitle(localized("指标"), ControlStateNormal);
  indicatorRootButton_->titleLabel()->setFont(Font::boldSystemFont(12));
  indicatorRootButton_->addTarget(
      [self](Control& sender) {
        if (auto s = self()) s->onIndicatorRootButton(&sender);
      },
      ControlEventTouchUpInside);
  indicatorTypesView_->addSubview(indicatorRootButton_);
  independantIndicatorSeg_ = std::make_shared<JWSegment>(Rect{40, 0, 8 * indicatorWidth, 30});
  independantIndicatorSeg_->setArray({"VOL", "MACD", "KDJ", "ARBR", "CR", "DMA", "EMV", "RSI"});
  // Starts where the independent segment ends, at 40 + 8 * 40 = 360 on the tall screen, so the two
  // read as one row while keeping separate selections.
  mainIndicatorSeg_ = std::make_shared<JWSegment>(Rect{independantIndicatorSeg_->frame().maxX(), 0, 4 * indicatorWidth, 30});
  mainIndicatorSeg_->setArray({"MA", "BOLL", "EMA", "SAR"});
  indicatorTypesView_->addSubview(independantIndicatorSeg_);
  indicatorTypesView_->addSubview(mainIndicatorSeg_);
  for (JWSegment* seg : {klineTypeSeg_.get(), independantIndicatorSeg_.get(), mainIndicatorSeg_.get()}) {
    seg->setSelectedImage(selected);
    seg->setUnSelectedImage(unselected);
  }
  independantIndicatorSeg_->setFont(indicatorFont);
  mainIndicatorSeg_->setFont(indicatorFont);
  auto me = std::static_pointer_cast<JWChartLanscapeController>(shared_from_this());
  klineTypeSeg_->addTarget(std::weak_ptr<const void>(me), [self](View*) {
    if (auto s = self()) s->klineChartTypeChanged();
  });
  independantIndicatorSeg_->addTarget(std::weak_ptr<const void>(me), [self](View*) {
    if (auto s = self()) s->indicatorTypeChanged();
  });
  mainIndicatorSeg_->addTarget(std::weak_ptr<const void>(me), [self](View*) {
    if (auto s = self()) s->mainIndicatorTypeChanged();
  });
  // The narrower screen's root buttons keep their titles a point off the right.
  if (!tall) {
    for (Button* b : {chartTypeRootButton_.get(), indicatorRootButton_.get()}) b->setTitleEdgeInsets({0, 0, 0, 1});
  }
  // Added first, so that the indicator bar lies above it and can slide over the chart types.
  bottomView_->addSubview(chartTypesView_);
  bottomView_->addSubview(indicatorTypesView_);
  // indicatorOutFrame() reads the bar's present width, so the bar must have been created with its
  // full width before this.
  indicatorTypesView_->setFrame(indicatorOutFrame());
  // Both root buttons exist by now; an earlier call would set the flag and leave them unstyled.
  setIsKlineTypesViewAppear(true);

  // Chains the two tips: when tip 11 ends, tip 6 is made eligible and shown. Other ids are
  // ignored.
  tipsObservation_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyTipsEndWithID, nullptr, [weak](const platform::Notification& n) {
        auto s = std::static_pointer_cast<JWChartLanscapeController>(weak.lock());
        if (s && n.userInfo.getInt64(kTipsID) == 11) {
          JWTipsView::eligibleDisplayWithID(6);
          s->showTips(6);
        }
      });
  // A stock set before the view was loaded found no labels to fill, so the header is brought up to
  // date here.
  if (stock_) {
    nameLabel_->setText(stock_->name());
    codeLabel_->setText(stock_->symbol());
    priceChanged();
    simpleChanged();
  }
}

void JWChartLanscapeController::setChartDataController(std::shared_ptr<JWQChartDataControlling> controller) {
  // Called for its effect: it loads the view, and with it the chart that the next line uses. A
  // null controller leaves the chart's present one in place.
  view();
  if (controller) chartView_->setChartDataController(std::move(controller));
}

// Falls back to 2, the code of "日K", while the segment doesn't exist or has no buttons.
int JWChartLanscapeController::currentChartType() const { return codeAt(klineTypeSeg_.get(), kChartTypes, 2); }
int JWChartLanscapeController::currentIndependantIndicatorType() const {
  return codeAt(independantIndicatorSeg_.get(), kIndependantTypes, 0);
}
int JWChartLanscapeController::currentMainIndicatorType() const {
  return codeAt(mainIndicatorSeg_.get(), kMainTypes, 9);
}

// Reverse of kChartTypes: type 10 goes to index 4 and type 6 to index 5. Types without a button,
// such as 0 and 5, select index 1, "日K".
int JWChartLanscapeController::segmentIndexForChartType(int type) {
  switch (type) {
    case 1: case 2: case 3: case 4: return type - 1;
    case 10: return 4;
    case 6: case 7: case 8: case 9: return type - 1;
    default: return 1;
  }
}

void JWChartLanscapeController::setStock(std::shared_ptr<JQStock> stock) {
  if (stock == stock_) return;
  // The old observations end before stock_ changes, so a late change of the former stock can't be
  // drawn as the new one's.
  priceObservation_.reset();
  simpleObservation_.reset();
  stock_ = std::move(stock);
  if (stock_) {
    std::weak_ptr<ViewController> weak = weak_from_this();
    // Initial asks for a first callback at registration. If the view isn't loaded yet, the
    // callbacks return early and viewDidLoad fills the header.
    const auto opts = platform::ObservingOptions::Initial | platform::ObservingOptions::New;
    priceObservation_ = stock_->observe(JQStock::kPriceKey, opts, [weak](const platform::ObservedChange&) {
      if (auto s = std::static_pointer_cast<JWChartLanscapeController>(weak.lock())) s->priceChanged();
    });
    simpleObservation_ = stock_->observe(JQStock::kSimpleKey, opts, [weak](const platform::ObservedChange&) {
      if (auto s = std::static_pointer_cast<JWChartLanscapeController>(weak.lock())) s->simpleChanged();
    });
  }
  if (nameLabel_) {
    nameLabel_->setText(stock_ ? stock_->name() : std::string());
    codeLabel_->setText(stock_ ? stock_->symbol() : std::string());
  }
  // A hidden screen leaves its chart alone, as viewWillAppear hands over the stock. While showing,
  // the indicators are passed again after the new stock.
  if (showing_ && chartView_) {
    chartView_->updateViewWithStock(stock_, currentChartType());
    chartView_->setMainViewIndicatorType(currentMainIndicatorType());
    chartView_->setAryIndependentIndicatorType({currentIndependantIndicatorType()});
  }
}

// Prices and changes are integers in thousandths, while the percentage is printed as it stands. A
// price of 12340 with a change of -250 gives "12.340" and "-0.250". Above 1,000,000 the price
// drops to two decimals, so 1234560 reads "1234.56", while exactly 1,000,000 still reads
// "1000.000". Stock type 6 uses one decimal for price and change and two for the percentage.
std::array<std::string, 3> JWChartLanscapeController::priceTexts(const JQStock& stock) {
  const double price = stock.price() / 1000.0, change = stock.change() / 1000.0;
  if (stock.stockType() == 6)
    return {printed("%.1f", price), printed("%+.1f", change), printed("%+.2f%%", stock.percent())};
  return {printed(stock.price() > 1'000'000 ? "%.2f" : "%.3f", price), printed("%+.3f", change),
          printed("%+.3f%%", stock.percent())};
}

void JWChartLanscapeController::priceChanged() {
  if (!priceLabel_ || !stock_) return;
  // The change decides the colour of all three labels, the price included.
  const Color color = JWPhoneTheme::colorForValue(static_cast<float>(stock_->change()));
  const auto texts = priceTexts(*stock_);
  priceLabel_->setText(texts[0]);
  changeLabel_->setText(texts[1]);
  percentLabel_->setText(texts[2]);
  for (auto* l : {priceLabel_.get(), changeLabel_.get(), percentLabel_.get()}) l->setTextColor(color);
}

void JWChartLanscapeController::simpleChanged() {
  // The detailed figures may not be there yet; until they are, the labels keep their present text.
  if (!highLabel_ || !stock_ || !stock_->simple()) return;
  const JQStockSimple& simple = *stock_->simple();
  const double lastClose = stock_->lastClosePrice();
  const auto show = [&](Label& l, uint32_t price, bool coloured) {
    l.setText(jwPriceDisplayString(price));
    // Coloured by the distance from the last close, taken in floating point so that it can be
    // negative: 10500 against 10000 gives 500, and 9800 gives -200. The previous close is the
    // reference itself and keeps its neutral colour.
    if (coloured) l.setTextColor(JWPhoneTheme::colorForValue(static_cast<float>(double(price) - lastClose)));
  };
  show(*highLabel_, simple.highestPrice(), true);
  show(*lowLabel_, simple.lowestPrice(), true);
  show(*openPriceLabel_, simple.openPrice(), true);
  show(*closePriceLabel_, simple.lastClosePrice(), false);
  volumnLabel_->setText(jwChineseStringWithoutFraction(simple.volume()));
  turnoverLabel_->setText(jwChineseStringWithoutFraction(simple.turnover() / 1000));
}

void JWChartLanscapeController::viewWillAppear(bool) {
  Screen::setStatusBarHidden(true);
  // The screen draws itself turned; the desktop window turns with it.
  Screen::setDisplayTurned(true);
  // Set before the selection below, because that can run klineChartTypeChanged(), and showTips()
  // refuses while the flag is false.
  showing_ = true;
  // Selecting sends the segment's action, as a touch would.
  klineTypeSeg_->setSelectedSegmentIndex(segmentIndexForChartType(chartAppearType_));
  // Needed even after the selection: klineChartTypeChanged() skips the chart when the type is
  // unchanged, yet the chart lost its stock when the screen last disappeared.
  chartView_->updateViewWithStock(stock_, chartAppearType_);
  // Types 0 and 1 have no indicator bar, so they go straight to tip 6; the others start with tip
  // 11, whose end leads to tip 6.
  if (chartAppearType_ != 0 && chartAppearType_ != 1) {
    indicatorTypesView_->setHidden(false);
    JWTipsView::eligibleDisplayWithID(11);
    showTips(11);
  } else {
    JWTipsView::eligibleDisplayWithID(6);
    showTips(6);
    indicatorTypesView_->setHidden(true);
  }
}

void JWChartLanscapeController::viewWillDisappear(bool) { Screen::setDisplayTurned(false); }

void JWChartLanscapeController::viewDidDisappear(bool) {
  // Takes the stock from the chart but keeps the type, so an off-screen chart has no stock to
  // follow.
  if (chartView_) chartView_->updateViewWithStock(nullptr, currentChartType());
  showing_ = false;
}

void JWChartLanscapeController::klineChartTypeChanged() {
  const int type = currentChartType();
  // Read before the update below, which may change the chart's type; the test for leaving type 1
  // depends on the old value.
  const int previous = chartView_->type();
  indicatorTypesView_->setHidden(type == 1);
  if (previous != type) chartView_->updateViewWithStock(stock_, type);
  // The indicator bar is hidden for type 1, so on leaving it the selections of both segments are
  // passed to the chart again.
  if (previous == 1) {
    chartView_->setMainViewIndicatorType(currentMainIndicatorType());
    chartView_->setAryIndependentIndicatorType({currentIndependantIndicatorType()});
  }
  if (type != 0 && type != 1) {
    JWTipsView::eligibleDisplayWithID(11);
    showTips(11);
  }
}

void JWChartLanscapeController::indicatorTypeChanged() {
  chartView_->setAryIndependentIndicatorType({currentIndependantIndicatorType()});
}

void JWChartLanscapeController::mainIndicatorTypeChanged() {
  chartView_->setMainViewIndicatorType(currentMainIndicatorType());
}

void JWChartLanscapeController::resetIndicatorTypesView(bool inView) {
  // Both positions keep the bar's width and y, so the animation is a purely horizontal slide.
  const Rect target = inView ? indicatorInFrame() : indicatorOutFrame();
  Animator::animate(kBarDuration, 0, AnimationOptions{AnimationCurve::EaseInOut, false},
                    [this, target] { indicatorTypesView_->setFrame(target); });
}

void JWChartLanscapeController::onChartTypeRootButton(View*) {
  // Unlike the indicator button, this one doesn't toggle: whatever the state, the indicator bar
  // slides out and the chart types become active.
  isKlineTypesViewAppear_ = false;
  resetIndicatorTypesView(false);
  setIsKlineTypesViewAppear(true);
}

void JWChartLanscapeController::onIndicatorRootButton(View*) {
  // The flag must be read before it is flipped. While the chart types are in front it is true, so
  // the indicator bar slides in and the flag becomes false; the next tap reverses both.
  resetIndicatorTypesView(isKlineTypesViewAppear_);
  setIsKlineTypesViewAppear(!isKlineTypesViewAppear_);
}

void JWChartLanscapeController::setIsKlineTypesViewAppear(bool appear) {
  isKlineTypesViewAppear_ = appear;
  Button* active = appear ? chartTypeRootButton_.get() : indicatorRootButton_.get();
  Button* other = appear ? indicatorRootButton_.get() : chartTypeRootButton_.get();
  // Before viewDidLoad there are no buttons, and just the flag is recorded.
  if (!active || !other) return;
  active->setTitleColor(quotestyle::kLightText, ControlStateNormal);
  active->setBackgroundImage(Image::named("landscape_indication_selected.png").stretchableImage(1, 5),
                             ControlStateNormal);
  other->setTitleColor(quotestyle::kCaption, ControlStateNormal);
  other->setBackgroundImage(Image::named("chart_seg_unselected.png").stretchableImage(1, 5), ControlStateNormal);
}

void JWChartLanscapeController::showTips(unsigned tipsID) {
  if (!showing_ || !JWTipsView::shouldShowTipsWithTipsID(int(tipsID))) return;
  auto tip = JWTipsView::initWithTipsID(tipsID);
  if (!tip) return;
  // Portrait coordinates, because the tip is added to the unturned root view and covers all three
  // strips.
  tip->setFrame({0, 0, 320, screenHeight()});
  if (tip->imageView()) tip->imageView()->setFrame(tip->bounds());
  view()->addSubview(tip);
}

void JWChartLanscapeController::onBackButton(View*) {
  platform::Dictionary info;
  info.set(kChartViewType, static_cast<unsigned>(chartAppearType_));
  // Posted ahead of the window checks, so listeners hear of the request even when no flip can
  // follow.
  platform::NotificationCenter::defaultCenter().post(kNotifyResetChartViewRequest, nullptr, std::move(info));
  const bool seven = jwIsSystemVersion7();
  // On system version 7 the status bar returns after the flip; on others it is back before the
  // flip starts.
  if (!seven) Screen::setStatusBarHidden(false);
  // Back to the application window's root screen.
  Window* window = Window::applicationWindow();
  if (!window) window = Window::keyWindow();
  auto root = window ? window->rootViewController() : nullptr;
  auto mine = view();
  View* super = mine->superview();
  // Leaves before the transition begins, so there is no begin without its matching end.
  if (!root || !super) return;
  auto rootView = root->view();
  beginAppearanceTransition(false, true);
  // As in replaceView(), the view being left marks the position and is removed afterwards.
  super->insertSubviewAbove(rootView, mine.get());
  mine->removeFromSuperview();
  rootView->setTransform(AffineTransform::scale(0.02, 1));
  // The screen may be released by the panel meanwhile: the flip keeps it.
  auto keep = shared_from_this();
  Animator::animate(
      kTransitionDuration, [rootView] { rootView->setTransform(AffineTransform::identity()); },
      [keep, seven](bool) {
        keep->endAppearanceTransition();
        if (seven) Screen::setStatusBarHidden(false);
      });
}
