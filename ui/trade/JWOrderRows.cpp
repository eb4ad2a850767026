/*
 * Builds, frames and fills the parts that order and execution rows have in common, and sorts their
 * lists. A cell calls buildRow once and keeps the RowLabels it returns, then passes them to
 * layoutRow whenever its width changes. The side columns are optional, and their null pointers are
 * what tells layoutRow to skip them. Dates go through formatters shared by all rows.
 */
#include "ui/trade/JWOrderRows.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/JQDateFormatter.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQTrade.h"
#include "ui/kit/JWTableViewCell.h"
#include "ui/trade/JWOrdersMetrics.h"
#include "ui/uikit/Font.h"

using namespace uikit;

namespace jworders {

std::shared_ptr<Label> rowLabel(View* parent, double size, const Color& color, TextAlignment alignment,
                                const Rect& frame) {
  auto label = std::make_shared<Label>(frame);
  label->setFont(Font::systemFont(size));
  label->setTextColor(color);
  label->setBackgroundColor(Color::clear());
  label->setTextAlignment(alignment);
  parent->addSubview(label);
  return label;
}

// Without sideColumns the four side labels stay null, so callers must not touch them.
RowLabels buildRow(TableViewCell& cell, bool sideColumns) {
  RowLabels row;
  cell.setBackgroundColor(Color::clear());
  cell.setSelectionStyle(TableViewCellSelectionStyle::None);
  row.background = std::make_shared<JWTableCellBackgroundView>(cell.bounds());
  row.background->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  cell.setBackgroundView(row.background);
  View* content = cell.contentView();
  row.name = rowLabel(content, 14, nameColor(), TextAlignment::Left);
  row.name->setAdjustsFontSizeToFitWidth(true);
  // The 14-point name may shrink to 9.8 points before it is cut.
  row.name->setMinimumScaleFactor(kNameMinimumScale);
  row.code = rowLabel(content, 11, greyText(), TextAlignment::Left);
  if (sideColumns) {
    row.direction = rowLabel(content, 14, buyColor(), TextAlignment::Center);
    row.directionNote = rowLabel(content, 11, greyText(), TextAlignment::Center);
    row.quantity = rowLabel(content, 14, Color::whiteColor(), TextAlignment::Right);
    row.quantityNote = rowLabel(content, 11, greyText(), TextAlignment::Right);
  }
  return row;
}

void layoutRow(const RowLabels& row, double w) {
  // At a width of 320 the columns begin at 96, 166.4 and 243.2. The name is then 88 wide, and the
  // quantity ends at 235.2, 8 short of the fourth column.
  const double c2 = w * kColumn2, c3 = w * kColumn3, c4 = w * kColumn4;
  row.name->setFrame({6, 4, c2 - 8, 20});
  row.code->setFrame({6, 24, c2 - 8, 16});
  // buildRow makes the side labels all together or not at all, so testing one is enough.
  if (!row.direction) return;
  row.direction->setFrame({c2, 4, c3 - c2, 20});
  // The note reaches 4 past its column on both sides, which gives its text more room and keeps it
  // centred under the direction.
  row.directionNote->setFrame({c2 - 4, 24, c3 - c2 + 8, 16});
  row.quantity->setFrame({c3, 4, c4 - c3 - 8, 20});
  row.quantityNote->setFrame({c3, 24, c4 - c3 - 8, 16});
}

const JQDateFormatter& rowDateFormatter(bool us, bool time) {
  // The formatters are made once and never freed, so the returned references stay valid. Each zone
  // and pattern has its own, as a shared one would need its pattern switched between calls.
  static const auto make = [](JQDateFormatter* f, const char* pattern) {
    f->setDateFormat(pattern);
    return f;
  };
  static const JQDateFormatter* hkDate = make(new JQHKTDateFormatter, "MM/dd");
  static const JQDateFormatter* hkTime = make(new JQHKTDateFormatter, "HH:mm");
  static const JQDateFormatter* usDate = make(new JQUSTDateFormatter, "MM/dd");
  static const JQDateFormatter* usTime = make(new JQUSTDateFormatter, "HH:mm");
  if (us) return time ? *usTime : *usDate;
  return time ? *hkTime : *hkDate;
}

void showRowDate(Label& day, Label& time, const std::optional<double>& when, bool us) {
  if (!when) {
    day.setText("-");
    time.setText("-");
    return;
  }
  // Drops any fraction of a second; the day and the time are then both taken from the same value.
  const auto seconds = static_cast<int64_t>(*when);
  day.setText(rowDateFormatter(us, false).stringFromDate(seconds));
  time.setText(rowDateFormatter(us, true).stringFromDate(seconds));
}

namespace {

// A negative compareDateDesc puts the left entry first. With a null, an older and a newer entry,
// the result is newer, older, null; two nulls compare as equal, so neither goes before the other.
template <class T>
void sortByDate(std::vector<std::shared_ptr<T>>& list) {
  // A missing entry counts as the oldest, which keeps the ordering strict.
  std::stable_sort(list.begin(), list.end(),
                   [](const auto& a, const auto& b) { return a && (!b || a->compareDateDesc(*b) < 0); });
}

}  // namespace

void sortNewestFirst(std::vector<std::shared_ptr<JQOrder>>& orders) { sortByDate(orders); }

void sortNewestFirst(std::vector<std::shared_ptr<JQTrade>>& trades) { sortByDate(trades); }

}  // namespace jworders
