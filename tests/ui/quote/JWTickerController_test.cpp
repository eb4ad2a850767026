/*
 * Drives the details tab through its public accessors and checks what a user would see: the
 * layout, the broker queue rows, the five/ten level switch, and the observations the tab places on
 * a stock. The fixture builds the tab from its screen identifier, and the tests feed it by setting
 * a stock and then replacing that stock's queue data, so updates reach the tables by observation
 * and not by a direct call. Tests that need touches, layout passes or animation put the tab in a
 * window first and take it out again at the end.
 */
#include "ui/quote/JWTickerController.h"

#include <gtest/gtest.h>

#include "engine/core/JQIssuer.h"
#include "engine/core/JQIssuerBroker.h"
#include "engine/core/JQStock.h"
#include "tests/ui/quote/QuoteViewTestSupport.h"
#include "tests/ui/support/CellCensus.h"
#include "ui/kit/JWControlsArtwork.h"
#include "ui/quote/JWIssuerCell.h"
#include "ui/quote/JWSpriteStrengthView.h"
#include "ui/quote/JWSpriteView.h"
#include "ui/quote/QuoteArtwork.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using namespace quoteviewtest;

namespace {

// The same text goes into all three language names, so the firm text a row shows does not depend
// on the language in use.
std::shared_ptr<JQIssuer> firm(const std::string& shortName) {
  auto issuer = std::make_shared<JQIssuer>();
  issuer->setEnShortName(shortName);
  issuer->setScShortName(shortName);
  issuer->setTcShortName(shortName);
  return issuer;
}

// A rank other than 0 makes a marker row, while rank 0 makes a broker row. Without an issuer the
// entry's firm is left unset, and the row's firm text is expected to be empty.
std::shared_ptr<JQIssuerBroker> entry(int8_t rank, int broker, const std::shared_ptr<JQIssuer>& issuer = nullptr) {
  auto e = std::make_shared<JQIssuerBroker>();
  e->setRankPos(rank);
  e->setBroker(broker);
  if (issuer) e->setIssuer(issuer);
  return e;
}

// Both sides travel in one new object, so a single call replaces the whole of each queue; an empty
// array clears its side.
void pushQueues(JQStock& stock, JQHandicapData<JQIssuerBroker>::Array buy, JQHandicapData<JQIssuerBroker>::Array ask) {
  auto queues = std::make_shared<JQHandicapData<JQIssuerBroker>>();
  queues->setBuyArray(std::move(buy));
  queues->setAskArray(std::move(ask));
  stock.setIssuerData(std::move(queues));
}

class DetailsTabTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    // The identifier can only be resolved to this screen once it is registered.
    JWTickerController::registerScreen();
    tab_ = std::dynamic_pointer_cast<JWTickerController>(
        ScreenRegistry::instantiateViewControllerWithIdentifier(JWTickerController::kIdentifier));
    ASSERT_TRUE(tab_);
  }
  void TearDown() override {
    tab_.reset();
    EngineUiTest::TearDown();
  }
  // The rows a broker table shows, as drawn: "<entry text>|<firm>".
  static std::vector<std::string> rows(JWTickerController& tab, TableView& table) {
    // Rows are asked of the controller as the table's data source, so the result covers the whole
    // queue and not just the rows in view. A cell of another type shows up as "?" instead of
    // crashing the test.
    std::vector<std::string> out;
    for (int r = 0; r < tab.numberOfRowsInSection(table, 0); ++r) {
      auto cell = std::dynamic_pointer_cast<JWIssuerCell>(tab.cellForRowAtIndexPath(table, {0, r}));
      out.push_back(cell ? cell->entryText() + "|" + cell->issuerName() : "?");
    }
    return out;
  }
  std::shared_ptr<JWTickerController> tab_;
};

TEST_F(DetailsTabTest, StartsWithFiveLevelsAndTheLayout) {
  View& root = *tab_->view();
  // The parts stack without gaps: the strength bar ends at 26 + 20 = 46, where the book starts,
  // and the book ends at 46 + 117 = 163, where the broker panel starts.
  EXPECT_EQ(root.frame(), (Rect{0, 0, 320, 522}));
  EXPECT_EQ(tab_->strengthView()->frame(), (Rect{5, 26, 310, 20}));
  EXPECT_EQ(tab_->spriteView()->frame(), (Rect{5, 46, 310, 117}));  // five levels
  EXPECT_TRUE(tab_->spriteView()->isFive());
  EXPECT_FALSE(tab_->spriteView()->isUserInteractionEnabled());
  EXPECT_EQ(tab_->tickerView()->frame(), (Rect{0, 163, 320, 357}));
  EXPECT_EQ(tab_->buySpriteTitleLabel()->text(), "买盘五档");
  EXPECT_EQ(tab_->askSpriteTitleLabel()->text(), "卖盘五档");
  EXPECT_EQ(tab_->buyTitlelabel()->text(), "买盘经纪");
  EXPECT_EQ(tab_->askTitleLabel()->text(), "卖盘经纪");
  EXPECT_EQ(rgbOf(tab_->buyTableView()->backgroundColor()), (uitest::Rgb{33, 42, 50}));
  EXPECT_EQ(rgbOf(tab_->askTableView()->backgroundColor()), (uitest::Rgb{43, 40, 39}));
  EXPECT_EQ(tab_->buyTableView()->rowHeight(), 18);
  tab_->setScrollEnable(false);
  EXPECT_FALSE(tab_->buyTableView()->isScrollEnabled());
  EXPECT_FALSE(tab_->askTableView()->isScrollEnabled());
  tab_->setScrollEnable(true);
  EXPECT_TRUE(tab_->askTableView()->isScrollEnabled());
}

TEST_F(DetailsTabTest, BrokerQueuesShowMarkersBrokersAndFirms) {
  auto stock = makeStock(1, "00001");
  tab_->setStock(stock);
  auto hsbc = firm("汇丰");
  // Covers each form of row text: rank 1 gives "+1", broker 7 is padded to "0007", and broker 0
  // with rank 0 gives no number, though its firm is still shown.
  pushQueues(*stock, {entry(1, 0), entry(0, 9071, hsbc), entry(0, 7), entry(0, 0, hsbc), entry(0, 0)},
             {entry(-2, 0), entry(0, 1234)});
  EXPECT_EQ(rows(*tab_, *tab_->buyTableView()),
            (std::vector<std::string>{"+1|", "9071|汇丰", "0007|", "|汇丰", "|"}));
  EXPECT_EQ(rows(*tab_, *tab_->askTableView()), (std::vector<std::string>{"-2|", "1234|"}));
  EXPECT_EQ(tab_->buyTableView()->numberOfRowsInSection(0), 5);
  // A push replaces the queues whole.
  pushQueues(*stock, {}, {entry(0, 88)});
  EXPECT_EQ(tab_->buyTableView()->numberOfRowsInSection(0), 0);
  EXPECT_EQ(rows(*tab_, *tab_->askTableView()), (std::vector<std::string>{"0088|"}));
}

TEST_F(DetailsTabTest, BrokerQueuePushesReuseTheRowsCells) {
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 568});
  window->makeKeyAndVisible();
  window->addSubview(tab_->view());
  auto stock = makeStock(1, "00001");
  tab_->setStock(stock);
  uitest::CellCensus buy, ask;
  for (int push = 0; push < 200; ++push) {
    JQHandicapData<JQIssuerBroker>::Array bids, asks;
    // The numbers shift with each push, so a row has new content to draw every time and its cell
    // cannot stay merely because nothing changed.
    for (int i = 0; i < 8; ++i) bids.push_back(entry(0, 1000 + (push + i) % 30));
    for (int i = 0; i < 6; ++i) asks.push_back(entry(0, 2000 + (push * 3 + i) % 40));
    pushQueues(*stock, std::move(bids), std::move(asks));
    window->layoutIfNeeded();
    buy.take(*tab_->buyTableView());
    ask.take(*tab_->askTableView());
  }
  const std::size_t shown = tab_->buyTableView()->indexPathsForVisibleRows().size();
  // With no visible rows the limits below would be 0 and the test would prove nothing.
  ASSERT_GT(shown, 0u);
  EXPECT_LE(buy.distinct(), shown);  // each row keeps its cell, push after push
  EXPECT_LE(ask.distinct(), tab_->askTableView()->indexPathsForVisibleRows().size());
  tab_->setStock(nullptr);
  tab_->view()->removeFromSuperview();
}

TEST_F(DetailsTabTest, TheSwitchTogglesFiveAndTenLevels) {
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 568});
  window->makeKeyAndVisible();
  window->setRootViewController(tab_);
  View& root = *tab_->view();
  Button& button = *tab_->exChangeSpriteStateButton();
  EXPECT_TRUE(jwartwork::isSameImage(button.imageForState(ControlStateNormal),
                                     Image::named(quoteartwork::kSpriteContrace)));
  struct Step {
    const char* bidTitle;
    const char* askTitle;
    double bookHeight;
    Rect panel;
    double tableHeight;
    bool five;
    const char* image;
  };
  // Ten levels double the book to 2 * 117 = 234, so the panel moves down to 46 + 234 = 280 and
  // shrinks to 240, keeping its bottom at 520. The second step must restore the starting layout.
  const Step steps[] = {
      {"买盘十档", "卖盘十档", 234, {0, 280, 320, 240}, 215, false, quoteartwork::kSpriteUnfold},
      {"买盘五档", "卖盘五档", 117, {0, 163, 320, 357}, 336, true, quoteartwork::kSpriteContrace},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.bidTitle);
    // Touches are given in window coordinates, hence the conversion to a null view.
    touches().tap(button.convertPointToView({17, 12}, nullptr));
    EXPECT_EQ(tab_->buySpriteTitleLabel()->text(), s.bidTitle);
    EXPECT_EQ(tab_->askSpriteTitleLabel()->text(), s.askTitle);
    EXPECT_TRUE(jwartwork::isSameImage(button.imageForState(ControlStateNormal), Image::named(s.image)));
    EXPECT_EQ(tab_->spriteView()->isFive(), !s.five);  // flips when the animation ends
    // At 0.15 seconds the drawn height must still be short of its target; 0.2 seconds more takes
    // the animation past its end, when frames and the level flag are settled.
    advance(0.15);
    EXPECT_NE(tab_->spriteView()->presentationState().bounds.size.height, s.bookHeight);
    advance(0.2);
    EXPECT_EQ(tab_->spriteView()->frame().height(), s.bookHeight);
    EXPECT_EQ(tab_->tickerView()->frame(), s.panel);
    EXPECT_EQ(tab_->spriteView()->isFive(), s.five);
    EXPECT_EQ(tab_->buyTableView()->frame(), (Rect{5, 21, 155, s.tableHeight}));
    EXPECT_EQ(tab_->askTableView()->frame(), (Rect{160, 21, 155, s.tableHeight}));
  }
  // Two switches must leave no extra views behind.
  EXPECT_EQ(root.subviews().size(), 6u);
  window->setRootViewController(nullptr);
}

TEST_F(DetailsTabTest, NoStockEndsEveryObservation) {
  auto stock = makeStock(2, "00002");
  tab_->setStock(stock);
  const char* paths[] = {"issuerData.buyArray", "issuerData.askArray", "spriteData.buyArray", "spriteData.askArray"};
  // The order book and the strength bar each observe the depth.
  EXPECT_EQ(stock->observationCount("issuerData.buyArray"), 1u);
  EXPECT_EQ(stock->observationCount("spriteData.buyArray"), 2u);
  // Setting the same stock again must not add a second observation.
  tab_->setStock(stock);
  EXPECT_EQ(stock->observationCount("issuerData.askArray"), 1u);
  tab_->setStock(nullptr);
  for (const char* path : paths) EXPECT_EQ(stock->observationCount(path), 0u) << path;
  EXPECT_EQ(tab_->spriteView()->stock(), nullptr);
  EXPECT_EQ(tab_->strengthView()->stock(), nullptr);

  tab_->setStock(stock);
  // The tab is in no window here, so this drops the fixture's reference and lets it be destroyed.
  // The local stock outlives it, which is what allows the counts to be read afterwards.
  tab_.reset();  // a tab that goes ends them too
  for (const char* path : paths) EXPECT_EQ(stock->observationCount(path), 0u) << path;
}

}  // namespace
