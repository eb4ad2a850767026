/*
 * Lays out text rows in scroll views and turns drags and taps into a selected row. JWPickerView
 * stands between its columns and the outside: it is each column's data source and delegate, and
 * passes questions and selections on with the column's flag as the index. A scroll offset of row *
 * 28 puts that row under the strip, and selection, snapping and stepping all rest on this. User
 * moves are reported to the delegate, while selections made by code are silent. Text colours
 * follow later, through a timer.
 */
#include "ui/kit/JWPickerView.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "ui/kit/JWControlsArtwork.h"
#include "ui/uikit/Palette.h"

using namespace uikit;

JWPickerViewColumn::JWPickerViewColumn(const Rect& frame)
    : View(frame),
      rowFont_(Font::fontWithName("Helvetica-Bold", 15)),
      defaultColor_(palette::kHalfGrey),
      selectedColor_(Color::whiteColor()) {
  // Comes before the images are asked for by name below.
  jwartwork::registerControlsArtwork();
  const Rect b = bounds();
  auto background = std::make_shared<ImageView>(Image::named("picker_bg.png").stretchableImage(20, 20));
  background->setFrame(b);
  addSubview(background);
  scroll_ = std::make_shared<ScrollView>(b);
  scroll_->setShowsVerticalScrollIndicator(false);
  scroll_->setShowsHorizontalScrollIndicator(false);
  scroll_->setDelegate(this);
  scroll_->addGestureRecognizer(
      std::make_shared<TapGestureRecognizer>(guard_.wrap(this, [this](GestureRecognizer& tap) { didTap(tap); })));
  // The order of adding is the order of drawing: the rows lie above the background and below the
  // shadows and the glass.
  addSubview(scroll_);
  auto shadows = std::make_shared<ImageView>(Image::named("picker_shadows.png").stretchableImage(20, 20));
  shadows->setFrame(b);
  addSubview(shadows);
  // As wide as the picker whatever the column's width: the strips of the
  // columns join into one bar.
  glass_ = std::make_shared<ImageView>(Image::named("picker_glass.png").stretchableImage(10, 10));
  glass_->setFrame({0, kPadding, 320, kRowHeight});
  addSubview(glass_);
}

// The scroll view was given a plain pointer to this column, and others may still hold the scroll
// view.
JWPickerViewColumn::~JWPickerViewColumn() { scroll_->setDelegate(nullptr); }

void JWPickerViewColumn::reloadData() {
  // Reset before the rows are built, because configureView colours each row by comparing it with
  // selectedRow_. The two colours are reset as well, but the font and indent are kept.
  selectedRow_ = 0;
  rowsCount_ = 0;
  defaultColor_ = palette::kHalfGrey;
  selectedColor_ = Color::whiteColor();
  for (auto& label : labels_) {
    label->removeFromSuperview();
    // Labels beyond the 16 kept for reuse are released when labels_ is cleared.
    if (recycled_.size() < kMostRecycledRows) recycled_.push_back(std::move(label));
  }
  labels_.clear();
  auto source = dataSource_.lock();
  unsigned count = source ? source->numberOfRowsInPickerViewColumn(*this) : 0;
  if (count > kMostRows) {
    LOG_WARN("picker column with {} rows: showing the first {}", count, kMostRows);
    count = kMostRows;
  }
  rowsCount_ = count;
  labels_.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    auto label = dequeueRecycleView();
    if (!label) {
      label = std::make_shared<Label>();
      label->setTextAlignment(TextAlignment::Left);
      label->setBackgroundColor(Color::clear());
    }
    labels_.push_back(label);
    configureView(*label, i);
    scroll_->addSubview(label);
  }
  scroll_->setContentOffset({0, 0});
  // The padding lets the last row just reach the strip: 10 rows give 280 + 112 = 392, and in a
  // column 140 high the furthest offset is 252, which is 9 * 28.
  scroll_->setContentSize({scroll_->bounds().width(), kRowHeight * count + 2 * kPadding});
  tileViews();
}

// A recycled label still carries its old text, place and colour, so it must go through
// configureView before it is shown. Null means the caller makes a new one.
std::shared_ptr<Label> JWPickerViewColumn::dequeueRecycleView() {
  if (recycled_.empty()) return nullptr;
  auto label = std::move(recycled_.back());
  recycled_.pop_back();
  return label;
}

// True for rows scrolled out of sight too, since a reload gives each row its own label in the
// scroll view.
bool JWPickerViewColumn::isDisplayingViewForIndex(unsigned row) const {
  return row < labels_.size() && labels_[row] && labels_[row]->superview() == scroll_.get();
}

void JWPickerViewColumn::configureView(Label& label, unsigned row) {
  // Row 0 starts at 56, the top of the strip, and row 3 at 56 + 84 = 140.
  label.setFrame({rowIndent_, kPadding + kRowHeight * row, 100, kRowHeight});
  auto source = dataSource_.lock();
  label.setText(source ? source->titleForRow(*this, row) : std::string());
  label.setFont(rowFont_);
  label.setTextColor(row == selectedRow_ ? selectedColor_ : defaultColor_);
}

void JWPickerViewColumn::setRowFont(const Font& font) {
  rowFont_ = font;
  for (const auto* set : {&labels_, &recycled_})
    for (const auto& label : *set) label->setFont(font);
}

void JWPickerViewColumn::setRowIndent(double indent) {
  rowIndent_ = indent;
  for (const auto* set : {&labels_, &recycled_}) {
    for (const auto& label : *set) {
      Rect frame = label->frame();
      frame.origin.x = indent;
      label->setFrame(frame);
    }
  }
}

Label* JWPickerViewColumn::labelForRow(unsigned row) const {
  return row < labels_.size() ? labels_[row].get() : nullptr;
}

// Call it after reloadData: before the first load there are no rows to accept, and a later load
// returns the selection to row 0.
void JWPickerViewColumn::setSelectedRow(unsigned row) {
  if (row >= rowsCount_) return;
  selectedRow_ = row;
  scroll_->setContentOffset({0, row * kRowHeight});
}

void JWPickerViewColumn::tileViews() {
  // A pending timer is left to run rather than restarted, so steady scrolling cannot keep putting
  // the recolouring off.
  if (recolour_.isActive()) return;
  recolour_ = platform::Timer::oneShot(platform::mainQueue(), platform::Seconds(kRecolourDelay), [this] { recolourRows(); });
}

void JWPickerViewColumn::recolourRows() {
  for (const auto& label : labels_) {
    // Undoes the placing in configureView: a label at y = 140 gives 5, less the two rows of
    // padding, so row 3.
    const long row = std::lround(label->frame().y() / kRowHeight) - 2;
    label->setTextColor(row == long(selectedRow_) ? selectedColor_ : defaultColor_);
  }
}

void JWPickerViewColumn::report(unsigned row) {
  if (auto delegate = delegate_.lock()) delegate->didSelectedRow(*this, row);
}

void JWPickerViewColumn::handleCurrentRow() {
  if (rowsCount_ == 0) return;  // nothing to select, nothing to report
  // An offset of 75 is 2.68 rows and snaps to row 3, at 84. Pulled past the top, -20 rounds to -1
  // and is clamped to row 0. The row is reported even when it was selected already.
  const double nearest = std::round(scroll_->contentOffset().y / kRowHeight);
  selectedRow_ = unsigned(std::clamp(nearest, 0.0, double(rowsCount_ - 1)));
  auto keep = weak_from_this().lock();  // the delegate may drop the picker
  scroll_->setContentOffset({0, selectedRow_ * kRowHeight}, true);
  report(selectedRow_);
}

void JWPickerViewColumn::makeSteps(int steps) {
  if (steps < -2 || steps > 2 || steps == 0) return;
  // Jumps back to the selected row first, so a step taken while the list is moving starts from a
  // whole row.
  scroll_->setContentOffset({0, selectedRow_ * kRowHeight});
  const long target = long(selectedRow_) + steps;
  if (target >= 0 && target < long(rowsCount_)) {
    selectedRow_ = unsigned(target);
    auto keep = weak_from_this().lock();
    scroll_->setContentOffset({0, selectedRow_ * kRowHeight}, true);
    report(selectedRow_);
  } else if (steps == 2 || steps == -2) {
    // From row 8 of 10, a step of 2 would reach row 10, so it is retried as 1 and lands on row 9.
    // From row 9 the retry fails too and nothing is reported; a step of 1 is not retried.
    makeSteps(steps / 2);
  }
}

void JWPickerViewColumn::didTap(GestureRecognizer& tap) {
  if (tap.state() != GestureRecognizer::Recognized) return;
  // Measured in the column, not in the scrolled content, so the result does not depend on the
  // offset. The five visible rows give -2 to 2: y = 10 gives -2, y = 70 on the strip gives 0, and
  // y = 100 gives 1.
  const double y = tap.locationInView(this).y;
  makeSteps(int(std::floor(y / kRowHeight)) - 2);
}

void JWPickerViewColumn::scrollViewDidScroll(ScrollView&) { tileViews(); }

void JWPickerViewColumn::scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {
  tileViews();
  // A list that will coast on is snapped when it stops; snapping here as well would report a row
  // it is about to leave.
  if (!willDecelerate) handleCurrentRow();
}

void JWPickerViewColumn::scrollViewDidEndDecelerating(ScrollView&) {
  tileViews();
  handleCurrentRow();
}

JWPickerView::JWPickerView(const Rect&) : View(Rect{0, 41, kWidth, JWPickerViewColumn::kHeight}) {
  setBackgroundColor(Color::clear());
}

void JWPickerView::reloadData() {
  for (const auto& column : columns_) column->removeFromSuperview();
  columns_.clear();
  auto source = dataSource_.lock();
  unsigned count = source ? source->numberOfColumnInPickerView(*this) : 0;
  if (count == 0) return;
  if (count > kMostColumns) {
    LOG_WARN("picker with {} columns: showing the first {}", count, kMostColumns);
    count = kMostColumns;
  }
  // The picker must already be owned by a shared_ptr. Otherwise this is null and the columns find
  // no data source and show no rows.
  auto self = std::static_pointer_cast<JWPickerView>(weak_from_this().lock());
  // Three columns get 106 points each, leaving 2 unused at the right. The cap on the count keeps
  // the width at 1 or more.
  const double width = double(unsigned(kWidth) / count);  // whole points
  for (unsigned i = 0; i < count; ++i) {
    auto column = std::make_shared<JWPickerViewColumn>(Rect{i * width, 0, width, JWPickerViewColumn::kHeight});
    column->setDataSource(self);
    column->setDelegate(self);
    // Set before the column loads, because the picker answers the column's questions by this
    // number.
    column->setFlag(i);
    column->reloadData();
    addSubview(column);
    columns_.push_back(column);
  }
}

void JWPickerView::reloadColumn(unsigned column) {
  if (column < columns_.size()) columns_[column]->reloadData();
}

void JWPickerView::selectRow(unsigned row, unsigned column) {
  if (column < columns_.size()) columns_[column]->setSelectedRow(row);
}

std::optional<unsigned> JWPickerView::selectedRowInColumn(unsigned column) const {
  // A column without rows still says its selected row is 0, so the row count is checked to tell
  // the two cases apart.
  if (column >= columns_.size() || columns_[column]->rowsCount() == 0) return std::nullopt;
  return columns_[column]->selectedRow();
}

unsigned JWPickerView::numberOfRowsInPickerViewColumn(JWPickerViewColumn& column) {
  auto source = dataSource_.lock();
  return source ? source->numberOfRowsInColumn(*this, column.flag()) : 0;
}

std::string JWPickerView::titleForRow(JWPickerViewColumn& column, unsigned row) {
  auto source = dataSource_.lock();
  return source ? source->titleForRow(*this, row, column.flag()) : std::string();
}

void JWPickerView::didSelectedRow(JWPickerViewColumn& column, unsigned row) {
  if (auto delegate = delegate_.lock()) delegate->didSelectRow(*this, row, column.flag());
}
