/*
 * Checks the stock search: the history it opens on, the keys, the matches, and what adding or
 * opening a match does. One fixture puts the picker in a window of its own and calls its handlers;
 * the other reaches it from an empty watch list and drives it with taps and keys sent through
 * HostDriver. Both replace the page the base fixture registered and delete the history file, which
 * would otherwise carry codes from one test to the next. A search answers later, so tests pump
 * before reading the matches, or set holdSorts_ and release the answers in an order they choose.
 */
#include "ui/quote/JWSymbolPickerController.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/JWFiles.h"
#include "tests/ui/quote/WatchListTestSupport.h"
#include "tests/ui/support/HostDriver.h"
#include "ui/quote/JWQuoteController.h"

using namespace uikit;
using watchlisttest::WatchListTest;

namespace {

// Owns a picker with its navigation controller, root and window, apart from the watch list's. A
// test calls openPicker itself, so it can write the history first or do without a screen.
class PickerTest : public WatchListTest {
 protected:
  void SetUp() override {
    WatchListTest::SetUp();
    registerPicker();  // the fixture put a plain page there
    std::filesystem::remove(JWFiles::dataFilePathForKey(JWSymbolPickerController::kHistoryKey));
  }
  void TearDown() override {
    closePicker();
    WatchListTest::TearDown();
  }
  void openPicker() {
    picker_ = std::dynamic_pointer_cast<JWSymbolPickerController>(
        ScreenRegistry::instantiateViewControllerWithIdentifier(JWSymbolPickerController::kIdentifier));
    ASSERT_TRUE(picker_);
    pickerNav_ = JWQuoteNavController::initWithCoder(picker_);
    pickerRoot_ = std::make_shared<watchlisttest::SymbolsRoot>(pickerNav_);
    pickerWindow_ = std::make_shared<Window>(uikit::Screen::bounds());
    pickerWindow_->setRootViewController(pickerRoot_);
    pickerWindow_->makeKeyAndVisible();
    // This is a bare pointer, so closePicker has to clear it before it drops the window.
    Window::setApplicationWindow(pickerWindow_.get());
    pump();
  }
  void closePicker() {
    // Makes a second call harmless: a test may have closed the picker itself before TearDown, or
    // never opened it.
    if (!pickerWindow_) return;
    Window::setApplicationWindow(nullptr);
    // The window lets go of the root, then the members are reset, so that no owner is left here
    // and a weak pointer to the picker can expire.
    pickerWindow_->setRootViewController(nullptr);
    pickerWindow_.reset();
    pickerRoot_.reset();
    pickerNav_.reset();
    picker_.reset();
  }
  std::vector<std::string> matchedCodes() const {
    std::vector<std::string> codes;
    for (const auto& s : picker_->matches()) codes.push_back(s->code());
    return codes;
  }
  std::string text() const { return picker_->searchBar()->searchTextField()->text(); }
  // Hands the key to the picker's handler as the keyboard would and pumps, so that unless answers
  // are held the search has landed on return.
  void key(const std::string& title, int index) {
    picker_->onKeyBoardTouched(title, index);
    pump();
  }

  std::shared_ptr<JWSymbolPickerController> picker_;
  std::shared_ptr<JWQuoteNavController> pickerNav_;
  std::shared_ptr<watchlisttest::SymbolsRoot> pickerRoot_;
  std::shared_ptr<Window> pickerWindow_;
};

}  // namespace

TEST_F(PickerTest, OpensOnTheHistoryNewestFirstAndSkipsCodesTheTableNoLongerKnows) {
  // Written oldest first: the file then reads 00700, 99999, 00005, and the screen leaves out
  // 99999, which the stock table lacks.
  for (const char* code : {"00005", "99999", "00700"}) JWSymbolPickerController::rememberCode(code);
  openPicker();
  EXPECT_TRUE(picker_->isHistory());
  EXPECT_EQ(matchedCodes(), (std::vector<std::string>{"00700", "00005"}));
  EXPECT_EQ(picker_->tableView()->numberOfRowsInSection(0), 2);
  EXPECT_EQ(picker_->heightForHeaderInSection(*picker_->tableView(), 0), 30);
  EXPECT_EQ(JWSymbolPickerController::historyCodes(), (std::vector<std::string>{"00700", "99999", "00005"}))
      << "an unknown code stays in the file";
}

TEST_F(PickerTest, HistoryMovesAnOpenedCodeToTheFrontAndKeepsTwenty) {
  // C0 to C20 are 21 codes, one more than is kept, so C0 falls out and C1 becomes the oldest.
  for (int i = 0; i < 21; ++i) JWSymbolPickerController::rememberCode("C" + std::to_string(i));
  auto codes = JWSymbolPickerController::historyCodes();
  ASSERT_EQ(codes.size(), 20u);
  EXPECT_EQ(codes.front(), "C20");
  EXPECT_EQ(codes.back(), "C1") << "the 21st code drops the oldest";
  // C5 is already in the list: it moves, so the count stays at twenty and no other code is lost.
  JWSymbolPickerController::rememberCode("C5");
  codes = JWSymbolPickerController::historyCodes();
  EXPECT_EQ(codes.size(), 20u);
  EXPECT_EQ(codes.front(), "C5");
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "C5"), 1);
}

TEST_F(PickerTest, TheKeyTable) {
  openPicker();
  struct Step {
    const char* what;
    std::string title;
    int index;
    const char* textAfter;
    bool searches;
  };
  // The steps build on one another, each starting from the text the last one left. A second point
  // and a delete on nothing leave the text as it is but still search; the keys that switch or
  // close the keyboard do not. An empty text goes with the history and a hidden clear button.
  const Step steps[] = {
      {"a digit", "0", 0, "0", true},          {"another", "7", 7, "07", true},
      {"a point", ".", 11, "07.", true},       {"a second point", ".", 11, "07.", true},
      {"delete", "", 12, "07", true},          {"a key without a title", "", 3, "07", false},
      {"a letter", "H", 0, "07H", true},       {"to letters", "ABC", 15, "07H", false},
      {"to digits", "123", 16, "07H", false},  {"close", "", 14, "07H", false},
      {"clear", "", 13, "", true},             {"delete on nothing", "", 12, "", true},
  };
  for (const Step& step : steps) {
    const uint16_t before = picker_->searchSequence();
    key(step.title, step.index);
    EXPECT_EQ(text(), step.textAfter) << step.what;
    EXPECT_EQ(picker_->searchSequence() != before, step.searches) << step.what;
    EXPECT_EQ(picker_->isHistory(), std::string(step.textAfter).empty()) << step.what;
    EXPECT_EQ(picker_->searchBar()->clearButton()->isHidden(), std::string(step.textAfter).empty()) << step.what;
  }
}

TEST_F(PickerTest, TheLettersKeyboardTakesOverAndGivesBack) {
  openPicker();
  key("ABC", 15);
  EXPECT_EQ(picker_->searchBar()->searchTextField()->inputView(), picker_->searchBar()->alphabetKeyboard());
  key("123", 16);
  EXPECT_EQ(picker_->searchBar()->searchTextField()->inputView(), picker_->searchBar()->numberKeyBoard());
}

TEST_F(PickerTest, AStaleAnswerIsDroppedAndAnAnswerAfterTheScreenIsGoneDoesNothing) {
  openPicker();
  holdSorts_ = true;
  // Four keys start four searches, for "0", "00", "007" and "0070", and their answers wait in that
  // order.
  key("0", 0);
  key("0", 0);
  key("7", 7);
  key("0", 0);  // "0070"
  ASSERT_EQ(heldSorts_.size(), 4u);
  heldSorts_[3]();  // the answer for "0070" first
  pump();
  const auto latest = matchedCodes();
  ASSERT_FALSE(latest.empty());
  for (const auto& code : latest) EXPECT_NE(code.find("0070"), std::string::npos) << code;
  // This answer belongs to a search three keys back, so it must leave the newer matches alone.
  heldSorts_[0]();  // then the slow answer for "0"
  pump();
  EXPECT_EQ(matchedCodes(), latest);

  // Leaves a fifth answer waiting, for "00701", to arrive once the picker is gone.
  key("1", 1);
  std::weak_ptr<JWSymbolPickerController> gone = picker_;
  closePicker();
  // Time has to pass for the last references to go; the answer is then run with no picker behind
  // it, and getting through that without a crash is the test.
  advance(0.5);
  ASSERT_TRUE(gone.expired());
  heldSorts_.back()();
  pump();
}

TEST_F(PickerTest, StocksOfTheNeverWatchedTypeAreNeverFound) {
  openPicker();
  // Types BK10, which would match the sector codes, with a search after each key.
  for (const char* title : {"B", "K", "1", "0"}) key(title, 0);
  EXPECT_FALSE(picker_->isHistory());
  for (const auto& s : picker_->matches()) EXPECT_NE(s->stockType(), 7) << s->code();
  EXPECT_TRUE(picker_->matches().empty()) << "the sector codes are all of that type";
  ASSERT_EQ(picker_->tableView()->numberOfRowsInSection(0), 1);
  EXPECT_EQ(picker_->tableView()->cellForRowAtIndexPath({0, 0})->reuseIdentifier(), "EmptyCell");
}

TEST_F(PickerTest, AddingAStockTurnsItsRowIntoTheAddedKindAndOpeningOneRemembersIt) {
  openPicker();
  for (const char* title : {"0", "0", "7", "0", "0"}) key(title, title[0] == '0' ? 0 : 7);
  ASSERT_FALSE(picker_->matches().empty());
  auto* row = dynamic_cast<JWSearchStockCell*>(picker_->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->reuseIdentifier(), "AddStockCell");
  const auto stock = row->stock();
  // Calls the picker straight, without touching the row's button; the list then holds the stock,
  // so the table has to give the row in its other kind.
  picker_->searchCell(*row, stock);
  pump();
  ASSERT_EQ(toggled_.size(), 1u);
  EXPECT_EQ(toggled_[0], stock);
  picker_->tableView()->layoutIfNeeded();
  EXPECT_EQ(picker_->tableView()->cellForRowAtIndexPath({0, 0})->reuseIdentifier(), "HadAddCell");

  picker_->didSelectRowAtIndexPath(*picker_->tableView(), {0, 0});
  advance(0.6);
  auto* quote = dynamic_cast<JWQuoteController*>(pickerNav_->viewControllers().back().get());
  ASSERT_NE(quote, nullptr);
  EXPECT_EQ(quote->stock(), stock);
  EXPECT_EQ(quote->stockFrom(), JWSymbolPickerController::kFromSearch);
  EXPECT_EQ(JWSymbolPickerController::historyCodes().front(), stock->code());
}

TEST_F(PickerTest, TheClearButtonEmptiesTheTextAndShowsTheHistory) {
  openPicker();
  key("6", 6);
  ASSERT_FALSE(picker_->searchBar()->clearButton()->isHidden());
  picker_->searchBar()->onClearButton();
  pump();
  EXPECT_EQ(text(), "");
  EXPECT_TRUE(picker_->isHistory());
  EXPECT_TRUE(picker_->searchBar()->clearButton()->isHidden());
}

// ---- driven through the desktop window, from the watch list's add row

namespace {

// Reaches the picker as a user does, through the watch list's add row, so that navigation bar,
// focus and touches take part in the test.
class PickerFromWatchListTest : public WatchListTest {
 protected:
  void SetUp() override {
    WatchListTest::SetUp();
    registerPicker();
    std::filesystem::remove(JWFiles::dataFilePathForKey(JWSymbolPickerController::kHistoryKey));
    user_->setWatchStocks({});
    host_ = std::make_unique<uitest::HostDriver>();
    openScreen();
    // The add row is the only row of an empty list.
    host_->tap(rowPoint(0, 160));
    advance(0.6);
    picker_ = dynamic_cast<JWSymbolPickerController*>(nav_->topViewController());
    ASSERT_NE(picker_, nullptr);
  }
  void TearDown() override {
    picker_ = nullptr;
    WatchListTest::TearDown();
    host_.reset();
  }
  // The middle of a result row, at x.
  Point resultPoint(int row, double x) {
    TableView* table = picker_->tableView();
    // Lays the rows out first, so that the rect belongs to the present matches; the nullptr below
    // converts to window coordinates.
    table->layoutIfNeeded();
    const Rect r = table->rectForRowAtIndexPath({0, row});
    return table->convertPointToView({x, r.midY()}, nullptr);
  }
  std::vector<std::string> matchedCodes() const {
    std::vector<std::string> codes;
    for (const auto& s : picker_->matches()) codes.push_back(s->code());
    return codes;
  }
  // Pixels of the search text's colour inside the search field.
  int textPixelsInField() {
    const QImage shot = host_->picture();
    const JWTextField& field = *picker_->searchBar()->searchTextField();
    const Point origin = field.convertPointToView({0, 0}, nullptr);
    int count = 0;
    // Walks the field's rectangle in the picture and counts pixels near a light grey, so drawn
    // letters give a positive count and a field without them gives 0.
    for (int y = int(origin.y); y < int(origin.y + field.bounds().height()); ++y)
      for (int x = int(origin.x); x < int(origin.x + field.bounds().width()); ++x)
        if (uitest::near(uitest::Rgb{qRed(shot.pixel(x, y)), qGreen(shot.pixel(x, y)), qBlue(shot.pixel(x, y))},
                         {217, 217, 217}, 20))
          ++count;
    return count;
  }

  std::unique_ptr<uitest::HostDriver> host_;
  // Not owned: the navigation stack keeps the picker alive, so TearDown clears this before the
  // base class takes the screens down.
  JWSymbolPickerController* picker_ = nullptr;
};

}  // namespace

TEST_F(PickerFromWatchListTest, TheSearchFieldIsInTheBarTheFirstTimeAndShowsWhatIsTyped) {
  JWSearchBar* bar = picker_->searchBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->superview(), nav_->navigationBar()) << "the search field sits in the bar from the first opening";
  EXPECT_TRUE(bar->searchTextField()->isFirstResponder());
  // The field is empty but has its placeholder, whose pixels must not count as typed text.
  EXPECT_EQ(textPixelsInField(), 0);
  host_->type("00700");
  pump();
  EXPECT_EQ(bar->searchTextField()->text(), "00700");
  EXPECT_FALSE(picker_->isHistory());
  EXPECT_GT(textPixelsInField(), 20) << "the typed text shows in the field";
}

TEST_F(PickerFromWatchListTest, FullPinyinInitialsAndCodesFindTheStockThePlaceholderPromises) {
  EXPECT_EQ(picker_->searchBar()->searchTextField()->placeholder(), "股票代码/全拼/首字母");
  // One stock is sought by its name spelt out in part or in whole, in either case, by initials and
  // by code. Only the first place is compared, since several stocks may match.
  const struct {
    const char* typed;
    const char* first;
  } cases[] = {{"tengxun", "00700"}, {"TENGXUNKONGGU", "00700"}, {"txkg", "00700"}, {"00700", "00700"},
               {"huifeng", "00005"}, {"jianshe", "00939"}};
  for (const auto& c : cases) {
    picker_->searchBar()->onClearButton();
    pump();
    host_->type(c.typed);
    pump();
    const auto codes = matchedCodes();
    ASSERT_FALSE(codes.empty()) << c.typed;
    EXPECT_EQ(codes.front(), c.first) << c.typed;
    for (const auto& s : picker_->matches()) EXPECT_NE(s->stockType(), 7) << c.typed << " " << s->code();
  }
}

TEST_F(PickerFromWatchListTest, ThePlusOfAResultAddsTheStockAndTheRowOpensItsQuote) {
  host_->type("tengxun");
  pump();
  ASSERT_GE(picker_->matches().size(), 3u);
  ASSERT_EQ(picker_->matches().front()->code(), "00700");
  // Row 1 is the one added and row 2 the one opened, hence at least three matches; keeping the two
  // apart shows that opening adds nothing.
  const auto stock = picker_->matches()[1];
  host_->picture();  // the rows as the user sees them
  auto* row = dynamic_cast<JWSearchStockCell*>(picker_->tableView()->cellForRowAtIndexPath({0, 1}));
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->addButton(), nullptr);
  EXPECT_EQ(row->stock(), stock);
  host_->tap(uitest::centreOnScreen(*row->addButton()));
  advance(0.6);
  EXPECT_EQ(nav_->topViewController(), picker_) << "the plus adds, it opens nothing";
  ASSERT_EQ(toggled_.size(), 1u);
  EXPECT_EQ(toggled_[0], stock);
  ASSERT_EQ(user_->watchStocks().size(), 1u);
  EXPECT_EQ(user_->watchStocks().front(), stock);
  picker_->tableView()->layoutIfNeeded();
  EXPECT_EQ(picker_->tableView()->cellForRowAtIndexPath({0, 1})->reuseIdentifier(), "HadAddCell");
  EXPECT_TRUE(JWSymbolPickerController::historyCodes().empty()) << "adding opens nothing, so nothing is remembered";

  host_->tap(resultPoint(2, 100));
  advance(0.6);
  auto* quote = dynamic_cast<JWQuoteController*>(nav_->topViewController());
  ASSERT_NE(quote, nullptr);
  EXPECT_EQ(quote->stock(), picker_->matches()[2]);
  EXPECT_EQ(toggled_.size(), 1u) << "the row opens the quote; only the plus adds";
}

// The desktop's keys: the ⊗ keeps the field taking keys, so the next digit
// lands in it, and Enter opens the one stock found, as a tap on its row does.
TEST_F(PickerFromWatchListTest, TheClearButtonKeepsTheKeysAndEnterOpensTheOnlyStockFound) {
  JWSearchBar* bar = picker_->searchBar();
  host_->type("0070");
  pump();
  // Enter opens a stock only when it is the sole match; "0070" has to find several for that to be
  // tried.
  ASSERT_GT(picker_->matches().size(), 1u);
  host_->key(Qt::Key_Return);  // several found: Enter opens none
  advance(0.6);
  EXPECT_EQ(nav_->topViewController(), picker_);
  // A click that slides on the way, as a mouse's may: still the button's.
  host_->slidingClick(uitest::centreOnScreen(*bar->clearButton()), {-16, 2});
  advance(0.3);
  EXPECT_EQ(bar->searchTextField()->text(), "");
  // No tap on the field follows, so the digits typed next arrive only if it kept the focus.
  EXPECT_TRUE(bar->searchTextField()->isFirstResponder());
  host_->type("00939");
  pump();
  EXPECT_EQ(bar->searchTextField()->text(), "00939");
  ASSERT_EQ(matchedCodes(), (std::vector<std::string>{"00939"}));
  host_->key(Qt::Key_Return);
  advance(0.6);
  auto* quote = dynamic_cast<JWQuoteController*>(nav_->topViewController());
  ASSERT_NE(quote, nullptr);
  EXPECT_EQ(quote->stock(), picker_->matches().front());
  EXPECT_EQ(JWSymbolPickerController::historyCodes().front(), "00939");
}
