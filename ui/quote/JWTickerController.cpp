/*
 * Shows a stock's buy and ask price levels together with the broker queue of each side. setStock
 * replaces the observations; each change they report goes to issuersChanged, which stores that
 * side's list and reloads its table, and the table callbacks read only these stored lists. The
 * switch button trades space between the two parts, giving either five levels with taller broker
 * tables or ten levels with shorter ones.
 */
#include "ui/quote/JWTickerController.h"

#include "engine/core/JQIssuerBroker.h"
#include "engine/core/JQStock.h"
#include "ui/quote/JWIssuerCell.h"
#include "ui/quote/JWSpriteStrengthView.h"
#include "ui/quote/JWSpriteView.h"
#include "ui/quote/QuoteArtwork.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/ScreenRegistry.h"

using namespace uikit;
namespace detailsstyle = quotestyle::details;

namespace {

std::shared_ptr<Label> titleLabel(const Rect& frame, const std::string& text) {
  auto label = std::make_shared<Label>(frame);
  label->setBackgroundColor(Color::clear());
  label->setFont(detailsstyle::kTitleFont);
  label->setTextColor(quotestyle::kLightText);
  label->setText(localized(text));
  return label;
}

std::shared_ptr<TableView> brokerTable(const Rect& frame, const Color& background) {
  auto table = std::make_shared<TableView>(frame);
  table->setBackgroundColor(background);
  table->setRowHeight(detailsstyle::kBrokerRowHeight);
  table->setAllowsSelection(false);
  table->setShowsVerticalScrollIndicator(false);
  return table;
}

void setHeight(TableView& table, double height) {
  Rect frame = table.frame();
  frame.size.height = height;
  table.setFrame(frame);
}

}  // namespace

void JWTickerController::registerScreen() {
  ScreenRegistry::registerScreen(kIdentifier, [] { return std::make_shared<JWTickerController>(); });
}

// Registers the artwork up front, because viewDidLoad and the switch button look pictures up by
// name.
JWTickerController::JWTickerController() { quoteartwork::registerQuoteArtwork(); }

// The tables hold this controller as a plain data source pointer and could outlive it if shared
// elsewhere, so they are detached first. Passing a null stock then drops the observations, whose
// callbacks capture `this`, without loading the view.
JWTickerController::~JWTickerController() {
  if (buyTableView_) buyTableView_->setDataSource(nullptr);
  if (askTableView_) askTableView_->setDataSource(nullptr);
  setStock(nullptr);
}

void JWTickerController::loadView() { setView(std::make_shared<View>(detailsstyle::kViewFrame)); }

void JWTickerController::viewDidLoad() {
  View& root = *view();
  root.setBackgroundColor(detailsstyle::kBackground);

  buySpriteTitleLabel_ = titleLabel(detailsstyle::kBuySpriteTitle, "买盘五档");
  askSpriteTitleLabel_ = titleLabel(detailsstyle::kAskSpriteTitle, "卖盘五档");
  root.addSubview(buySpriteTitleLabel_);
  root.addSubview(askSpriteTitleLabel_);

  exChangeSpriteStateButton_ = std::make_shared<Button>(detailsstyle::kSwitchButton);
  exChangeSpriteStateButton_->setImage(Image::named(quoteartwork::kSpriteContrace), ControlStateNormal);
  std::weak_ptr<ViewController> weak = weak_from_this();
  exChangeSpriteStateButton_->addTarget(
      [weak](Control&) {
        if (auto self = std::static_pointer_cast<JWTickerController>(weak.lock())) self->handleExchangeSpriteStateButton();
      },
      ControlEventTouchUpInside);
  root.addSubview(exChangeSpriteStateButton_);

  strengthView_ = std::make_shared<JWSpriteStrengthView>(detailsstyle::kStrengthFrame);
  root.addSubview(strengthView_);

  // Clipped: the rows past the levels shown stay hidden under the frame.
  spriteView_ = std::make_shared<JWSpriteView>(detailsstyle::kSpriteShortFrame);
  spriteView_->setClipsToBounds(true);
  spriteView_->setUserInteractionEnabled(false);
  // The starting state must agree everywhere: five-level titles, the contract picture, the short
  // sprite frame and the long ticker frame. The switch handler reads isFive() alone to decide
  // which way to go.
  spriteView_->setFive(true);
  root.addSubview(spriteView_);

  tickerView_ = std::make_shared<View>(detailsstyle::kTickerLongFrame);
  tickerView_->setBackgroundColor(detailsstyle::kBackground);
  tickerView_->setClipsToBounds(true);
  buyTitlelabel_ = titleLabel(detailsstyle::kBuyQueueTitle, "买盘经纪");
  askTitleLabel_ = titleLabel(detailsstyle::kAskQueueTitle, "卖盘经纪");
  tickerView_->addSubview(buyTitlelabel_);
  tickerView_->addSubview(askTitleLabel_);
  buyTableView_ = brokerTable(detailsstyle::kBuyTable, detailsstyle::kBuyQueueBackground);
  askTableView_ = brokerTable(detailsstyle::kAskTable, detailsstyle::kAskQueueBackground);
  for (const auto& table : {buyTableView_, askTableView_}) {
    table->setDataSource(this);
    tickerView_->addSubview(table);
  }
  root.addSubview(tickerView_);
}

// The order matters. The view is loaded first so the tables exist, the old observations go before
// the stock they watch is released, and stock_ is set before observing begins. Setting the same
// stock again does nothing.
void JWTickerController::setStock(std::shared_ptr<JQStock> stock) {
  if (stock == stock_) return;
  if (stock) view();  // the views the stock goes to
  observations_.clear();
  stock_ = std::move(stock);
  if (stock_) {
    for (const bool ask : {true, false}) {
      // The Initial option reports the present value at once, so issuersChanged runs for both
      // sides here and fills the tables without waiting for the next change.
      observations_.push_back(stock_->observe(
          platform::keyPath(JQStock::kIssuerDataKey, ask ? JQHandicapData<JQIssuerBroker>::kAskArrayKey
                                                         : JQHandicapData<JQIssuerBroker>::kBuyArrayKey),
          platform::ObservingOptions::Initial | platform::ObservingOptions::New,
          [this, ask](const auto&) { issuersChanged(ask); }));
    }
  }
  if (spriteView_) spriteView_->updateSpriteViewWithStock(stock_, 8);
  if (strengthView_) strengthView_->setStock(stock_);
}

void JWTickerController::issuersChanged(bool ask) {
  const auto& holder = stock_ ? stock_->issuerData() : nullptr;
  // Stays empty when the stock has no issuer data, so the rows of that side disappear instead of
  // showing old brokers.
  Issuers entries;
  if (holder) entries = ask ? holder->askArray() : holder->buyArray();
  (ask ? askIssuers_ : buyIssuers_) = std::move(entries);
  // Reloaded only after the list is stored, since the table takes its row count from it. The table
  // is still null if the view hasn't been loaded.
  if (auto& table = ask ? askTableView_ : buyTableView_) table->reloadData();
}

void JWTickerController::setScrollEnable(bool enable) {
  // Forces the view to load; both tables are null until then.
  view();
  buyTableView_->setScrollEnabled(enable);
  askTableView_->setScrollEnabled(enable);
}

void JWTickerController::handleExchangeSpriteStateButton() {
  view();
  // The state before the tap. When it is true the tap leads to ten levels: ten-level titles, the
  // long sprite frame and the short ticker frame.
  const bool five = spriteView_->isFive();
  exChangeSpriteStateButton_->setImage(Image::named(five ? quoteartwork::kSpriteUnfold : quoteartwork::kSpriteContrace),
                                       ControlStateNormal);
  buySpriteTitleLabel_->setText(localized(five ? "买盘十档" : "买盘五档"));
  askSpriteTitleLabel_->setText(localized(five ? "卖盘十档" : "卖盘五档"));
  std::weak_ptr<ViewController> weak = weak_from_this();
  Animator::animate(
      detailsstyle::kSwitchDuration,
      [this, five] {
        spriteView_->setFrame(five ? detailsstyle::kSpriteLongFrame : detailsstyle::kSpriteShortFrame);
        tickerView_->setFrame(five ? detailsstyle::kTickerShortFrame : detailsstyle::kTickerLongFrame);
      },
      [weak, five](bool) {
        // The controller may be gone when the animation ends, so the completion holds it weakly.
        auto self = std::static_pointer_cast<JWTickerController>(weak.lock());
        if (!self) return;
        // The level count flips only once the frames have moved. isFive() on the next line is
        // therefore the new state: a tap at five levels makes it false and picks the table height
        // for ten.
        self->spriteView_->setFive(!five);
        const double height = self->spriteView_->isFive() ? detailsstyle::kTableHeightFor5 : detailsstyle::kTableHeightFor10;
        setHeight(*self->buyTableView_, height);
        // Copies the height the buy table ended up with, keeping both tables equal.
        setHeight(*self->askTableView_, self->buyTableView_->frame().height());
      });
}

// Tells the two tables apart by address. Any other table gives null, which counts as zero rows.
const JWTickerController::Issuers* JWTickerController::issuersFor(const TableView& table) const {
  if (&table == buyTableView_.get()) return &buyIssuers_;
  if (&table == askTableView_.get()) return &askIssuers_;
  return nullptr;
}

int JWTickerController::numberOfRowsInSection(TableView& table, int) {
  const Issuers* issuers = issuersFor(table);
  return issuers ? static_cast<int>(issuers->size()) : 0;
}

std::shared_ptr<TableViewCell> JWTickerController::cellForRowAtIndexPath(TableView& table, IndexPath indexPath) {
  const Issuers* issuers = issuersFor(table);
  const char* identifier = issuers == &buyIssuers_ ? "BuyIssuerCell" : "AskIssuerCell";
  // Each side has its own reuse identifier, so cells aren't exchanged between the buy and ask
  // tables.
  auto cell = std::dynamic_pointer_cast<JWIssuerCell>(table.dequeueReusableCellWithIdentifier(identifier));
  if (!cell) cell = std::make_shared<JWIssuerCell>(identifier);
  const bool inRange = issuers && indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < issuers->size();
  // Set in both cases, so a reused cell doesn't keep the broker of its former row; a row outside
  // the list gets a null broker but still a cell.
  cell->setIssuerID(inRange ? (*issuers)[static_cast<std::size_t>(indexPath.row)] : nullptr);
  return cell;
}
