/*
 * Draws one news row, a headline cut by character width above a Hong Kong time, both worked out
 * from the held item at drawing time. drawRect asks titleText and timeText, which go through the
 * static helpers and give empty text while there is no item. Setting another item only marks the
 * row for redrawing.
 */
#include "ui/quote/JWNewsTableViewCell.h"

#include <cmath>

#include "engine/core/JQDateFormatter.h"
#include "engine/quote/JQStockInfoItem.h"
#include "ui/quote/QuoteStyle.h"

using namespace uikit;
namespace newsstyle = quotestyle::news;

namespace {

// The next code point of UTF-8 text at `at`, and how many bytes it takes; a
// malformed byte counts as one character of its own.
char32_t nextCodePoint(const std::string& s, std::size_t at, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t extra = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return lead;
  }
  if (at + extra >= s.size()) return lead;
  // Each following byte adds six bits: E4 BA A4 starts at 4, becomes 0x13A, then 0x4EA4, with
  // length 3. A byte that is no continuation leaves length at 1, so the caller steps on by one
  // byte.
  for (std::size_t i = 1; i <= extra; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return lead;
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  length = extra + 1;
  return cp;
}

// One formatter for every row, made by the first.
const JQDateFormatter& timeFormatter() {
  static const JQHKTDateFormatter* formatter = [] {
    auto* f = new JQHKTDateFormatter;
    f->setDateFormat("yyyy-MM-dd HH:mm");
    return f;
  }();
  return *formatter;
}

}  // namespace

JWNewsTableViewCell::JWNewsTableViewCell(std::string reuseIdentifier) : JWAnoleTableViewCell(std::move(reuseIdentifier)) {
  setBackgroundColor(Color::clear());
  setSelectionStyle(TableViewCellSelectionStyle::None);
}

void JWNewsTableViewCell::setNewsItem(std::shared_ptr<JQStockInfoNewsItem> item) {
  // Compared by pointer, so giving the same item again redraws nothing, even if its contents have
  // changed.
  if (item == newsItem_) return;
  newsItem_ = std::move(item);
  setNeedsDisplay();
}

std::string JWNewsTableViewCell::shortenedTitle(const std::string& title) {
  int units = 0;
  for (std::size_t at = 0; at < title.size();) {
    std::size_t length = 1;
    const char32_t cp = nextCodePoint(title, at, length);
    units += cp >= 0x4E00 && cp <= 0x9DFF ? 2 : 1;
    // The character that reaches the limit is dropped along with the rest; `at` is where it
    // starts, so the cut falls between characters.
    if (units >= newsstyle::kTitleWidthUnits) return title.substr(0, at) + "...";
    at += length;
  }
  return title;
}

std::string JWNewsTableViewCell::timeTextForDate(double unixSeconds) {
  // Rounds down, so -0.5 becomes -1 where a bare cast would give 0.
  return timeFormatter().stringFromDate(static_cast<int64_t>(std::floor(unixSeconds)));
}

std::string JWNewsTableViewCell::titleText() const { return newsItem_ ? shortenedTitle(newsItem_->title()) : ""; }
std::string JWNewsTableViewCell::timeText() const { return newsItem_ ? timeTextForDate(newsItem_->date()) : ""; }

void JWNewsTableViewCell::drawRect(GraphicsContext& context, const Rect& rect) {
  JWAnoleTableViewCell::drawRect(context, rect);
  if (!newsItem_) return;
  const Rect b = bounds();
  TextStyle title;
  title.font = newsstyle::kTitleFont;
  title.color = newsstyle::kTitle;
  title.lineBreak = LineBreakMode::Clip;
  context.save();
  const Rect titleBox{b.x() + 10, b.y() + 5, b.width() - 30, 15};
  // The clip runs 2 points past the box above and below, from y 3 to 22 for bounds at 0. restore()
  // lifts it before the time is drawn.
  context.clipToRect({titleBox.x(), titleBox.y() - 2, titleBox.width(), titleBox.height() + 4});
  context.drawText(titleText(), titleBox, title);
  context.restore();
  TextStyle time;
  time.font = newsstyle::kTimeFont;
  time.color = newsstyle::kTime;
  context.drawText(timeText(), {12, 25, b.width() - 24, 16}, time);
}
