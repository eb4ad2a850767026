#pragma once

// Pieces the order and execution rows share.

#include <memory>
#include <optional>
#include <vector>

#include "ui/uikit/Color.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/TableViewCell.h"

class JQDateFormatter;
class JQOrder;
class JQTrade;
class JWTableCellBackgroundView;

namespace jworders {

// A clear label of the given font size, colour and alignment, added to `parent`.
std::shared_ptr<uikit::Label> rowLabel(uikit::View* parent, double size, const uikit::Color& color,
                                       uikit::TextAlignment alignment, const uikit::Rect& frame = {});
// What every order, execution and conditional-order row stands on.
struct RowLabels {
  std::shared_ptr<JWTableCellBackgroundView> background;
  // The first column: the stock's name, shrinking to fit, over its code.
  std::shared_ptr<uikit::Label> name, code;
  // The side columns, where asked for: the direction over its note, the
  // quantity over its detail.
  std::shared_ptr<uikit::Label> direction, directionNote, quantity, quantityNote;
};
// Makes `cell` a list row (clear, no selection highlight, the lists' row
// background) and adds its labels to the cell's content, in that order.
RowLabels buildRow(uikit::TableViewCell& cell, bool sideColumns);
// Frames the first column and the side columns of a row `width` wide.
void layoutRow(const RowLabels& row, double width);
// The rows' day ("MM/dd") or time ("HH:mm") in the market's own zone; main thread.
const JQDateFormatter& rowDateFormatter(bool us, bool time);
// The row's day ("MM/dd") and time ("HH:mm") in the market's own zone, or
// "-" in each without a time.
void showRowDate(uikit::Label& day, uikit::Label& time, const std::optional<double>& when, bool us);
// Every order and execution list shows the newest first, however the list
// came (a day's download, a push, a history page); equal times keep their order.
void sortNewestFirst(std::vector<std::shared_ptr<JQOrder>>& orders);
void sortNewestFirst(std::vector<std::shared_ptr<JQTrade>>& trades);

}  // namespace jworders
