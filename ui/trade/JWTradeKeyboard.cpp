#include "ui/trade/JWTradeKeyboard.h"

#include <utility>

#include "ui/quote/JWMiniQuoteView.h"

namespace {

constexpr int kTradeKeyboardKeypadPage = 2;

JWTicketKeyboardMemory& tradeKeyboardMemory() {
  static JWTicketKeyboardMemory memory{kKeyHadSetDefaultSelctedIndex,
                                       kKeyFileMemoryTextFieldSelectedIndexes,
                                       {{"0", 2}, {"1", 0}, {"2", 2}, {"3", 2}, {"4", 2}},
                                       JWTradeKeyboard::kPages,
                                       std::nullopt};
  return memory;
}

}  // namespace

JWTradeKeyboard::JWTradeKeyboard(const uikit::Rect& frame)
    : JWTicketKeyboard(frame, tradeKeyboardMemory(), {"买卖五档", "个股摘要", "键盘", "常用数量"}, 70) {
  const uikit::Rect pageFrame{0, 0, frame.width(), frame.height() - kTabHeight};
  spritePage_ = std::make_shared<JWSubSpriteView>(pageFrame);
  quotePage_ = std::make_shared<JWMiniQuoteView>(pageFrame);
  auto keypadPage = JWSubKeyboard::create(pageFrame);
  presetPage_ = std::make_shared<JWCommonQuantSettingView>(pageFrame);
  setPages({spritePage_, quotePage_, keypadPage, presetPage_}, keypadPage);
}

JWTradeKeyboard::~JWTradeKeyboard() {
  retire();
  presetPage_->setDelegate(nullptr);
}

void JWTradeKeyboard::setDelegate(std::weak_ptr<JWTradeKeyboardTicket> delegate) {
  delegate_ = std::move(delegate);
  auto d = delegate_.lock();
  spritePage_->setDelegate(std::weak_ptr<JWSpriteDelegate>(d));
  keypad()->setDelegate(std::weak_ptr<JWKeyBoardDelegate>(d), std::weak_ptr<JWPickerViewDataSource>(d),
                        std::weak_ptr<JWPickerViewDelegate>(d));
  presetPage_->setDelegate(d.get());
}

bool JWTradeKeyboard::askTicketToHide(bool hide) {
  auto d = delegate_.lock();
  if (!d) return false;
  d->tradeKeyboardShouldHideKeyboard(*this, hide);
  return true;
}

void JWTradeKeyboard::pageTakesStock(const std::shared_ptr<uikit::View>& page, const std::shared_ptr<JQStock>& stock) {
  if (page == spritePage_) spritePage_->setStock(stock);
  if (page == quotePage_) quotePage_->setStock(stock);
}

int JWTradeKeyboard::pageForField(int tag) {
  // The price, quantity and trigger price open where the user left them.
  if (tag == 1 || tag == 2 || tag == 3) return rememberedPage(tag).value_or(0);
  return kTradeKeyboardKeypadPage;
}

void JWTradeKeyboard::setKeyboardToBeDatePicker(bool picker) {
  if (picker) selectIndex(kTradeKeyboardKeypadPage, true);
  keypad()->addPickView(picker);
}

std::shared_ptr<JWPickerView> JWTradeKeyboard::datePickerView() const { return keypad()->datePickerView(); }

void JWTradeKeyboard::setShouldUseClickRefreshPrice(bool use) { spritePage_->setShouldUseClickRefreshPrice(use); }

std::optional<int> JWTradeKeyboard::rememberedPage(int tag) { return tradeKeyboardMemory().remembered(tag); }

void JWTradeKeyboard::forgetPageMemory() { tradeKeyboardMemory().loaded.reset(); }
