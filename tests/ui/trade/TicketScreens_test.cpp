// The order tickets as a user meets them, both markets where both have the
// behaviour: the type list folded and opened by drags on the form, editing
// ended before the password is asked for, the expiry shown as soon as it is
// picked, the history button closing the list for good, a refreshed quote
// shown even when it repeats the price, the "现价:" caption, a change of type
// ending the editing, a touched order-book level taking the tips away, the
// steps of an order without a stock and of the spread tables, a stock
// dropped when its code is edited away, the preset quantities saved on
// their settings screen showing on the ticket's page at once, and the
// summary page's figures each on a line of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQDateFormatter.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQStockSimple.h"
#include "engine/core/JQUserData.h"
#include "engine/quote/JQQuoteHandler.h"
#include "engine/root/JQTradeService.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "engine/core/JWFiles.h"
#include "tests/support/RecordingPasswordGate.h"
#include "tests/ui/support/HostDriver.h"
#include "tests/ui/support/EngineUiTest.h"
#include "tests/ui/trade/TicketTestSupport.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWTipsView.h"
#include "ui/quote/JWSpriteItem.h"
#include "ui/trade/JWCommonQuantController.h"
#include "ui/trade/JWCommonQuantSettingView.h"
#include "ui/trade/JWMarketKeyboards.h"
#include "ui/trade/JWTradeController.h"
#include "ui/trade/JWUTradeController.h"
#include "ui/trade/TradeScreens.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Window.h"

namespace {

// A spread table in the units and order of the trade engine's step walk:
// each band's bound is the highest price it covers.
nlohmann::json ticketScreensSpreads() {
  nlohmann::json bands = nlohmann::json::array();
  for (auto [price, diff] : {std::pair{250, 1}, {500, 5}, {10000, 10}, {20000, 20}, {100000, 50}, {200000, 100},
                             {500000, 200}, {1000000, 500}, {2000000, 1000}, {5000000, 2000}, {9995000, 5000}})
    bands.push_back({{"price", price}, {"diff", diff}});
  return nlohmann::json{{"1", bands}};
}

class TicketScreensTest : public uitest::EngineUiTest {
 protected:
  // The tickets here reach no trade manager: the engine runs its sessions
  // alone.
  std::shared_ptr<JQEngineParts> engineParts() override { return testengine::SessionParts::bare(); }

  void SetUp() override {
    EngineUiTest::SetUp();
    tips_.emplace();
    user_ = tickettest::logInWithPassword();
    savedSpreads_ = JQAppData::shareInstance()->spreads();
    JQAppData::shareInstance()->setSpreads(std::make_shared<nlohmann::json>(ticketScreensSpreads()));
    window_ = std::make_shared<uikit::Window>(uikit::Rect{0, 0, 320, 480});
  }
  void TearDown() override {
    if (auto alert = JWAlertView::currentAlertView()) alert->dismissAnimated(false);
    advance(0.6);
    JWAlertView::clearSharedQueue();
    JWTipsView::removeAllTips();
    advance(1.2);
    window_->setRootViewController(nullptr);
    hk_.reset();
    us_.reset();
    window_.reset();
    JQAppData::shareInstance()->setSpreads(savedSpreads_);
    JQAppData::shareInstance()->setUser(nullptr);
    tips_.reset();
    EngineUiTest::TearDown();
  }
  void openHK() {
    hk_ = JWTicketController::make<JWTradeController>();
    window_->setRootViewController(std::make_shared<uikit::NavigationController>(hk_));
    window_->makeKeyAndVisible();
    advance(0.5);
  }
  void openUS() {
    us_ = JWTicketController::make<JWUTradeController>();
    window_->setRootViewController(std::make_shared<uikit::NavigationController>(us_));
    window_->makeKeyAndVisible();
    advance(0.5);
  }
  static std::shared_ptr<JQStock> stock(const std::string& code, uint32_t price, bool us = false) {
    auto s = std::make_shared<JQStock>();
    s->setCode(code);
    s->setName(us ? "Apple" : "腾讯控股");
    if (us) s->setStockMarketType(JQStockMarketTypeUS);
    s->setUnit(100);
    s->setSpreadKey(1);
    s->setPrice(price);
    return s;
  }
  // A finger dragging the form by `dy` points in `frames` frames and lifting
  // while it still moves.
  void drag(JWTicketController& ticket, double dy, int frames) {
    ticket.view()->endEditing(true);
    advance(0.4);
    const auto& form = ticket.scrollView();
    uikit::Point at = form.convertPointToView({3, form.contentOffset().y + 290}, nullptr);
    touches().touchBegan(1, at);
    for (int i = 0; i < frames; ++i) {
      advance(1.0 / 60);
      at.y += dy / frames;
      touches().touchMoved(1, at);
    }
    touches().touchEnded(1, at);
  }

  std::optional<tickettest::ShownTips> tips_;
  std::shared_ptr<JQUserData> user_;
  std::shared_ptr<const nlohmann::json> savedSpreads_;
  std::shared_ptr<uikit::Window> window_;
  std::shared_ptr<JWTicketController> hk_;
  std::shared_ptr<JWTicketController> us_;
  JWTradeController& hk() const { return static_cast<JWTradeController&>(hk_->market()); }
  JWUTradeController& us() const { return static_cast<JWUTradeController&>(us_->market()); }
};

TEST_F(TicketScreensTest, ThePullDownOpensTheTypeListAndPushingUpFoldsIt) {
  struct Market {
    bool us;
    double height;
  };
  for (const Market m : {Market{false, 140}, Market{true, 70}}) {
    SCOPED_TRACE(m.us ? "US" : "Hong Kong");
    if (m.us) openUS();
    else openHK();
    JWTicketController& ticket = m.us ? static_cast<JWTicketController&>(*us_) : *hk_;
    // A short pull is not enough.
    drag(ticket, 100, 10);
    advance(1.0);
    EXPECT_FALSE(ticket.isUnfold());
    EXPECT_EQ(ticket.scrollView().contentOffset().y, 0);
    // A long one, let go while moving down, opens the list above the form.
    drag(ticket, 260, 13);
    advance(1.0);
    EXPECT_TRUE(ticket.isUnfold());
    EXPECT_EQ(ticket.scrollView().contentInset().top, m.height);
    EXPECT_EQ(ticket.scrollView().contentOffset().y, -m.height);
    // Pushing the form up folds it, and the form returns to its top.
    drag(ticket, -120, 8);
    advance(1.0);
    EXPECT_FALSE(ticket.isUnfold());
    EXPECT_EQ(ticket.scrollView().contentInset().top, 0);
    EXPECT_GE(ticket.scrollView().contentOffset().y, 0);
    // Open again, then a release that does not move down folds it.
    drag(ticket, 260, 13);
    advance(1.0);
    ASSERT_TRUE(ticket.isUnfold());
    ticket.view()->endEditing(true);
    const uikit::Point at = ticket.scrollView().convertPointToView({3, ticket.scrollView().contentOffset().y + 290}, nullptr);
    touches().touchBegan(1, at);
    advance(1.0 / 60);
    touches().touchMoved(1, {at.x, at.y + 20});
    advance(0.5);  // held still before the finger leaves
    touches().touchEnded(1, {at.x, at.y + 20});
    advance(1.0);
    EXPECT_FALSE(ticket.isUnfold());
    EXPECT_EQ(ticket.scrollView().contentOffset().y, 0);
  }
}

TEST_F(TicketScreensTest, SavedPresetsShowOnTheirPageWhenTheTicketComesBack) {
  std::filesystem::remove(JWFiles::dataFilePathForKey(kKeyCommonQuantity));
  registerTradeScreens();  // as the program does at its start
  openHK();
  uitest::HostDriver host;
  JWTradeKeyboard& keyboard = *hk().keyboard();
  host.tap(uitest::centreOnScreen(*hk_->textFieldWithTag(2)));
  advance(0.5);
  host.tap(uitest::centreOnScreen(*keyboard.tabs()[3]));
  advance(0.3);
  const JWCommonQuantSettingView& page = *keyboard.presetPage();
  ASSERT_TRUE(page.window()) << "the preset page is up";
  host.tap(uitest::centreOnScreen(page.settingButton()));
  advance(0.6);
  auto* nav = hk_->navigationController();
  auto settings = std::dynamic_pointer_cast<JWCommonQuantController>(nav->viewControllers().back());
  ASSERT_TRUE(settings);
  // Rows one, three and four, typed on the desktop keyboard.
  for (const auto& [row, digits] : {std::pair{0, "200"}, {2, "300"}, {3, "150"}}) {
    host.tap(uitest::centreOnScreen(settings->rows()[row]->textField()));
    advance(0.3);
    host.type(digits);
  }
  auto done = settings->navigationItem().leftBarButtonItem;
  ASSERT_TRUE(done && done->customView);
  host.tap(uitest::centreOnScreen(*done->customView));
  advance(0.8);
  ASSERT_EQ(nav->viewControllers().size(), 1u) << "back on the ticket";
  host.tap(uitest::centreOnScreen(*hk_->textFieldWithTag(2)));
  advance(0.5);
  ASSERT_TRUE(page.window());
  // The empty rows gave nothing, so the later quantities moved up.
  const std::vector<std::string> expected{"200", "300", "150", "", ""};
  const QImage shown = host.picture();
  const uitest::Rgb ground = uitest::rgbOf(JWQuantTouchView::normalColor());
  for (std::size_t i = 0; i < page.tiles().size(); ++i) {
    const uikit::Label& value = page.tiles()[i]->valueLabel();
    EXPECT_EQ(value.text(), expected[i]) << i;
    // What the window shows: the value's digits are drawn.
    const uikit::Point at = value.convertPointToView({0, 0}, nullptr);
    int ink = 0;
    for (int y = int(at.y); y < int(at.y + value.bounds().height()); ++y)
      for (int x = int(at.x); x < int(at.x) + 40; ++x) {
        const QColor c = shown.pixelColor(x, y);
        ink += !uitest::near({c.red(), c.green(), c.blue()}, ground, 30);
      }
    if (expected[i].empty()) {
      EXPECT_EQ(ink, 0) << i;
    } else {
      EXPECT_GT(ink, 10) << "tile " << i << " shows " << expected[i];
    }
  }
  std::filesystem::remove(JWFiles::dataFilePathForKey(kKeyCommonQuantity));
}

TEST_F(TicketScreensTest, TheSummaryPagesFiguresEachKeepALineOfTheirOwn) {
  openHK();
  auto tencent = stock("00700", 381'200);
  auto simple = std::make_shared<JQStockSimple>();
  simple->setHighestPrice(383'600);
  simple->setLowestPrice(379'000);
  simple->setOpenPrice(382'000);
  simple->setLastClosePrice(380'000);
  simple->setVolume(3'383'100);
  simple->setTurnover(1'291'500'000'000);
  simple->setPeRatio(17'336);
  simple->setCapital(9'200'000'000);
  tencent->setSimple(simple);
  hk_->form().chooseStock(tencent);
  uitest::HostDriver host;
  JWTradeKeyboard& keyboard = *hk().keyboard();
  host.tap(uitest::centreOnScreen(*hk_->textFieldWithTag(1)));
  advance(0.5);
  host.tap(uitest::centreOnScreen(*keyboard.tabs()[1]));
  advance(0.3);
  const JWMiniQuoteView& summary = *keyboard.quotePage();
  ASSERT_TRUE(summary.window()) << "the summary page is up";
  const uikit::Image shot = uikit::Window::screenImage(2);
  const double W = summary.bounds().width(), rh = summary.rowHeight();
  ASSERT_GT(rh, 5);
  const uitest::Rgb ground = uitest::rgbOf(summary.backgroundColor());
  // Pixels of one line across the figure column (captions and values) that
  // are not the page's ground.
  const auto inkOn = [&](double y) {
    int ink = 0;
    for (double x = W - 95; x < W - 2; x += 0.5)
      ink += !uitest::near(uitest::colourAt(shot, summary, {x, y}), ground, 40);
    return ink;
  };
  for (int i = 0; i < JWMiniQuoteView::kRows; ++i) {
    const double top = 45 + i * rh;
    int most = 0;
    for (double y = top; y < top + rh; y += 0.5) most = std::max(most, inkOn(y));
    EXPECT_GT(most, 4) << "row " << i << " is drawn";
    if (i + 1 == JWMiniQuoteView::kRows) break;
    // Between this row's middle and the next one's a line of the page shows
    // through: the two rows do not touch.
    bool apart = false;
    for (double y = top + rh / 2; y < top + rh * 1.5 && !apart; y += 0.5) apart = inkOn(y) == 0;
    EXPECT_TRUE(apart) << "rows " << i << " and " << i + 1 << " run into each other";
  }
}

TEST_F(TicketScreensTest, EditingEndsBeforeThePasswordIsAskedFor) {
  user_->setOrderPassword(std::nullopt);
  for (bool us : {false, true}) {
    SCOPED_TRACE(us ? "US" : "Hong Kong");
    if (us) openUS();
    else openHK();
    JWTicketController& ticket = us ? static_cast<JWTicketController&>(*us_) : *hk_;
    ticket.order()->setStock(stock(us ? "AAPL" : "00700", 380000, us));
    advance(0.3);
    auto* price = ticket.textFieldWithTag(1);
    ASSERT_TRUE(price->becomeFirstResponder());
    ticket.order()->setPrice(JQFiveZero(30000000));
    ASSERT_TRUE(ticket.buyButton().isEnabled());
    // The gate asks for the password (the prompt shows the entry).
    int asked = 0;
    bool editingAtTheGate = true;
    auto gate = std::make_shared<testsupport::RecordingPasswordGate>();
    gate->onAsk = [&](const auto&) {
      ++asked;
      editingAtTheGate = price->isEditing();
    };
    ticket.setPasswordGate(gate);
    ticket.buyButton().sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
    advance(0.3);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(editingAtTheGate);
    gate->dropKeptOrderAction();
  }
}

TEST_F(TicketScreensTest, APickedExpiryShowsAtOnce) {
  openHK();
  auto order = hk().form().order();
  hk().typeSelectView().buttons()[1]->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);  // conditional
  advance(0.5);
  auto* expiry = hk_->textFieldWithTag(JWTradeFieldExpiry);
  ASSERT_TRUE(expiry->becomeFirstResponder());
  auto picker = hk().keyboard()->datePickerView();
  ASSERT_TRUE(picker);
  const std::string before = expiry->text();
  ASSERT_FALSE(before.empty());
  // The last day offered in the day column.
  const unsigned rows = hk().numberOfRowsInColumn(*picker, 2);
  ASSERT_GT(rows, 1u);
  hk().didSelectRow(*picker, rows - 1, 2);
  JQHKTDateFormatter formatter;
  formatter.setDateFormat("yyyy/MM/dd");
  ASSERT_TRUE(order->triggerExpired());
  EXPECT_EQ(expiry->text(), formatter.stringFromDate(static_cast<int64_t>(*order->triggerExpired())));
  EXPECT_NE(expiry->text(), before);
}

TEST_F(TicketScreensTest, TheHistoryButtonClosesTheListForGood) {
  for (bool us : {false, true}) {
    SCOPED_TRACE(us ? "US" : "Hong Kong");
    if (us) openUS();
    else openHK();
    JWTicketController& ticket = us ? static_cast<JWTicketController&>(*us_) : *hk_;
    auto* code = ticket.textFieldWithTag(0);
    ASSERT_TRUE(code->becomeFirstResponder());
    ticket.textFieldShouldChangeCharactersInRange(*code, {0, 0}, "0");
    advance(0.2);
    ASSERT_FALSE(ticket.symbolsView().isHidden());
    ticket.handleHistoryButton();  // ▼ closes the list
    EXPECT_TRUE(ticket.symbolsView().isHidden());
    // Whatever redraws the form next, the list stays closed.
    ticket.order()->setQuantity(300);
    ticket.order()->setPrice(JQFiveZero(1000000));
    advance(0.3);
    EXPECT_TRUE(ticket.symbolsView().isHidden());
    EXPECT_TRUE(ticket.scrollView().isScrollEnabled());
  }
}

TEST_F(TicketScreensTest, ARefreshedQuoteShowsEvenWhenItRepeatsThePrice) {
  openHK();
  auto tencent = stock("00700", 380000);
  tencent->setClickRefreshLastClosePrice(379000);
  tencent->setClickRefreshCurrentPrice(381000);  // an earlier refresh
  hk_->form().chooseStock(tencent);
  advance(0.3);
  EXPECT_EQ(hk_->currentPriceLabel().text(), jwPriceDisplayString(380000));
  // Granted: the line waits for the reply, which carries the same price as before.
  hk().form().setShouldUseClickRefreshPrice(true);
  tencent->setClickRefreshCurrentPrice(381000);
  platform::NotificationCenter::defaultCenter().post(kJQNotifyQuoteClickRefreshInfoFinish, tencent.get(), {});
  advance(0.1);
  EXPECT_EQ(hk_->currentPriceLabel().text(), jwPriceDisplayString(381000));
  // A reply for another stock changes nothing.
  auto other = stock("00005", 60000);
  other->setClickRefreshCurrentPrice(61000);
  hk().form().setShouldUseClickRefreshPrice(false);
  hk().form().setShouldUseClickRefreshPrice(true);
  platform::NotificationCenter::defaultCenter().post(kJQNotifyQuoteClickRefreshInfoFinish, other.get(), {});
  advance(0.1);
  EXPECT_EQ(hk_->currentPriceLabel().text(), jwPriceDisplayString(381000));
}

TEST_F(TicketScreensTest, TheHongKongStockLineCarriesTheCurrentPriceCaption) {
  openHK();
  auto& caption = hk_->currentPriceLocLabel();
  EXPECT_EQ(caption.text(), "现价:");
  EXPECT_TRUE(caption.isHidden());  // no stock, no price
  hk_->form().chooseStock(stock("00700", 380200));
  advance(0.3);
  EXPECT_FALSE(caption.isHidden());
  const auto& name = hk_->stockNameLabel();
  EXPECT_EQ(name.text(), "腾讯控股:");
  // Name, caption, price: one after the other on the line.
  EXPECT_GT(caption.frame().x(), name.frame().x() + name.font().sizeOfText(name.text()).width);
  EXPECT_GE(hk_->currentPriceLabel().frame().x(), caption.frame().maxX());
  EXPECT_EQ(hk_->currentPriceLabel().text(), "380.20");
  EXPECT_LE(hk().delayRemindLabel().frame().maxX(), 320);
}

TEST_F(TicketScreensTest, AChangeOfTypeEndsEditingUnlessTheOrderBookTipShows) {
  openHK();
  hk_->form().chooseStock(stock("00700", 380000));
  advance(0.3);
  auto* quantity = hk_->textFieldWithTag(JWTradeFieldQuantity);
  ASSERT_TRUE(quantity->becomeFirstResponder());
  hk().typeSelectView().buttons()[3]->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);  // auction limit
  advance(0.5);
  EXPECT_FALSE(quantity->isEditing());
  // With the order book's coach mark up, the field keeps the focus.
  ASSERT_TRUE(quantity->becomeFirstResponder());
  window_->addSubview(JWTipsView::initWithTipsID(9));
  ASSERT_TRUE(JWTipsView::existTipsWithTipsID(9));
  hk().typeSelectView().buttons()[0]->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  advance(0.5);
  EXPECT_TRUE(quantity->isEditing());
}

TEST_F(TicketScreensTest, TouchingAnOrderBookLevelTakesTheTipsAwayFirst) {
  openHK();
  hk_->form().chooseStock(stock("00700", 380000));
  advance(0.3);
  window_->addSubview(JWTipsView::initWithTipsID(9));
  ASSERT_TRUE(JWTipsView::existTipsWithTipsID(9));
  auto level = std::make_shared<JQSprite>();
  level->setPrice(379800);
  level->setVolume(2000);
  JWSpriteItem item;
  item.setSprite(level);
  hk().spriteViewSelectIten(item, JWSpriteItem::kSelectionTitle);
  EXPECT_FALSE(JWTipsView::existTipsWithTipsID(9));
  EXPECT_EQ(hk().form().order()->price(), JQFiveZero(37980000));
  EXPECT_EQ(hk().form().order()->quantity(), 2000);
}

TEST_F(TicketScreensTest, WithoutAStockTheStepsAreTheDefaultTablesAndPriceUpWorks) {
  openHK();
  ASSERT_FALSE(hk().form().order()->stock());
  // Price 0: the first band's step, 0.001.
  EXPECT_EQ(hk_->priceAddButton().titleForState(uikit::ControlStateNormal), jwFiveZeroMoneyString(100));
  EXPECT_EQ(hk_->quantAddButton().titleForState(uikit::ControlStateNormal), "0");
  hk_->handleUnitButton(hk_->priceAddButton());
  EXPECT_EQ(hk().form().order()->price(), JQFiveZero(100));
  EXPECT_EQ(hk_->textFieldWithTag(JWTradeFieldPrice)->text(), "0.001");
  for (int i = 0; i < 3; ++i) hk_->handleUnitButton(hk_->priceAddButton());
  EXPECT_EQ(hk().form().order()->price(), JQFiveZero(400));
  hk_->handleUnitButton(hk_->priceCutButton());
  EXPECT_EQ(hk().form().order()->price(), JQFiveZero(300));
}

TEST_F(TicketScreensTest, TencentStepsOnTheSpreadTableOfItsPrice) {
  openHK();
  hk_->form().chooseStock(stock("00700", 380000));
  advance(0.3);
  auto order = hk().form().order();
  ASSERT_EQ(order->price(), JQFiveZero(38000000));
  // 200 to 500: 0.20 either way.
  EXPECT_EQ(hk_->priceAddButton().titleForState(uikit::ControlStateNormal), jwFiveZeroMoneyString(20000));
  EXPECT_EQ(hk_->priceCutButton().titleForState(uikit::ControlStateNormal), jwFiveZeroMoneyString(20000));
  hk_->handleUnitButton(hk_->priceAddButton());
  EXPECT_EQ(order->price(), JQFiveZero(38020000));
  EXPECT_EQ(hk_->textFieldWithTag(JWTradeFieldPrice)->text(), "380.2");
  // At 500 a step up is the band above's 0.50, a step down this band's 0.20.
  order->setPrice(JQFiveZero(50000000));
  EXPECT_EQ(hk_->priceAddButton().titleForState(uikit::ControlStateNormal), jwFiveZeroMoneyString(50000));
  EXPECT_EQ(hk_->priceCutButton().titleForState(uikit::ControlStateNormal), jwFiveZeroMoneyString(20000));
  hk_->handleUnitButton(hk_->priceCutButton());
  EXPECT_EQ(order->price(), JQFiveZero(49980000));
  // A typed price off the grid moves by its band's step and stays as typed
  // otherwise: the broker judges it.
  order->setPrice(JQFiveZero(38010000));
  hk_->handleUnitButton(hk_->priceAddButton());
  EXPECT_EQ(order->price(), JQFiveZero(38030000));
}

TEST_F(TicketScreensTest, ASellFromThePositionsOpensAtItsPriceAndStep) {
  openHK();
  // As the positions screen hands it: locked, the side and the price set.
  auto sell = std::make_shared<JQHOrder>();
  sell->setStock(stock("00700", 380400));
  sell->setSide(2);
  sell->setQuantity(300);
  sell->setPrice(JQFiveZero(38040000));
  sell->setDirectionLock(true);
  hk_->setOrder(sell);
  advance(0.3);
  EXPECT_EQ(hk_->textFieldWithTag(JWTradeFieldPrice)->text(), "380.4");
  EXPECT_EQ(hk_->priceAddButton().titleForState(uikit::ControlStateNormal), jwFiveZeroMoneyString(20000));
  EXPECT_TRUE(hk_->sellButton().isEnabled());
  EXPECT_FALSE(hk_->buyButton().isEnabled());
  hk_->handleUnitButton(hk_->priceCutButton());
  EXPECT_EQ(sell->price(), JQFiveZero(38020000));
}

TEST_F(TicketScreensTest, EditingTheCodeAwayFromTheChosenStockDropsIt) {
  for (bool us : {false, true}) {
    SCOPED_TRACE(us ? "US" : "Hong Kong");
    if (us) openUS();
    else openHK();
    JWTicketController& ticket = us ? static_cast<JWTicketController&>(*us_) : *hk_;
    auto chosen = stock(us ? "AAPL" : "00700", 190000, us);
    if (us) us_->form().chooseStock(chosen);
    else hk_->form().chooseStock(chosen);
    advance(0.3);
    ASSERT_EQ(ticket.order()->stock(), chosen);
    auto* code = ticket.textFieldWithTag(0);
    ASSERT_TRUE(code->becomeFirstResponder());
    const std::string shown = code->text();
    ticket.textFieldShouldChangeCharactersInRange(*code, {shown.size(), 0}, "X");
    advance(0.2);
    EXPECT_EQ(code->text(), shown + "X");
    EXPECT_FALSE(ticket.order()->stock());
    EXPECT_EQ(ticket.order()->name(), "");
    if (us) {
      EXPECT_EQ(ticket.stockNameLabel().text(), "");
    }
    EXPECT_EQ(ticket.order()->symbol(), shown + "X");
    EXPECT_EQ(ticket.order()->code(), shown + "X");
    EXPECT_EQ(ticket.currentPriceLabel().text(), "");
    EXPECT_EQ(ticket.maxSellButton().titleForState(uikit::ControlStateNormal), "0");
    // Back to the code: still no stock until one is chosen again.
    ticket.textFieldShouldChangeCharactersInRange(*code, {shown.size(), 1}, "");
    advance(0.2);
    EXPECT_EQ(code->text(), shown);
    EXPECT_FALSE(ticket.order()->stock());
  }
}

}  // namespace
