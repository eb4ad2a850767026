#include "ui/kit/JWPickerView.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "ui/kit/JWControlsArtwork.h"

using namespace uikit;

JWPickerViewColumn::JWPickerViewColumn(const Rect& frame)
    : View(frame),
      rowFont_(Font::fontWithName("Helvetica-Bold", 15)),
      defaultColor_(Color::white(0.5, 1)),
      selectedColor_(Color::whiteColor()) {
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

JWPickerViewColumn::~JWPickerViewColumn() { scroll_->setDelegate(nullptr); }

void JWPickerViewColumn::reloadData() {
  selectedRow_ = 0;
  rowsCount_ = 0;
  defaultColor_ = Color::white(0.5, 1);
  selectedColor_ = Color::whiteColor();
  for (const auto& label : labels_) label->removeFromSuperview();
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
    auto label = std::make_shared<Label>(Rect{kRowIndent, kPadding + kRowHeight * i, 100, kRowHeight});
    label->setText(source->titleForRow(*this, i));
    label->setTextAlignment(TextAlignment::Left);
    label->setFont(rowFont_);
    label->setBackgroundColor(Color::clear());
    label->setTextColor(i == 0 ? selectedColor_ : defaultColor_);
    scroll_->addSubview(label);
    labels_.push_back(label);
  }
  scroll_->setContentOffset({0, 0});
  scroll_->setContentSize({scroll_->bounds().width(), kRowHeight * count + 2 * kPadding});
  tileViews();
}

Label* JWPickerViewColumn::labelForRow(unsigned row) const {
  return row < labels_.size() ? labels_[row].get() : nullptr;
}

void JWPickerViewColumn::setSelectedRow(unsigned row) {
  if (row >= rowsCount_) return;
  selectedRow_ = row;
  scroll_->setContentOffset({0, row * kRowHeight});
}

void JWPickerViewColumn::tileViews() {
  if (recolour_.isActive()) return;
  recolour_ = platform::Timer::oneShot(platform::mainQueue(), platform::Seconds(kRecolourDelay), [this] { recolourRows(); });
}

void JWPickerViewColumn::recolourRows() {
  for (const auto& label : labels_) {
    const long row = std::lround(label->frame().y() / kRowHeight) - 2;
    label->setTextColor(row == long(selectedRow_) ? selectedColor_ : defaultColor_);
  }
}

void JWPickerViewColumn::report(unsigned row) {
  if (auto delegate = delegate_.lock()) delegate->didSelectedRow(*this, row);
}

void JWPickerViewColumn::handleCurrentRow() {
  if (rowsCount_ == 0) return;  // nothing to select, nothing to report
  const double nearest = std::round(scroll_->contentOffset().y / kRowHeight);
  selectedRow_ = unsigned(std::clamp(nearest, 0.0, double(rowsCount_ - 1)));
  auto keep = weak_from_this().lock();  // the delegate may drop the picker
  scroll_->setContentOffset({0, selectedRow_ * kRowHeight}, true);
  report(selectedRow_);
}

void JWPickerViewColumn::makeSteps(int steps) {
  if (steps < -2 || steps > 2 || steps == 0) return;
  scroll_->setContentOffset({0, selectedRow_ * kRowHeight});
  const long target = long(selectedRow_) + steps;
  if (target >= 0 && target < long(rowsCount_)) {
    selectedRow_ = unsigned(target);
    auto keep = weak_from_this().lock();
    scroll_->setContentOffset({0, selectedRow_ * kRowHeight}, true);
    report(selectedRow_);
  } else if (steps == 2 || steps == -2) {
    makeSteps(steps / 2);
  }
}

void JWPickerViewColumn::didTap(GestureRecognizer& tap) {
  if (tap.state() != GestureRecognizer::Recognized) return;
  const double y = tap.locationInView(this).y;
  makeSteps(int(std::floor(y / kRowHeight)) - 2);
}

void JWPickerViewColumn::scrollViewDidScroll(ScrollView&) { tileViews(); }

void JWPickerViewColumn::scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {
  tileViews();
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
  auto self = std::static_pointer_cast<JWPickerView>(weak_from_this().lock());
  const double width = double(unsigned(kWidth) / count);  // whole points
  for (unsigned i = 0; i < count; ++i) {
    auto column = std::make_shared<JWPickerViewColumn>(Rect{i * width, 0, width, JWPickerViewColumn::kHeight});
    column->setDataSource(self);
    column->setDelegate(self);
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
