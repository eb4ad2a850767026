#include "ui/trade/JWUTradeKeyboard.h"

#include <algorithm>
#include <map>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/JWFiles.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "ui/quote/JWMiniQuoteView.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Label.h"

namespace {

const char* const kUTradeKeyboardTabTitles[JWUTradeKeyboard::kPages] = {"个股摘要", "键盘", "常用数量"};
constexpr int kUTradeKeyboardKeypadPage = 1;
constexpr double kUTradeKeyboardTabWidth = 90;
const uikit::Color kUTradeKeyboardOnTitle = uikit::Color::rgb(217, 217, 217);
const uikit::Color kUTradeKeyboardOffTitle = uikit::Color::rgb(112, 120, 139);

// The page memory of the process: tag text to page index; empty until loaded.
std::optional<std::map<std::string, int>>& uTradeKeyboardMemory() {
  static std::optional<std::map<std::string, int>> memory;
  return memory;
}

const std::map<std::string, int>& uTradeKeyboardDefaultMemory() {
  static const std::map<std::string, int> defaults{{"0", 1}, {"1", 1}, {"2", 2}, {"3", 2}, {"4", 2}};
  return defaults;
}

}  // namespace

// --- JWUSubKeyboard ---

std::shared_ptr<JWUSubKeyboard> JWUSubKeyboard::create(const uikit::Rect& frame) {
  auto page = std::make_shared<JWUSubKeyboard>(frame);
  page->numKeyboard_ = std::make_shared<JWNumberKeyBoard>();
  page->numKeyboard_->setDelegate(std::static_pointer_cast<JWKeyBoardDelegate>(page));
  if (page->numKeyboard_->abcButton()) page->numKeyboard_->abcButton()->setEnabled(true);
  page->numKeyboard_->setFitTradeKeyboard();
  page->showKeyboard(page->numKeyboard_);
  return page;
}

JWUSubKeyboard::JWUSubKeyboard(const uikit::Rect& frame) : View(frame) {}

void JWUSubKeyboard::showKeyboard(const std::shared_ptr<uikit::View>& keyboard) {
  if (keyboard->superview() != this) addSubview(keyboard);
  else bringSubviewToFront(keyboard.get());
}

void JWUSubKeyboard::setAlphabetStyle(bool letters) { onKeyBoardTouched("", letters ? kJWKeyToLetters : kJWKeyToDigits); }

void JWUSubKeyboard::onKeyBoardTouched(const std::string& title, int index) {
  if (index == kJWKeyToLetters) {
    if (!alphabetKeyboard_) {
      alphabetKeyboard_ = std::make_shared<JWAlphabetKeyBoard>();
      alphabetKeyboard_->setDelegate(std::static_pointer_cast<JWKeyBoardDelegate>(
          std::static_pointer_cast<JWUSubKeyboard>(shared_from_this())));
      alphabetKeyboard_->setFitTradeKeyboard();
    }
    numKeyboard_->removeFromSuperview();
    showKeyboard(alphabetKeyboard_);
  } else if (index == kJWKeyToDigits) {
    if (alphabetKeyboard_) alphabetKeyboard_->removeFromSuperview();
    showKeyboard(numKeyboard_);
  }
  if (auto d = delegate_.lock()) d->onKeyBoardTouched(title, index);
}

// --- JWUTradeKeyboard ---

JWUTradeKeyboard::JWUTradeKeyboard(const uikit::Rect& frame) {
  const double width = frame.width();
  const double pageHeight = frame.height() - kTabHeight;
  topView_ = std::make_shared<uikit::View>(uikit::Rect{0, 0, width, kTabHeight});
  bottomView_ = std::make_shared<uikit::View>(uikit::Rect{0, 0, width, pageHeight - 1});
  for (int i = 0; i < kPages; ++i) {
    auto tab = std::make_shared<uikit::Button>(uikit::Rect{kUTradeKeyboardTabWidth * i, 1, kUTradeKeyboardTabWidth, kTabHeight});
    tab->setTitle(kUTradeKeyboardTabTitles[i], uikit::ControlStateNormal);
    tab->titleLabel()->setFont(uikit::Font::fontWithName("STHeitiTC-Medium", 14));
    tab->setTitleColor(kUTradeKeyboardOnTitle, uikit::ControlStateNormal);
    tab->addTarget([this](uikit::Control& sender) { onTab(sender); }, uikit::ControlEventTouchUpInside);
    topView_->addSubview(tab);
    tabs_[static_cast<std::size_t>(i)] = std::move(tab);
  }
  const double foldX = kUTradeKeyboardTabWidth * kPages;
  foldButton_ = std::make_shared<uikit::Button>(uikit::Rect{foldX, 1, width - foldX, kTabHeight});
  foldButton_->setBackgroundColor(uikit::Color::rgb(40, 43, 52));
  foldButton_->setImage(uikit::Image::named("under_toolbar_Unfold.png"), uikit::ControlStateNormal);
  foldButton_->addTarget([this](uikit::Control&) { onFold(); }, uikit::ControlEventTouchUpInside);
  topView_->addSubview(foldButton_);

  const uikit::Rect pageFrame{0, 0, width, pageHeight};
  quotePage_ = std::make_shared<JWUMiniQuoteView>(pageFrame);
  keypadPage_ = JWUSubKeyboard::create(pageFrame);
  presetPage_ = std::make_shared<JWUCommonQuantSettingView>(pageFrame);
  pages_ = {quotePage_, keypadPage_, presetPage_};
  selectIndex(0, false);
}

JWUTradeKeyboard::~JWUTradeKeyboard() {
  setStock(nullptr);
  presetPage_->setDelegate(nullptr);
  savePageMemory();
}

void JWUTradeKeyboard::setDelegate(std::weak_ptr<JWUTradeKeyboardTicket> delegate) {
  delegate_ = std::move(delegate);
  auto d = delegate_.lock();
  keypadPage_->setDelegate(std::weak_ptr<JWKeyBoardDelegate>(d));
  presetPage_->setDelegate(d.get());
}

void JWUTradeKeyboard::setStock(std::shared_ptr<JQStock> stock) {
  if (stock && stock == stock_) return;
  stock_ = std::move(stock);
  quotePage_->setStock(stock_);
}

void JWUTradeKeyboard::setCurrentTextField(uikit::TextField* field) {
  currentTextField_ = field;
  loadPageMemory();
  const int tag = field ? static_cast<int>(field->tag()) : 0;
  int page = kUTradeKeyboardKeypadPage;
  if (tag == 0) {
    keypadPage_->setAlphabetStyle(true);
  } else if (tag == 1 || tag == 2) {
    keypadPage_->setAlphabetStyle(false);
    page = rememberedPage(tag).value_or(0);
  } else if (tag == 3) {
    page = rememberedPage(tag).value_or(0);
  }
  selectIndex(page, false);
}

void JWUTradeKeyboard::selectIndex(int index, bool) {
  const int page = std::clamp(index, 0, kPages - 1);
  onTab(*tabs_[static_cast<std::size_t>(page)]);
}

void JWUTradeKeyboard::onTab(uikit::Control& sender) {
  const auto it = std::find_if(tabs_.begin(), tabs_.end(), [&](const auto& tab) { return tab.get() == &sender; });
  if (it == tabs_.end()) return;
  const int index = static_cast<int>(it - tabs_.begin());
  if (auto& memory = uTradeKeyboardMemory()) {
    const int tag = currentTextField_ ? static_cast<int>(currentTextField_->tag()) : 0;
    (*memory)[std::to_string(tag)] = index;
  }
  if (index != selectedIndex_) {
    if (auto d = delegate_.lock()) {
      d->tradeKeyboardShouldHideKeyboard(*this, false);
      hadHide_ = false;
    }
  }
  selectedIndex_ = index;
  for (int i = 0; i < kPages; ++i) {
    const auto& page = pages_[static_cast<std::size_t>(i)];
    const bool chosen = i == index;
    if (chosen && page->superview() != bottomView_.get()) {
      bottomView_->addSubview(page);
      if (page == quotePage_) quotePage_->setStock(stock_);
    } else if (!chosen && page->superview() == bottomView_.get()) {
      page->removeFromSuperview();
      // Off screen, the page ends its live observation.
      if (page == quotePage_) quotePage_->setStock(nullptr);
    }
    auto& tab = *tabs_[static_cast<std::size_t>(i)];
    tab.setBackgroundImage(uikit::Image::named(chosen ? "seg_on_new.png" : "seg_off_new.png").stretchableImage(2, 4),
                           uikit::ControlStateNormal);
    tab.setTitleColor(chosen ? kUTradeKeyboardOnTitle : kUTradeKeyboardOffTitle, uikit::ControlStateNormal);
  }
}

void JWUTradeKeyboard::onFold() {
  auto d = delegate_.lock();
  if (!d) return;
  const bool hide = !hadHide_;
  d->tradeKeyboardShouldHideKeyboard(*this, hide);
  hadHide_ = hide;
  foldButton_->setImage(uikit::Image::named(hide ? "under_toolbar_Unfold.png" : "under_toolbar_Collapse.png"),
                        uikit::ControlStateNormal);
}

void JWUTradeKeyboard::hideABCButton(bool hide) {
  if (const auto& abc = keypadPage_->numKeyboard()->abcButton()) abc->setEnabled(!hide);
}

void JWUTradeKeyboard::setTopViewUnfoldState(bool unfolded) {
  foldButton_->setImage(uikit::Image::named(unfolded ? "under_toolbar_Collapse.png" : "under_toolbar_Unfold.png"),
                        uikit::ControlStateNormal);
}

std::optional<int> JWUTradeKeyboard::rememberedPage(int tag) {
  const auto& memory = uTradeKeyboardMemory();
  if (!memory) return std::nullopt;
  const auto it = memory->find(std::to_string(tag));
  if (it == memory->end()) return std::nullopt;
  return it->second;
}

void JWUTradeKeyboard::forgetPageMemory() { uTradeKeyboardMemory().reset(); }

void JWUTradeKeyboard::loadPageMemory() {
  auto& memory = uTradeKeyboardMemory();
  if (memory) return;
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  if (!defaults.boolForKey(kUSKeyHadSetDefaultSelctedIndex)) {
    nlohmann::json stored = nlohmann::json::object();
    for (const auto& [tag, page] : uTradeKeyboardDefaultMemory()) stored[tag] = page;
    JWFiles::setDic(stored, kUSKeyFileMemoryTextFieldSelectedIndexes);
    defaults.setBool(true, kUSKeyHadSetDefaultSelctedIndex);
    defaults.synchronize();
  }
  memory.emplace();
  const auto stored = JWFiles::getDicForKey(kUSKeyFileMemoryTextFieldSelectedIndexes);
  if (!stored) return;
  for (const auto& [tag, page] : stored->items()) {
    if (!page.is_number_integer()) {
      LOG_WARN("a remembered US input page that is not a number is left out");
      continue;
    }
    // A file written elsewhere may hold any number: only a page that exists is kept.
    (*memory)[tag] = static_cast<int>(std::clamp<int64_t>(page.get<int64_t>(), 0, kPages - 1));
  }
}

void JWUTradeKeyboard::savePageMemory() {
  const auto& memory = uTradeKeyboardMemory();
  if (!memory) return;
  nlohmann::json stored = nlohmann::json::object();
  for (const auto& [tag, page] : *memory) stored[tag] = page;
  JWFiles::setDic(stored, kUSKeyFileMemoryTextFieldSelectedIndexes);
}
