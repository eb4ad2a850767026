/*
 * Shows the column titles of the watch list and turns touches into sort types. A touch is mapped
 * to a column and mode by nextSortType, the result is kept in the arrow image's tag, and the arrow
 * and delegate follow from it. The value column's title comes from a process-wide type that a
 * notification updates. The header cell wraps one such view for use in a table.
 */
#include "ui/quote/JWSymbolHeaderView.h"

#include <cmath>

#include "platform/NotificationCenter.h"
#include "ui/quote/JWSymbolTransformView.h"
#include "ui/quote/WatchListArtwork.h"
#include "ui/quote/WatchListStyle.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Touch.h"

using namespace uikit;
namespace style = watchliststyle;

namespace {

// One value type for every header; percent at the start.
int& headerSharedValueType() {
  static int type = JWSymbolTransformView::kValueTypePercent;
  return type;
}

std::shared_ptr<Label> headerLabel(const Rect& frame, TextAlignment alignment) {
  auto label = std::make_shared<Label>(frame);
  label->setFont(style::kHeaderFont);
  label->setTextColor(style::kCaption);
  label->setBackgroundColor(Color::clear());
  label->setTextAlignment(alignment);
  // Lets a touch on a title end in the header view, which needs it for sorting.
  label->setUserInteractionEnabled(false);
  return label;
}

}  // namespace

JWSymbolHeaderView::JWSymbolHeaderView(const Rect& frame) : View(frame) {
  watchlistartwork::registerWatchListArtwork();
  setBackgroundColor(palette::kBarBackground);
  const double h = frame.height();
  nameLabel_ = headerLabel({style::kNameLabelX, 0, style::kArrowNameX - style::kNameLabelX, h}, TextAlignment::Left);
  priceLabel_ = headerLabel({style::kPriceLabelX, 0, style::kPriceLabelWidth, h}, TextAlignment::Right);
  thirdLabel_ = headerLabel({style::kThirdLabelX, 0, style::kThirdLabelWidth, h}, TextAlignment::Right);
  for (const auto& label : {nameLabel_, priceLabel_, thirdLabel_}) addSubview(label);
  sortImageView_ = std::make_shared<ImageView>(
      Rect{style::kArrowNameX, (h - style::kArrowHeight) / 2, style::kArrowWidth, style::kArrowHeight});
  sortImageView_->setUserInteractionEnabled(false);
  // Tag 0 means column 0, mode 0, so the header starts with no arrow and no sort.
  sortImageView_->setTag(0);
  addSubview(sortImageView_);
  updateTitleWithValueType(headerSharedValueType());
  valueTypeNotice_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifySymbolsThirdColumnValueTypeChangeResponse, nullptr, [this](const platform::Notification& n) {
        // A notice without a value type changes neither the shared type nor the title.
        const auto type = n.userInfo.getInteger<int>(kKeyValueType);
        if (!type) return;
        // Headers alive at the time store the same value; one built later reads it in its
        // constructor.
        headerSharedValueType() = *type;
        updateTitleWithValueType(*type);
      });
}

JWSymbolHeaderView::~JWSymbolHeaderView() { valueTypeNotice_.reset(); }

int JWSymbolHeaderView::sharedValueType() { return headerSharedValueType(); }

void JWSymbolHeaderView::updateTitleWithValueType(int valueType) {
  if (valueType == 1) thirdLabel_->setText(localized("涨跌幅"));
  if (valueType == 0) thirdLabel_->setText(localized("涨跌额"));
}

int JWSymbolHeaderView::nextSortType(double x, int oldTag) const {
  // The left edges of the price and value labels are the borders, so the space before the price
  // label belongs to the name column.
  const int column = x < priceLabel_->frame().x() ? 0 : x < thirdLabel_->frame().x() ? 1 : 2;
  const int oldColumn = oldTag / 10;
  // The tag is 10 * column + mode, and taking the column off leaves 9 * column + mode, which has
  // the same remainder by 3 as the mode. Repeated touches on column 2 give 21, 22, 20, 21: from
  // 22, (22 - 2 + 1) % 3 is 0. Another column starts at mode 1. The added 3 keeps a negative tag's
  // mode within 0 to 2.
  const int mode = column == oldColumn ? ((oldTag - oldColumn + 1) % 3 + 3) % 3 : 1;
  return column * 10 + mode;
}

void JWSymbolHeaderView::touchesEnded(const TouchList& touches) {
  View::touchesEnded(touches);
  if (touches.empty()) return;
  const double x = touches.front()->locationInView(this).x;
  const int oldTag = int(sortImageView_->tag());
  const int tag = nextSortType(x, oldTag);
  sortImageView_->setTag(tag);
  const int mode = tag % 10;
  sortImageView_->setImage(mode == 1   ? Image::named(watchlistartwork::kSortDescending)
                           : mode == 2 ? Image::named(watchlistartwork::kSortAscending)
                                       : Image());
  const int column = tag / 10;
  Rect frame = sortImageView_->frame();
  frame.origin.x = column == 0 ? style::kArrowNameX : column == 1 ? priceLabel_->frame().maxX() : thirdLabel_->frame().maxX();
  // From tag 0 no arrow was on show, so it is placed without a slide. Tags 10 and 20 also show
  // none but still animate.
  if (oldTag == 0) {
    sortImageView_->setFrame(frame);
  } else {
    auto arrow = sortImageView_;
    Animator::animate(0.3, [arrow, frame] { arrow->setFrame(frame); });
  }
  // Told last, when the tag and arrow already agree with the new type. The delegate is a plain
  // pointer, so its owner must clear it before the delegate goes.
  if (sortDelegate_) sortDelegate_->symbolHeaderChangeSortType(tag);
}

JWSymbolHeaderCell::JWSymbolHeaderCell() : TableViewCell(kIdentifier) {
  setFrame({0, 0, style::kWidth, style::kHeaderHeight});
  setSelectionStyle(TableViewCellSelectionStyle::None);
  headerView_ = std::make_shared<JWSymbolHeaderView>(Rect{0, 0, style::kWidth, style::kHeaderHeight});
  headerView_->setAutoresizingMask(AutoresizingFlexibleWidth);
  contentView()->addSubview(headerView_);
}

// The next touch carries on from the kept tag and brings the image back: after a hidden 11, a
// touch on the price column gives 12.
void JWSymbolHeaderCell::hideTheSortImageView() { headerView_->sortImageView()->setImage(Image()); }
