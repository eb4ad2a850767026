/*
 * Swaps a ticket's input pages under a strip of tabs and remembers the page last used for a field
 * tag. Setting the current field loads the memory, asks the subclass for a page and goes through
 * selectIndex to onTab, the handler a tap also reaches. There the choice is recorded, the page
 * views are exchanged and the stock is handed over or taken away. The keypad page swaps its own
 * keyboards in the same manner and passes keys on to its delegate.
 */
#include "ui/trade/JWTicketKeyboard.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/JWFiles.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "ui/quote/DataFolderDisk.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/Palette.h"

namespace {

const uikit::Color kTicketKeyboardOnTitle = uikit::palette::kEmphasisGrey;
const uikit::Color kTicketKeyboardOffTitle = uikit::palette::kSecondaryGrey;

}  // namespace

// --- JWSubKeyboard ---

std::shared_ptr<JWSubKeyboard> JWSubKeyboard::create(const uikit::Rect& frame) {
  auto page = std::make_shared<JWSubKeyboard>(frame);
  build(page);
  return page;
}

// Runs after make_shared because the number keyboard's delegate is a shared pointer to the page,
// which does not exist yet inside the constructor. Other methods use numKeyboard_ without a check,
// so a page needs this step first.
void JWSubKeyboard::build(const std::shared_ptr<JWSubKeyboard>& page) {
  page->numKeyboard_ = std::make_shared<JWNumberKeyBoard>();
  page->numKeyboard_->setDelegate(std::static_pointer_cast<JWKeyBoardDelegate>(page));
  if (page->numKeyboard_->abcButton()) page->numKeyboard_->abcButton()->setEnabled(true);
  page->numKeyboard_->setFitTradeKeyboard();
  page->showKeyboard(page->numKeyboard_);
}

JWSubKeyboard::JWSubKeyboard(const uikit::Rect& frame) : View(frame) {}

void JWSubKeyboard::showKeyboard(const std::shared_ptr<uikit::View>& keyboard) {
  if (keyboard->superview() != this) addSubview(keyboard);
  else bringSubviewToFront(keyboard.get());
}

void JWSubKeyboard::setDelegate(std::weak_ptr<JWKeyBoardDelegate> keys, std::weak_ptr<JWPickerViewDataSource> source,
                                std::weak_ptr<JWPickerViewDelegate> picker) {
  keys_ = std::move(keys);
  source_ = std::move(source);
  picker_ = std::move(picker);
  if (datePickerView_) {
    datePickerView_->setDataSource(source_);
    datePickerView_->setDelegate(picker_);
  }
}

void JWSubKeyboard::setAlphabetStyle(bool letters) { onKeyBoardTouched("", letters ? kJWKeyToLetters : kJWKeyToDigits); }

// Switch keys change the keyboard first and are then forwarded like the others. If the delegate is
// gone, the keyboards still switch and the key is dropped.
void JWSubKeyboard::onKeyBoardTouched(const std::string& title, int index) {
  if (index == kJWKeyToLetters) {
    if (!alphabetKeyboard_) {
      alphabetKeyboard_ = std::make_shared<JWAlphabetKeyBoard>();
      // The pointer is cast down to JWSubKeyboard first because JWKeyBoardDelegate is a separate
      // base, which a static cast from View cannot reach. shared_from_this needs the page to be
      // owned by a shared_ptr.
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
  if (auto d = keys_.lock()) d->onKeyBoardTouched(title, index);
}

void JWSubKeyboard::addPickView(bool add) {
  if (add) {
    if (!datePickerView_) {
      datePickerView_ = std::make_shared<JWPickerView>(uikit::Rect{});
      datePickerView_->setDataSource(source_);
      datePickerView_->setDelegate(picker_);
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

// --- the page memory ---

std::optional<int> JWTicketKeyboardMemory::remembered(int tag) const {
  if (!loaded) return std::nullopt;
  const auto it = loaded->find(std::to_string(tag));
  if (it == loaded->end()) return std::nullopt;
  return it->second;
}

void JWTicketKeyboardMemory::load() {
  if (loaded) return;
  auto& userDefaults = platform::UserDefaults::standardUserDefaults();
  if (!userDefaults.boolForKey(defaultsFlagKey)) {
    nlohmann::json stored = nlohmann::json::object();
    for (const auto& [tag, page] : defaults) stored[tag] = page;
    JWFiles::setDic(stored, fileKey, dataFolderDisk());
    // The flag is set after the file is written: a process that ends between the two writes the
    // defaults again next time, instead of finding the flag without a file.
    userDefaults.setBool(true, defaultsFlagKey);
    userDefaults.synchronize();
  }
  // Marked loaded before the read, so a missing file leaves an empty memory that is not read again
  // and that save may still write.
  loaded.emplace();
  const auto stored = JWFiles::getDicForKey(fileKey);
  if (!stored) return;
  // The range is applied at 64 bits before narrowing: with 4 pages, 9 becomes 3, -1 becomes 0, and
  // 4294967296 becomes 3 where a plain cast to int would give 0. This needs pages to be at least
  // 1.
  for (const auto& [tag, page] : stored->items()) {
    if (!page.is_number_integer()) {
      LOG_WARN("a remembered input page that is not a number is left out ({})", fileKey);
      continue;
    }
    // A file written elsewhere may hold any number: only a page that exists is kept.
    (*loaded)[tag] = static_cast<int>(std::clamp<int64_t>(page.get<int64_t>(), 0, pages - 1));
  }
}

void JWTicketKeyboardMemory::save() const {
  // Without a load there is nothing to keep, and writing would replace the file with an empty
  // object.
  if (!loaded) return;
  nlohmann::json stored = nlohmann::json::object();
  for (const auto& [tag, page] : *loaded) stored[tag] = page;
  JWFiles::setDic(stored, fileKey, dataFolderDisk());
}

// --- JWTicketKeyboard ---

JWTicketKeyboard::JWTicketKeyboard(const uikit::Rect& frame, JWTicketKeyboardMemory& memory,
                                   const std::vector<std::string>& titles, double tabWidth)
    : memory_(memory) {
  const double width = frame.width();
  const double pageHeight = frame.height() - kTabHeight;
  topView_ = std::make_shared<uikit::View>(uikit::Rect{0, 0, width, kTabHeight});
  bottomView_ = std::make_shared<uikit::View>(uikit::Rect{0, 0, width, pageHeight - 1});
  for (std::size_t i = 0; i < titles.size(); ++i) {
    auto tab = std::make_shared<uikit::Button>(uikit::Rect{tabWidth * static_cast<double>(i), 1, tabWidth, kTabHeight});
    tab->setTitle(titles[i], uikit::ControlStateNormal);
    tab->titleLabel()->setFont(uikit::Font::fontWithName("STHeitiTC-Medium", 14));
    tab->setTitleColor(kTicketKeyboardOnTitle, uikit::ControlStateNormal);
    tab->addTarget([this](uikit::Control& sender) { onTab(sender); }, uikit::ControlEventTouchUpInside);
    topView_->addSubview(tab);
    tabs_.push_back(std::move(tab));
  }
  // The fold button takes the width the tabs leave: 4 tabs of 60 points on a width of 320 put it
  // at 240, 80 points wide.
  const double foldX = tabWidth * static_cast<double>(titles.size());
  foldButton_ = std::make_shared<uikit::Button>(uikit::Rect{foldX, 1, width - foldX, kTabHeight});
  foldButton_->setBackgroundColor(uikit::palette::kPanelBackground);
  foldButton_->setImage(uikit::Image::named("under_toolbar_Unfold.png"), uikit::ControlStateNormal);
  foldButton_->addTarget([this](uikit::Control&) { onFold(); }, uikit::ControlEventTouchUpInside);
  topView_->addSubview(foldButton_);
}

JWTicketKeyboard::~JWTicketKeyboard() = default;

void JWTicketKeyboard::giveStock(const Page& page, const std::shared_ptr<JQStock>& stock) {
  if (page.takeStock) page.takeStock(stock);
}

void JWTicketKeyboard::setPages(std::vector<Page> pages, std::shared_ptr<JWSubKeyboard> keypad) {
  pages_ = std::move(pages);
  keypad_ = std::move(keypad);
  // No ticket is asked yet: none is set.
  selectIndex(0, false);
}

void JWTicketKeyboard::retire() {
  setStock(nullptr);
  memory_.save();
}

void JWTicketKeyboard::setStock(std::shared_ptr<JQStock> stock) {
  // Sameness is by pointer, and null is never skipped, so retire can always clear the pages.
  if (ignoresTheSameStock_ && stock && stock == stock_) return;
  stock_ = std::move(stock);
  // Every page that shows a stock gets it, shown or not.
  for (const auto& page : pages_) giveStock(page, stock_);
}

// The field is stored first so that onTab files the page under the new tag, and the memory is
// loaded before pageForField so that an override can look the tag up. A null field counts as tag
// 0.
void JWTicketKeyboard::setCurrentTextField(uikit::TextField* field) {
  currentTextField_ = field;
  memory_.load();
  selectIndex(pageForField(field ? static_cast<int>(field->tag()) : 0), false);
}

void JWTicketKeyboard::selectIndex(int index, bool) {
  // Without tabs the upper bound below would be -1, under the lower one, which std::clamp does not
  // allow. With 4 tabs, index 9 gives 3 and -2 gives 0.
  if (tabs_.empty()) return;
  const int page = std::clamp(index, 0, static_cast<int>(tabs_.size()) - 1);
  onTab(*tabs_[static_cast<std::size_t>(page)]);
}

void JWTicketKeyboard::onTab(uikit::Control& sender) {
  const auto it = std::find_if(tabs_.begin(), tabs_.end(), [&](const auto& tab) { return tab.get() == &sender; });
  if (it == tabs_.end()) return;
  const int index = static_cast<int>(it - tabs_.begin());
  // While the memory is not loaded the choice is not recorded: creating the map here would make
  // load skip the file.
  if (memory_.loaded) {
    const int tag = currentTextField_ ? static_cast<int>(currentTextField_->tag()) : 0;
    (*memory_.loaded)[std::to_string(tag)] = index;
  }
  // A change of page also brings a folded input back. The first setPages selects 0, the initial
  // selectedIndex_, so setting up the pages does not ask the ticket.
  if (index != selectedIndex_ && askTicketToHide(false)) hadHide_ = false;
  selectedIndex_ = index;
  for (std::size_t i = 0; i < pages_.size() && i < tabs_.size(); ++i) {
    const auto& page = pages_[i];
    const bool chosen = static_cast<int>(i) == index;
    // The superview tells what is shown, so choosing the page already up neither adds it again nor
    // repeats its stock. A page coming back needs the stock because leaving took it away.
    if (chosen && page.view->superview() != bottomView_.get()) {
      bottomView_->addSubview(page.view);
      giveStock(page, stock_);
    } else if (!chosen && page.view->superview() == bottomView_.get()) {
      page.view->removeFromSuperview();
      // Off screen, the page ends its live observation.
      giveStock(page, nullptr);
    }
    auto& tab = *tabs_[i];
    tab.setBackgroundImage(uikit::Image::named(chosen ? "seg_on_new.png" : "seg_off_new.png").stretchableImage(2, 4),
                           uikit::ControlStateNormal);
    tab.setTitleColor(chosen ? kTicketKeyboardOnTitle : kTicketKeyboardOffTitle, uikit::ControlStateNormal);
  }
}

void JWTicketKeyboard::onFold() {
  const bool hide = !hadHide_;
  // With no ticket to ask, state and image stay as they are, and the next tap makes the same
  // request.
  if (!askTicketToHide(hide)) return;
  hadHide_ = hide;
  foldButton_->setImage(uikit::Image::named(hide ? "under_toolbar_Unfold.png" : "under_toolbar_Collapse.png"),
                        uikit::ControlStateNormal);
}

void JWTicketKeyboard::hideABCButton(bool hide) {
  if (!keypad_) return;
  if (const auto& abc = keypad_->numKeyboard()->abcButton()) abc->setEnabled(!hide);
}

// Records and draws the state without asking the ticket, so the ticket can call it from its own
// hide or show steps without starting another request.
void JWTicketKeyboard::setTopViewUnfoldState(bool unfolded) {
  // The fold button goes by what shows: after the input closed some other
  // way (a tap outside, the close key, an alert), its first tap brings the
  // input back instead of asking to hide what is already hidden.
  hadHide_ = !unfolded;
  foldButton_->setImage(uikit::Image::named(unfolded ? "under_toolbar_Collapse.png" : "under_toolbar_Unfold.png"),
                        uikit::ControlStateNormal);
}
