/*
 * Builds the ticket's four input pages, passes the current stock to the two that show it, and
 * connects one ticket to the pages as their delegate. The ticket is held weakly, so the input view
 * does not keep it alive.
 */
#include "ui/trade/JWTradeKeyboard.h"

#include <utility>

#include "ui/quote/JWMiniQuoteView.h"

namespace {

// The keypad's place in both the title list and the setPages list; moving the page means changing
// all three.
constexpr int kTradeKeyboardKeypadPage = 2;

}  // namespace

JWTradeKeyboard::JWTradeKeyboard(const uikit::Rect& frame)
    : JWMarketKeyboard(frame, {"买卖五档", "个股摘要", "键盘", "常用数量"}, 70) {
  const uikit::Rect pageFrame{0, 0, frame.width(), frame.height() - kTabHeight};
  spritePage_ = std::make_shared<JWSubSpriteView>(pageFrame);
  quotePage_ = std::make_shared<JWMiniQuoteView>(pageFrame);
  auto keypadPage = JWSubKeyboard::create(pageFrame);
  presetPage_ = std::make_shared<JWCommonQuantSettingView>(pageFrame);
  // The setters below capture bare pointers, which hold good while the members keep the two pages
  // alive.
  auto* sprite = spritePage_.get();
  auto* quote = quotePage_.get();
  setPages({{spritePage_, [sprite](const std::shared_ptr<JQStock>& s) { sprite->setStock(s); }},
            {quotePage_, [quote](const std::shared_ptr<JQStock>& s) { quote->setStock(s); }},
            {keypadPage, nullptr},
            {presetPage_, nullptr}},
           keypadPage);
}

JWTradeKeyboard::~JWTradeKeyboard() {
  retire();
  // This page was given a bare pointer, not a weak one, so it must be cleared in case the page
  // outlives the view.
  presetPage_->setDelegate(nullptr);
}

void JWTradeKeyboard::setDelegate(std::weak_ptr<JWTradeKeyboardTicket> delegate) {
  ticket_ = std::move(delegate);
  auto d = ticket_.lock();
  spritePage_->setDelegate(std::weak_ptr<JWSpriteDelegate>(d));
  keypad()->setDelegate(std::weak_ptr<JWKeyBoardDelegate>(d), std::weak_ptr<JWPickerViewDataSource>(d),
                        std::weak_ptr<JWPickerViewDelegate>(d));
  presetPage_->setDelegate(d.get());
}

int JWTradeKeyboard::pageForField(int tag) {
  // The price, quantity and trigger price open where the user left them.
  if (tag == 1 || tag == 2 || tag == 3) return rememberedPage(tag).value_or(0);
  return kTradeKeyboardKeypadPage;
}

void JWTradeKeyboard::setKeyboardToBeDatePicker(bool picker) {
  // The picker sits on the keypad page, so that page is brought up first; removing the picker
  // leaves the page where it is.
  if (picker) selectIndex(kTradeKeyboardKeypadPage, true);
  keypad()->addPickView(picker);
}

std::shared_ptr<JWPickerView> JWTradeKeyboard::datePickerView() const { return keypad()->datePickerView(); }

void JWTradeKeyboard::setShouldUseClickRefreshPrice(bool use) { spritePage_->setShouldUseClickRefreshPrice(use); }
