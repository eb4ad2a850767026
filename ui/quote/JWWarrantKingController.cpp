/*
 * Finds a stock from typed digits or letters and shows the warrants that belong to it, narrowed by
 * a month and a type filter. Key presses and direct typing both end in codeTextChanged, which
 * starts a search in the background; applyMatches brings the result back on the main queue and
 * fills the list. A chosen row goes through setUnderylingStock to the info strip and the warrants
 * table. The list and the two filter menus are pop-overs served by one data source, told apart by
 * table address, and makeVisiblePopover leaves at most one of them showing.
 */
#include "ui/quote/JWWarrantKingController.h"

#include <algorithm>
#include <cctype>

#include "engine/core/JQAppData.h"
#include "engine/core/JQStock.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/kit/JWFactory.h"
#include "ui/kit/SidePanelNotifications.h"
#include "ui/kit/JWTableViewCell.h"
#include "ui/quote/WatchListStyle.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/GraphicsContext.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Path.h"
#include "ui/uikit/QPainterContext.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

constexpr const char* kFinderPopoverBackground = "popover_bg.png";
constexpr const char* kFinderRowIdentifier = "WarrantSelectCell";
// Stocks of this type are left out of the search and refused again by setUnderylingStock, which
// can also be reached without a search.
constexpr int kFinderNeverChosenType = 7;
constexpr int kFinderWarrantType = 5;
// Both lists follow the row order of their menus, so they must change together with the strings
// and the row lookups. Row 0 is the sum of the others: 16 + 32 is 48, and 1 + 2 + 4 + 8 is 15.
const int kFinderMonthCodes[] = {48, 16, 32};
const int kFinderTypeCodes[] = {15, 1, 2, 4, 8};

void registerFinderArtwork() {
  Image::registerNamed(kFinderPopoverBackground, [] {
    return QPainterContext::renderImage({44, 44}, 2, false, [](GraphicsContext& c) {
      c.setFillColor(palette::kHeaderBackground);
      c.fillPath(Path::roundedRect({0, 0, 44, 44}, 6));
      c.setStrokeColor(palette::kWarrantRule);
      c.setLineWidth(1);
      c.strokePath(Path::roundedRect({0.5, 0.5, 43, 43}, 6));
    });
  });
}

std::string finderTrimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Text of nothing but blanks has no first character to keep and gives an empty pattern.
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Where the character `characters` of UTF-8 `text` starts (the end at most).
std::size_t finderUtf8Offset(const std::string& text, std::size_t characters) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < characters && at < text.size(); ++n) {
    // Steps over the lead byte, then over the continuation bytes, whose top bits are 10. In "窝1"
    // the first character takes three bytes, so character 1 starts at byte 3.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return at;
}

std::shared_ptr<Button> finderFilterButton(const Rect& frame, const std::string& title) {
  auto button = std::make_shared<Button>(frame);
  button->setTitle(localized(title), ControlStateNormal);
  button->setTitleColor(watchliststyle::kLightText, ControlStateNormal);
  button->titleLabel()->setFont(Font::boldSystemFont(14));
  // The caps of 20 keep the rounded corners, of radius 6, out of the stretched middle.
  button->setBackgroundImage(Image::named(kFinderPopoverBackground).stretchableImage(20, 20), ControlStateNormal);
  return button;
}

}  // namespace

void JWWarrantKingController::registerScreens() {
  ScreenRegistry::registerScreen(kIdentifier, [] { return std::make_shared<JWWarrantKingController>(); });
  // The second screen is the first one wrapped in a navigation controller. It looks the finder up
  // by its identifier when it is instantiated, so both registrations are needed.
  ScreenRegistry::registerScreen(kNavIdentifier, [] {
    return JWBaseNavController::initWithCoder(ScreenRegistry::instantiateViewControllerWithIdentifier(kIdentifier));
  });
}

// The reverse of monthCodeForRow; 48 and unknown codes give row 0.
int JWWarrantKingController::monthRowForCode(int code) { return code == 32 ? 2 : code == 16 ? 1 : 0; }

// The reverse of typeCodeForRow: 8 gives row 4, while 15 and codes not listed fall back to row 0.
int JWWarrantKingController::typeRowForCode(int code) {
  switch (code) {
    case 1: return 1;
    case 2: return 2;
    case 4: return 3;
    case 8: return 4;
    default: return 0;
  }
}

// Rows out of range are clamped to the nearest end: -1 gives 48 and 9 gives 32.
int JWWarrantKingController::monthCodeForRow(int row) { return kFinderMonthCodes[std::clamp(row, 0, 2)]; }

int JWWarrantKingController::typeCodeForRow(int row) { return kFinderTypeCodes[std::clamp(row, 0, 4)]; }

JWWarrantKingController::JWWarrantKingController()
    : monthStrings_{"全部日期", "三个月内", "三个月后"}, typeStrings_{"全部类型", "认购", "认沽", "牛证", "熊证"} {
  // The background image has to be registered before viewDidLoad asks for it by name.
  registerFinderArtwork();
  stockInfoView_ = std::make_shared<JWWarrantUnderylingStockInfoView>(Rect{0, 40, 320, 30});
  // The 70 is the search bar of 40 plus the info strip of 30 above the table, which leaves 434 on
  // a tall screen and 346 otherwise.
  const double height = (Screen::isTall() ? 504 : 416) - 70;
  tableView_ = std::make_shared<JWWarrantsTableView>(Rect{0, 70, 320, height});
  // The block holds a bare this, so the destructor drops this token before anything else.
  sidePanelNotice_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifySidePanelControllerChangeState, nullptr, [this](const platform::Notification&) { hideKeyboard(); });
}

JWWarrantKingController::~JWWarrantKingController() {
  sidePanelNotice_.reset();
  for (auto& popover : popovers_) {
    // The pop-over tables and the text field are made in viewDidLoad and are still null if the
    // view was never loaded. The info strip exists from construction and needs no test.
    if (popover.table) {
      popover.table->setDataSource(nullptr);
      popover.table->setTableDelegate(nullptr);
    }
  }
  if (codeTextField_) codeTextField_->setDelegate(nullptr);
  stockInfoView_->setUnderylingStock(nullptr);
}

JWWarrantKingController::Popover JWWarrantKingController::makePopover(const Rect& frame) {
  Popover popover;
  popover.view = std::make_shared<View>(frame);
  popover.view->setBackgroundColor(Color::clear());
  popover.view->setHidden(true);
  auto background = std::make_shared<ImageView>(popover.view->bounds());
  background->setImage(Image::named(kFinderPopoverBackground).stretchableImage(20, 20));
  popover.view->addSubview(background);
  // Two points free on each side keep the rows off the border drawn by the background image.
  popover.table = std::make_shared<TableView>(Rect{2, 2, frame.width() - 4, frame.height() - 4});
  popover.table->setBackgroundColor(Color::clear());
  // The month and type menus are sized for their 3 and 5 rows, 90 and 150 high, and stay fixed.
  // viewDidLoad turns scrolling on again for the list of matches, which can be longer.
  popover.table->setScrollEnabled(false);
  popover.table->setRowHeight(kPopoverRowHeight);
  popover.table->setDataSource(this);
  popover.table->setTableDelegate(this);
  popover.view->addSubview(popover.table);
  return popover;
}

void JWWarrantKingController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  setTitle(localized("窝轮王"));
  navigationItem().hidesBackButton = true;
  View& root = *view();
  root.setBackgroundColor(watchliststyle::kBackground);

  codeTextField_ = std::make_shared<JWTextField>(Rect{10, 5, 120, 30});
  codeTextField_->setBackgroundColor(palette::kFieldFill);
  codeTextField_->setTextColor(watchliststyle::kLightText);
  codeTextField_->setFont(Font::fontWithName("Helvetica-Bold", 16));
  codeTextField_->setPlaceholder(localized("代码/全拼/首字母"));
  codeTextField_->setDelegate(this);
  numberKeyBoard_ = std::make_shared<JWNumberKeyBoard>();
  if (numberKeyBoard_->abcButton()) numberKeyBoard_->abcButton()->setEnabled(true);
  alphabetKeyBoard_ = std::make_shared<JWAlphabetKeyBoard>();
  // This pointer shares ownership of the controller but points at its keyboard delegate part.
  // shared_from_this needs a controller already held by a shared_ptr, as the registered screens
  // create it.
  std::shared_ptr<JWKeyBoardDelegate> keys(shared_from_this(), static_cast<JWKeyBoardDelegate*>(this));
  numberKeyBoard_->setDelegate(keys);
  alphabetKeyBoard_->setDelegate(keys);
  codeTextField_->setInputView(numberKeyBoard_);
  monthFilterButton_ = finderFilterButton({137, 5, 85, 30}, monthStrings_[0]);
  monthFilterButton_->addTarget([this](Control&) { handleMonthFilterButton(); }, ControlEventTouchUpInside);
  typeFilterButton_ = finderFilterButton({229, 5, 85, 30}, typeStrings_[0]);
  typeFilterButton_->addTarget([this](Control&) { handleTypeFilterButton(); }, ControlEventTouchUpInside);
  for (const auto& part : {std::static_pointer_cast<View>(codeTextField_), std::static_pointer_cast<View>(monthFilterButton_),
                           std::static_pointer_cast<View>(typeFilterButton_)})
    root.addSubview(part);

  tradeButton_ = JWFactory::setButtonToBeTradeButton(std::make_shared<Button>(Rect{0, 0, 48, 25}));
  tradeButton_->setTag(1);
  auto right = std::make_shared<BarButtonItem>();
  right->customView = tradeButton_;
  navigationItem().rightBarButtonItem = right;

  root.addSubview(stockInfoView_);
  root.addSubview(tableView_);
  // The controller may not be in a navigation stack yet when its view loads; viewDidAppear passes
  // the navigation controller on again.
  if (auto* nav = navigationController())
    tableView_->setNavCon(std::static_pointer_cast<NavigationController>(nav->shared_from_this()));

  const bool tall = Screen::isTall();
  popovers_[0] = makePopover({0, 40, 320, tall ? 283.0 : 195.0});
  popovers_[0].table->setScrollEnabled(true);
  popovers_[1] = makePopover({137, 40, 85, 90});
  popovers_[2] = makePopover({229, 40, 85, 150});
  // Added after the info strip and the table, so that the pop-overs lie above them.
  for (const auto& popover : popovers_) root.addSubview(popover.view);
}

void JWWarrantKingController::viewDidAppear(bool animated) {
  JWBaseViewController::viewDidAppear(animated);
  auto* nav = navigationController();
  // A back button makes sense only with a screen below this one in the stack.
  if (nav && nav->viewControllers().size() >= 2) navigationItem().leftBarButtonItem = JWFactory::backButtonAddTo(this);
  if (nav) tableView_->setNavCon(std::static_pointer_cast<NavigationController>(nav->shared_from_this()));
  // Only while the side menu is closed: the finder then starts at x 0 in the root's view.
  Window* window = Window::applicationWindow();
  auto root = window ? window->rootViewController() : nullptr;
  // With no window or no root controller the position counts as 0, as if the menu were closed.
  // Text already in the field also keeps the keyboard from opening by itself.
  const double x = root ? view()->convertPointToView({0, 0}, root->view().get()).x : 0;
  if (codeTextField_->text().empty() && x == 0) codeTextField_->becomeFirstResponder();
}

void JWWarrantKingController::hideKeyboard() {
  // Asking for view() would load it, and the side panel's notice can arrive before this screen was
  // ever shown.
  if (isViewLoaded()) view()->endEditing(true);
}

// ---- keys and matching

void JWWarrantKingController::onKeyBoardTouched(const std::string& title, int index) {
  std::string text = codeTextField_->text();
  switch (index) {
    case kJWKeyPoint:
      if (text.find('.') == std::string::npos) text += ".";
      break;
    case kJWKeyDelete:
      if (!text.empty()) {
        // Walks back over continuation bytes to the start of the last character: in "A窝", 4 bytes
        // long, it goes from 3 to 1 and leaves "A".
        std::size_t at = text.size() - 1;
        while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
        text.erase(at);
      }
      break;
    case kJWKeyClear: text.clear(); break;
    // Closing and switching keyboards return early, as they do not change the text and need no new
    // search.
    case kJWKeyClose: codeTextField_->resignFirstResponder(); return;
    case kJWKeyToLetters: codeTextField_->setInputView(alphabetKeyBoard_); return;
    case kJWKeyToDigits: codeTextField_->setInputView(numberKeyBoard_); return;
    default:
      // The remaining keys type their own title; an index outside the range or an empty title
      // types nothing.
      if (index < 0 || index > kJWKeyDoubleZero || title.empty()) return;
      text += title;
      break;
  }
  codeTextChanged(text);
}

void JWWarrantKingController::codeTextChanged(const std::string& text) {
  codeTextField_->setText(text);
  if (text.empty()) {
    // An empty field hides the list, yet the search still runs, so that its higher sequence number
    // makes any earlier result stale.
    stocksPopover()->setHidden(true);
  } else {
    makeVisiblePopover(stocksPopover());
  }
  search();
}

// Filters typed or pasted text and then sets the field itself, which is why it always answers
// false: true would let the field apply the raw replacement as well. Digits pass, ASCII letters
// become capitals, one point is allowed and the rest is dropped. Putting "0a.b." at the end of
// "07" gives "070A.B".
bool JWWarrantKingController::textFieldShouldChangeCharactersInRange(TextField& field, TextRange range,
                                                                     const std::string& replacement) {
  const std::string& text = field.text();
  // The range counts characters while the string is indexed by bytes, so both ends are converted.
  const std::size_t from = finderUtf8Offset(text, range.location);
  const std::size_t to = finderUtf8Offset(text, range.location + range.length);
  const std::string before = text.substr(0, from);
  const std::string after = text.substr(to);
  // Looks only at the text that stays, so a selection containing the point can be replaced by one
  // with a point of its own.
  bool point = before.find('.') != std::string::npos || after.find('.') != std::string::npos;
  std::string typed;
  for (const char c : replacement) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isdigit(u)) {
      typed += c;
    } else if (std::isalpha(u) && u < 0x80) {
      typed += char(std::toupper(u));
    } else if (c == '.' && !point) {
      typed += c;
      point = true;
    }
  }
  const std::string next = before + typed + after;
  // If the filter dropped the whole input, the text is unchanged and no search is started.
  if (next != text) codeTextChanged(next);
  return false;
}

bool JWWarrantKingController::textFieldShouldReturn(TextField&) {
  // Return picks a stock only when the list is showing and leaves no choice; with several matches
  // the user has to tap one.
  if (!stocksPopover()->isHidden() && stocks_.size() == 1) chooseUnderlying(stocks_.front());
  return true;
}

void JWWarrantKingController::search() {
  // Numbers the searches so that applyMatches can tell the latest one from those still under way.
  const uint32_t sequence = ++searchSequence_;
  const std::string pattern = finderTrimmed(codeTextField_->text());
  // The background work holds only a weak pointer, which is locked on the main queue. A search
  // under way therefore neither keeps the controller alive nor touches it from another thread.
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto main = platform::mainQueue();
  quotebackground::run(background_, [weak, main, sequence, pattern] {
    // A search without a value is passed on as an empty list and ends up as no matches.
    const auto found = JQAppData::shareInstance()->matchedStockWithPattern(
        pattern, JQAppData::StockFilter::excludingType(kFinderNeverChosenType));
    main->async([weak, sequence, pattern, found = found.value_or(Stocks())]() mutable {
      if (auto me = std::static_pointer_cast<JWWarrantKingController>(weak.lock()))
        me->applyMatches(sequence, pattern, std::move(found));
    });
  });
}

void JWWarrantKingController::applyMatches(uint32_t sequence, const std::string& pattern, Stocks found) {
  if (sequence != searchSequence_) return;  // a later key press has overtaken it
  stocks_ = std::move(found);
  stocksTable()->reloadData();
  if (stocks_.empty()) {
    setUnderylingStock(nullptr);
  } else if (pattern.size() == 5 && (stocks_.front()->stockType() == 3 || stocks_.front()->stockType() == kFinderWarrantType)) {
    chooseUnderlying(stocks_.front());
  }
}

void JWWarrantKingController::chooseUnderlying(const std::shared_ptr<JQStock>& stock) {
  // Ending the edit hides the list through textFieldDidEndEditing.
  codeTextField_->resignFirstResponder();
  setUnderylingStock(stock);
}

void JWWarrantKingController::setUnderylingStock(std::shared_ptr<JQStock> stock) {
  if (stock && stock->stockType() == kFinderNeverChosenType) return;
  // A warrant stands for the stock it is based on. The swap comes before the comparison below, so
  // choosing another warrant of the stock already shown changes nothing.
  if (stock && stock->stockType() == kFinderWarrantType) stock = JQAppData::shareInstance()->stockByID(stock->underlineID());
  if (stock == underylingStock_) return;
  underylingStock_ = std::move(stock);
  // The text field exists only once the view is loaded, and a caller may set the stock before
  // that.
  if (!isViewLoaded()) view();
  // Sets the field directly rather than through codeTextChanged, which would start another search
  // for the symbol.
  codeTextField_->setText(underylingStock_ ? underylingStock_->symbol() : std::string());
  stockInfoView_->setUnderylingStock(underylingStock_);
  tableView_->setUnderylingStock(underylingStock_, false);
}

void JWWarrantKingController::textFieldDidBeginEditing(TextField& field) {
  std::string text = field.text();
  // The field shows the full symbol after a choice; editing goes on with the bare code, so
  // "01234.HK" becomes "01234". Other endings are left as they are.
  const std::string suffix = ".HK";
  if (text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0) {
    text.erase(text.size() - suffix.size());
    field.setText(text);
  }
  makeVisiblePopover(stocksPopover());
}

void JWWarrantKingController::textFieldDidEndEditing(TextField&) { stocksPopover()->setHidden(true); }

// ---- filters and pop-overs

void JWWarrantKingController::makeVisiblePopover(View* popover) {
  // Passing null matches none of the three and so hides them all, which is how the filter buttons
  // close their menus.
  for (const auto& p : popovers_) {
    View* v = p.view.get();
    if (v == popover) {
      // The fade starts from 0 only for a hidden pop-over; one already showing does not blink when
      // the next key press asks for it again.
      if (v->isHidden()) {
        v->setAlpha(0);
        v->setHidden(false);
      }
      view()->bringSubviewToFront(v);
      Animator::animate(kPopoverSeconds, [v] { v->setAlpha(1); });
    } else {
      v->setHidden(true);
    }
  }
  // The keyboard belongs to the list of matches, so showing a filter menu, or closing all, ends
  // the edit.
  if (popover != stocksPopover()) codeTextField_->resignFirstResponder();
}

void JWWarrantKingController::handleMonthFilterButton() {
  // Works as a toggle: the first call opens the menu and the next closes it, which
  // didSelectRowAtIndexPath uses after a choice.
  makeVisiblePopover(monthPopover()->isHidden() ? monthPopover() : nullptr);
  monthTable()->reloadData();
  // Marks the filter in force, read back from the warrants table: code 16 selects row 1.
  monthTable()->selectRowAtIndexPath({0, monthRowForCode(tableView_->monthFilterType())}, false);
}

void JWWarrantKingController::handleTypeFilterButton() {
  makeVisiblePopover(typePopover()->isHidden() ? typePopover() : nullptr);
  typeTable()->reloadData();
  // As with the months, the row comes from the filter in force: code 4 selects row 3.
  typeTable()->selectRowAtIndexPath({0, typeRowForCode(tableView_->typeFilterType())}, false);
}

int JWWarrantKingController::numberOfRowsInSection(TableView& table, int) {
  if (&table == monthTable()) return int(monthStrings_.size());
  if (&table == typeTable()) return int(typeStrings_.size());
  // An empty result still has one row, which carries the prompt or the "no match" text.
  return stocks_.empty() ? 1 : int(stocks_.size());
}

std::shared_ptr<TableViewCell> JWWarrantKingController::cellForRowAtIndexPath(TableView& table, IndexPath p) {
  auto row =
      std::dynamic_pointer_cast<JWPopoverTableViewCell>(table.dequeueReusableCellWithIdentifier(kFinderRowIdentifier));
  if (!row) row = std::make_shared<JWPopoverTableViewCell>(kFinderRowIdentifier);
  row->setBackgroundColor(Color::clear());
  row->setSelectionStyle(TableViewCellSelectionStyle::None);
  // The index is held within the list at both ends, as a row number may no longer fit a list that
  // has just been replaced.
  const std::size_t i = std::size_t(std::max(0, p.row));
  if (&table == monthTable()) {
    // Text and inset are set on each pass, because a reused row keeps those of its last use.
    row->setText(localized(monthStrings_[std::min(i, monthStrings_.size() - 1)]));
    row->setTextLeftEdgeInset({15, 6});
  } else if (&table == typeTable()) {
    row->setText(localized(typeStrings_[std::min(i, typeStrings_.size() - 1)]));
    row->setTextLeftEdgeInset({20, 6});
  } else if (stocks_.empty()) {
    // The same single row tells an empty field from a search that found nothing.
    row->setText(localized(codeTextField_->text().empty() ? "请输入股票代码/全拼/首字母查询" : "无匹配股票"));
    row->setTextLeftEdgeInset({10, 6});
  } else {
    const auto& stock = stocks_[std::min(i, stocks_.size() - 1)];
    row->setText(stock->symbol() + "  " + stock->name());
    row->setTextLeftEdgeInset({10, 6});
  }
  return row;
}

void JWWarrantKingController::didSelectRowAtIndexPath(TableView& table, IndexPath p) {
  if (&table == monthTable()) {
    monthFilterButton_->setTitle(localized(monthStrings_[std::size_t(std::clamp(p.row, 0, 2))]), ControlStateNormal);
    // The new code is stored before the toggle below, which reads it back to select the row as it
    // closes the menu. Title and code clamp the row alike and so cannot disagree.
    tableView_->setMonthFilterType(monthCodeForRow(p.row));
    handleMonthFilterButton();
  } else if (&table == typeTable()) {
    typeFilterButton_->setTitle(localized(typeStrings_[std::size_t(std::clamp(p.row, 0, 4))]), ControlStateNormal);
    tableView_->setTypeFilterType(typeCodeForRow(p.row));
    handleTypeFilterButton();
  } else if (stocks_.empty() || p.row >= int(stocks_.size())) {
    // The message row is not a stock, so it is only deselected and the list stays open.
    table.deselectRowAtIndexPath(p, false);
  } else {
    chooseUnderlying(stocks_[std::size_t(p.row)]);
  }
}
