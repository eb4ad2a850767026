/*
 * Builds the US input view from three pages and picks the one that opens for a field. The ticket
 * is held weakly, and setDelegate passes it on to the keypad and the preset page.
 */
#include "ui/trade/JWUTradeKeyboard.h"

#include <utility>

#include "ui/quote/JWMiniQuoteView.h"

namespace {

// The keypad's place in the list given to setPages, counted from 0.
constexpr int kUTradeKeyboardKeypadPage = 1;

}  // namespace

std::shared_ptr<JWUSubKeyboard> JWUSubKeyboard::create(const uikit::Rect& frame) {
  auto page = std::make_shared<JWUSubKeyboard>(frame);
  build(page);
  return page;
}

JWUTradeKeyboard::JWUTradeKeyboard(const uikit::Rect& frame) : JWMarketKeyboard(frame, {"个股摘要", "键盘", "常用数量"}, 90) {
  const uikit::Rect pageFrame{0, 0, frame.width(), frame.height() - kTabHeight};
  quotePage_ = std::make_shared<JWUMiniQuoteView>(pageFrame);
  keypadPage_ = JWUSubKeyboard::create(pageFrame);
  presetPage_ = std::make_shared<JWUCommonQuantSettingView>(pageFrame);
  setIgnoresTheSameStock(true);
  auto* quote = quotePage_.get();
  setPages({{quotePage_, [quote](const std::shared_ptr<JQStock>& s) { quote->setStock(s); }},
            {keypadPage_, nullptr},
            {presetPage_, nullptr}},
           keypadPage_);
}

JWUTradeKeyboard::~JWUTradeKeyboard() {
  retire();
  // The page is shared and can outlive this view, so its plain delegate pointer is cleared.
  presetPage_->setDelegate(nullptr);
}

void JWUTradeKeyboard::setDelegate(std::weak_ptr<JWUTradeKeyboardTicket> delegate) {
  ticket_ = std::move(delegate);
  auto d = ticket_.lock();
  keypadPage_->setDelegate(std::weak_ptr<JWKeyBoardDelegate>(d));
  presetPage_->setDelegate(d.get());
}

// Tags 1 to 3 reopen their remembered page, or page 0, the summary, when none is remembered. Tag 3
// leaves the keypad's style as it was.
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
