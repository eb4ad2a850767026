/*
 * Lays out one table row and keeps its look in step with its state. The labels, the image view and
 * the reorder control are made when first asked for, and layoutSubviews is the one place that
 * attaches these views and gives them frames, so whatever adds or swaps a view requests a layout.
 * Changes to selection, highlight or selection style all meet in showSelection, which decides
 * whether the selected background shows and the labels are highlighted.
 */
#include "ui/uikit/TableViewCell.h"

#include <algorithm>

#include "ui/uikit/GraphicsContext.h"
#include "ui/uikit/Palette.h"

namespace uikit {

TableViewCell::TableViewCell(std::string reuseIdentifier)
    : View(Rect{0, 0, 320, 44}), reuseIdentifier_(std::move(reuseIdentifier)) {
  contentView_ = std::make_shared<View>(Rect{0, 0, 320, 44});
  contentView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  setBackgroundColor(Color::whiteColor());
}

Label* TableViewCell::textLabel() {
  if (!textLabel_) {
    textLabel_ = std::make_shared<Label>();
    textLabel_->setFont(Font::boldSystemFont(18));
    setNeedsLayout();
  }
  return textLabel_.get();
}

// Making the detail label also halves the room of the text label: in a 320 wide cell without an
// image the text goes from 300 wide to 150, so only a caller that wants a detail should ask for
// it.
Label* TableViewCell::detailTextLabel() {
  if (!detailTextLabel_) {
    detailTextLabel_ = std::make_shared<Label>();
    detailTextLabel_->setFont(Font::systemFont(14));
    detailTextLabel_->setTextAlignment(TextAlignment::Right);
    setNeedsLayout();
  }
  return detailTextLabel_.get();
}

ImageView* TableViewCell::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<ImageView>();
    setNeedsLayout();
  }
  return imageView_.get();
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style) {
  selectionStyle_ = style;
  showSelection();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view) {
  // The old view leaves here because layoutSubviews looks only at the current one; without this it
  // would stay in the cell. Null is accepted and leaves the cell with no background view.
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  setNeedsLayout();
}

// Passing null while the row shows as selected does not leave it bare: showSelection makes a
// default background in its place.
void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  setNeedsLayout();
  showSelection();
}

void TableViewCell::setSelected(bool selected, bool) {
  selected_ = selected;
  showSelection();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
  highlighted_ = highlighted;
  showSelection();
}

// A style of None wins over both flags. The default background is built the first time it is
// needed and afterwards only hidden or shown, so later changes of the flags need no new layout.
void TableViewCell::showSelection() {
  const bool on = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
  if (on && !selectedBackgroundView_) {
    selectedBackgroundView_ = std::make_shared<View>();
    selectedBackgroundView_->setBackgroundColor(
        selectionStyle_ == TableViewCellSelectionStyle::Gray ? palette::kGraySelection : palette::kSelectionBlue);
    setNeedsLayout();
  }
  if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!on);
  for (Label* l : {textLabel_.get(), detailTextLabel_.get()}) {
    if (l) l->setHighlighted(on);
  }
  setNeedsDisplay();
}

// Only what is set is cleared, so a cell handed back to its own row draws nothing.
void TableViewCell::prepareForReuse() {
  if (selected_) setSelected(false);
  if (highlighted_) setHighlighted(false);
}

void TableViewCell::setEditing(bool editing, bool) {
  if (editing_ == editing) return;
  editing_ = editing;
  setNeedsLayout();
}

void TableViewCell::setShowsReorderControl(bool shows) {
  if (showsReorderControl_ == shows) return;
  showsReorderControl_ = shows;
  setNeedsLayout();
}

namespace {
// Three short grey bars, the grip of a movable row.
class TableViewCellReorderGrip : public View {
 public:
  TableViewCellReorderGrip() { setBackgroundColor(Color::clear()); }
  void drawRect(GraphicsContext& c, const Rect&) override {
    const Rect b = bounds();
    // At 44 by 44 the bars are 20 wide from x 12, with their tops at 16, 21 and 26.
    const double w = std::min(20.0, b.width() - 8);
    c.setFillColor(palette::kReorderGrip);
    for (int i = -1; i <= 1; ++i) c.fillRect({(b.width() - w) / 2, b.height() / 2 + i * 5 - 1, w, 2});
  }
};
}  // namespace

View* TableViewCell::reorderControl() {
  if (!reorderControl_) {
    reorderControl_ = std::make_shared<TableViewCellReorderGrip>();
    reorderControl_->setHidden(true);
    setNeedsLayout();
  }
  return reorderControl_.get();
}

void TableViewCell::layoutSubviews() {
  const Rect b = bounds();
  if (backgroundView_) {
    if (backgroundView_->superview() != this) insertSubview(backgroundView_, 0);
    backgroundView_->setFrame(b);
  }
  if (selectedBackgroundView_) {
    // Always under the content, also when the selection comes after the
    // content view was added: a selected row keeps its text.
    if (selectedBackgroundView_->superview() != this) {
      if (backgroundView_)
        insertSubviewAbove(selectedBackgroundView_, backgroundView_.get());
      else
        insertSubview(selectedBackgroundView_, 0);
    }
    selectedBackgroundView_->setFrame(b);
  }
  if (contentView_->superview() != this) addSubview(contentView_);
  contentView_->setFrame(b);
  double x = 10;
  if (imageView_) {
    if (imageView_->superview() != contentView_.get()) contentView_->addSubview(imageView_);
    const Size s = imageView_->image().size();
    imageView_->setFrame({x, (b.height() - s.height) / 2, s.width, s.height});
    // An image view without a sized image takes no room: the text then still starts at 10, while a
    // 30 wide image moves it to 50.
    if (s.width > 0) x += s.width + 10;
  }
  const double right = b.width() - 10;
  if (detailTextLabel_) {
    if (detailTextLabel_->superview() != contentView_.get()) contentView_->addSubview(detailTextLabel_);
    detailTextLabel_->setFrame({b.width() / 2, 0, right - b.width() / 2, b.height()});
  }
  if (textLabel_) {
    if (textLabel_->superview() != contentView_.get()) contentView_->addSubview(textLabel_);
    textLabel_->setFrame({x, 0, (detailTextLabel_ ? b.width() / 2 : right) - x, b.height()});
  }
  // Made here only when it must show; once it exists it is kept and hidden, so leaving editing
  // mode removes nothing. It is added after the content view and therefore lies over it.
  if (editing_ && showsReorderControl_) reorderControl();
  if (reorderControl_) {
    if (reorderControl_->superview() != this) addSubview(reorderControl_);
    reorderControl_->setFrame({b.width() - kReorderControlWidth, 0, kReorderControlWidth, b.height()});
    reorderControl_->setHidden(!(editing_ && showsReorderControl_));
  }
}

}  // namespace uikit
