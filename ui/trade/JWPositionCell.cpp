/*
 * Draws one holding as a table row, and the column header above it, on shared column positions. A
 * row is fed by observation: giving it a position drops the old observations, then subscribes to
 * the figures, and each change comes back through one method that rewrites the label concerned.
 * The placeholder row is built with the same labels but has no position to observe. Labels and
 * callbacks belong to the cell, so the observations have to end before the cell does.
 */
#include "ui/trade/JWPositionCell.h"

#include "engine/core/JQAdditions.h"
#include "engine/core/JQPosition.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/trade/PositionStyle.h"
#include "ui/trade/PositionTexts.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Localization.h"

using namespace uikit;

namespace {

// Column frames of a row and of the header: name over code, held over
// price, sellable over cost, profit, and the sell button at the right. The
// widths follow the longest texts of their forms: a cost with five decimals,
// a profit up to 9,998.99999.
constexpr double kPositionNameX = 8, kPositionNameW = 84;
// The columns leave 2 points between them: held ends at 94 + 56 = 150 and sellable starts at 152,
// profit starts at 220 after 218, and the button starts at 284 after 282. It ends at 316 of the
// 320 wide row, so widening one column means moving those to its right.
constexpr double kPositionHeldX = 94, kPositionHeldW = 56;
constexpr double kPositionSellableX = 152, kPositionSellableW = 66;
constexpr double kPositionProfitX = 220, kPositionProfitW = 62;
constexpr double kPositionSellX = 284, kPositionSellW = 32;
// How far the figures may shrink to stay in their columns.
constexpr double kPositionPriceMinimumScale = 0.75, kPositionProfitMinimumScale = 0.55;

// The label is both added to the parent and returned, so the caller can keep it and change its
// text later.
std::shared_ptr<Label> positionCellLabel(View& parent, const Rect& frame, const Font& font, const Color& color,
                                         TextAlignment alignment = TextAlignment::Left) {
  auto label = std::make_shared<Label>(frame);
  label->setFont(font);
  label->setTextColor(color);
  label->setTextAlignment(alignment);
  label->setBackgroundColor(Color::clear());
  parent.addSubview(label);
  return label;
}

}  // namespace

JWPositionCell::JWPositionCell(std::string reuseIdentifier) : TableViewCell(std::move(reuseIdentifier)) {
  setFrame({0, 0, 320, kHeight});
  setBackgroundColor(Color::clear());
  background_ = std::make_shared<JWTableCellBackgroundView>(bounds());
  background_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  setBackgroundView(background_);
  setSelectionStyle(TableViewCellSelectionStyle::None);
  View& content = *contentView();
  const Font bold = Font::fontWithName("Helvetica-Bold", 15);
  const Font small = Font::fontWithName("STHeitiTC-Medium", 12);
  name_ = positionCellLabel(content, {kPositionNameX, 3, kPositionNameW, 20}, bold, positionstyle::kStockName);
  name_->setAdjustsFontSizeToFitWidth(true);
  // A long name shrinks from 15 points down to 10.5 before it no longer fits.
  name_->setMinimumScaleFactor(0.7);
  code_ = positionCellLabel(content, {kPositionNameX, 24, kPositionNameW, 16}, small, positionstyle::kAccountCaption);
  quantity_ = positionCellLabel(content, {kPositionHeldX, 3, kPositionHeldW, 20}, bold, positionstyle::kNeutral,
                                TextAlignment::Right);
  price_ = positionCellLabel(content, {kPositionHeldX, 24, kPositionHeldW, 16}, small, positionstyle::kAccountCaption,
                             TextAlignment::Right);
  price_->setAdjustsFontSizeToFitWidth(true);
  // At 0.75 the 12 point price may go down to 9 points; the profit's 0.55 lets its 15 points go
  // down to 8.25.
  price_->setMinimumScaleFactor(kPositionPriceMinimumScale);
  tradeable_ = positionCellLabel(content, {kPositionSellableX, 3, kPositionSellableW, 20}, bold,
                                 positionstyle::kNeutral, TextAlignment::Right);
  cost_ = positionCellLabel(content, {kPositionSellableX, 24, kPositionSellableW, 16}, small,
                            positionstyle::kAccountCaption, TextAlignment::Right);
  cost_->setAdjustsFontSizeToFitWidth(true);
  cost_->setMinimumScaleFactor(kPositionPriceMinimumScale);
  profit_ = positionCellLabel(content, {kPositionProfitX, 12, kPositionProfitW, 20}, bold, positionstyle::kNeutral,
                              TextAlignment::Right);
  profit_->setAdjustsFontSizeToFitWidth(true);
  profit_->setMinimumScaleFactor(kPositionProfitMinimumScale);
  placeHolder_ = positionCellLabel(content, {0, 12, 320, 20}, Font::systemFont(14), positionstyle::kCaption,
                                   TextAlignment::Center);
  sell_ = std::make_shared<Button>(Rect{kPositionSellX, 8, kPositionSellW, 28});
  sell_->setTitle(localized("卖出"), ControlStateNormal);
  sell_->setTitleColor(positionstyle::kSell, ControlStateNormal);
  sell_->titleLabel()->setFont(Font::boldSystemFont(13));
  sell_->setHidden(true);
  // Handler and position are read at the tap, not when the button is made, so a reused row sells
  // the holding it shows now.
  sell_->addTarget(
      [this](Control&) {
        if (sellHandler_ && position_) sellHandler_(position_);
      },
      ControlEventTouchUpInside);
  content.addSubview(sell_);
}

// The observers hold a bare this. Passing null clears their tokens before the labels they write to
// are destroyed.
JWPositionCell::~JWPositionCell() { setPosition(nullptr); }

void JWPositionCell::setSellHandler(std::function<void(const std::shared_ptr<JQPosition>&)> handler) {
  sellHandler_ = std::move(handler);
  // Both setters work out the button's visibility from handler and position together, so they may
  // be called in either order.
  sell_->setHidden(!sellHandler_ || !position_);
}

void JWPositionCell::setPosition(std::shared_ptr<JQPosition> position) {
  // The comparison is by object, not by content: the same object keeps its running observations,
  // while another object with equal figures is observed afresh.
  if (position == position_) return;
  // The old observations go first, since their callback reads position_ and would otherwise find
  // the new holding behind an old change.
  tokens_.clear();
  position_ = std::move(position);
  sell_->setHidden(!sellHandler_ || !position_);
  // A null position stops here with no observations, which is the state of the placeholder row.
  if (!position_) return;
  name_->setText(position_->name());
  code_->setText(position_->symbol());
  for (const char* key : {JQPosition::kQuantityKey, JQPosition::kPriceKey, JQPosition::kQuantityTradeableKey,
                          JQPosition::kCostPriceKey, JQPosition::kProfitKey})
    tokens_.push_back(position_->observe(key, platform::ObservingOptions::Initial | platform::ObservingOptions::New,
                                         [this](const platform::ObservedChange& change) { keyPathChanged(change.keyPath); }));
}

void JWPositionCell::keyPathChanged(const std::string& keyPath) {
  // No null check is needed: the callbacks are registered after position_ is set, and their tokens
  // are cleared before it is replaced.
  const JQPosition& p = *position_;
  if (keyPath == JQPosition::kQuantityKey) {
    quantity_->setText(jwKMBString(p.quantity()));
  } else if (keyPath == JQPosition::kPriceKey) {
    price_->setText("@" + jwFiveZeroMiniTwoFractionString(p.price()));
  } else if (keyPath == JQPosition::kQuantityTradeableKey) {
    tradeable_->setText(jwKMBString(p.quantityTradeable()));
  } else if (keyPath == JQPosition::kCostPriceKey) {
    cost_->setText("@" + jwFiveZeroAutoFractionString(p.costPrice()));
  } else if (keyPath == JQPosition::kProfitKey) {
    profit_->setText(positiontexts::rowProfitText(p.profit()));
    // The narrowing to float serves the colour alone; the text above is made from the full value.
    profit_->setTextColor(JWPhoneTheme::colorForValue(static_cast<float>(p.profit())));
    tradeable_->setText(jwKMBString(p.quantityTradeable()));
  }
}

void JWPositionCell::setHighlighted(bool highlighted, bool animated) {
  TableViewCell::setHighlighted(highlighted, animated);
  // The background view is told separately and then redrawn, because it is the cell's own view
  // with its own highlighted state.
  background_->setHighlighted(highlighted);
  background_->setNeedsDisplay();
}

// The row never shows a selected state.
void JWPositionCell::setSelected(bool, bool animated) { TableViewCell::setSelected(false, animated); }

JWPositionHeaderCell::JWPositionHeaderCell() : TableViewCell(kHeaderCell) {
  setFrame({0, 0, 320, kHeight});
  setBackgroundView(std::make_shared<ImageView>(Image::named("title_bg.png").stretchableImage(5, 5)));
  setSelectionStyle(TableViewCellSelectionStyle::None);
  View& content = *contentView();
  const Font font = Font::boldSystemFont(12);
  // The headings use the rows' column constants and, past the first, the same right alignment, so
  // they stay above their figures when a column moves.
  position_ = positionCellLabel(content, {kPositionNameX, 5, kPositionNameW, 20}, font, positionstyle::kLightText);
  position_->setText(localized("持仓股票"));
  quantity_ = positionCellLabel(content, {kPositionHeldX, 5, kPositionHeldW, 20}, font, positionstyle::kLightText,
                                TextAlignment::Right);
  quantity_->setText(localized("持有/现价"));
  tradeable_ = positionCellLabel(content, {kPositionSellableX, 5, kPositionSellableW, 20}, font,
                                 positionstyle::kLightText, TextAlignment::Right);
  tradeable_->setText(localized("可卖/成本价"));
  profit_ = positionCellLabel(content, {kPositionProfitX, 5, kPositionProfitW, 20}, font, positionstyle::kLightText,
                              TextAlignment::Right);
  profit_->setText(localized("盈亏"));
}

void JWPositionHeaderCell::setIsHKAccount(bool isHKAccount) {
  // Replaces the general heading set in the constructor; false gives the US heading.
  position_->setText(localized(isHKAccount ? "港股持仓" : "美股持仓"));
}
