#include "ui/trade/JWTradeKeyboard.h"

#include <algorithm>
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

const char* const kTradeKeyboardTabTitles[JWTradeKeyboard::kPages] = {"买卖五档", "个股摘要", "键盘", "常用数量"};
constexpr int kTradeKeyboardKeypadPage = 2;
constexpr double kTradeKeyboardTabWidth = 70;
const uikit::Color kTradeKeyboardOnTitle = uikit::Color::rgb(217, 217, 217);
const uikit::Color kTradeKeyboardOffTitle = uikit::Color::rgb(112, 120, 139);

// The page memory of the process: tag text to page index; empty until loaded.
std::optional<std::map<std::string, int>>& tradeKeyboardMemory() {
  static std::optional<std::map<std::string, int>> memory;
  return memory;
}

const std::map<std::string, int>& tradeKeyboardDefaultMemory() {
  static const std::map<std::string, int> defaults{{"0", 2}, {"1", 0}, {"2", 2}, {"3", 2}, {"4", 2}};
  return defaults;
}

int tradeKeyboardClampedPage(int index) { return std::clamp(index, 0, JWTradeKeyboard::kPages - 1); }

}  // namespace

// --- JWSubKeyboard ---

std::shared_ptr<JWSubKeyboard> JWSubKeyboard::create(const uikit::Rect& frame) {
  auto page = std::make_shared<JWSubKeyboard>(frame);
  page->numKeyboard_ = std::make_shared<JWNumberKeyBoard>();
  page->numKeyboard_->setDelegate(std::static_pointer_cast<JWKeyBoardDelegate>(page));
  if (page->numKeyboard_->abcButton()) page->numKeyboard_->abcButton()->setEnabled(true);
  page->numKeyboard_->setFitTradeKeyboard();
  page->showKeyboard(page->numKeyboard_);
  return page;
}

JWSubKeyboard::JWSubKeyboard(const uikit::Rect& frame) : View(frame) {}

void JWSubKeyboard::showKeyboard(const std::shared_ptr<uikit::View>& keyboard) {
  if (keyboard->superview() != this) addSubview(keyboard);
  else bringSubviewToFront(keyboard.get());
}

void JWSubKeyboard::setDelegate(std::weak_ptr<JWTradeKeyboardTicket> delegate) {
  delegate_ = std::move(delegate);
  if (datePickerView_) {
    auto d = delegate_.lock();
    datePickerView_->setDataSource(std::weak_ptr<JWPickerViewDataSource>(d));
    datePickerView_->setDelegate(std::weak_ptr<JWPickerViewDelegate>(d));
  }
}

void JWSubKeyboard::onKeyBoardTouched(const std::string& title, int index) {
  if (index == kJWKeyToLetters) {
    if (!alphabetKeyboard_) {
      alphabetKeyboard_ = std::make_shared<JWAlphabetKeyBoard>();
      alphabetKeyboard_->setDelegate(std::static_pointer_cast<JWKeyBoardDelegate>(
          std::static_pointer_cast<JWSubKeyboard>(shared_from_this())));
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

void JWSubKeyboard::addPickView(bool add) {
  if (add) {
    if (!datePickerView_) {
      datePickerView_ = std::make_shared<JWPickerView>(uikit::Rect{});
      auto d = delegate_.lock();
      datePickerView_->setDataSource(std::weak_ptr<JWPickerViewDataSource>(d));
      datePickerView_->setDelegate(std::weak_ptr<JWPickerViewDelegate>(d));
      datePickerView_->reloadData();
      uikit::Rect f = datePickerView_->frame();
      f.size.width *= 1.02;
      f.origin = {0, 0};
      datePickerView_->setFrame(f);
    }
    numKeyboard_->removeFromSuperview();
    if (alphabetKeyboard_) alphabetKeyboard_->removeFromSuperview();
    showKeyboard(datePickerView_);
  } else {
    if (datePickerView_) datePickerView_->removeFromSuperview();
    showKeyboard(numKeyboard_);
  }
}

// --- JWTradeKeyboard ---

JWTradeKeyboard::JWTradeKeyboard(const uikit::Rect& frame) {
  const double width = frame.width();
  const double pageHeight = frame.height() - kTabHeight;
  topView_ = std::make_shared<uikit::View>(uikit::Rect{0, 0, width, kTabHeight});
  bottomView_ = std::make_shared<uikit::View>(uikit::Rect{0, 0, width, pageHeight - 1});
  for (int i = 0; i < kPages; ++i) {
    auto tab = std::make_shared<uikit::Button>(uikit::Rect{kTradeKeyboardTabWidth * i, 1, kTradeKeyboardTabWidth, kTabHeight});
    tab->setTitle(kTradeKeyboardTabTitles[i], uikit::ControlStateNormal);
    tab->titleLabel()->setFont(uikit::Font::fontWithName("STHeitiTC-Medium", 14));
    tab->setTitleColor(kTradeKeyboardOnTitle, uikit::ControlStateNormal);
    tab->addTarget([this](uikit::Control& sender) { onTab(sender); }, uikit::ControlEventTouchUpInside);
    topView_->addSubview(tab);
    tabs_[static_cast<std::size_t>(i)] = std::move(tab);
  }
  const double foldX = kTradeKeyboardTabWidth * kPages;
  foldButton_ = std::make_shared<uikit::Button>(uikit::Rect{foldX, 1, width - foldX, kTabHeight});
  foldButton_->setBackgroundColor(uikit::Color::rgb(40, 43, 52));
  foldButton_->setImage(uikit::Image::named("under_toolbar_Unfold.png"), uikit::ControlStateNormal);
  foldButton_->addTarget([this](uikit::Control&) { onFold(); }, uikit::ControlEventTouchUpInside);
  topView_->addSubview(foldButton_);

  const uikit::Rect pageFrame{0, 0, width, pageHeight};
  spritePage_ = std::make_shared<JWSubSpriteView>(pageFrame);
  quotePage_ = std::make_shared<JWMiniQuoteView>(pageFrame);
  keypadPage_ = JWSubKeyboard::create(pageFrame);
  presetPage_ = std::make_shared<JWCommonQuantSettingView>(pageFrame);
  pages_ = {spritePage_, quotePage_, keypadPage_, presetPage_};
  selectIndex(0, false);
}

JWTradeKeyboard::~JWTradeKeyboard() {
  setStock(nullptr);
  presetPage_->setDelegate(nullptr);
  savePageMemory();
}

void JWTradeKeyboard::setDelegate(std::weak_ptr<JWTradeKeyboardTicket> delegate) {
  delegate_ = std::move(delegate);
  auto d = delegate_.lock();
  spritePage_->setDelegate(std::weak_ptr<JWSpriteDelegate>(d));
  keypadPage_->setDelegate(delegate_);
  presetPage_->setDelegate(d.get());
}

void JWTradeKeyboard::setStock(std::shared_ptr<JQStock> stock) {
  stock_ = std::move(stock);
  spritePage_->setStock(stock_);
  quotePage_->setStock(stock_);
}

void JWTradeKeyboard::setCurrentTextField(uikit::TextField* field) {
  currentTextField_ = field;
  loadPageMemory();
  const int tag = field ? static_cast<int>(field->tag()) : 0;
  int page = kTradeKeyboardKeypadPage;
  if (tag == 1 || tag == 2 || tag == 3) page = rememberedPage(tag).value_or(0);
  selectIndex(page, false);
}

void JWTradeKeyboard::selectIndex(int index, bool) {
  const int page = tradeKeyboardClampedPage(index);
  onTab(*tabs_[static_cast<std::size_t>(page)]);
}

void JWTradeKeyboard::onTab(uikit::Control& sender) {
  const auto it = std::find_if(tabs_.begin(), tabs_.end(), [&](const auto& tab) { return tab.get() == &sender; });
  if (it == tabs_.end()) return;
  const int index = static_cast<int>(it - tabs_.begin());
  if (auto& memory = tradeKeyboardMemory()) {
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
      if (page == spritePage_) spritePage_->setStock(stock_);
      if (page == quotePage_) quotePage_->setStock(stock_);
    } else if (!chosen && page->superview() == bottomView_.get()) {
      page->removeFromSuperview();
      // Off screen, the page ends its live observation.
      if (page == spritePage_) spritePage_->setStock(nullptr);
      if (page == quotePage_) quotePage_->setStock(nullptr);
    }
    auto& tab = *tabs_[static_cast<std::size_t>(i)];
    tab.setBackgroundImage(uikit::Image::named(chosen ? "seg_on_new.png" : "seg_off_new.png").stretchableImage(2, 4),
                           uikit::ControlStateNormal);
    tab.setTitleColor(chosen ? kTradeKeyboardOnTitle : kTradeKeyboardOffTitle, uikit::ControlStateNormal);
  }
}

void JWTradeKeyboard::onFold() {
  auto d = delegate_.lock();
  if (!d) return;
  const bool hide = !hadHide_;
  d->tradeKeyboardShouldHideKeyboard(*this, hide);
  hadHide_ = hide;
  foldButton_->setImage(uikit::Image::named(hide ? "under_toolbar_Unfold.png" : "under_toolbar_Collapse.png"),
                        uikit::ControlStateNormal);
}

void JWTradeKeyboard::hideABCButton(bool hide) {
  if (const auto& abc = keypadPage_->numKeyboard()->abcButton()) abc->setEnabled(!hide);
}

void JWTradeKeyboard::setTopViewUnfoldState(bool unfolded) {
  foldButton_->setImage(uikit::Image::named(unfolded ? "under_toolbar_Collapse.png" : "under_toolbar_Unfold.png"),
                        uikit::ControlStateNormal);
}

void JWTradeKeyboard::setKeyboardToBeDatePicker(bool picker) {
  if (picker) selectIndex(kTradeKeyboardKeypadPage, true);
  keypadPage_->addPickView(picker);
}

std::shared_ptr<JWPickerView> JWTradeKeyboard::datePickerView() const { return keypadPage_->datePickerView(); }

void JWTradeKeyboard::setShouldUseClickRefreshPrice(bool use) { spritePage_->setShouldUseClickRefreshPrice(use); }

std::optional<int> JWTradeKeyboard::rememberedPage(int tag) {
  const auto& memory = tradeKeyboardMemory();
  if (!memory) return std::nullopt;
  const auto it = memory->find(std::to_string(tag));
  if (it == memory->end()) return std::nullopt;
  return it->second;
}

void JWTradeKeyboard::forgetPageMemory() { tradeKeyboardMemory().reset(); }

void JWTradeKeyboard::loadPageMemory() {
  auto& memory = tradeKeyboardMemory();
  if (memory) return;
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  if (!defaults.boolForKey(kKeyHadSetDefaultSelctedIndex)) {
    nlohmann::json stored = nlohmann::json::object();
    for (const auto& [tag, page] : tradeKeyboardDefaultMemory()) stored[tag] = page;
    JWFiles::setDic(stored, kKeyFileMemoryTextFieldSelectedIndexes);
    defaults.setBool(true, kKeyHadSetDefaultSelctedIndex);
    defaults.synchronize();
  }
  memory.emplace();
  const auto stored = JWFiles::getDicForKey(kKeyFileMemoryTextFieldSelectedIndexes);
  if (!stored) return;
  for (const auto& [tag, page] : stored->items()) {
    if (!page.is_number_integer()) {
      LOG_WARN("a remembered input page that is not a number is left out");
      continue;
    }
    // A file written elsewhere may hold any number: only a page that exists is kept.
    const int64_t index = page.get<int64_t>();
    (*memory)[tag] = static_cast<int>(std::clamp<int64_t>(index, 0, kPages - 1));
  }
}

void JWTradeKeyboard::savePageMemory() {
  const auto& memory = tradeKeyboardMemory();
  if (!memory) return;
  nlohmann::json stored = nlohmann::json::object();
  for (const auto& [tag, page] : *memory) stored[tag] = page;
  JWFiles::setDic(stored, kKeyFileMemoryTextFieldSelectedIndexes);
}
