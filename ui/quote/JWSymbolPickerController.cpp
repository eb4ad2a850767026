/*
 * Lets the user find a stock by typing and open its quote or add it to the watch list. Each edit,
 * from the built-in keyboards or a desktop one, chooses between history and results and starts a
 * numbered background search, whose answer returns to the main queue. The one list matches_ backs
 * the table in both modes, with isHistory_ telling them apart. A change in the watched stocks
 * reloads the rows, so their add state stays current.
 */
#include "ui/quote/JWSymbolPickerController.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/core/JQAppData.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQUserData.h"
#include "engine/core/JWFiles.h"
#include "platform/MainQueue.h"
#include "ui/kit/JWFactory.h"
#include "ui/kit/JWTableViewCell.h"
#include "ui/quote/DataFolderDisk.h"
#include "ui/quote/JWQuoteController.h"
#include "ui/quote/WatchListStyle.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"

using namespace uikit;

namespace {

constexpr double kPickerRowHeight = 39;
constexpr double kPickerHeaderHeight = 30;
constexpr const char* kPickerEmptyIdentifier = "EmptyCell";

std::string pickerTrimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Drops the last UTF-8 character.
void pickerDropLast(std::string& text) {
  if (text.empty()) return;
  // Steps back over continuation bytes (10xxxxxx) to the lead byte. For the three bytes E8 82 A1
  // it moves back twice and erases all three, so no broken character is left.
  std::size_t at = text.size() - 1;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  text.erase(at);
}

}  // namespace

void JWSymbolPickerController::registerScreen() {
  // Must have run before the registry is asked for this screen by its identifier.
  ScreenRegistry::registerScreen(kIdentifier, [] { return std::make_shared<JWSymbolPickerController>(); });
}

JWSymbolPickerController::JWSymbolPickerController() = default;

JWSymbolPickerController::~JWSymbolPickerController() {
  watchStocksObservation_.reset();
  // The views are made in viewDidLoad, so a screen that was never shown has none to detach from.
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setTableDelegate(nullptr);
  }
  if (searchBar_) searchBar_->setDelegate(nullptr);
}

// ---- history

std::vector<std::string> JWSymbolPickerController::historyCodes() {
  std::vector<std::string> codes;
  const auto stored = JWFiles::getArrayForKey(kHistoryKey);
  if (!stored) return codes;
  for (const auto& item : *stored) {
    // Stored items that are not strings are skipped, so a damaged entry costs just itself.
    if (item.is_string()) codes.push_back(item.get<std::string>());
  }
  return codes;
}

void JWSymbolPickerController::rememberCode(const std::string& code) {
  auto codes = historyCodes();
  // Removing the code before putting it in front keeps it unique and the list newest first: C
  // added to A, B, C gives C, A, B. The cut below then drops the oldest.
  codes.erase(std::remove(codes.begin(), codes.end(), code), codes.end());
  codes.insert(codes.begin(), code);
  if (codes.size() > kHistoryLength) codes.resize(kHistoryLength);
  JWFiles::setArray(nlohmann::json(codes), kHistoryKey, dataFolderDisk());
}

// ---- set-up

void JWSymbolPickerController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  view()->setBackgroundColor(watchliststyle::kBackground);
  navigationItem().hidesBackButton = true;
  navigationItem().leftBarButtonItem = JWFactory::backButtonAddTo(this);

  searchBar_ = std::make_shared<JWSearchBar>(Rect{0, 0, 260, 44});
  searchBar_->searchTextField()->setPlaceholder(localized("股票代码/全拼/首字母"));
  searchBar_->setDelegate(this);
  // Shares ownership with the controller itself while pointing at its keyboard-delegate base; a
  // separate shared pointer made from this would delete the controller a second time.
  std::shared_ptr<JWKeyBoardDelegate> keys(shared_from_this(), static_cast<JWKeyBoardDelegate*>(this));
  searchBar_->numberKeyBoard()->setDelegate(keys);
  searchBar_->alphabetKeyboard()->setDelegate(keys);
  // Typing on a desktop keyboard edits the same text.
  searchBar_->searchTextField()->addTarget(
      [this](Control&) {
        searchBar_->clearButton()->setHidden(searchBar_->searchTextField()->text().empty());
        // The mode is chosen first, because applyMatches looks at isHistory_ when the answer
        // arrives.
        textChanged();
        searchText(searchBar_->searchTextField()->text());
      },
      ControlEventEditingChanged);
  auto right = std::make_shared<BarButtonItem>();
  right->customView = searchBar_;
  navigationItem().rightBarButtonItem = right;

  tableView_ = std::make_shared<TableView>(Rect{});
  tableView_->setBackgroundColor(watchliststyle::kBackground);
  tableView_->setRowHeight(kPickerRowHeight);
  tableView_->setDataSource(this);
  tableView_->setTableDelegate(this);
  view()->addSubview(tableView_);
  fitTable(false);

  std::weak_ptr<ViewController> weak = weak_from_this();
  // Registered after the table exists, since the Initial option reports at once and the callback
  // reloads it. The weak pointer keeps the subscription from holding the screen alive.
  watchStocksObservation_ = JQAppData::shareInstance()->observe(
      platform::keyPath(JQAppData::kUserKey, JQUserData::kWatchStocksKey),
      platform::ObservingOptions::New | platform::ObservingOptions::Initial, [weak](const platform::ObservedChange&) {
        if (auto me = std::static_pointer_cast<JWSymbolPickerController>(weak.lock())) me->tableView_->reloadData();
      });
  // With nothing typed yet, the screen opens on the history.
  textChanged();
}

void JWSymbolPickerController::fitTable(bool editing) {
  const bool tall = Screen::isTall();
  // Editing takes 181 points from the table on either screen size: 504 becomes 323 and 416 becomes
  // 235.
  const double height = editing ? (tall ? 323 : 235) : (tall ? 504 : 416);
  tableView_->setFrame({0, 0, 320, height});
}

void JWSymbolPickerController::viewWillAppear(bool animated) {
  JWBaseViewController::viewWillAppear(animated);
  // The bar took this screen's items before its view loaded them: shows the search field.
  setTitle(title());
}

void JWSymbolPickerController::viewDidAppear(bool animated) {
  JWBaseViewController::viewDidAppear(animated);
  // Taking focus starts editing, which shrinks the table through textFieldDidBeginEditing.
  searchBar_->searchTextField()->becomeFirstResponder();
}

void JWSymbolPickerController::viewWillDisappear(bool animated) {
  JWBaseViewController::viewWillDisappear(animated);
  searchBar_->searchTextField()->resignFirstResponder();
}

void JWSymbolPickerController::textFieldDidBeginEditing(TextField&) { fitTable(true); }

void JWSymbolPickerController::textFieldDidEndEditing(TextField&) { fitTable(false); }

bool JWSymbolPickerController::textFieldShouldReturn(TextField&) {
  // Return acts as a touch on the row when the search has exactly one match. A single history
  // entry is not opened this way.
  if (!isHistory_ && matches_.size() == 1) didSelectRowAtIndexPath(*tableView_, {0, 0});
  return true;
}

// ---- keys and searching

void JWSymbolPickerController::onKeyBoardTouched(const std::string& title, int index) {
  JWTextField& field = *searchBar_->searchTextField();
  std::string text = field.text();
  switch (index) {
    case kJWKeyPoint:
      // A second point is dropped, so the text holds at most one from this key.
      if (text.find('.') == std::string::npos) text += ".";
      break;
    case kJWKeyDelete: pickerDropLast(text); break;
    case kJWKeyClear: text.clear(); break;
    // Closing and switching keyboards leave the text alone, so these cases return without a new
    // search.
    case kJWKeyClose: field.resignFirstResponder(); return;
    case kJWKeyToLetters:
    case kJWKeyToDigits:
      // Setting the input view while shown swaps the keyboard on screen.
      field.setInputView(index == kJWKeyToLetters ? std::static_pointer_cast<View>(searchBar_->alphabetKeyboard())
                                                  : std::static_pointer_cast<View>(searchBar_->numberKeyBoard()));
      return;
    default:
      // Only keys from 0 to kJWKeyDoubleZero that carry a title add text; any other index is
      // ignored.
      if (index < 0 || index > kJWKeyDoubleZero || title.empty()) return;
      text += title;
      break;
  }
  // An unchanged text, such as after a second point, skips the mode switch but still starts a
  // search below.
  if (text != field.text()) {
    field.setText(text);
    textChanged();
  }
  searchBar_->clearButton()->setHidden(text.empty());
  searchText(text);
}

void JWSymbolPickerController::textChanged() { showSearchHistory(searchBar_->searchTextField()->text().empty()); }

void JWSymbolPickerController::searchText(const std::string& text) {
  searchString_ = pickerTrimmed(text);
  // Numbers the request so that late answers can be told from the newest one. The 16-bit counter
  // wraps from 65535 to 0, which is fine because it is compared just for equality.
  const uint16_t sequence = ++searchSequence_;
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto main = platform::mainQueue();
  // The work gets its own copy of the pattern and a weak pointer, so it reads no member off the
  // main thread and does not keep a closed screen alive.
  quotebackground::run(background_, [weak, main, sequence, pattern = searchString_] {
    const auto found = JQAppData::shareInstance()->matchedStockWithPattern(
        pattern, JQAppData::StockFilter::excludingType(kStockTypeNeverFound));
    // No result becomes an empty list. The screen is locked only back on the main queue, where its
    // members may be touched.
    main->async([weak, sequence, found = found.value_or(Stocks())]() mutable {
      if (auto me = std::static_pointer_cast<JWSymbolPickerController>(weak.lock()))
        me->applyMatches(sequence, std::move(found));
    });
  });
}

void JWSymbolPickerController::applyMatches(uint16_t sequence, Stocks found) {
  if (sequence != searchSequence_) return;  // a later keystroke has overtaken it
  matches_ = std::move(found);
  // In history mode the answer is thrown away: showSearchHistory clears matches_ and fills it from
  // the stored codes. This happens after the text is cleared, since an empty pattern is searched
  // too.
  if (isHistory_) {
    showSearchHistory(true);
  } else {
    tableView_->reloadData();
  }
}

void JWSymbolPickerController::showSearchHistory(bool show) {
  isHistory_ = show;
  if (show) {
    matches_.clear();
    JQAppData* data = JQAppData::shareInstance();
    for (const auto& code : historyCodes()) {
      // Codes the app data does not resolve are left out, so there can be fewer rows than stored
      // codes.
      if (auto stock = data->stockByCode(code)) matches_.push_back(std::move(stock));
    }
  }
  if (tableView_) tableView_->reloadData();
}

// ---- rows

int JWSymbolPickerController::numberOfRowsInSection(TableView&, int) {
  if (isHistory_) return int(matches_.size());
  // A search without matches still reports one row, which cellForRowAtIndexPath fills with the
  // no-match message; an empty history shows no rows at all.
  return matches_.empty() ? 1 : int(matches_.size());
}

std::shared_ptr<TableViewCell> JWSymbolPickerController::cellForRowAtIndexPath(TableView& table, IndexPath p) {
  if (matches_.empty()) {
    auto empty = table.dequeueReusableCellWithIdentifier(kPickerEmptyIdentifier);
    if (!empty) {
      empty = std::make_shared<JWTableViewCell>(kPickerEmptyIdentifier);
      empty->setSelectionStyle(TableViewCellSelectionStyle::None);
      empty->textLabel()->setTextAlignment(TextAlignment::Center);
      empty->textLabel()->setTextColor(watchliststyle::kCaption);
      empty->textLabel()->setFont(Font::systemFont(15));
      empty->textLabel()->setText(localized("无匹配股票"));
    }
    return empty;
  }
  // The row is clamped into the list, so an index past the end gives the last stock and not an
  // out-of-range read.
  const auto& stock = matches_[std::size_t(std::clamp(p.row, 0, int(matches_.size()) - 1))];
  auto user = JQAppData::shareInstance()->user();
  // Watched means the very same stock object is in the user's list; codes are not compared.
  const bool watched = user && std::find(user->watchStocks().begin(), user->watchStocks().end(), stock) !=
                                   user->watchStocks().end();
  // Each state has its own reuse identifier, so a recycled cell never carries the other state's
  // form.
  const char* identifier = watched ? JWSearchStockCell::kHadAddIdentifier : JWSearchStockCell::kAddIdentifier;
  auto cell = std::dynamic_pointer_cast<JWSearchStockCell>(table.dequeueReusableCellWithIdentifier(identifier));
  if (!cell) cell = std::make_shared<JWSearchStockCell>(identifier);
  // A watched stock's cell gets no delegate, so it cannot ask for the stock to be added again.
  cell->setDelegate(watched ? nullptr : this);
  cell->updateStock(stock, searchString_);
  return cell;
}

double JWSymbolPickerController::heightForRowAtIndexPath(TableView&, IndexPath) { return kPickerRowHeight; }

double JWSymbolPickerController::heightForHeaderInSection(TableView&, int) {
  return isHistory_ ? kPickerHeaderHeight : 0;
}

std::shared_ptr<View> JWSymbolPickerController::viewForHeaderInSection(TableView&, int) {
  if (!isHistory_) return nullptr;
  return std::make_shared<JWSearchHistoryHeaderCell>();
}

void JWSymbolPickerController::didSelectRowAtIndexPath(TableView& table, IndexPath p) {
  table.deselectRowAtIndexPath(p, true);
  // Covers the no-match row, which can be selected but has no stock behind it.
  if (matches_.empty() || p.row < 0 || p.row >= int(matches_.size())) return;
  const auto stock = matches_[std::size_t(p.row)];
  auto quote = std::dynamic_pointer_cast<JWQuoteController>(
      ScreenRegistry::instantiateViewControllerWithIdentifier(JWQuoteController::kIdentifier));
  // Remembered before the checks below, so the choice enters the history even if no quote screen
  // can be pushed.
  rememberCode(stock->code());
  auto* nav = navigationController();
  if (!quote || !nav) return;
  // The stock and its origin are set before the push, so the quote screen has them when it
  // appears.
  quote->setStock(stock);
  quote->setStockFrom(kFromSearch);
  nav->pushViewController(quote, true);
}

void JWSymbolPickerController::searchCell(JWSearchStockCell&, const std::shared_ptr<JQStock>& stock) {
  auto user = JQAppData::shareInstance()->user();
  // The same toggle call removes a stock for the watch-list row's delete button, so it is made
  // here only when the stock is not yet in the list. A second quick touch therefore does not undo
  // the first.
  if (stock && user &&
      std::find(user->watchStocks().begin(), user->watchStocks().end(), stock) == user->watchStocks().end())
    watchList_.watchListToggle(stock);
  tableView_->reloadData();
}
