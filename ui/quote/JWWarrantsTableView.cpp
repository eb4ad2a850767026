/*
 * Shows the warrants of one underlying as rows with a fixed name column and a data band that
 * scrolls sideways. Setting the underlying or changing a filter sends a request; its answer comes
 * back as a notification, is matched to the latest request, and replaces the rows. Each band
 * observes its own warrant and redraws by itself, without a reload of the list. A drag on one band
 * goes through scrollCell to the list, which moves the visible rows and the header alike, while a
 * process-wide offset places rows that are made or reused later.
 */
#include "ui/quote/JWWarrantsTableView.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQDateFormatter.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQWarrantSimple.h"
#include "engine/quote/JQQuoteHandler.h"
#include "platform/Log.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/quote/JWQuoteController.h"
#include "ui/quote/QuoteHandlerAccess.h"
#include "ui/quote/WatchListArtwork.h"
#include "ui/quote/WatchListStyle.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/ScreenRegistry.h"

using namespace uikit;

namespace {

const Color kWarrantSilver = palette::kValueSilver;
const Font kWarrantValueFont = Font::boldSystemFont(14);
const Font kWarrantNameFont = Font::fontWithName("STHeitiTC-Medium", 11);
const Font kWarrantCodeFont = Font::systemFont(12);
constexpr double kWarrantRowHeight = 44;
constexpr double kWarrantHeaderHeight = 30;
// The band fills the rest of a 320-point row: 115 + 205 = 320.
constexpr double kWarrantBandX = 115;

// The offset a new row starts at, shared by every row for the process.
double& warrantLastOffset() {
  // Holds the offset as reported, so a bounce can leave a value outside the normal range here; the
  // clamped copy is each row's contentOffSetX_.
  static double offset = 0;
  return offset;
}

std::string warrantPriceText(uint32_t thousandths) {
  char text[32];
  // Above 1000 the price keeps one decimal so that it fits its column: 1'000'000 gives "1000.000",
  // 1'234'567 gives "1234.6".
  std::snprintf(text, sizeof text, thousandths > 1'000'000 ? "%.1f" : "%.3f", thousandths / 1000.0);
  return text;
}

std::string warrantPercentText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", value);
  return text;
}

// One request of a list: its own object, so the answer names it.
class JWWarrantListRequest : public platform::Object {
 public:
  explicit JWWarrantListRequest(uint64_t number) : number(number) {}
  const uint64_t number;
};

}  // namespace

// ---- data band

JWWarrantScrollContentView::JWWarrantScrollContentView(const Rect& frame) : View(frame) {
  setBackgroundColor(Color::clear());
  // Touches pass through to the scroll view that holds this band, which needs them for dragging.
  setUserInteractionEnabled(false);
}

JWWarrantScrollContentView::~JWWarrantScrollContentView() { simpleObservation_.reset(); }

void JWWarrantScrollContentView::setWarrant(std::shared_ptr<JQStock> warrant, bool isHeaderCell, bool scrollEnabled) {
  if (warrant == warrant_ && isHeaderCell == isHeader_ && scrollEnabled == scrollEnabled_) return;
  isHeader_ = isHeaderCell;
  scrollEnabled_ = scrollEnabled;
  // The subscription is renewed only for another warrant; a change of header or scroll mode just
  // redraws.
  if (warrant != warrant_) {
    simpleObservation_.reset();
    warrant_ = std::move(warrant);
    if (warrant_) {
      simpleObservation_ =
          warrant_->observe(JQStock::kSimpleKey, platform::ObservingOptions::New | platform::ObservingOptions::Initial,
                            [this](const platform::ObservedChange&) { setNeedsDisplay(); });
    }
  }
  setNeedsDisplay();
}

const std::vector<std::string>& JWWarrantScrollContentView::headerTitles() {
  static const std::vector<std::string> titles{"最新价", "成交量", "涨跌幅", "到期日", "行使价", "街货量", "溢价", "回收价"};
  return titles;
}

// Builds the values in the order of headerTitles, since drawRect places both by index alone. Price
// and volume come from the warrant's simple record, change and percent from the warrant itself.
// Without a record of the warrant kind the result is empty and the band stays blank.
std::vector<JWWarrantScrollContentView::Column> JWWarrantScrollContentView::columnsFor(const JQStock& warrant,
                                                                                     bool scrollEnabled) {
  std::vector<Column> columns;
  const auto simple = std::dynamic_pointer_cast<JQWarrantSimple>(warrant.simple());
  if (!simple) return columns;
  const Color moving = JWPhoneTheme::colorForValue(float(warrant.change()));
  char percent[32];
  std::snprintf(percent, sizeof percent, "%+.2f%%", double(warrant.percent()));
  columns.push_back({warrantPriceText(simple->currentPrice()), moving});
  columns.push_back({jwKMBString(simple->volume()), kWarrantSilver});
  columns.push_back({percent, moving});
  // A band that can't scroll gets the first three columns only.
  if (!scrollEnabled) return columns;
  std::string maturity;
  if (simple->maturityDate()) {
    // The formatter is built once, on first use, and shared by all rows. A warrant with no
    // maturity date still gets an empty column, so that the later values stay under their titles.
    static const JQHKTDateFormatter formatter = [] {
      JQHKTDateFormatter made;
      made.setDateFormat("MM/dd");
      return made;
    }();
    maturity = formatter.stringFromDate(int64_t(*simple->maturityDate()));
  }
  columns.push_back({maturity, kWarrantSilver});
  columns.push_back({warrantPriceText(simple->priceStrike()), kWarrantSilver});
  // Street ratio and premium are thousandths of a percent: 1500 is shown as "1.50%".
  columns.push_back({warrantPercentText(simple->streetRatio() / 1000.0), kWarrantSilver});
  columns.push_back({warrantPercentText(simple->premium() / 1000.0), kWarrantSilver});
  columns.push_back({warrantPriceText(simple->priceRecovery()), kWarrantSilver});
  return columns;
}

void JWWarrantScrollContentView::drawRect(GraphicsContext& context, const Rect& rect) {
  context.save();
  context.clipToRect(rect);
  TextStyle style;
  style.alignment = TextAlignment::Right;
  style.lineBreak = LineBreakMode::TruncateTail;
  if (isHeader_) {
    style.font = Font::boldSystemFont(14);
    style.color = watchliststyle::kLightText;
    const auto& titles = headerTitles();
    for (std::size_t i = 0; i < titles.size(); ++i)
      context.drawText(localized(titles[i]), {kColumnWidth * double(i), 6, kColumnWidth, 16}, style);
  } else if (warrant_) {
    style.font = kWarrantValueFont;
    const auto columns = columnsFor(*warrant_, scrollEnabled_);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      style.color = columns[i].color;
      context.drawText(columns[i].text, {kColumnWidth * double(i), 14, kColumnWidth, 16}, style);
    }
  }
  context.restore();
}

// ---- row

JWWarrantScrollCell::JWWarrantScrollCell(std::string reuseIdentifier) : JWAnoleTableViewCell(std::move(reuseIdentifier)) {
  // Must come before the first draw, as the header's drawRect fetches its background image by
  // name.
  watchlistartwork::registerWatchListArtwork();
  setFrame({0, 0, 320, kWarrantRowHeight});
  setBackgroundColor(Color::clear());
  setSelectionStyle(TableViewCellSelectionStyle::None);
  scrollView_ = std::make_shared<JWCellContentScrollView>(Rect{kWarrantBandX, 0, 205, kWarrantRowHeight});
  // 530 points of content in a 205-point band leave 325 points to scroll. The zero height keeps
  // the band from scrolling vertically, which is the list's job.
  scrollView_->setContentSize({530, 0});
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setBackgroundColor(Color::clear());
  scrollView_->setDelegate(this);
  content_ = std::make_shared<JWWarrantScrollContentView>(Rect{0, 0, 520, kWarrantRowHeight});
  scrollView_->addSubview(content_);
  // Inside the content view, which lies over everything added to the row
  // itself: a band beneath it would never be hit, and never dragged.
  contentView()->addSubview(scrollView_);
  contentOffSetX_ = std::clamp(warrantLastOffset(), 0.0, kMostOffset);
  // The row has no delegate_ yet, so a scroll report caused by this line isn't passed on to a
  // list.
  scrollView_->setContentOffset({warrantLastOffset(), 0});
}

JWWarrantScrollCell::~JWWarrantScrollCell() {
  // Scroll view and content are shared objects that may outlive the row, so the pointer back to
  // the row is cleared and the warrant's observation is ended.
  scrollView_->setDelegate(nullptr);
  content_->setWarrant(nullptr, isHeader_, false);
}

double JWWarrantScrollCell::sharedLastOffset() { return warrantLastOffset(); }

void JWWarrantScrollCell::setWarrant(std::shared_ptr<JQStock> warrant, bool isHeaderCell, bool scrollEnabled) {
  if (warrant == warrant_ && isHeaderCell == isHeader_ && scrollEnabled == scrollView_->isScrollEnabled()) return;
  warrant_ = std::move(warrant);
  isHeader_ = isHeaderCell;
  scrollView_->setScrollEnabled(scrollEnabled);
  content_->setWarrant(warrant_, isHeaderCell, scrollEnabled);
  setNeedsDisplay();
}

void JWWarrantScrollCell::didMoveToSuperview() {
  // A row taken off the table gives up its warrant, which ends the band's observation. As warrant_
  // is then null, a later setWarrant with the same warrant passes the equality check and
  // subscribes again. The header has no warrant to release.
  if (!superview() && !isHeader_ && warrant_) setWarrant(nullptr, false, scrollView_->isScrollEnabled());
}

void JWWarrantScrollCell::setContentOffSetX(double x) {
  warrantLastOffset() = x;
  contentOffSetX_ = std::clamp(x, 0.0, kMostOffset);
  // The band that reported the offset is already there, and may be gliding
  // or bouncing: setting it again would stop it after its first frame.
  if (scrollView_->contentOffset() != Point{x, 0}) {
    // Moving the band can call scrollViewDidScroll at once. Without this flag the row would report
    // the move to the list, which would set every visible row again from inside its own loop.
    settingOffset_ = true;
    scrollView_->setContentOffset({x, 0}, false);
    settingOffset_ = false;
  }
  setNeedsDisplay();
}

void JWWarrantScrollCell::scrollViewDidScroll(ScrollView& scrollView) {
  if (settingOffset_ || !delegate_) return;
  delegate_->scrollCell(*this, scrollView.contentOffset().x);
}

void JWWarrantScrollCell::drawRect(GraphicsContext& context, const Rect& rect) {
  JWAnoleTableViewCell::drawRect(context, rect);
  TextStyle style;
  style.lineBreak = LineBreakMode::TruncateTail;
  if (isHeader_) {
    context.drawImage(Image::named(watchlistartwork::kTitleBackground).stretchableImage(10, 5), bounds());
    style.font = Font::fontWithName("STHeitiTC-Medium", 15);
    style.color = watchliststyle::kLightText;
    context.drawText(localized("相关窝轮"), {10, 7, kWarrantBandX - 10, 20}, style);
    // The header ends here; its data titles are drawn by the band.
    return;
  }
  if (!warrant_) return;
  style.font = kWarrantNameFont;
  style.color = palette::kNameYellow;
  // The text ends at 10 + 103 = 113, two points short of the band.
  context.drawText(warrant_->name(), {10, 5, kWarrantBandX - 12, 16}, style);
  style.font = kWarrantCodeFont;
  style.color = kWarrantSilver;
  context.drawText(warrant_->symbol(), {10, 22, kWarrantBandX - 12, 16}, style);
}

// ---- list

JWWarrantsTableView::JWWarrantsTableView(const Rect& frame) : TableView(frame) {
  setBackgroundColor(watchliststyle::kBackground);
  setDataSource(this);
  setTableDelegate(this);
  answerNotice_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyShortHandlerFinish, nullptr,
      [this](const platform::Notification& n) { handleNotifyInWarrantTableView(n); });
}

JWWarrantsTableView::~JWWarrantsTableView() {
  // Ended first, so that no answer can reload the list while it is being taken down.
  answerNotice_.reset();
  // The list going away sets the shared offset back to 0.
  for (const auto& path : indexPathsForVisibleRows()) {
    // The qualified call gets the cell already on screen; the data source method of the same name
    // would make or dequeue one.
    if (auto* row = dynamic_cast<JWWarrantScrollCell*>(TableView::cellForRowAtIndexPath(path))) row->setContentOffSetX(0);
  }
  if (headerCell_) {
    headerCell_->setContentOffSetX(0);
    headerCell_->setDelegate(nullptr);
  }
  // Covers a list that has neither visible rows nor a header, where nothing above has reset the
  // offset.
  warrantLastOffset() = 0;
  setDataSource(nullptr);
  setTableDelegate(nullptr);
}

void JWWarrantsTableView::setUnderylingStock(std::shared_ptr<JQStock> stock, bool isMini) {
  // Type 7 is ignored: the present underlying, its rows and any open request stay as they are.
  if (stock && stock->stockType() == 7) return;
  if (!stock) {
    // No underlying: nothing is asked, and the last rows stay until the next answer.
    underylingStock_.reset();
    latestRequest_.reset();
    return;
  }
  if (stock->stockType() == 5) {
    // Type 5 is replaced by the stock its underlineID names. If that can't be found, the list
    // keeps its present underlying.
    stock = JQAppData::shareInstance()->stockByID(stock->underlineID());
    if (!stock) return;
  }
  underylingStock_ = std::move(stock);
  isMini_ = isMini;
  if (isMini_) {
    // Set directly and not through the setters, each of which could send a request of its own; the
    // single request below carries both.
    typeFilterType_ = kAllTypes;
    monthFilterType_ = kWithinThreeMonths;
  }
  // Sent even when the stock is the same as before, so setting it again refreshes the list.
  getWarrantListFromServer();
}

void JWWarrantsTableView::setTypeFilterType(int type) {
  // An unchanged filter asks nothing. Without an underlying the new value is only kept, and goes
  // out with the next request.
  if (type == typeFilterType_) return;
  typeFilterType_ = type;
  getWarrantListFromServer();
}

void JWWarrantsTableView::setMonthFilterType(int month) {
  if (month == monthFilterType_) return;
  monthFilterType_ = month;
  getWarrantListFromServer();
}

void JWWarrantsTableView::getWarrantListFromServer() {
  if (!underylingStock_) return;
  // Replaced before sending, so that an answer arriving during the call already matches. From here
  // on, answers to older requests are dropped, even if no handler is found below. Holding the
  // object also keeps its address from being reused while answers are compared with it.
  latestRequest_ = std::make_shared<JWWarrantListRequest>(++requestNumber_);
  // Both codes share one word, so a month code and a type code must not use the same bits.
  const int filter = monthFilterType_ | typeFilterType_;
  if (requester_) {
    requester_(underylingStock_, filter, kSortField, false, latestRequest_);
    return;
  }
  if (auto handler = quoteHandler_ ? quoteHandler_() : nullptr) {
    handler->getSortedListDataForStock(underylingStock_, filter, kSortField, false, latestRequest_);
  }
}

void JWWarrantsTableView::handleNotifyInWarrantTableView(const platform::Notification& n) {
  const auto underlying = n.userInfo.getObject<JQStock>("Underlying");
  // Compared by ID, as the answer may carry another object for the same stock.
  if (!underlying || !underylingStock_ || underlying->ID() != underylingStock_->ID()) return;
  // Only the answer to the latest request: an earlier filter's comes too late.
  if (!latestRequest_ || n.object != latestRequest_.get()) {
    LOG_INFO("warrant list: an answer to an earlier request is dropped");
    return;
  }
  // An answer without a "Stocks" list therefore empties the table, which then shows the no-data
  // row. Entries that aren't stocks are skipped.
  warrants_.clear();
  if (const platform::List* stocks = n.userInfo.getList("Stocks")) {
    for (const auto& value : *stocks) {
      if (auto stock = value.asObject<JQStock>()) warrants_.push_back(std::move(stock));
    }
  }
  filtedWarrants_ = warrants_;
  // The mini list shows the first kMiniRows of the answer in the order received; warrants_ keeps
  // them all.
  if (isMini_ && filtedWarrants_.size() > kMiniRows) filtedWarrants_.resize(kMiniRows);
  reloadData();
}

void JWWarrantsTableView::scrollCell(JWWarrantScrollCell&, double offsetX) {
  // The row that reported the drag is set too, but its band is already at offsetX and isn't moved
  // again. Rows off screen catch up in cellForRowAtIndexPath.
  for (const auto& path : indexPathsForVisibleRows()) {
    if (auto* row = dynamic_cast<JWWarrantScrollCell*>(TableView::cellForRowAtIndexPath(path))) row->setContentOffSetX(offsetX);
  }
  if (headerCell_) headerCell_->setContentOffSetX(offsetX);
}

int JWWarrantsTableView::numberOfRowsInSection(TableView&, int) {
  // An empty list counts one row, for the no-data cell. The cell and selection methods must
  // therefore test for empty before they index.
  return filtedWarrants_.empty() ? 1 : int(filtedWarrants_.size());
}

std::shared_ptr<TableViewCell> JWWarrantsTableView::cellForRowAtIndexPath(TableView& table, IndexPath p) {
  if (filtedWarrants_.empty()) return JWTableViewCell::noDataCell(table);
  // A row holds its warrant's subscription while it is on the table only.
  auto row = std::dynamic_pointer_cast<JWWarrantScrollCell>(
      table.dequeueReusableCellWithIdentifier(JWWarrantScrollCell::kIdentifier));
  if (!row) row = std::make_shared<JWWarrantScrollCell>();
  // A recycled row may still stand where the bands were when it left the screen.
  if (row->scrollView()->contentOffset().x != JWWarrantScrollCell::sharedLastOffset())
    row->setContentOffSetX(JWWarrantScrollCell::sharedLastOffset());
  row->setDelegate(this);
  row->setWarrant(filtedWarrants_[std::size_t(std::clamp(p.row, 0, int(filtedWarrants_.size()) - 1))], false,
                  !isMini_);
  return row;
}

double JWWarrantsTableView::heightForRowAtIndexPath(TableView&, IndexPath) { return kWarrantRowHeight; }

double JWWarrantsTableView::heightForHeaderInSection(TableView&, int) { return kWarrantHeaderHeight; }

std::shared_ptr<View> JWWarrantsTableView::viewForHeaderInSection(TableView&, int) {
  // One header cell serves the list for its whole life, so that scrollCell can move it. Width and
  // mini mode are set on each call because both can change.
  if (!headerCell_) headerCell_ = std::make_shared<JWWarrantScrollCell>();
  headerCell_->setFrame({0, 0, bounds().width(), kWarrantHeaderHeight});
  headerCell_->setWarrant(nullptr, true, !isMini_);
  headerCell_->setDelegate(this);
  return headerCell_;
}

void JWWarrantsTableView::didSelectRowAtIndexPath(TableView& table, IndexPath p) {
  table.deselectRowAtIndexPath(p, false);
  auto nav = navCon_.lock();
  // A tap on the no-data row, or one without a navigation controller, does no more than clear the
  // selection.
  if (filtedWarrants_.empty() || !nav) return;
  // A reference into the vector: the list must not be refilled before setStock has taken the
  // warrant.
  const auto& warrant = filtedWarrants_[std::size_t(std::clamp(p.row, 0, int(filtedWarrants_.size()) - 1))];
  auto quote = std::dynamic_pointer_cast<JWQuoteController>(
      ScreenRegistry::instantiateViewControllerWithIdentifier(JWQuoteController::kIdentifier));
  if (!quote) return;
  // Stock and origin are set before the push, so the screen has both when it is shown.
  quote->setStock(warrant);
  quote->setStockFrom(kFromWarrantList);
  nav->pushViewController(quote, true);
}
