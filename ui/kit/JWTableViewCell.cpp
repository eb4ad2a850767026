/*
 * Draws flat list rows by hand: the touch and selection overrides ask for a redraw, and drawRect
 * then picks a fill and hands it to the shared drawRow. The cell constructors go through one
 * helper that turns off the toolkit's own background and selection look, so the drawn fill is what
 * shows. The row variants differ in what counts as active and in whether they have a hairline. The
 * no-data and load-failed rows are one styled cell with different texts, either new or taken from
 * a table's pool.
 */
#include "ui/kit/JWTableViewCell.h"

#include <typeinfo>

#include "ui/kit/JWControlsArtwork.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Palette.h"

using namespace uikit;

namespace jwcell {

Color rowFill() { return palette::kScreenBackground; }
Color activeFill() { return palette::kActiveRowFill; }
Color hairlineColor() { return palette::kHairline; }

// The fill goes first because the line is painted over it, inside the row: with bounds of 44
// points from y 0 the line covers 43.5 to 44.
void drawRow(GraphicsContext& context, const Rect& bounds, const Color& fill, bool hairline) {
  context.setFillColor(fill);
  context.fillRect(bounds);
  if (!hairline) return;
  context.setFillColor(hairlineColor());
  context.fillRect({bounds.x(), bounds.maxY() - kHairline, bounds.width(), kHairline});
}

void setHeaderCellBackgroundImageAndTitle(TableViewCell& cell) {
  jwartwork::registerControlsArtwork();
  cell.setBackgroundView(std::make_shared<ImageView>(Image::named("title_bg.png").stretchableImage(5, 5)));
  for (const auto& child : cell.contentView()->subviews()) {
    View& view = *child;
    // typeid compares the exact class, so a label of a derived class keeps its own look. Only
    // direct children of the content view are visited.
    if (typeid(view) != typeid(Label)) continue;  // plain labels only
    auto& label = static_cast<Label&>(view);
    label.setFont(Font::fontWithName("Helvetica-Bold", 16));
    label.setTextColor(palette::kLabelGrey);
  }
}

}  // namespace jwcell

namespace {

// The drawn rows show their state in their own fill.
void drawnRow(TableViewCell& cell) {
  cell.setBackgroundColor(Color::clear());
  cell.setSelectionStyle(TableViewCellSelectionStyle::None);
}

}  // namespace

JWTableCellBackgroundView::JWTableCellBackgroundView(const Rect& frame) : View(frame) {}

void JWTableCellBackgroundView::drawRect(GraphicsContext& context, const Rect&) {
  jwcell::drawRow(context, bounds(), highlighted_ ? jwcell::activeFill() : jwcell::rowFill(), true);
}

JWTableViewCell::JWTableViewCell(std::string reuseIdentifier) : TableViewCell(std::move(reuseIdentifier)) {
  drawnRow(*this);
}

std::shared_ptr<JWTableViewCell> JWTableViewCell::noDataCell() {
  return noDataStyle(std::make_shared<JWTableViewCell>());
}

std::shared_ptr<JWTableViewCell> JWTableViewCell::noDataCell(TableView& table, const std::string& identifier) {
  // The cast gives null both for an empty pool and for a pooled cell of another class. Either way
  // a new row is made with the same identifier, so that it can be pooled under it later.
  if (auto cell = std::dynamic_pointer_cast<JWTableViewCell>(table.dequeueReusableCellWithIdentifier(identifier)))
    return noDataStyle(std::move(cell));
  return noDataStyle(std::make_shared<JWTableViewCell>(identifier));
}

// Reused rows are styled again too, since loadFailedCell shares the default pool: a row that last
// told of a failed load must get the no-data text back.
std::shared_ptr<JWTableViewCell> JWTableViewCell::noDataStyle(std::shared_ptr<JWTableViewCell> cell) {
  Label* label = cell->textLabel();
  label->setText(localized("暂无相关数据"));
  label->setTextColor(palette::kValueSilver);
  label->setTextAlignment(TextAlignment::Center);
  label->setFont(Font::fontWithName("STHeitiTC-Medium", 14));
  label->setBackgroundColor(Color::clear());
  return cell;
}

std::shared_ptr<JWTableViewCell> JWTableViewCell::loadFailedCell() {
  auto cell = noDataCell();
  // Must follow noDataCell, whose styling writes the no-data text; the rest of the look stays.
  cell->textLabel()->setText(localized(kLoadFailedText));
  return cell;
}

std::shared_ptr<JWTableViewCell> JWTableViewCell::loadFailedCell(TableView& table) {
  auto cell = noDataCell(table);
  cell->textLabel()->setText(localized(kLoadFailedText));
  return cell;
}

void JWTableViewCell::drawRect(GraphicsContext& context, const Rect&) {
  jwcell::drawRow(context, bounds(), jwcell::rowFill(), true);
}

void JWTableViewCell::layoutSubviews() {
  Label* label = textLabel();  // made before the toolkit's layout places it
  TableViewCell::layoutSubviews();
  const Rect b = bounds();
  View* content = contentView();
  const Rect c = content->frame();
  // Takes back any sideways shift or narrowing from the base layout but keeps its vertical
  // placement.
  content->setFrame({0, c.y(), b.width(), c.height()});
  // The content keeps the full width in editing mode, with no reorder grip
  // over its right end (the toolkit shows one only while editing a movable row).
  if (isEditing() && showsReorderControl()) reorderControl()->setHidden(true);
  // Measured from the whole row, so a row of 320 by 44 gives (160, 22). It comes after the base
  // layout, which would otherwise place the label again.
  label->setCenter({b.midX(), b.midY()});
}

JWAnoleTableViewCell::JWAnoleTableViewCell(std::string reuseIdentifier) : TableViewCell(std::move(reuseIdentifier)) {
  drawnRow(*this);
}

void JWAnoleTableViewCell::setHighlighted(bool highlighted, bool animated) {
  // The base call records the state that drawRect reads. With the toolkit's selection look off,
  // the old fill would stay without the redraw request.
  TableViewCell::setHighlighted(highlighted, animated);
  setNeedsDisplay();
}

void JWAnoleTableViewCell::setSelected(bool selected, bool animated) {
  TableViewCell::setSelected(selected, animated);
  setNeedsDisplay();
}

void JWAnoleTableViewCell::drawRect(GraphicsContext& context, const Rect&) {
  const Rect b = bounds();
  // The height limit is exclusive: an idle row of 70 points gets the plain fill, one of 71 the
  // active fill.
  const bool active = isSelected() || isHighlighted() || b.height() > jwcell::kTallRow;
  jwcell::drawRow(context, b, active ? jwcell::activeFill() : jwcell::rowFill(), true);
}

JWAnoleTableViewCellNoSeparator::JWAnoleTableViewCellNoSeparator(std::string reuseIdentifier)
    : TableViewCell(std::move(reuseIdentifier)) {
  drawnRow(*this);
}

void JWAnoleTableViewCellNoSeparator::setHighlighted(bool highlighted, bool animated) {
  TableViewCell::setHighlighted(highlighted, animated);
  setNeedsDisplay();
}

void JWAnoleTableViewCellNoSeparator::setSelected(bool, bool animated) {
  // The requested value is dropped and false passed on, so only the highlight can bring up the
  // active fill.
  TableViewCell::setSelected(false, animated);
  setNeedsDisplay();
}

void JWAnoleTableViewCellNoSeparator::drawRect(GraphicsContext& context, const Rect&) {
  // The flag starts out false, so a touch changes nothing on screen until it is set. Height plays
  // no part here, unlike in JWAnoleTableViewCell.
  const bool active = (isSelected() || isHighlighted()) && enableShowHighlighted_;
  jwcell::drawRow(context, bounds(), active ? jwcell::activeFill() : jwcell::rowFill(), false);
}

namespace {
struct PopoverLook {
  Font font = Font::boldSystemFont(14);
  Color idleFill = palette::kHeaderBackground;
  Color activeFill = palette::kRowShade;
  Color idleText = palette::kSecondaryGrey;
  Color activeText = palette::kEmphasisGrey;
};
// Built on the first call rather than at program start, so the colours and font it copies do not
// depend on the order in which files initialise their globals.
const PopoverLook& popoverLook() {
  static const PopoverLook look;  // made once for all rows
  return look;
}
}  // namespace

JWPopoverTableViewCell::JWPopoverTableViewCell(std::string reuseIdentifier) : TableViewCell(std::move(reuseIdentifier)) {
  drawnRow(*this);
}

void JWPopoverTableViewCell::setText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  setNeedsDisplay();
}

void JWPopoverTableViewCell::setTextLeftEdgeInset(Point inset) {
  if (inset == textLeftEdgeInset_) return;
  textLeftEdgeInset_ = inset;
  setNeedsDisplay();
}

Point JWPopoverTableViewCell::textOrigin() const {
  // Only the pair (0, 0) as a whole means the default: (12, 0) is used as it stands, with y 0 and
  // not 6.
  return textLeftEdgeInset_ == Point{} ? Point{10, 6} : textLeftEdgeInset_;
}

void JWPopoverTableViewCell::setHighlighted(bool highlighted, bool animated) {
  TableViewCell::setHighlighted(highlighted, animated);
  setNeedsDisplay();
}

void JWPopoverTableViewCell::setSelected(bool selected, bool animated) {
  TableViewCell::setSelected(selected, animated);
  setNeedsDisplay();
}

void JWPopoverTableViewCell::drawRect(GraphicsContext& context, const Rect&) {
  const PopoverLook& look = popoverLook();
  const Rect b = bounds();
  const bool active = isSelected() || isHighlighted() || b.height() > jwcell::kTallRow;
  jwcell::drawRow(context, b, active ? look.activeFill : look.idleFill, true);
  if (text_.empty()) return;
  TextStyle style;
  style.font = look.font;
  style.color = active ? look.activeText : look.idleText;
  const Point at = textOrigin();
  // The text may run to the row's right edge: a row 200 wide with x 10 leaves 190. An inset beyond
  // the edge gives a width of 0 below, not a negative one.
  const double width = b.width() - at.x;
  context.drawText(text_, {at.x, at.y, width > 0 ? width : 0, look.font.lineHeight()}, style);
}
