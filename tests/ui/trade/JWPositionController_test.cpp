/*
 * Drives the positions screen from both ends: accounts, positions and prices are changed on the
 * model objects, or buttons are tapped, and the resulting labels, sheets, pushed screens and
 * notifications are checked. A case sets up hk_ or us_ and calls open(), which builds the screen
 * through the screen registry, hands it the account and shows it. A second open() replaces the
 * screen that row() and the fixture pointers refer to. URLs go to a recording handler instead of
 * the desktop, and the previous handler is put back when the case ends.
 */
#include "ui/trade/JWPositionController.h"

#include <gtest/gtest.h>

#include "engine/trade/JQTradeNotifications.h"
#include "platform/NotificationCenter.h"
#include "tests/ui/support/HostDriver.h"
#include "tests/ui/trade/PositionTestSupport.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/quote/JWQuoteController.h"
#include "ui/trade/JWCapitalAccountController.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/trade/JWPositionCell.h"
#include "ui/trade/PositionTexts.h"
#include "engine/core/JQServerConfig.h"
#include "ui/uikit/ActionSheet.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/URLOpener.h"

namespace {

using positiontest::kOne;

// nav_ and screen_ are both strong references, so a case that checks what ends with the screen has
// to drop both. opened_ keeps the URLs in the order they were asked for.
class PositionsTest : public positiontest::PositionScreenTest {
 protected:
  void SetUp() override {
    PositionScreenTest::SetUp();
    // Answering true tells the screen that the link was opened. setHandler returns the handler it
    // replaces, which is kept for TearDown.
    previousOpener_ = uikit::URLOpener::setHandler([this](const std::string& url) {
      opened_.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    // A case that stops at a failed assertion can leave its sheet up. It is dismissed here by its
    // cancel index, the answer that opens no URL.
    if (auto sheet = uikit::ActionSheet::visibleSheet()) sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
    // The installed lambda holds a pointer to this fixture, so it has to be replaced before the
    // fixture is destroyed.
    uikit::URLOpener::setHandler(previousOpener_);
    // The screens end before the case's engine, as the program's do.
    screen_.reset();
    nav_.reset();
    PositionScreenTest::TearDown();
  }

  // The menu's way in: the navigation controller, then the account.
  JWPositionController& open(const std::shared_ptr<JQSubAccount>& account) {
    nav_ = std::dynamic_pointer_cast<uikit::NavigationController>(
        uikit::ScreenRegistry::instantiateViewControllerWithIdentifier("JWAccountController_nav"));
    EXPECT_NE(nav_, nullptr);
    screen_ = std::dynamic_pointer_cast<JWPositionController>(nav_->viewControllers().front());
    EXPECT_NE(screen_, nullptr);
    // The account is set before the screen is shown, so the first appearance already has its
    // market and figures.
    screen_->setSubAccount(account);
    show(nav_);
    return *screen_;
  }
  // Gives null when the cell is of another type. The placeholder of an empty list is a
  // JWPositionCell as well, so row(0) also works there.
  JWPositionCell* row(int index) {
    return dynamic_cast<JWPositionCell*>(screen_->tableView()->cellForRowAtIndexPath({0, index}));
  }

  std::shared_ptr<uikit::NavigationController> nav_;
  std::shared_ptr<JWPositionController> screen_;
  std::vector<std::string> opened_;
  uikit::URLOpener::Handler previousOpener_;
};

TEST_F(PositionsTest, HongKongHoldingsAndFiguresRevalueOnEveryPricePush) {
  auto tencent = positiontest::hkStock(31, "00700", 300'000);
  auto hsbc = positiontest::hkStock(32, "00005", 60'000);
  hk_->setCash(10'000 * kOne);
  // Prices are in thousandths: 200 shares at 300.000 are worth 60,000 and 1,000 shares at 60.000
  // another 60,000, which makes 120,000 in holdings and 130,000 with the cash. The fourth argument
  // is the tradeable quantity, 100 of the 200 held.
  hk_->setPositions({positiontest::hkPosition(tencent, 200, 50'000 * kOne, 100),
                     positiontest::hkPosition(hsbc, 1'000, 70'000 * kOne)});
  // The totals are worked out by hand once, before the screen opens. The price pushes below need
  // no such call.
  hk_->recaculateValue();
  auto& screen = open(hk_);
  EXPECT_EQ(screen.title(), "港股持仓");
  EXPECT_EQ(screen.tradeButton()->tag(), 1);
  EXPECT_FALSE(screen.vipView()->isHidden());
  EXPECT_TRUE(screen.notOpenView()->isHidden());
  ASSERT_EQ(screen.tableView()->numberOfRowsInSection(0), 2);
  ASSERT_NE(row(0), nullptr);
  EXPECT_EQ(row(0)->nameLabel()->text(), "测试00700");
  EXPECT_EQ(row(0)->priceLabel()->text(), "@300.00");
  EXPECT_EQ(row(0)->quantityTradeableLabel()->text(), "100");
  EXPECT_EQ(row(0)->profitLabel()->text(), "10K");  // 60,000 - 50,000
  EXPECT_EQ(screen.userPositionValueLabel()->text(), "120,000.00");
  EXPECT_EQ(screen.userCashLabel()->text(), "10,000.00");
  EXPECT_EQ(screen.totalValueLabel()->text(), "130,000.00 HKD");
  EXPECT_EQ(screen.headerView()->positionLabel()->text(), "持仓股票");

  // A push: the row and the account figures follow at once.
  tencent->setPrice(301'000);
  // 200 shares at 301.000 are worth 60,200, so holdings and total both rise by 200. Nothing is
  // reloaded or laid out between the push and these checks.
  EXPECT_EQ(row(0)->priceLabel()->text(), "@301.00");
  EXPECT_EQ(screen.userPositionValueLabel()->text(), "120,200.00");
  EXPECT_EQ(screen.totalValueLabel()->text(), "130,200.00 HKD");
  hsbc->setPrice(59'000);
  // 1,000 shares at 59.000 are worth 59,000 against a cost of 70,000, a loss of 11,000. Holdings
  // become 60,200 + 59,000 = 119,200.
  EXPECT_EQ(row(1)->profitLabel()->text(), "-11K");
  EXPECT_EQ(uitest::rgbOf(row(1)->profitLabel()->textColor()), uitest::rgbOf(JWPhoneTheme::colorForValue(-1)));
  // The first row still stands at a profit of 10,200. Without this line, a screen that painted
  // every row in the loss colour would pass.
  EXPECT_NE(uitest::rgbOf(row(0)->profitLabel()->textColor()), uitest::rgbOf(JWPhoneTheme::colorForValue(-1)));
  EXPECT_EQ(screen.userPositionValueLabel()->text(), "119,200.00");
}

// Compares the width of each text, in its label's own font, with the width of the label. A figure
// that is right but too wide for its column fails here.
TEST_F(PositionsTest, EveryFigureOfARowFitsItsColumn) {
  // Profits near the ends of the money form, odd-cent costs, long names.
  struct Holding {
    const char* code;
    int64_t quantity;
    uint32_t price;     // thousandths
    int64_t totalCost;  // five-zero units
  };
  // Profit is quantity times price less total cost. In the first row 100 x 400.000 = 40,000 less
  // 38,999.87655 leaves 1,000.12345; in the third, 300 x 250.000 = 75,000 less 75,998.67655 leaves
  // -998.67655.
  const Holding holdings[] = {
      {"00700", 100, 400'000, 3'899'987'655},     // profit 1,000.12345
      {"00005", 2'000, 65'550, 12'110'100'100},   // profit 9,998.99900
      {"00388", 300, 250'000, 7'599'867'655},     // profit -998.67655
      {"01299", 12'345'678, 99'950, 1'000 * kOne}, // a compact profit and a large holding
  };
  std::vector<std::shared_ptr<JQPosition>> positions;
  uint64_t id = 60;
  for (const auto& h : holdings) positions.push_back(positiontest::hkPosition(positiontest::hkStock(id++, h.code, h.price), h.quantity, h.totalCost));
  hk_->setPositions(positions);
  open(hk_);
  uitest::HostDriver host;
  host.picture();
  for (int i = 0; i < int(positions.size()); ++i) {
    JWPositionCell* cell = row(i);
    ASSERT_NE(cell, nullptr);
    for (uikit::Label* label : {cell->nameLabel(), cell->codeLabel(), cell->quantityLabel(), cell->priceLabel(),
                                cell->quantityTradeableLabel(), cell->costLabel(), cell->profitLabel()}) {
      // An empty text fits any column, so the width check means something only once there is text.
      ASSERT_FALSE(label->text().empty()) << i;
      EXPECT_LE(label->effectiveFont().sizeOfText(label->text()).width, label->bounds().width())
          << "row " << i << ": " << label->text() << " in " << label->bounds().width();
    }
  }
  auto* header = screen_->headerView().get();
  ASSERT_NE(header, nullptr);
  for (uikit::Label* label : {header->positionLabel(), header->quantityLabel(), header->quantityTradeableLabel(),
                              header->profitLabel()})
    EXPECT_LE(label->effectiveFont().sizeOfText(label->text()).width, label->bounds().width()) << label->text();
  EXPECT_EQ(row(0)->profitLabel()->text(), "1,000.12345");
  // Trailing zeros are dropped: 9,998.99900 is shown with three decimals, while the rows on either
  // side keep all five.
  EXPECT_EQ(row(1)->profitLabel()->text(), "9,998.999");
  EXPECT_EQ(row(2)->profitLabel()->text(), "-998.67655");
  // Each column as its place asks: the price with two to five decimals, the
  // cost with as many as it has.
  EXPECT_EQ(row(0)->priceLabel()->text(), "@400.00");
  // 38,999.87655 over 100 shares is 389.9987655 a share. Digits past the fifth decimal are cut,
  // since rounding would give 389.99877.
  EXPECT_EQ(row(0)->costLabel()->text(), "@389.99876");
}

// The count on "profit" shows whether a row is attached to its position: one while it is shown,
// zero once the list or the screen has let it go.
TEST_F(PositionsTest, RowsMoveTheirObservationsOnlyForAnotherPosition) {
  auto stock = positiontest::hkStock(33, "00388", 100'000);
  auto position = positiontest::hkPosition(stock, 100, 9'000 * kOne);
  hk_->setPositions({position});
  open(hk_);
  EXPECT_EQ(position->observationCount("profit"), 1u);
  // A reload hands the row the same position again. A row that added an observation each time
  // would count two afterwards.
  screen_->tableView()->reloadData();
  screen_->tableView()->layoutIfNeeded();
  EXPECT_EQ(position->observationCount("profit"), 1u);
  // A replaced list reloads; the old position is left.
  auto next = positiontest::hkPosition(stock, 300, 27'000 * kOne);
  // The new position is for the same stock, so a row that compared stocks instead of position
  // objects would stay on the old one and fail below.
  hk_->setPositions({next});
  screen_->tableView()->layoutIfNeeded();
  EXPECT_EQ(row(0)->quantityLabel()->text(), "300");
  EXPECT_EQ(position->observationCount("profit"), 0u);
  EXPECT_EQ(next->observationCount("profit"), 1u);
  // The fixture's own two references go first; while either was left, the screen and its rows
  // would live on and the count could not fall to zero.
  nav_.reset();
  screen_.reset();
  window_->setRootViewController(nullptr);
  root_.reset();
  pump();
  EXPECT_EQ(next->observationCount("profit"), 0u) << "rows go with the screen";
}

// Account states 2 and 0 show the opening page and state 4 shows the holdings. Just one of
// notOpenView and vipView is visible in the states checked for both.
TEST_F(PositionsTest, AccountsNotOpenShowTheOpeningPageOfTheirMarket) {
  hk_->setAccountState(2);
  auto& screen = open(hk_);
  EXPECT_FALSE(screen.notOpenView()->isHidden());
  EXPECT_TRUE(screen.vipView()->isHidden());
  EXPECT_EQ(screen.notOpenUserLabel()->text(), "演示用户（A880001）");
  EXPECT_EQ(screen.notOpenImageView()->image().size(), uikit::Image::named("position_hk_not_open.png").size());
  // The state changes while the screen is up and no call is made on the screen, so it has to
  // follow the account by itself.
  hk_->setAccountState(4);
  EXPECT_TRUE(screen.notOpenView()->isHidden());
  EXPECT_FALSE(screen.vipView()->isHidden());

  us_->setAccountState(0);
  // The same screen is handed the other market's account. Title, trade button tag, header and
  // opening picture must all change over, with nothing kept from the Hong Kong page.
  screen.setSubAccount(us_);
  EXPECT_EQ(screen.title(), "美股持仓");
  EXPECT_EQ(screen.tradeButton()->tag(), 2);
  EXPECT_FALSE(screen.notOpenView()->isHidden());
  // The pictures are compared by content here; the Hong Kong check above compares sizes alone.
  EXPECT_TRUE(uikit::Image::named("position_us_not_open.png").qimage() == screen.notOpenImageView()->image().qimage());
  ASSERT_NE(screen.headerView(), nullptr);
  EXPECT_EQ(screen.headerView()->positionLabel()->text(), "美股持仓");
}

TEST_F(PositionsTest, TheTelephoneSheetDialsTheChosenNumberAndCancelOpensNothing) {
  hk_->setAccountState(0);
  auto& screen = open(hk_);
  for (int choice : {0, 1, 2}) {
    screen.onNotOpenButton(*screen.callButton());
    auto sheet = uikit::ActionSheet::visibleSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), "请选择地区");
    EXPECT_EQ(sheet->tag(), JWPositionController::kCallButtonTag);
    // The sheet's destructive button stands for the Hong Kong number and its first other button
    // for the mainland one, which fixes the order of the URLs checked below.
    const int index = choice == 0 ? sheet->destructiveButtonIndex()
                                  : choice == 1 ? sheet->firstOtherButtonIndex() : sheet->cancelButtonIndex();
    sheet->dismissWithClickedButtonIndex(index, false);
    advance(0.4);
  }
  // Three answers were given but two URLs arrived, so the cancel opened nothing.
  ASSERT_EQ(opened_.size(), 2u);
  // rfind from position 0 can match only at the very start, so a result of 0 means the URL begins
  // with this prefix.
  EXPECT_EQ(opened_[0].rfind("tel:", 0), 0u);
  EXPECT_EQ(opened_[0], positiontexts::telephoneURL(JQServerConfig::current()->hongKongServicePhone));
  EXPECT_EQ(opened_[1], positiontexts::telephoneURL(JQServerConfig::current()->mainlandServicePhone));

  screen.onNotOpenButton(*screen.officialWebsiteButton());
  auto sheet = uikit::ActionSheet::visibleSheet();
  ASSERT_NE(sheet, nullptr);
  // The about page's question: the desktop's browser, whichever it is.
  EXPECT_EQ(sheet->title(), "是否在浏览器中打开链接");
  EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->destructiveButtonIndex()), "在浏览器中打开链接");
  EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->cancelButtonIndex()), "取消");
  EXPECT_EQ(sheet->tag(), JWPositionController::kWebsiteButtonTag);
  sheet->dismissWithClickedButtonIndex(sheet->destructiveButtonIndex(), false);
  ASSERT_EQ(opened_.size(), 3u);
  EXPECT_EQ(opened_[2].rfind("http", 0), 0u);
  EXPECT_EQ(JWAlertView::currentAlertView(), nullptr) << "a link handed on needs no word";
}

// Under a desktop that can open neither the web site nor a telephone number
// each choice says so, naming what to open or dial by hand; cancel says nothing.
TEST_F(PositionsTest, ALinkOrNumberTheDesktopCannotOpenIsToldWithWhatToUseByHand) {
  // Takes the place of the handler from SetUp. Its return value can be dropped, because
  // previousOpener_ still holds the handler from before the case and TearDown restores that one.
  uikit::URLOpener::setHandler([this](const std::string& url) {
    opened_.push_back(url);
    return false;
  });
  hk_->setAccountState(0);
  auto& screen = open(hk_);
  const auto config = JQServerConfig::current();
  ASSERT_NE(config, nullptr);
  struct Case {
    bool website;
    int choice;  // 0 the first answer, 1 the second, 2 cancel
    // What the alert must say, or empty for a cancel, which opens nothing and shows no alert. For
    // a telephone this is the plain number, while the URL asked for is telephoneURL() of it.
    std::string told;
  };
  // The test home's web host, a held-closed port on loopback.
  ASSERT_EQ(config->webHost.rfind("http://", 0), 0u);
  for (const Case& c : {Case{true, 0, config->webHost}, Case{true, 2, ""}, Case{false, 0, config->hongKongServicePhone},
                        Case{false, 1, config->mainlandServicePhone}, Case{false, 2, ""}}) {
    SCOPED_TRACE(std::string(c.website ? "web site " : "telephone ") + std::to_string(c.choice));
    // Emptied for each choice, so that a size of one below counts this choice alone.
    opened_.clear();
    screen.onNotOpenButton(c.website ? *screen.officialWebsiteButton() : *screen.callButton());
    auto sheet = uikit::ActionSheet::visibleSheet();
    ASSERT_NE(sheet, nullptr);
    const int index = c.choice == 0   ? sheet->destructiveButtonIndex()
                      : c.choice == 1 ? sheet->firstOtherButtonIndex()
                                      : sheet->cancelButtonIndex();
    // The sheet's button is tapped instead of being dismissed by index, so the way from the touch
    // to the answer is covered too.
    tapView(*sheet->buttons()[std::size_t(index)]);
    advance(0.5);
    auto alert = JWAlertView::currentAlertView();
    if (c.told.empty()) {
      EXPECT_TRUE(opened_.empty());
      EXPECT_EQ(alert, nullptr);
      continue;
    }
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], c.website ? c.told : positiontexts::telephoneURL(c.told));
    ASSERT_NE(alert, nullptr) << "the failure is told";
    EXPECT_EQ(alert->title(), "无法打开链接");
    EXPECT_EQ(alert->message(), c.told);
    ASSERT_FALSE(alert->buttons().empty());
    // The alert has to be closed before the next round, since a cancel round expects none on the
    // screen.
    tapView(*alert->buttons()[0]);
    advance(0.5);
    EXPECT_EQ(JWAlertView::currentAlertView(), nullptr);
  }
}

// The order takes its price from the position, turned from thousandths into five-zero units:
// 80,000 x 100 = 8,000,000, which is 80.00.
TEST_F(PositionsTest, TheSellButtonAsksForALockedHongKongSellOfTheTradeableQuantity) {
  auto stock = positiontest::hkStock(34, "00941", 80'000);
  // 2,000 shares are held but 1,500 can be traded, so an order for the whole holding would be
  // caught.
  hk_->setPositions({positiontest::hkPosition(stock, 2'000, 150'000 * kOne, 1'500)});
  open(hk_);
  std::vector<std::shared_ptr<JQOrder>> requests;
  // The tap is answered by a notification that carries the order under "JQOrder". Collecting them
  // in a list also shows that one tap posts one request.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyOrderMakeRequest, nullptr,
      [&](const platform::Notification& n) { requests.push_back(n.userInfo.getObject<JQOrder>("JQOrder")); });
  ASSERT_FALSE(row(0)->sellButton()->isHidden());
  tapView(*row(0)->sellButton());
  ASSERT_EQ(requests.size(), 1u);
  auto order = std::dynamic_pointer_cast<JQHOrder>(requests[0]);
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->stock(), stock);
  EXPECT_EQ(order->side(), 2);
  EXPECT_EQ(order->quantity(), 1'500);
  EXPECT_TRUE(order->directionLock());
  // At the position's price, so the ticket opens on it and on its step.
  EXPECT_EQ(order->price(), JQFiveZero(80'000 * 100));
  // The button lies inside a row whose own tap opens a quote screen, so the touch must stop at the
  // button.
  EXPECT_EQ(nav_->viewControllers().size(), 1u) << "the sell button opens no quote screen";

  // The US list has no Hong Kong sell button.
  auto us = std::make_shared<JQPosition>();
  us->setSymbol("AAPL");
  us_->setPositions({us});
  screen_->setSubAccount(us_);
  screen_->tableView()->layoutIfNeeded();
  EXPECT_TRUE(row(0)->sellButton()->isHidden());
}

// An empty list still has one row, the placeholder. It can be tapped like a holding but must leave
// the navigation stack as it was.
TEST_F(PositionsTest, ARowOpensItsQuoteScreenAndThePlaceholderNothing) {
  auto& screen = open(hk_);
  ASSERT_EQ(screen.tableView()->numberOfRowsInSection(0), 1);
  EXPECT_EQ(row(0)->placeHolderLabel()->text(), "暂无持仓");
  tapView(*row(0));
  advance(0.5);
  EXPECT_EQ(nav_->viewControllers().size(), 1u);

  auto stock = positiontest::hkStock(35, "00001", 50'000);
  hk_->setPositions({positiontest::hkPosition(stock, 500, 20'000 * kOne)});
  screen.tableView()->layoutIfNeeded();
  // The touch lands on a label inside the row, so the label must not keep it from the row.
  tapView(*row(0)->nameLabel());
  advance(0.5);
  ASSERT_EQ(nav_->viewControllers().size(), 2u);
  auto* quote = dynamic_cast<JWQuoteController*>(nav_->topViewController());
  ASSERT_NE(quote, nullptr);
  EXPECT_EQ(quote->stock(), stock);
  EXPECT_EQ(quote->stockFrom(), 12);
}

TEST_F(PositionsTest, TheDetailsButtonPushesTheCapitalAccountOfThisAccount) {
  auto& screen = open(us_);
  EXPECT_FALSE(screen.hadViewAccountDetails());
  tapView(*screen.detailButton());
  advance(0.5);
  // The flag is set by using the button. The tip case below depends on it, because the tip is held
  // back once the details have been viewed.
  EXPECT_TRUE(screen.hadViewAccountDetails());
  auto* details = dynamic_cast<JWCapitalAccountController*>(nav_->topViewController());
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(details->subAccount(), us_);
  EXPECT_EQ(details->title(), "美股账户资金");
}

TEST_F(PositionsTest, TheDetailsTipWaitsForASecondAppearanceAndAnAccountNotYetViewed) {
  open(hk_);
  EXPECT_EQ(screen_->appearanceCount(), 1);
  EXPECT_FALSE(JWTipsView::existTipsWithTipsID(14)) << "never on the first appearance";
  EXPECT_EQ(root_->centreShown, 0);
  // A second positions screen: the tip shows over the root.
  open(hk_);
  // This screen object is new, yet it counts as the second appearance because both screens come
  // from one registration.
  EXPECT_TRUE(JWTipsView::existTipsWithTipsID(14));
  EXPECT_EQ(root_->centreShown, 1);
  // Clears the tip shown by the second screen. Otherwise the last check would find that one and
  // say nothing about whether a new tip came up.
  JWTipsView::removeAllTips();
  JWTipsView::resetKeyToShowTipsAgain();
  // One whose user has opened the details does not show it.
  screen_->onDetailButton();
  advance(0.5);
  // Going back makes the positions screen appear once more, well past the first time, so what
  // keeps the tip away is the visit to the details.
  nav_->popViewControllerAnimated(false);
  pump();
  EXPECT_FALSE(JWTipsView::existTipsWithTipsID(14));
}

// The screens one maker makes count their appearances together and no one
// else's: the program registers its screens once, so its count runs for the
// whole run; a registration of its own starts a count of its own.
TEST_F(PositionsTest, AppearancesAreCountedByTheMakerOfTheScreens) {
  open(hk_);
  EXPECT_EQ(screen_->appearanceCount(), 1);
  open(us_);
  EXPECT_EQ(screen_->appearanceCount(), 2) << "one maker, one count for both markets";
  // Registering again puts a new maker behind the same identifier, and its first screen counts
  // from one.
  registerTradeScreens();
  open(hk_);
  EXPECT_EQ(screen_->appearanceCount(), 1) << "another maker's screens count apart";
  // Built directly, without the registry, and not shown, so its count is still zero.
  JWPositionController alone(JWSubAccountViewController::FromStoryboard{});
  EXPECT_EQ(alone.appearanceCount(), 0);
}

// The notification names its account as the sender. The screen shows us_, but it is the message
// for hk_ that refreshes the user's line, and the one for us_ is ignored.
TEST_F(PositionsTest, AccountInfoActsOnlyForTheCurrentUsersHongKongAccount) {
  auto& screen = open(us_);
  EXPECT_EQ(screen.notOpenUserLabel()->text(), "演示用户（A880001）");
  // The nickname is not observed: only the account message refresh shows it.
  user_->setNickName("新名字");
  auto& center = platform::NotificationCenter::defaultCenter();
  {
    // This account has the right type but does not belong to the current user, so a screen that
    // checked the type alone would refresh too early.
    auto stranger = std::make_shared<JQHSubAccount>();
    center.post(kJQNotifyAccountInfoResponsed, stranger.get());
  }
  center.post(kJQNotifyAccountInfoResponsed, us_.get());
  EXPECT_EQ(screen.notOpenUserLabel()->text(), "演示用户（A880001）");
  center.post(kJQNotifyAccountInfoResponsed, hk_.get());
  EXPECT_EQ(screen.notOpenUserLabel()->text(), "新名字（A880001）");
}

}  // namespace
