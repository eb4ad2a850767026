/*
 * Drives the warrant finder's screen through its own keys, filter menus and a desktop keyboard,
 * then reads back the field, the pop-overs and the stock chosen. The fixture builds the finder
 * inside a navigation controller and a root that can be shifted sideways, and replaces two of its
 * outlets: requests for warrants are recorded as code and filter, and background matching runs at
 * once or is held back for a test to run later. Typed text starts a match, pump() lets its outcome
 * reach the screen, and a chosen stock leads to a recorded request. open() must come before
 * anything touches the finder, and close() before it is opened again.
 */
#include "ui/quote/JWWarrantKingController.h"

#include <gtest/gtest.h>

#include <deque>

#include "engine/core/JQAppData.h"
#include "engine/core/JQStock.h"
#include "platform/NotificationCenter.h"
#include "tests/ui/quote/QuoteViewTestSupport.h"
#include "tests/ui/support/CellCensus.h"
#include "tests/ui/support/HostDriver.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/kit/SidePanelNotifications.h"
#include "ui/quote/QuoteScreens.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

// The root container's place: its centre slid `centreX` points to the right
// while the side menu is open.
class FinderRoot : public ViewController {
 public:
  FinderRoot(std::shared_ptr<ViewController> child, double centreX) : child_(std::move(child)), centreX_(centreX) {}
  // The child keeps the full width and only its left edge moves, so with 250 it overhangs the
  // right side by 250 points instead of being squeezed.
  void viewDidLoad() override {
    addChildViewController(child_);
    Rect frame = view()->bounds();
    frame.origin.x = centreX_;
    child_->view()->setFrame(frame);
    view()->addSubview(child_->view());
  }
  // Opens the child's appearance transition, which viewDidAppear closes; the two calls have to
  // stay paired for the finder inside to count as shown.
  void viewWillAppear(bool animated) override { child_->beginAppearanceTransition(true, animated); }
  void viewDidAppear(bool) override { child_->endAppearanceTransition(); }

 private:
  std::shared_ptr<ViewController> child_;
  double centreX_;
};

class FinderTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    registerQuoteScreens();
  }
  // The screens go first, while what the base class set up still stands.
  void TearDown() override {
    close();
    EngineUiTest::TearDown();
  }
  // Outlets are replaced before the window is shown, so whatever the finder does on appearing
  // already goes through them. A failed ASSERT here leaves open() but not the calling test.
  void open(double centreX = 0) {
    finder_ = std::dynamic_pointer_cast<JWWarrantKingController>(
        ScreenRegistry::instantiateViewControllerWithIdentifier(JWWarrantKingController::kIdentifier));
    ASSERT_TRUE(finder_);
    finder_->tableView()->setWarrantRequester(
        [this](const std::shared_ptr<JQStock>& stock, int filter, int, bool, std::shared_ptr<platform::Object>) {
          // A missing stock is noted as an empty code. The context is dropped and no answer is
          // posted, so asked_ counts requests and nothing more.
          asked_.emplace_back(stock ? stock->code() : std::string(), filter);
        });
    finder_->setBackgroundRunner([this](std::function<void()> work) {
      // hold_ is read when work arrives, not when the runner is installed, so a test can switch it
      // on after open().
      if (hold_)
        held_.push_back(std::move(work));
      else
        work();
    });
    nav_ = JWBaseNavController::initWithCoder(finder_);
    root_ = std::make_shared<FinderRoot>(nav_, centreX);
    window_ = std::make_shared<Window>(uikit::Screen::bounds());
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
    Window::setApplicationWindow(window_.get());
    pump();
  }
  void close() {
    // Makes a second call harmless: a test may close the finder itself and TearDown still calls
    // this.
    if (!window_) return;
    // The application window was registered as a raw pointer, so it is cleared before the window
    // it points to is destroyed.
    Window::setApplicationWindow(nullptr);
    window_->setRootViewController(nullptr);
    window_.reset();
    root_.reset();
    nav_.reset();
    finder_.reset();
  }
  // Presses the finder's own keys. Digits 1 to 9 pass their value as the index, everything else
  // passes 0 and is told apart by its title. The single pump() after the last key means earlier
  // matches have not been shown when later keys go in.
  void type(const std::string& keys) {
    for (char c : keys) {
      const std::string title(1, c);
      finder_->onKeyBoardTouched(title, c >= '1' && c <= '9' ? c - '0' : 0);
    }
    pump();
  }
  std::string fieldText() const { return finder_->codeTextField()->text(); }

  std::shared_ptr<JWWarrantKingController> finder_;
  std::shared_ptr<JWBaseNavController> nav_;
  std::shared_ptr<FinderRoot> root_;
  std::shared_ptr<Window> window_;
  // Underlying code and filter of each request, oldest first. The filter joins month and type
  // bits: 63 is 48 | 15, no restriction in either.
  std::vector<std::pair<std::string, int>> asked_;
  bool hold_ = false;
  // Held work in the order it was started. Running an entry does not remove it, so an index stays
  // tied to its key.
  std::deque<std::function<void()>> held_;
};

}  // namespace

TEST_F(FinderTest, FilterCodesAndTheirRows) {
  struct Case {
    int code, monthRow, typeRow;
  };
  // Row 0 stands for no restriction, and also takes a mask that names no single choice: 3 holds
  // both 1 and 2, so its type row is 0, and having neither 16 nor 32 its month row is 0 too.
  for (const Case& c : {Case{48, 0, 0}, Case{16, 1, 0}, Case{32, 2, 0}, Case{15, 0, 0}, Case{1, 0, 1}, Case{2, 0, 2},
                        Case{4, 0, 3}, Case{8, 0, 4}, Case{3, 0, 0}, Case{63, 0, 0}}) {
    EXPECT_EQ(JWWarrantKingController::monthRowForCode(c.code), c.monthRow) << c.code;
    EXPECT_EQ(JWWarrantKingController::typeRowForCode(c.code), c.typeRow) << c.code;
  }
  EXPECT_EQ(JWWarrantKingController::monthCodeForRow(1), 16);
  EXPECT_EQ(JWWarrantKingController::typeCodeForRow(3), 4);
}

TEST_F(FinderTest, OpensWithTheKeyboardAndTheKeyTable) {
  open();
  EXPECT_EQ(finder_->title(), "窝轮王");
  EXPECT_TRUE(finder_->codeTextField()->isFirstResponder());
  EXPECT_EQ(finder_->codeTextField()->inputView(), finder_->numberKeyBoard());
  EXPECT_TRUE(asked_.empty()) << "no underlying, nothing asked";
  struct Step {
    const char* what;
    std::string title;
    int index;
    const char* textAfter;
    bool searches;
  };
  // The steps build on each other's text. Deleting from an empty field and a refused second point
  // still start a search though the text stays the same; an untitled key, the two layout switches
  // and close do not.
  const Step steps[] = {
      {"delete on nothing", "", 12, "", true}, {"a digit", "7", 7, "7", true},   {"a point", ".", 11, "7.", true},
      {"a second point", ".", 11, "7.", true}, {"untitled", "", 4, "7.", false}, {"to letters", "ABC", 15, "7.", false},
      {"to digits", "123", 16, "7.", false},   {"clear", "", 13, "", true},      {"close", "", 14, "", false},
  };
  for (const Step& step : steps) {
    const uint32_t before = finder_->searchSequence();
    finder_->onKeyBoardTouched(step.title, step.index);
    pump();
    EXPECT_EQ(fieldText(), step.textAfter) << step.what;
    EXPECT_EQ(finder_->searchSequence() != before, step.searches) << step.what;
    if (step.index == 15) {
      EXPECT_EQ(finder_->codeTextField()->inputView(), finder_->alphabetKeyBoard());
    }
  }
  EXPECT_FALSE(finder_->codeTextField()->isFirstResponder()) << "close hides the keyboard";
}

TEST_F(FinderTest, AFiveCharacterWarrantCodePicksItsUnderlyingAndNoMatchClearsIt) {
  open();
  type("10001");
  ASSERT_NE(finder_->underylingStock(), nullptr);
  EXPECT_EQ(finder_->underylingStock()->code(), "00700");
  EXPECT_EQ(fieldText(), "00700.HK");
  EXPECT_FALSE(finder_->codeTextField()->isFirstResponder());
  EXPECT_EQ(finder_->stockInfoView()->underylingStock(), finder_->underylingStock());
  // Five keys give one request: the prefixes "1" to "1000" choose nothing, and the filter is 63
  // because no menu has been used.
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0], (std::pair<std::string, int>{"00700", 63}));

  type("QQ");  // "00700.HKQQ" matches nothing
  EXPECT_EQ(finder_->underylingStock(), nullptr);
  EXPECT_EQ(fieldText(), "");
  EXPECT_EQ(finder_->stockInfoView()->underylingStock(), nullptr);
}

TEST_F(FinderTest, AStaleMatchIsDroppedAndAMatchAfterTheScreenIsGoneDoesNothing) {
  open();
  hold_ = true;
  type("10001");
  // One piece of work per key, so index 4 belongs to the whole "10001" and index 0 to "1".
  ASSERT_EQ(held_.size(), 5u);
  held_[4]();
  pump();
  ASSERT_NE(finder_->underylingStock(), nullptr);
  const auto matchesOfLatest = finder_->stocks();
  held_[0]();  // the answer for "1" comes last
  pump();
  EXPECT_EQ(finder_->stocks(), matchesOfLatest);
  EXPECT_EQ(finder_->underylingStock()->code(), "00700");

  // hold_ is still on, so this adds a search that will outlive the screen.
  type("9");
  std::weak_ptr<JWWarrantKingController> gone = finder_;
  close();
  advance(0.5);
  // The held work is still stored at this point, so expiry also shows that it keeps no owning
  // reference to the finder; running it next must cope with a finder that is gone.
  ASSERT_TRUE(gone.expired());
  held_.back()();
  pump();
}

TEST_F(FinderTest, FilterMenusMarkTheCurrentRowAndAskAgainOnAChange) {
  open();
  finder_->setUnderylingStock(JQAppData::shareInstance()->stockByCode("00700"));
  ASSERT_EQ(asked_.size(), 1u);
  finder_->handleMonthFilterButton();
  EXPECT_FALSE(finder_->monthPopover()->isHidden());
  EXPECT_TRUE(finder_->typePopover()->isHidden());
  EXPECT_FALSE(finder_->codeTextField()->isFirstResponder()) << "a filter menu takes the keyboard away";
  EXPECT_EQ(finder_->monthTable()->indexPathForSelectedRow(), (IndexPath{0, 0}));
  // Calls the selection handler directly, as a tap on the second row would. The type part stays at
  // 15, so the new request carries 16 | 15 = 31.
  finder_->didSelectRowAtIndexPath(*finder_->monthTable(), {0, 1});
  EXPECT_TRUE(finder_->monthPopover()->isHidden());
  EXPECT_EQ(finder_->monthFilterButton()->titleForState(ControlStateNormal), "三个月内");
  EXPECT_EQ(finder_->tableView()->monthFilterType(), 16);
  ASSERT_EQ(asked_.size(), 2u);
  EXPECT_EQ(asked_[1].second, 16 | 15);
  finder_->handleMonthFilterButton();
  EXPECT_EQ(finder_->monthTable()->indexPathForSelectedRow(), (IndexPath{0, 1}));
  finder_->handleMonthFilterButton();  // its button again closes every pop-over
  EXPECT_TRUE(finder_->monthPopover()->isHidden());

  finder_->handleTypeFilterButton();
  finder_->didSelectRowAtIndexPath(*finder_->typeTable(), {0, 0});  // "全部类型" again
  EXPECT_EQ(asked_.size(), 2u) << "an unchanged filter asks nothing";
  finder_->handleTypeFilterButton();
  finder_->didSelectRowAtIndexPath(*finder_->typeTable(), {0, 4});
  EXPECT_EQ(finder_->tableView()->typeFilterType(), 8);
  ASSERT_EQ(asked_.size(), 3u);
  // The month picked earlier survives a change of type: 16 | 8 = 24.
  EXPECT_EQ(asked_[2].second, 16 | 8);
}

TEST_F(FinderTest, FilterMenusAndMatchesReuseTheirRowsCells) {
  open();
  finder_->setUnderylingStock(JQAppData::shareInstance()->stockByCode("00700"));
  uitest::CellCensus months, types, matches;
  for (int i = 0; i < 60; ++i) {
    finder_->handleMonthFilterButton();  // opens, and the next time closes: each reloads the menu
    window_->layoutIfNeeded();
    months.take(*finder_->monthTable());
    finder_->handleTypeFilterButton();
    window_->layoutIfNeeded();
    types.take(*finder_->typeTable());
  }
  ASSERT_GT(finder_->monthTable()->numberOfRowsInSection(0), 0);
  // Without reuse the count would grow with the 60 passes; the bound lets each menu make at most
  // one cell per row.
  EXPECT_LE(months.distinct(), std::size_t(finder_->monthTable()->numberOfRowsInSection(0)));
  EXPECT_LE(types.distinct(), std::size_t(finder_->typeTable()->numberOfRowsInSection(0)));
  for (int i = 0; i < 30; ++i) {
    // Emptied directly, since type() appends. Even passes end on "000" and odd ones on "0070", so
    // the list is refilled with different matches each time.
    finder_->codeTextField()->setText("");
    type(i % 2 ? "0070" : "000");
    window_->layoutIfNeeded();
    matches.take(*finder_->stocksTable());
  }
  const std::size_t shown = finder_->stocksTable()->indexPathsForVisibleRows().size();
  ASSERT_GT(shown, 0u);
  // shown comes from the last pass, "0070". The factor of two leaves room for a second set of
  // cells while the lists alternate, but not for new cells on all 30 passes.
  EXPECT_LE(matches.distinct(), 2 * shown);
}

TEST_F(FinderTest, TheStocksListOffersMatchesOrSaysWhyNot) {
  open();
  // With no matches the table still supplies row 0, as a message: a prompt while the field is
  // empty, a no-match notice once the text finds nothing.
  EXPECT_EQ(dynamic_cast<JWPopoverTableViewCell*>(finder_->cellForRowAtIndexPath(*finder_->stocksTable(), {0, 0}).get())
                ->text(),
            "请输入股票代码/全拼/首字母查询");
  type("XQZ");
  EXPECT_FALSE(finder_->stocksPopover()->isHidden());
  EXPECT_EQ(dynamic_cast<JWPopoverTableViewCell*>(finder_->cellForRowAtIndexPath(*finder_->stocksTable(), {0, 0}).get())
                ->text(),
            "无匹配股票");
  finder_->onKeyBoardTouched("", 13);
  pump();
  EXPECT_TRUE(finder_->stocksPopover()->isHidden());
  // Four characters offer matches without choosing one, so the row has to be picked below.
  type("0070");
  ASSERT_FALSE(finder_->stocks().empty());
  const auto first = finder_->stocks().front();
  EXPECT_EQ(dynamic_cast<JWPopoverTableViewCell*>(finder_->cellForRowAtIndexPath(*finder_->stocksTable(), {0, 0}).get())
                ->text(),
            first->symbol() + "  " + first->name());
  finder_->didSelectRowAtIndexPath(*finder_->stocksTable(), {0, 0});
  EXPECT_EQ(finder_->underylingStock(), first);
}

TEST_F(FinderTest, AStockOfTypeSevenLeavesTheFinderUnchanged) {
  open();
  auto sector = quoteviewtest::makeStock(910, "BK9910", 7);
  finder_->setUnderylingStock(sector);
  EXPECT_EQ(finder_->underylingStock(), nullptr);
  EXPECT_EQ(fieldText(), "");
  EXPECT_TRUE(asked_.empty());
}

TEST_F(FinderTest, NoKeyboardWhileTheSideMenuIsOpenAndItsMovesCloseTheKeyboard) {
  // The root sits 250 points to the right, as with the menu open, and the finder must not raise
  // its keyboard on appearing.
  open(250);
  EXPECT_FALSE(finder_->codeTextField()->isFirstResponder());
  // open() overwrites the fixture's members, so the shifted screen is taken down properly before
  // one at 0 is built.
  close();
  open();
  ASSERT_TRUE(finder_->codeTextField()->isFirstResponder());
  platform::NotificationCenter::defaultCenter().post(kNotifySidePanelControllerChangeState);
  EXPECT_FALSE(finder_->codeTextField()->isFirstResponder());
}

// The desktop keyboard types into the code field what the finder's keys
// would (digits, letters as capitals, one point), matching as after a key;
// Enter chooses the only stock the list offers.
TEST_F(FinderTest, TheDesktopKeyboardTypesTheCodeAndEnterTakesTheOnlyMatch) {
  open();
  uitest::HostDriver keys;
  ASSERT_TRUE(finder_->codeTextField()->isFirstResponder());
  const uint32_t before = finder_->searchSequence();
  // Of six keys four change the text: 0, a (as A), the first point and 7. The second point and the
  // minus are refused and start no search, unlike a repeated point on the finder's own keys.
  keys.type("0a.7.-");
  EXPECT_EQ(fieldText(), "0A.7");
  EXPECT_EQ(finder_->searchSequence(), before + 4) << "each key that changed the text matched again";
  EXPECT_FALSE(finder_->stocksPopover()->isHidden());
  keys.key(Qt::Key_Backspace);
  EXPECT_EQ(fieldText(), "0A.");
  // Selects the whole text, so the paste replaces "0A." instead of adding to it.
  keys.key(Qt::Key_A, Qt::ControlModifier);
  keys.paste("0093");
  pump();
  EXPECT_EQ(fieldText(), "0093");
  ASSERT_GT(finder_->stocks().size(), 1u);
  keys.key(Qt::Key_Return);  // several: Enter takes none
  EXPECT_EQ(finder_->underylingStock(), nullptr);
  // Completes "00939", narrowing several matches to one; the stock is still not taken until Enter,
  // whereas a warrant's code is resolved without it.
  keys.type("9");
  pump();
  ASSERT_EQ(finder_->stocks().size(), 1u);
  EXPECT_EQ(finder_->stocks().front()->code(), "00939");
  EXPECT_EQ(finder_->underylingStock(), nullptr) << "a stock's five digits choose nothing by themselves";
  keys.key(Qt::Key_Return);
  ASSERT_NE(finder_->underylingStock(), nullptr);
  EXPECT_EQ(finder_->underylingStock()->code(), "00939");
  EXPECT_FALSE(finder_->codeTextField()->isFirstResponder());

  // A warrant's five digits typed on the desktop pick its underlying at once.
  finder_->codeTextField()->becomeFirstResponder();
  // Replaces whatever the earlier choice left in the field, so the match sees "10001" alone.
  keys.key(Qt::Key_A, Qt::ControlModifier);
  keys.type("10001");
  pump();
  EXPECT_EQ(fieldText(), "00700.HK");
  EXPECT_FALSE(finder_->codeTextField()->isFirstResponder());
}
