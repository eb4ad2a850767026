/*
 * Sets up the ticket keyboards of the two markets on their shared base. The constructors name the
 * pages, setDelegate gives one ticket object to the pages under each interface they expect, and
 * pageForField turns a field's tag into the page to open.
 */
#include "ui/trade/JWMarketKeyboards.h"

#include <utility>

namespace {

// These indexes must follow the order of the constructors' titles: the keypad is third of four for
// Hong Kong (2) and second of three for the US (1).
constexpr int kTradeKeyboardKeypadPage = 2;
constexpr int kUTradeKeyboardKeypadPage = 1;

}  // namespace

// --- Hong Kong ---

JWTradeKeyboard::JWTradeKeyboard(const uikit::Rect& frame)
    : JWMarketKeyboard(frame, {"买卖五档", "个股摘要", "键盘", "常用数量"}, 70),
      spritePage_(std::make_shared<JWSubSpriteView>(pageFrame())) {
  auto* sprite = spritePage_.get();
  setPagesAfter({{spritePage_, [sprite](const std::shared_ptr<JQStock>& s) { sprite->setStock(s); }}});
}

void JWTradeKeyboard::setDelegate(std::weak_ptr<JWTradeKeyboardTicket> delegate) {
  connect(delegate);
  // A ticket that is already gone locks to null, so the pages receive empty delegates.
  auto d = delegate.lock();
  spritePage_->setDelegate(std::weak_ptr<JWSpriteDelegate>(d));
  keypad()->setDelegate(std::weak_ptr<JWKeyBoardDelegate>(d), std::weak_ptr<JWPickerViewDataSource>(d),
                        std::weak_ptr<JWPickerViewDelegate>(d));
}

int JWTradeKeyboard::pageForField(int tag) {
  // The price, quantity and trigger price open where the user left them.
  if (tag == 1 || tag == 2 || tag == 3) return rememberedPage(tag).value_or(0);
  return kTradeKeyboardKeypadPage;
}

void JWTradeKeyboard::setKeyboardToBeDatePicker(bool picker) {
  // Turning the picker off leaves the user on the current page.
  if (picker) selectIndex(kTradeKeyboardKeypadPage, true);
  keypad()->addPickView(picker);
}

std::shared_ptr<JWPickerView> JWTradeKeyboard::datePickerView() const { return keypad()->datePickerView(); }

void JWTradeKeyboard::setShouldUseClickRefreshPrice(bool use) { spritePage_->setShouldUseClickRefreshPrice(use); }

// --- US ---

std::shared_ptr<JWUSubKeyboard> JWUSubKeyboard::create(const uikit::Rect& frame) {
  auto page = std::make_shared<JWUSubKeyboard>(frame);
  build(page);
  return page;
}

JWUTradeKeyboard::JWUTradeKeyboard(const uikit::Rect& frame) : JWMarketKeyboard(frame, {"个股摘要", "键盘", "常用数量"}, 90) {
  setIgnoresTheSameStock(true);
  setPagesAfter({});
}

void JWUTradeKeyboard::setDelegate(std::weak_ptr<JWUTradeKeyboardTicket> delegate) {
  connect(delegate);
  keypadPage()->setDelegate(std::weak_ptr<JWKeyBoardDelegate>(delegate.lock()));
}

int JWUTradeKeyboard::pageForField(int tag) {
  if (tag == 0) {
    keypadPage()->setAlphabetStyle(true);
    return kUTradeKeyboardKeypadPage;
  }
  if (tag == 1 || tag == 2) {
    keypadPage()->setAlphabetStyle(false);
    return rememberedPage(tag).value_or(0);
  }
  // This field keeps whichever key style the last one set.
  if (tag == 3) return rememberedPage(tag).value_or(0);
  return kUTradeKeyboardKeypadPage;
}
