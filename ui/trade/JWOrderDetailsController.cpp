/*
 * Shows one order above a table of its fills. updateWithOrder only stores the order and the
 * trades; viewDidLoad builds the labels and the table, and viewWillAppear then writes the order
 * into the labels, picks out its fills and reloads the table. Fill rows and the section header are
 * the same cell class, and the reuse identifier a cell is made with decides its columns, so the
 * identifiers used by the controller and by layoutSubviews must agree.
 */
#include "ui/trade/JWOrderDetailsController.h"

#include <algorithm>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQDateFormatter.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQTrade.h"
#include "ui/kit/JWFactory.h"
#include "ui/trade/JWOrderCell.h"
#include "ui/trade/JWOrderRows.h"
#include "ui/trade/JWOrdersMetrics.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Localization.h"

using namespace uikit;

namespace {

// Hong Kong time for every order and fill; 24-hour clock, as there is no AM/PM.
const JQDateFormatter& detailsFormatter(const char* which) {
  // All three formatters are made on the first call and never deleted, so the references handed
  // out stay valid. A name other than "day" or "time" gets the full pattern.
  static const auto make = [](const char* pattern) {
    auto* f = new JQHKTDateFormatter;
    f->setDateFormat(pattern);
    return static_cast<const JQDateFormatter*>(f);
  };
  static const JQDateFormatter* full = make("yyyy/MM/dd HH:mm");
  static const JQDateFormatter* day = make("MM/dd");
  static const JQDateFormatter* time = make("HH:mm:ss");
  if (std::string_view(which) == "day") return *day;
  if (std::string_view(which) == "time") return *time;
  return *full;
}

std::shared_ptr<Label> detailsLabel(View* parent, const Rect& frame, double size, const Color& color,
                                    TextAlignment alignment = TextAlignment::Left) {
  return jworders::rowLabel(parent, size, color, alignment, frame);
}

}  // namespace

// ---- fill row

JWOrderDetailsCell::JWOrderDetailsCell(std::string reuseIdentifier) : JWAnoleTableViewCell(std::move(reuseIdentifier)) {
  setSelectionStyle(TableViewCellSelectionStyle::None);
  // The labels start with empty frames, as the row's width is not known yet; layoutSubviews places
  // them.
  for (auto& label : labels_) label = detailsLabel(contentView(), {}, 12, jworders::greyText(), TextAlignment::Center);
  // The name starts at its column and what does not fit is cut at its end.
  brokerNameLabel()->setTextAlignment(TextAlignment::Left);
  brokerNameLabel()->setLineBreakMode(LineBreakMode::Clip);
}

void JWOrderDetailsCell::layoutSubviews() {
  JWAnoleTableViewCell::layoutSubviews();
  const double w = bounds().width(), h = bounds().height();
  // The identifier is the only thing that tells a header from a fill and a Hong Kong row from a US
  // one. "USDetailsCell" matches neither test and so gets the plain US columns.
  const bool header = reuseIdentifier() == "HeaderCell" || reuseIdentifier() == "USOrderHeaderCell";
  const bool hk = reuseIdentifier() == "NormalCell" || reuseIdentifier() == "HeaderCell";
  // Hong Kong fills: a narrow column for the broker's number and the rest of
  // the row for its name, which is the longest text here; the header's
  // "对手经纪" stands over both.
  const double cw = hk ? w * 0.19 : w / 4;
  const double priceWidth = hk ? w * 0.21 : cw;
  // At a width of 320 a Hong Kong row has cw 60.8 and priceWidth 67.2: the broker's number starts
  // at 188.8 and is 41.6 wide, and the name takes 85.6 from 230.4, leaving 4 at the right. A US
  // row has columns of 80 and leaves the last one empty.
  const double brokerX = cw * 2 + priceWidth;
  const double idWidth = w * 0.13;
  // A fill stacks the day over the time in two halves; a header has one heading, centred over the
  // full height.
  dateLabel1()->setFrame({0, 0, cw, header ? h : h / 2});
  dateLabel2()->setFrame({0, h / 2, cw, h / 2});
  quantityLabel()->setFrame({cw, 0, cw, h});
  priceLabel()->setFrame({cw * 2, 0, priceWidth, h});
  brokerLabel()->setFrame({brokerX, 0, header ? w - brokerX : idWidth, h});
  // A row not yet given a width would make this negative (0 - 4), hence the floor at zero.
  brokerNameLabel()->setFrame({brokerX + idWidth, 0, std::max(0.0, w - brokerX - idWidth - 4), h});
  brokerLabel()->setHidden(!hk);
  brokerNameLabel()->setHidden(!hk || header);
}

// Compares pointers, not contents, so handing over the same object again does nothing even if its
// values have changed.
void JWOrderDetailsCell::setTrade(std::shared_ptr<JQTrade> trade) {
  if (trade == trade_) return;
  trade_ = std::move(trade);
  if (!trade_) return;
  const JQTrade& t = *trade_;
  quantityLabel()->setText(JWOrderCell::quantityText(t.quantity()));
  quantityLabel()->setTextColor(t.isSell() ? jworders::sellColor() : jworders::buyColor());
  if (t.date()) {
    dateLabel1()->setText(detailsFormatter("day").stringFromDate(static_cast<int64_t>(*t.date())));
    dateLabel2()->setText(detailsFormatter("time").stringFromDate(static_cast<int64_t>(*t.date())));
  } else {
    dateLabel1()->setText("-");
    // Cleared so that a reused cell does not keep the time of the fill it showed before.
    dateLabel2()->setText({});
  }
  priceLabel()->setText("@" + t.priceString());
  brokerLabel()->setText(t.brokerID());
  brokerNameLabel()->setText(t.brokerName());
}

// ---- screen

JWOrderDetailsController::~JWOrderDetailsController() {
  // The table is null if viewDidLoad never ran. Otherwise it holds plain pointers to answers_, a
  // member of this controller, and another shared owner could keep the table alive longer.
  if (tabelView_) {
    tabelView_->setDataSource(nullptr);
    tabelView_->setTableDelegate(nullptr);
  }
}

// Nothing is redrawn here; the labels and rows follow at the next viewWillAppear.
void JWOrderDetailsController::updateWithOrder(std::shared_ptr<JQOrder> order, std::vector<std::shared_ptr<JQTrade>> trades) {
  order_ = std::move(order);
  trades_ = std::move(trades);
}

// Decided by the order's class. Without an order the answer is false, so the Hong Kong layout is
// the default.
bool JWOrderDetailsController::isUS() const { return std::dynamic_pointer_cast<JQUOrder>(order_) != nullptr; }

void JWOrderDetailsController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  setTitle(localized("成交流水"));
  View* root = view().get();
  root->setBackgroundColor(jworders::screenBackground());
  navigationItem().hidesBackButton = true;
  navigationItem().leftBarButtonItem = JWFactory::backButtonAddTo(this);
  // The label widths come from the root view's width at load time. At 320 the values run from 90
  // to 310; lines are 26 apart and the last ends at 110, just above the table at 120.
  const double w = root->bounds().width();
  const Color caption = jworders::greyText();
  directionLocLabel_ = detailsLabel(root, {10, 10, 80, 22}, 14, caption);
  directionLocLabel_->setText(localized("订单方向:"));
  directionLabel_ = detailsLabel(root, {90, 10, 50, 22}, 14, jworders::buyColor());
  statusLabel_ = detailsLabel(root, {140, 10, w - 150, 22}, 14, caption);
  stockLocLabel_ = detailsLabel(root, {10, 36, 80, 22}, 14, caption);
  stockLocLabel_->setText(localized("交易对象:"));
  stockLabel_ = detailsLabel(root, {90, 36, w - 100, 22}, 14, jworders::nameColor());
  priceQuantLocLabel_ = detailsLabel(root, {10, 62, 80, 22}, 14, caption);
  priceQuantLocLabel_->setText(localized("订单内容:"));
  priceQuantLabel_ = detailsLabel(root, {90, 62, w - 100, 22}, 14, Color::whiteColor());
  dateLocLabel_ = detailsLabel(root, {10, 88, 80, 22}, 14, caption);
  dateLocLabel_->setText(localized("下单时间:"));
  dateLabel_ = detailsLabel(root, {90, 88, w - 100, 22}, 14, Color::whiteColor());
  const double top = 120;
  tabelView_ = std::make_shared<TableView>(Rect{0, top, w, std::max(0.0, root->bounds().height() - top)});
  tabelView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  tabelView_->setBackgroundColor(Color::clear());
  tabelView_->setDataSource(&answers_);
  tabelView_->setTableDelegate(&answers_);
  root->addSubview(tabelView_);
}

void JWOrderDetailsController::viewWillAppear(bool animated) {
  JWBaseViewController::viewWillAppear(animated);
  if (!order_) return;
  const JQOrder& o = *order_;
  // These labels exist only once viewDidLoad has run, and they are used without a null check.
  directionLabel_->setText(o.directionString().value_or(""));
  directionLabel_->setTextColor(o.isSell() ? jworders::sellColor() : jworders::buyColor());
  statusLabel_->setText("(" + o.statusText().value_or("") + ")");
  stockLabel_->setText(o.name() + " (" + o.symbol() + ")");
  // Only Hong Kong quantities go through the K/M/B form; US ones are written by jwString.
  const std::string quantity = isUS() ? jwString(o.quantity()) : jwKMBString(o.quantity());
  priceQuantLabel_->setText(quantity + localized("股") + " @" + o.priceString());
  dateLabel_->setText(o.createdDate() ? detailsFormatter("full").stringFromDate(static_cast<int64_t>(*o.createdDate()))
                                      : std::string("-"));
  if (trades_.empty()) return;
  // Rebuilt from the full list at each appearance, so coming back to the screen does not double
  // the rows. Null trades are dropped here, which lets cellForRowAtIndexPath pass on entries
  // unchecked.
  correlativeTrades_.clear();
  for (const auto& trade : trades_)
    if (trade && trade->orderID() == o.orderID()) correlativeTrades_.push_back(trade);
  tabelView_->reloadData();
}

int JWOrderDetailsController::numberOfRowsInSection(TableView&, int) { return int(correlativeTrades_.size()); }

std::shared_ptr<TableViewCell> JWOrderDetailsController::cellForRowAtIndexPath(TableView& table, IndexPath path) {
  // Separate identifiers keep a reused cell from carrying one market's columns into the other.
  const char* id = isUS() ? "USDetailsCell" : "NormalCell";
  auto cell = std::dynamic_pointer_cast<JWOrderDetailsCell>(table.dequeueReusableCellWithIdentifier(id));
  if (!cell) cell = std::make_shared<JWOrderDetailsCell>(id);
  cell->setBackgroundColor(Color::clear());
  if (path.row >= 0 && path.row < int(correlativeTrades_.size())) cell->setTrade(correlativeTrades_[size_t(path.row)]);
  return cell;
}

double JWOrderDetailsController::heightForHeaderInSection(TableView&, int) { return jworders::kRecordsHeaderHeight; }

std::shared_ptr<View> JWOrderDetailsController::viewForHeaderInSection(TableView&, int) {
  // A new cell is made for each request instead of a reused one. It never gets a trade; its labels
  // are filled directly with headings.
  auto header = std::make_shared<JWOrderDetailsCell>(isUS() ? "USOrderHeaderCell" : "HeaderCell");
  header->setBackgroundColor(jworders::headerBackground());
  // layoutSubviews hides the broker label for US, so the heading is needed only for Hong Kong.
  if (!isUS()) header->brokerLabel()->setText(localized("对手经纪"));
  header->dateLabel1()->setText(localized("成交时间"));
  header->quantityLabel()->setText(localized("数量"));
  header->priceLabel()->setText(localized("价格"));
  return header;
}
