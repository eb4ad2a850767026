/*
 * Builds the row of one issue once and refills it on each setStock. The constructor creates the
 * labels and buttons as subviews of the content view and ties each button to its handler. setStock
 * copies the issue's texts into the labels and shows the buttons its state allows. A touch runs a
 * handler, which passes its operation code and the cell through report to the delegate. The row
 * does not watch the issue, so a change to it shows only after setStock runs again.
 */
#include "ui/ipo/JWIPOStockCell.h"

#include "ui/ipo/JWIPOArtwork.h"
#include "ui/ipo/JWIPOMetrics.h"
#include "ui/uikit/Localization.h"

using namespace uikit;

namespace {

// Callers drop the result for fixed captions, which then live on through the parent's subviews;
// only labels that change later are kept in fields.
std::shared_ptr<Label> stockLabel(View* parent, const Rect& frame, const Font& font, const Color& colour,
                             const std::string& text = {}) {
  auto l = std::make_shared<Label>(frame);
  l->setFont(font);
  l->setTextColor(colour);
  l->setBackgroundColor(Color::clear());
  l->setText(text);
  parent->addSubview(l);
  return l;
}

// `title` is the untranslated key, looked up here, so callers must not localize it first. `cap`
// serves as both stretch caps of the background.
std::shared_ptr<Button> stockButton(View* parent, const Rect& frame, const char* image, double cap, const char* title) {
  auto b = std::make_shared<Button>(frame);
  b->setBackgroundImage(Image::named(image).stretchableImage(cap, cap), ControlStateNormal);
  b->setTitle(localized(title), ControlStateNormal);
  b->setTitleColor(Color::whiteColor(), ControlStateNormal);
  b->titleLabel()->setFont(Font::boldSystemFont(14));
  parent->addSubview(b);
  return b;
}

}  // namespace

JWIPOStockCell::JWIPOStockCell() : TableViewCell(kReuseIdentifier) {
  // Comes before the first Image::named below, since the images are looked up by name.
  jwartwork::registerIpoArtwork();
  setSelectionStyle(TableViewCellSelectionStyle::None);
  setBackgroundColor(Color::clear());
  View* content = contentView();
  content->setBackgroundColor(Color::clear());

  bgImageView_ = std::make_shared<ImageView>(jwipo::kStockCardFrame);
  bgImageView_->setImage(Image::named("ipo_cell_bg.png").stretchableImage(10, 60));
  content->addSubview(bgImageView_);

  const Font caption = Font::systemFont(13);
  const Font value = Font::systemFont(13);
  nameLabel_ = stockLabel(content, jwipo::kStockNameFrame, Font::boldSystemFont(15), jwipo::issueNameColor());
  auto hint = stockLabel(content, jwipo::kProspectusHintFrame, Font::systemFont(12), jwipo::captionText(),
                    localized("招股书") + " ›");
  hint->setTextAlignment(TextAlignment::Right);
  stockLabel(content, jwipo::kAdmissionCaptionFrame, caption, jwipo::captionText(), localized("入场费"));
  admissionLabel_ = stockLabel(content, jwipo::kAdmissionFrame, Font::boldSystemFont(14), jwipo::admissionColor());
  lotSizeLabel_ = stockLabel(content, jwipo::kLotSizeFrame, Font::systemFont(12), jwipo::captionText());
  stockLabel(content, jwipo::kEndTimeCaptionFrame, caption, jwipo::captionText(), localized("截止"));
  endTimeLabel_ = stockLabel(content, jwipo::kEndTimeFrame, value, jwipo::lightText());
  stockLabel(content, jwipo::kPublishTimeCaptionFrame, caption, jwipo::captionText(), localized("上市"));
  publishTimeLabel_ = stockLabel(content, jwipo::kPublishTimeFrame, value, jwipo::lightText());
  stockLabel(content, jwipo::kSubscribedCaptionFrame, caption, jwipo::captionText(), localized("已认购"));
  subscibedLabe_ = stockLabel(content, jwipo::kSubscribedFrame, value, jwipo::lightText());
  subscibedLabe_->setAdjustsFontSizeToFitWidth(true);

  // Over the card's band, so a touch on the name opens the prospectus.
  nameButton_ = std::make_shared<Button>(jwipo::kStockNameButtonFrame);
  nameButton_->setBackgroundColor(Color::clear());
  content->addSubview(nameButton_);
  // The subscribe and withdraw buttons share one frame. That works because subscribable() needs
  // state -1 and cancelable() a state from 0 to 10, so setStock never shows both.
  subcribeButton_ = stockButton(content, jwipo::kRightButtonFrame, "btn_normal.png", 5, "认购");
  editButton_ = stockButton(content, jwipo::kEditButtonFrame, "btn_normal.png", 5, "更改");
  cancelButton_ = stockButton(content, jwipo::kRightButtonFrame, "btn_red.png", 10, "撤回");

  // The handlers hold a bare `this`, which avoids an ownership cycle between cell and buttons; a
  // button must therefore not fire after its cell is gone.
  nameButton_->addTarget([this](Control&) { handleNameButton(); }, ControlEventTouchUpInside);
  subcribeButton_->addTarget([this](Control&) { handleSubscribeButton(); }, ControlEventTouchUpInside);
  cancelButton_->addTarget([this](Control&) { handleCancelButton(); }, ControlEventTouchUpInside);
  editButton_->addTarget([this](Control&) { handleEditButton(); }, ControlEventTouchUpInside);
}

void JWIPOStockCell::setStock(std::shared_ptr<JWIPOStock> stock) {
  stock_ = std::move(stock);
  // A null issue is stored, but the labels and buttons keep what they showed before, so stock()
  // can be null on a filled row.
  if (!stock_) return;
  const JWIPOStock& s = *stock_;
  nameLabel_->setText(s.name() + " (" + s.code() + ")");
  // Has to be set before the width is measured below. With the label at x = 70 and a text 60
  // points wide, the lot size starts at 135.
  admissionLabel_->setText(s.addmissionString() + s.currency());
  // The lot size follows the admission text, 5 points after its end.
  const double textWidth = admissionLabel_->font().sizeOfText(admissionLabel_->text()).width;
  Rect lot = lotSizeLabel_->frame();
  lot.origin.x = admissionLabel_->frame().x() + textWidth + jwipo::kLotSizeGap;
  lotSizeLabel_->setFrame(lot);
  lotSizeLabel_->setText(localized("（每手") + std::to_string(s.lotSize()) + localized("股）"));
  endTimeLabel_->setText(s.endTimeString());
  publishTimeLabel_->setText(s.boardTimeString());
  // Without a subscription the quantity is empty and the row shows 0.
  subscibedLabe_->setText((s.orderQuant().empty() ? std::string("0") : s.orderQuant()) + localized("股"));
  // State 5 shows modify and withdraw, -1 shows subscribe alone, and a state such as 11 or -2
  // hides all three.
  editButton_->setHidden(!s.editable());
  cancelButton_->setHidden(!s.cancelable());
  subcribeButton_->setHidden(!s.subscribable());
}

void JWIPOStockCell::report(int32_t operation) {
  // The lock keeps the delegate alive for the length of the call; if it is already gone, the touch
  // has no effect.
  if (auto delegate = delegate_.lock()) delegate->ipoStockCell(*this, operation);
}

void JWIPOStockCell::handleNameButton() { report(kOperationName); }
void JWIPOStockCell::handleSubscribeButton() { report(kOperationSubscribe); }
void JWIPOStockCell::handleCancelButton() { report(kOperationCancel); }
void JWIPOStockCell::handleEditButton() { report(kOperationEdit); }
