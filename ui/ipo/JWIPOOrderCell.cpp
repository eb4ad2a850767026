/*
 * Shows one subscription record as a row: name, four captioned values, one action button and a bar
 * of four steps. The constructor builds the views once; setOrder() then fills them for the record
 * at hand, which lets a row be reused. Which button shows and whether the bar does is decided in
 * updateButtonState() from the order's own rules. Presses go to the manager, held weakly so that a
 * row doesn't keep it alive.
 */
#include "ui/ipo/JWIPOOrderCell.h"

#include "ui/ipo/JWIPOArtwork.h"
#include "ui/ipo/JWIPOManager.h"
#include "ui/ipo/JWIPOMetrics.h"
#include "ui/ipo/JWIPOSSubscribeController.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Palette.h"

using namespace uikit;

namespace {

// The parent keeps the label alive, so fixed captions can ignore the returned pointer; labels
// whose text changes are kept in members.
std::shared_ptr<Label> label(View* parent, const Rect& frame, const Font& font, const Color& colour,
                             const std::string& text = {}, TextAlignment alignment = TextAlignment::Left) {
  auto l = std::make_shared<Label>(frame);
  l->setFont(font);
  l->setTextColor(colour);
  l->setBackgroundColor(Color::clear());
  l->setTextAlignment(alignment);
  l->setText(text);
  parent->addSubview(l);
  return l;
}

// Both action buttons get this same frame, so no more than one may be visible. The order ensures
// it, as it is never cancelable and removeable at once.
std::shared_ptr<Button> button(View* parent, const char* image, double cap, const char* title) {
  auto b = std::make_shared<Button>(jwipo::kRecordButtonInRowFrame);
  b->setBackgroundImage(Image::named(image).stretchableImage(cap, cap), ControlStateNormal);
  b->setTitle(localized(title), ControlStateNormal);
  b->setTitleColor(Color::whiteColor(), ControlStateNormal);
  b->titleLabel()->setFont(Font::boldSystemFont(14));
  parent->addSubview(b);
  return b;
}

}  // namespace

JWIPOOrderCell::JWIPOOrderCell(std::weak_ptr<JWIPOManager> manager)
    : TableViewCell(kReuseIdentifier), manager_(std::move(manager)) {
  // Runs before the images below are looked up by name.
  jwartwork::registerIpoArtwork();
  setBackgroundColor(Color::clear());
  setSelectionStyle(TableViewCellSelectionStyle::None);
  View* content = contentView();
  content->setBackgroundColor(Color::clear());

  // The starting height is 177 - 8 = 169; layoutSubviews() fits it to the row's real height.
  bgImageView_ = std::make_shared<ImageView>(Rect{5, 4, 310, jwipo::kRecordRowHeight - 8});
  bgImageView_->setImage(Image::named("ipo_cell_bg.png").stretchableImage(5, 50));
  content->addSubview(bgImageView_);

  nameLabel_ = label(content, jwipo::kRecordNameFrame, Font::boldSystemFont(15), jwipo::recordNameColor());
  // On the card's light band the yellow name needs a dark edge to read.
  nameLabel_->setShadowColor(palette::kBlack75);
  nameLabel_->setShadowOffset({0, 1});
  const Font caption = Font::systemFont(13);
  const char* captions[] = {"申请时间", "上市日期", "认购数量", "状态"};
  // The order of the captions must follow the frames, as the value labels below sit on the same
  // lines: 38, 58, 78 and 98.
  for (int i = 0; i < 4; ++i) label(content, jwipo::kRecordCaptionFrames[i], caption, jwipo::captionText(), localized(captions[i]));
  noticeDateLabel_ = label(content, jwipo::kNoticeDateFrame, caption, jwipo::lightText());
  boardDateLabel_ = label(content, jwipo::kBoardDateFrame, caption, jwipo::lightText());
  quantCostLabel_ = label(content, jwipo::kQuantCostFrame, caption, jwipo::lightText());
  // Count and amount share this line and have no fixed length, so the font shrinks instead of the
  // text being cut.
  quantCostLabel_->setAdjustsFontSizeToFitWidth(true);
  stateLabel_ = label(content, jwipo::kStateFrame, Font::boldSystemFont(13), jwipo::lightText());

  cancelButton_ = button(content, "btn_red.png", 5, "撤回");
  deleteButton_ = button(content, "btn_normal.png", 10, "删除");
  // The handlers hold a bare pointer to the cell, so the buttons must not be pressed once it is
  // gone.
  cancelButton_->addTarget([this](Control&) { handleCancelButton(); }, ControlEventTouchUpInside);
  deleteButton_->addTarget([this](Control&) { handleDeleteButton(); }, ControlEventTouchUpInside);

  // The steps' captions and days sit on the bar's boxes.
  ipoProcessView_ = std::make_shared<JWIPOOrderStateView>(jwipo::kProcessFrame);
  content->addSubview(ipoProcessView_);
  const Font stepCaption = Font::boldSystemFont(11);
  const Font stepDay = Font::systemFont(10);
  const Color white = Color::whiteColor();
  const char* steps[] = {"截止认购", "公布中签", "派发股票", "上市"};
  // The index is the step's box, so these captions and the day labels below must keep the same
  // order.
  for (int i = 0; i < 4; ++i) {
    const Rect box = JWIPOOrderStateView::boxRect(i);
    label(ipoProcessView_.get(), {box.x(), box.y() + 3, box.width(), 13}, stepCaption, white, localized(steps[i]),
          TextAlignment::Center);
  }
  auto day = [&](int step, double line) {
    const Rect box = JWIPOOrderStateView::boxRect(step);
    return label(ipoProcessView_.get(), {box.x(), box.y() + 16 + 11 * line, box.width(), 12}, stepDay, white, {},
                 TextAlignment::Center);
  };
  endDateLabel_ = day(0, 0);
  noticeDateLabel2_ = day(1, 0);
  noticeTimeLabel_ = day(1, 1);
  publishDateLabel_ = day(2, 0);
  boardDateLabel2_ = day(3, 0);
}

// Rows come in two heights: 177 gives a card of 169, and 130 gives one of 122. The floor of 0
// covers rows lower than 8.
void JWIPOOrderCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const Rect b = bounds();
  bgImageView_->setFrame({5, 4, 310, std::max(0.0, b.height() - 8)});
}

// Copies the order's values into the labels, so later changes to the order need another call. With
// a null order the labels keep their texts, and presses do nothing.
void JWIPOOrderCell::setOrder(std::shared_ptr<JWIPOOrder> order) {
  order_ = std::move(order);
  if (!order_) return;
  const JWIPOOrder& o = *order_;
  nameLabel_->setText(o.stockName() + " (" + o.stockCodeStr() + ")");
  // Despite its name this label shows when the record was created; the notice date goes to
  // noticeDateLabel2_ on the bar.
  noticeDateLabel_->setText(o.createdStr());
  boardDateLabel_->setText(o.boardDateStr());
  quantCostLabel_->setText(o.buyCountStr() + localized("股") + " (" + localized("金额") + o.buyAmountStr() +
                           localized("港币") + ")");
  stateLabel_->setText(o.stateStr());
  noticeDateLabel2_->setText(o.noticeDateStr());
  noticeTimeLabel_->setText(o.noticeTimeStr());
  endDateLabel_->setText(o.endDateStr());
  publishDateLabel_->setText(o.publicDateStr());
  boardDateLabel2_->setText(o.boardDateStr());
  ipoProcessView_->setOrderState(o.orderState());
  updateButtonState();
}

// Without an order both buttons are hidden. The bar goes away for a removeable record because it
// spans 124 to 174, which fits a row of 177 but not one of 130.
void JWIPOOrderCell::updateButtonState() {
  const bool removeable = order_ && order_->removeable();
  const bool cancelable = order_ && order_->cancelable();
  deleteButton_->setHidden(!removeable);
  cancelButton_->setHidden(!cancelable);
  ipoProcessView_->setHidden(removeable);
}

// Reads the order again, so a withdrawal made since setOrder() shows in the buttons and the bar;
// the state text waits for the next setOrder().
void JWIPOOrderCell::setSelected(bool selected, bool animated) {
  TableViewCell::setSelected(selected, animated);
  updateButtonState();
}

// Doesn't withdraw by itself but opens the alert. The locked pointer keeps the manager alive
// during the call, and a press after it has gone is ignored.
void JWIPOOrderCell::handleCancelButton() {
  const auto manager = manager_.lock();
  if (order_ && manager) JWIPOSSubscribeController::showCancelAlertWithIPOStock(order_, manager);
}

// Asks the manager at once, with no alert here. The row itself stays as it is.
void JWIPOOrderCell::handleDeleteButton() {
  const auto manager = manager_.lock();
  if (order_ && manager) manager->deleteSubscribeHistoryWithOrder(order_, order_->tidStr());
}
