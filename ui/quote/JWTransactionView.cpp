/*
 * Keeps a private copy of the stock's ticks and shows it as a table of hand-painted rows. A change
 * in the ticks reaches tickersChanged, which replaces the copy, reloads the table, publishes the
 * new count and then decides whether to scroll to the bottom. The table calls back into the panel
 * for its rows and reports its scrolling, and a pull above the first row asks for older ticks.
 * Their arrival comes back as another change of the same list.
 */
#include "ui/quote/JWTransactionView.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQTicker.h"
#include "engine/quote/JQQuoteHandler.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/quote/QuoteArtwork.h"
#include "ui/quote/QuoteHandlerAccess.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Image.h"

using namespace uikit;
using platform::ObservingOptions;
namespace transactionstyle = quotestyle::transaction;

// ---- one row

JWTransactionCell::JWTransactionCell() : JWTableViewCell(kIdentifier) {
  quoteartwork::registerQuoteArtwork();
  setBackgroundColor(Color::clear());
  setSelectionStyle(TableViewCellSelectionStyle::None);
}

// Compares the pointers, not the contents, so a reused row that gets the tick it already shows is
// not repainted.
void JWTransactionCell::setTicker(std::shared_ptr<JQTicker> ticker) {
  if (ticker == ticker_) return;
  ticker_ = std::move(ticker);
  setNeedsDisplay();
}

void JWTransactionCell::drawRect(GraphicsContext& context, const Rect& rect) {
  context.setFillColor(transactionstyle::kBackground);
  context.fillRect(rect);
  if (!ticker_) return;
  const JQTicker& tick = *ticker_;
  TextStyle text;
  text.font = transactionstyle::kFont;
  text.color = transactionstyle::kTime;
  const double lineHeight = bounds().height() - transactionstyle::kTextY;
  context.drawText(tick.timeString(), {transactionstyle::kTimeX, transactionstyle::kTextY, transactionstyle::kPriceX - transactionstyle::kTimeX, lineHeight},
                   text);

  char price[32];
  // Thousandths again: 12345 becomes 12.345. The arrow below takes its direction from the flag,
  // while this colour follows the change, so the two can differ.
  std::snprintf(price, sizeof price, "%.3f", tick.price() / 1000.0);
  TextStyle priceStyle = text;
  priceStyle.color = JWPhoneTheme::colorForValue(static_cast<float>(tick.change()));
  // Drawn at its point, as wide as it is: the volume sits right-aligned after it.
  priceStyle.lineBreak = LineBreakMode::Clip;
  context.drawText(price, {transactionstyle::kPriceX, transactionstyle::kTextY, transactionstyle::kArrowX - transactionstyle::kPriceX, lineHeight}, priceStyle);

  TextStyle volume = text;
  volume.color = tick.flag() > 0   ? JWPhoneTheme::colorForValue(1.0f)
                 : tick.flag() < 0 ? JWPhoneTheme::colorForValue(-1.0f)
                                   : Color::whiteColor();
  volume.alignment = TextAlignment::Right;
  volume.lineBreak = LineBreakMode::CharWrap;
  // Confines the volume to its box; the restore lifts the clip before the arrow is drawn.
  context.save();
  context.clipToRect(transactionstyle::kVolume);
  context.drawText(jwKMBString(tick.volume()), transactionstyle::kVolume, volume);
  context.restore();

  const bool red = JWPhoneTheme::currentTheme()->redIncrease();
  const char* name = tick.flag() > 0    ? (red ? quoteartwork::kUpRed : quoteartwork::kUpGreen)
                     : tick.flag() == 0 ? quoteartwork::kUpFair
                                        : (red ? quoteartwork::kDownGreen : quoteartwork::kDownRed);
  const Image arrow = Image::named(name);
  const Size size = arrow.size();
  context.drawImage(arrow, {transactionstyle::kArrowX, transactionstyle::kArrowY, size.width, size.height});
}

// ---- the panel

JWTransactionView::JWTransactionView(const Rect& frame) : View(frame) { setUp(); }

JWTransactionView::~JWTransactionView() {
  // The observation's block and the table both refer to this panel by a bare pointer. The table is
  // shared and may outlive the panel, so both of its links are cleared.
  setStock(nullptr);
  table_->setTableDelegate(nullptr);
  table_->setDataSource(nullptr);
}

void JWTransactionView::setUp() {
  Rect tableFrame = bounds();
  // The table has a fixed height whatever the panel's own is; tickersChanged measures against the
  // table's frame for that reason.
  tableFrame.size.height = transactionstyle::kTableHeight;
  table_ = std::make_shared<TableView>(tableFrame);
  table_->setRowHeight(transactionstyle::kRowHeight);
  table_->setBackgroundColor(Color::clear());
  table_->setDataSource(this);
  table_->setTableDelegate(this);
  table_->setAllowsSelection(false);
  addSubview(table_);
  setBackgroundColor(transactionstyle::kBackground);
  firstDisplay_ = true;
}

void JWTransactionView::setStock(std::shared_ptr<JQStock> stock) {
  if (stock == stock_) return;
  observation_.reset();
  stock_ = std::move(stock);
  // Set before observing, because the first report of the new stock may already use up the jump to
  // the bottom.
  firstDisplay_ = true;
  if (!stock_) return;
  observation_ =
      stock_->observe(JQStock::kTickersKey, ObservingOptions::Initial | ObservingOptions::New | ObservingOptions::Old,
                      [this](const platform::ObservedChange& change) { tickersChanged(change); });
}

void JWTransactionView::setTickerCount(int count) {
  tickerCount_ = count;
  // A copy: an observer may add or remove observers.
  const auto observers = countObservers_;
  for (const auto& [id, block] : observers) block(count);
}

// The block is not called at once with the present count, only by later calls of setTickerCount.
// The token removes its entry by id and checks through the weak pointer that the panel still
// lives, so the panel must already be owned by a shared_ptr when this is called. An observer
// removed while a round is running is still called in that round, which works on a copy.
platform::ObserverToken JWTransactionView::observeTickerCount(std::function<void(int)> block) {
  const uint64_t id = ++nextCountObserver_;
  countObservers_.emplace_back(id, std::move(block));
  std::weak_ptr<View> weak = weak_from_this();
  auto* self = this;
  return platform::ObserverToken([weak, self, id] {
    if (weak.expired()) return;
    auto& list = self->countObservers_;
    list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& o) { return o.first == id; }), list.end());
  });
}

void JWTransactionView::tickersChanged(const platform::ObservedChange& change) {
  // The previous copy is kept for the comparison below; the stock's own list cannot serve, as it
  // may have grown in place.
  const std::vector<std::shared_ptr<JQTicker>> before = std::move(ticks_);
  ticks_.clear();
  if (stock_ && stock_->tickers()) ticks_.assign(stock_->tickers()->begin(), stock_->tickers()->end());
  // The reload comes before the content height is read, so that the height counts the new rows.
  table_->reloadData();
  setTickerCount(static_cast<int>(ticks_.size()));

  const double contentHeight = table_->contentSize().height, frameHeight = table_->frame().height();
  if (contentHeight <= frameHeight) return;
  // With 500 of content in a frame of 300 the bottom offset is 200.
  const Point bottom{table_->contentOffset().x, contentHeight - frameHeight};
  // The unanimated jump waits for the first report that overflows the table; shorter lists leave
  // the flag set.
  if (firstDisplay_) {
    table_->setContentOffset(bottom, false);
    firstDisplay_ = false;
  }
  // The initial change, and a change from no list, have no list before them.
  if (change.isInitial || before.empty()) return;
  // A pushed tick is appended in place (the old list already holds it): the
  // new length counts. A page of older ticks replaces the list: the length
  // before the page counts, so that 100 more in front leave the offset alone.
  const bool appended = !ticks_.empty() && ticks_.front() == before.front();
  // With pages of 100, an append that makes 101 scrolls down, while a page put before 100 held
  // ticks is measured as 100 and does not.
  const std::size_t length = appended ? ticks_.size() : before.size();
  if (length % transactionstyle::kPage != 0) table_->setContentOffset(bottom, true);
}

int JWTransactionView::numberOfRowsInSection(TableView&, int) { return static_cast<int>(ticks_.size()); }

double JWTransactionView::heightForRowAtIndexPath(TableView&, IndexPath) { return transactionstyle::kRowHeight; }

std::shared_ptr<TableViewCell> JWTransactionView::cellForRowAtIndexPath(TableView& table, IndexPath indexPath) {
  // A row past the ticks (never asked for) stays a plain, empty cell.
  if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= ticks_.size())
    return std::make_shared<TableViewCell>();
  auto cell = std::dynamic_pointer_cast<JWTransactionCell>(
      table.dequeueReusableCellWithIdentifier(JWTransactionCell::kIdentifier));
  if (!cell) cell = std::make_shared<JWTransactionCell>();
  // Set on new and reused rows alike, since a reused one still holds its former tick.
  cell->setTicker(ticks_[static_cast<std::size_t>(indexPath.row)]);
  return cell;
}

void JWTransactionView::scrollViewDidScroll(ScrollView& scrollView) {
  // A negative offset means the list is pulled below its top edge; the scrolls to the bottom made
  // above have positive offsets and ask for nothing.
  if (scrollView.contentOffset().y >= 0 || !stock_) return;
  // A requester that was set replaces the handler entirely and is called at each such scroll
  // callback, so it has to cope with repeated calls.
  if (requester_) {
    requester_(stock_);
  } else if (auto handler = quoteaccess::engineQuoteHandler()) {
    handler->getTickersForStock(stock_);
  }
}
