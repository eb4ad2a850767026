/*
 * Draws a search result's code and name with the matched part in another colour, and builds the
 * row's add button or its "already added" label. updateStock stores the stock and the search text
 * and asks for a redraw; drawRect then passes each text to drawString, which splits it with
 * JWSearchHighlight and draws the pieces side by side. A tap on the add button goes to the
 * delegate with the row and its stock.
 */
#include "ui/quote/JWSearchStockCell.h"

#include <algorithm>

#include "engine/core/JQStock.h"
#include "ui/quote/QuoteArtwork.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Localization.h"

using namespace uikit;
namespace searchstyle = quotestyle::search;

namespace {

// Bytes outside a to z come back unchanged, whatever the locale, so the bytes of a UTF-8 character
// are left whole.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

JWSearchHighlight JWSearchHighlight::of(const std::string& text, const std::string& searchString) {
  // An empty search text would otherwise match at position 0, and one longer than the text cannot
  // match.
  if (searchString.empty() || searchString.size() > text.size()) return {text, {}, {}};
  // Only ASCII letters fold, so positions in the text are positions in the
  // comparison too; a UTF-8 search text can only match whole characters.
  const auto it = std::search(text.begin(), text.end(), searchString.begin(), searchString.end(),
                              [](char a, char b) { return upper(a) == upper(b); });
  if (it == text.end()) return {text, {}, {}};
  const std::size_t p = static_cast<std::size_t>(it - text.begin());
  const std::size_t n = std::min(searchString.size(), text.size() - p);
  // For "ABCDE" and "cd" the match is at 2 with length 2, giving "AB", "CD" and "E". The three
  // pieces joined are always the original text.
  return {text.substr(0, p), text.substr(p, n), text.substr(p + n)};
}

JWSearchStockCell::JWSearchStockCell(std::string reuseIdentifier) : JWAnoleTableViewCell(std::move(reuseIdentifier)) {
  // The artwork is registered before the add button looks up its image by name.
  quoteartwork::registerQuoteArtwork();
  setSelectionStyle(TableViewCellSelectionStyle::None);
  setBackgroundColor(Color::clear());
  // this-> is needed: the parameter of the same name hides the method and has already been moved
  // from. An identifier other than "HadAddCell" gets the add button.
  if (this->reuseIdentifier() == kHadAddIdentifier) {
    hadAddLabel_ = std::make_shared<Label>(searchstyle::kHadAddLabel);
    hadAddLabel_->setBackgroundColor(Color::clear());
    hadAddLabel_->setTextColor(searchstyle::kHadAdd);
    hadAddLabel_->setFont(searchstyle::kHadAddFont);
    hadAddLabel_->setText(localized("已添加"));
    contentView()->addSubview(hadAddLabel_);
  } else {
    addButton_ = std::make_shared<Button>(searchstyle::kAddButton);
    addButton_->setImage(Image::named(quoteartwork::kSearchAdd), ControlStateNormal);
    addButton_->addTarget([this](Control&) { onAddButton(); }, ControlEventTouchUpInside);
    // In the content view, which lies over the row's own subviews: a button
    // beside it would never see its taps.
    contentView()->addSubview(addButton_);
  }
}

void JWSearchStockCell::updateStock(std::shared_ptr<JQStock> stock, const std::string& searchString) {
  if (stock != stock_) stock_ = std::move(stock);
  if (searchString != searchString_) searchString_ = searchString;
  // Redraws even for the same stock and text, because the stock object may have changed since the
  // last drawing.
  setNeedsDisplay();
}

std::string JWSearchStockCell::codeText(const JQStock& stock) {
  // The suffix is part of the text that is searched, so typing "hk" highlights it on a code of
  // market type 0.
  return stock.stockMarketType() == 0 ? stock.code() + ".HK" : stock.code();
}

void JWSearchStockCell::onAddButton() {
  // Without a delegate or a stock the tap does nothing.
  if (delegate_ && stock_) delegate_->searchCell(*this, stock_);
}

void JWSearchStockCell::drawRect(GraphicsContext& context, const Rect& rect) {
  JWAnoleTableViewCell::drawRect(context, rect);
  if (!stock_) return;
  // Takes the text margin off both top and bottom; a row too short for them gets a height of 0,
  // not a negative one.
  const double height = std::max(0.0, bounds().height() - 2 * searchstyle::kTextY);
  drawString(context, codeText(*stock_), {searchstyle::kCodeX, searchstyle::kTextY, searchstyle::kCodeWidth, height}, searchstyle::kFont);
  drawString(context, stock_->name(), {searchstyle::kNameX, searchstyle::kTextY, searchstyle::kNameWidth, height}, searchstyle::kFont);
}

void JWSearchStockCell::drawString(GraphicsContext& context, const std::string& text, Rect rect, const Font& font) {
  const JWSearchHighlight pieces = JWSearchHighlight::of(text, searchString_);
  TextStyle base;
  base.font = font;
  base.color = searchstyle::kBase;
  base.lineBreak = LineBreakMode::TruncateTail;
  // Moves the left edge past a drawn piece and narrows what remains. With 100 points and pieces
  // 30, 20 and 60 wide, the match starts at 30 with 70 left and the last piece at 50 with 50 left,
  // where it is truncated. The cap at the remaining width keeps the width from going below 0.
  const auto advance = [&](const std::string& piece) {
    const double w = std::min(rect.width(), font.sizeOfText(piece).width);
    rect.origin.x += w;
    rect.size.width -= w;
  };
  if (!pieces.before.empty()) {
    context.drawText(pieces.before, rect, base);
    advance(pieces.before);
  }
  // With no match the whole text was in the first piece. A first piece that used up the width
  // leaves no room for the rest.
  if (pieces.match.empty() || rect.width() <= 0) return;
  TextStyle match = base;
  match.color = searchstyle::kMatch;
  context.drawText(pieces.match, rect, match);
  advance(pieces.match);
  if (!pieces.after.empty() && rect.width() > 0) context.drawText(pieces.after, rect, base);
}

// A fixed title row: it holds no stock and needs no update after construction.
JWSearchHistoryHeaderCell::JWSearchHistoryHeaderCell() : TableViewCell(kIdentifier) {
  setSelectionStyle(TableViewCellSelectionStyle::None);
  setBackgroundColor(Color::clear());
  titleLabel_ = std::make_shared<Label>(searchstyle::kHeaderTitle);
  titleLabel_->setBackgroundColor(Color::clear());
  titleLabel_->setFont(searchstyle::kHeaderFont);
  titleLabel_->setTextColor(searchstyle::kBase);
  titleLabel_->setText(localized("以下是历史搜索记录"));
  contentView()->addSubview(titleLabel_);
}
