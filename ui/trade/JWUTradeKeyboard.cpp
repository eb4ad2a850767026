#include "ui/trade/JWUTradeKeyboard.h"

#include <utility>

#include "ui/quote/JWMiniQuoteView.h"

namespace {

constexpr int kUTradeKeyboardKeypadPage = 1;

JWTicketKeyboardMemory& uTradeKeyboardMemory() {
  static JWTicketKeyboardMemory memory{kUSKeyHadSetDefaultSelctedIndex,
                                       kUSKeyFileMemoryTextFieldSelectedIndexes,
                                       {{"0", 1}, {"1", 1}, {"2", 2}, {"3", 2}, {"4", 2}},
                                       JWUTradeKeyboard::kPages,
                                       std::nullopt};
  return memory;
}

}  // namespace

std::shared_ptr<JWUSubKeyboard> JWUSubKeyboard::create(const uikit::Rect& frame) {
  auto page = std::make_shared<JWUSubKeyboard>(frame);
  build(page);
  return page;
}

JWUTradeKeyboard::JWUTradeKeyboard(const uikit::Rect& frame)
    : JWTicketKeyboard(frame, uTradeKeyboardMemory(), {"个股摘要", "键盘", "常用数量"}, 90) {
  const uikit::Rect pageFrame{0, 0, frame.width(), frame.height() - kTabHeight};
  quotePage_ = std::make_shared<JWUMiniQuoteView>(pageFrame);
  keypadPage_ = JWUSubKeyboard::create(pageFrame);
  presetPage_ = std::make_shared<JWUCommonQuantSettingView>(pageFrame);
  setIgnoresTheSameStock(true);
  setPages({quotePage_, keypadPage_, presetPage_}, keypadPage_);
}

JWUTradeKeyboard::~JWUTradeKeyboard() {
  retire();
  presetPage_->setDelegate(nullptr);
}

void JWUTradeKeyboard::setDelegate(std::weak_ptr<JWUTradeKeyboardTicket> delegate) {
  delegate_ = std::move(delegate);
  auto d = delegate_.lock();
  keypadPage_->setDelegate(std::weak_ptr<JWKeyBoardDelegate>(d));
  presetPage_->setDelegate(d.get());
}

bool JWUTradeKeyboard::askTicketToHide(bool hide) {
  auto d = delegate_.lock();
  if (!d) return false;
  d->tradeKeyboardShouldHideKeyboard(*this, hide);
  return true;
}

void JWUTradeKeyboard::pageTakesStock(const std::shared_ptr<uikit::View>& page, const std::shared_ptr<JQStock>& stock) {
  if (page == quotePage_) quotePage_->setStock(stock);
}

int JWUTradeKeyboard::pageForField(int tag) {
  if (tag == 0) {
    keypadPage_->setAlphabetStyle(true);
    return kUTradeKeyboardKeypadPage;
  }
  if (tag == 1 || tag == 2) {
    keypadPage_->setAlphabetStyle(false);
    return rememberedPage(tag).value_or(0);
  }
  if (tag == 3) return rememberedPage(tag).value_or(0);
  return kUTradeKeyboardKeypadPage;
}

std::optional<int> JWUTradeKeyboard::rememberedPage(int tag) { return uTradeKeyboardMemory().remembered(tag); }

void JWUTradeKeyboard::forgetPageMemory() { uTradeKeyboardMemory().loaded.reset(); }
