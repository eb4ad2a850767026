// The side menu: its rows and sections, the selection rules, the user's
// name and identifier following the user, the account summary, the market
// clocks, the avatar (stored, placeholder, downloaded from the development
// broker, and a menu gone before the answer), and its pictures.

#include "ui/shell/JWLeftMenuController.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "devbroker/AvatarService.h"
#include "devbroker/HttpServer.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQServerConfig.h"
#include "engine/core/JQUserData.h"
#include "engine/core/JQUserDefaults.h"
#include "engine/core/JWFiles.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "ui/shell/JWMenuController.h"
#include "ui/shell/JWSettingController.h"
#include "ui/trade/JWMiniAccountController.h"
#include "ui/trade/JWPositionController.h"
#include "ui/shell/XPSidePanelController.h"
#include "ui/trade/JWHistoryController.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/NavigationController.h"

namespace shelltest {
namespace {

using uikit::IndexPath;

// Checks the side menu in two settings. Most tests call openRoot(), which logs a user in through
// the app delegate and hands back the menu inside the real root controller, so that taps, panel
// slides and centre screens work together. The avatar tests build a menu alone and load its view,
// which reads the stored picture and starts the download. The current user, the server
// configuration and the avatar file are shared by the whole process, so SetUp() puts them in a
// known state before a menu exists, and TearDown() clears the user and restores the configuration.
class LeftMenuTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Kept so that TearDown() can put it back; AvatarDownloadTest swaps in a configuration that
    // points at its own server.
    previousConfig_ = JQServerConfig::current();
    user_ = std::make_shared<JQUserData>();
    user_->setUserID(880001);
    user_->setIdentifier("A880001");
    user_->setNickName("演示用户");
    JQAppData::shareInstance()->setUser(user_);
    pump();
    std::error_code ec;
    // A picture left by an earlier test would be shown in place of the placeholder. The name is
    // built from the user number set above, so the two must change together. The error code
    // overload keeps a failed removal from throwing.
    std::filesystem::remove(JWFiles::dataFilePathForKey("880001.avatorData"), ec);
  }
  void TearDown() override {
    // A plain pointer into the root controller, which it does not keep alive, so it is cleared
    // before the base class takes the screens down.
    menuRoot_ = nullptr;
    JQAppData::shareInstance()->setUser(nullptr);
    JQServerConfig::setCurrent(previousConfig_);
    ShellTest::TearDown();
  }

  JWLeftMenuController& openRoot() {
    launch();
    // The engine must have its user before the main controller is asked for. EXPECT is used below
    // because ASSERT needs a function that returns void.
    engine_->loggedIn = JWShellEngine::User{880001, "A880001"};
    delegate_->showMainController();
    advance(0.1);
    menuRoot_ = dynamic_cast<JWMenuController*>(root());
    EXPECT_NE(menuRoot_, nullptr);
    // The menu's view loads as it is first shown; the tests read it before.
    menuRoot_->leftMenuController()->view();
    return *menuRoot_->leftMenuController();
  }
  void openMenu() {
    menuRoot_->mainMenuSidePanelController()->showLeftPanelAnimated(true);
    advance(0.3);
  }
  // The row count comes from the table's data source and the titles from the menu's items, so a
  // folded section gives an empty list although its items are still there.
  std::vector<std::string> titles(JWLeftMenuController& menu, int section) {
    std::vector<std::string> out;
    const int rows = menu.numberOfRowsInSection(*menu.tableView(), section);
    for (int r = 0; r < rows; ++r) out.push_back(menu.menuItems()[std::size_t(section)][std::size_t(r)]->attributeDic().title);
    return out;
  }
  // Gives the first controller of the centre's navigation stack, not the top one, so a screen
  // pushed later does not change the answer. Null when the centre is no navigation controller or
  // its stack is empty.
  uikit::ViewController* centreScreen() {
    auto* nav = dynamic_cast<uikit::NavigationController*>(menuRoot_->mainMenuSidePanelController()->centerPanel().get());
    return nav && !nav->viewControllers().empty() ? nav->viewControllers().front().get() : nullptr;
  }
  // This is the table's own highlight, kept apart from the menu's selectedIndex(). The tests
  // compare both because one can change without the other.
  std::optional<IndexPath> highlighted(JWLeftMenuController& menu) { return menu.tableView()->indexPathForSelectedRow(); }

  std::shared_ptr<const JQServerConfig> previousConfig_;
  std::shared_ptr<JQUserData> user_;
  JWMenuController* menuRoot_ = nullptr;
};

TEST_F(LeftMenuTest, RowsBySectionWithTheirIconsAndFolding) {
  auto& menu = openRoot();
  auto& table = *menu.tableView();
  // The fifth section has a header of 25 points but no rows, while the first has rows and no
  // header height, so rows and headers have to be counted separately.
  EXPECT_EQ(menu.numberOfSectionsInTableView(table), 5);
  EXPECT_EQ(titles(menu, 0), (std::vector<std::string>{"自选股", "系统消息"}));
  EXPECT_EQ(titles(menu, 1), (std::vector<std::string>{"港股交易", "港股订单", "港股持仓", "港股账户"}));
  EXPECT_EQ(titles(menu, 2), (std::vector<std::string>{"美股交易", "美股订单", "美股持仓", "美股账户"}));
  EXPECT_EQ(titles(menu, 3), (std::vector<std::string>{"条件交易管理", "港股窝轮王", "新股认购"}));
  EXPECT_EQ(menu.numberOfRowsInSection(table, 4), 0);
  EXPECT_EQ(menu.heightForHeaderInSection(table, 0), 0);
  EXPECT_EQ(menu.heightForHeaderInSection(table, 4), 25);
  // Separators: none under the last row of a section.
  for (int s = 0; s < 4; ++s) {
    const int rows = menu.numberOfRowsInSection(table, s);
    for (int r = 0; r < rows; ++r) {
      auto cell = std::dynamic_pointer_cast<JWMenuItem>(menu.cellForRowAtIndexPath(table, {s, r}));
      // In a section of four rows, r = 2 gives 3 < 4 and a separator, while r = 3 gives 4 < 4 and
      // none.
      EXPECT_EQ(cell->showSeparator(), r + 1 < rows) << s << "," << r;
    }
  }
  // Icons by identifier; the simulated and unknown identifiers have none.
  EXPECT_EQ(JWMenuItem::iconNameForIdentifier("kMenuItemIpoSubscribe"), "menu_ipo.png");
  EXPECT_EQ(JWMenuItem::iconNameForIdentifier("kMenuItemSetting"), "menu_set.png");
  for (const char* none : {"kMenuItemSimulateTradeHK", "kMenuItemSimulateTradeUS", "kMenuItemSomethingElse"})
    EXPECT_EQ(JWMenuItem::iconNameForIdentifier(none), "") << none;
  EXPECT_TRUE(menu.menuItems()[3][2]->shouldShowNotifyTips()) << "the IPO row carries the badge";

  // Folding "港股" by a touch on the header's right part; its left part does nothing.
  openMenu();
  // Header views are numbered from the first section that has one, so index 0 belongs to section 1
  // and folding it empties that section's rows.
  auto header = menu.headerViews()[0];
  tap(*header);  // the middle of the header: x 160
  advance(0.4);
  EXPECT_FALSE(header->unfold());
  EXPECT_EQ(menu.numberOfRowsInSection(table, 1), 0);
  touches().tap(header->convertPointToView({60, 12}, nullptr));
  advance(0.4);
  EXPECT_FALSE(header->unfold()) << "left of x 140 does not fold";
  tap(*header);
  advance(0.4);
  EXPECT_EQ(menu.numberOfRowsInSection(table, 1), 4);
  EXPECT_EQ(highlighted(menu), (IndexPath{0, 0})) << "the highlight comes back";
}

// Every row with an icon shows one, 24 points square: the Hong Kong rows
// with a red market tag at the lower right, the US rows with a blue one, the
// others none.
TEST_F(LeftMenuTest, EveryRowShowsItsIconWithItsMarketsTag) {
  auto& menu = openRoot();
  int rows = 0;
  for (const auto& section : menu.menuItems()) {
    for (const auto& row : section) {
      const std::string& id = row->attributeDic().identifier;
      SCOPED_TRACE(id);
      const uikit::Image icon = row->iconView()->image();
      ASSERT_FALSE(icon.isNull());
      EXPECT_EQ(icon.size(), (uikit::Size{24, 24}));
      // The icon is drawn at two pixels a point, so the point (14, 22.5) is pixel (28, 45) of 48
      // by 48, within the tag at the lower right.
      const auto tag = uitest::rgbAt(icon, int(2 * 14), int(2 * 22.5));
      const bool us = id.ends_with("US");
      const bool hk = id.ends_with("HK");
      if (hk) {
        EXPECT_TRUE(tag.r > 180 && tag.b < 80) << tag;
      } else if (us) {
        EXPECT_TRUE(tag.b > 140 && tag.r < 80) << tag;
      } else {
        // Full transparency is asked for rather than a colour, since a clear pixel's red, green
        // and blue say nothing about whether a tag was drawn.
        EXPECT_EQ(icon.pixelColor(int(2 * 14), int(2 * 22.5)).alpha, 0) << "no tag";
      }
      ++rows;
    }
  }
  // 2 + 4 + 4 + 3 + 0 rows over the five sections. The count also keeps the test from passing when
  // the loops find nothing to check.
  EXPECT_EQ(rows, 13);
  // The built-in list has no rows for these pictures, so the loop above never loads them. A saved
  // list can still bring in such a row, as the settings row in the next test does.
  for (const char* more : {"menu_about.png", "menu_help.png", "menu_set.png"})
    EXPECT_FALSE(uikit::Image::named(more).isNull()) << more;
}

TEST_F(LeftMenuTest, ASavedMenuListReplacesTheBuiltInOneAndBadEntriesAreDropped) {
  nlohmann::json saved = nlohmann::json::array();
  // The key names are part of the stored format, spelling included; an entry whose identifier
  // stood under another key would count as having none and be dropped.
  saved.push_back({{"kKeyMenuItemIndentifierSting", "kMenuItemWatchList"}, {"kKeyMenuItemTitleString", "自选股"},
                   {"kKeyMenuSectionNumberValue", 0}});
  saved.push_back({{"kKeyMenuItemIndentifierSting", "kMenuItemSetting"}, {"kKeyMenuItemTitleString", "设置"},
                   {"kKeyMenuSectionNumberValue", 3}});
  // Section 9 lies beyond the five sections of the table, so there is nowhere to put this row. The
  // next two entries fail differently: one has no identifier and one is a string, not an object.
  saved.push_back({{"kKeyMenuItemIndentifierSting", "kMenuItemAbout"}, {"kKeyMenuItemTitleString", "关于"},
                   {"kKeyMenuSectionNumberValue", 9}});
  saved.push_back({{"kKeyMenuItemTitleString", "无标识"}, {"kKeyMenuSectionNumberValue", 0}});
  saved.push_back("not an item");
  // The list must be on disk before openRoot(), because the menu takes its rows from it while it
  // is being built.
  ASSERT_TRUE(JWFiles::setArray(saved, "kKeyMenuItems"));
  auto& menu = openRoot();
  EXPECT_EQ(titles(menu, 0), std::vector<std::string>{"自选股"});
  EXPECT_TRUE(titles(menu, 1).empty());
  EXPECT_EQ(titles(menu, 3), std::vector<std::string>{"设置"});
  // The settings row, understood though the built-in table has none.
  menu.didSelectRowAtIndexPath(*menu.tableView(), {3, 0});
  advance(0.6);
  EXPECT_NE(dynamic_cast<JWSettingController*>(centreScreen()), nullptr);
  // menuItemList() reads the file anew, so the fallback can be seen without building another menu.
  ASSERT_TRUE(JWFiles::setArray(nlohmann::json::array(), "kKeyMenuItems"));
  EXPECT_EQ(JWLeftMenuController::menuItemList().size(), 13u) << "an empty list: the built-in one";
}

TEST_F(LeftMenuTest, ChoosingRowsFollowsTheSelectionRules) {
  user_->setOrderPassword(JQUserData::PasswordDigest{1});
  auto& menu = openRoot();
  auto& table = *menu.tableView();
  EXPECT_EQ(menu.selectedIndex(), (IndexPath{0, 0}));
  EXPECT_EQ(highlighted(menu), (IndexPath{0, 0}));
  openMenu();

  // A real tap on "港股订单".
  tap(*menu.cellForRowAtIndexPath(table, {1, 1}));
  // Time for the panel to close and the new centre to settle before the state is read.
  advance(0.6);
  auto* orders = dynamic_cast<JWHistoryController*>(centreScreen());
  ASSERT_NE(orders, nullptr);
  EXPECT_EQ(orders->title(), "港股订单");
  EXPECT_EQ(menu.selectedIndex(), (IndexPath{1, 1}));
  EXPECT_EQ(menuRoot_->mainMenuSidePanelController()->state(), XPSidePanelController::StateCenterVisible);

  // The row already in the centre only closes the menu.
  openMenu();
  // Held to compare identity: the same pointer afterwards means the screen was left in place and
  // not built a second time.
  auto centre = menuRoot_->mainMenuSidePanelController()->centerPanel();
  menu.didSelectRowAtIndexPath(table, {1, 1});
  advance(0.3);
  EXPECT_EQ(menuRoot_->mainMenuSidePanelController()->centerPanel(), centre);
  EXPECT_EQ(menuRoot_->mainMenuSidePanelController()->state(), XPSidePanelController::StateCenterVisible);

  // Positions get the account of their market.
  menu.didSelectRowAtIndexPath(table, {2, 2});
  advance(0.6);
  auto* positions = dynamic_cast<JWPositionController*>(centreScreen());
  ASSERT_NE(positions, nullptr);
  // The US row must hand over the US account; the position screen is the same class for both
  // markets, so its type alone would not show a mix-up.
  EXPECT_EQ(positions->subAccount(), user_->usAccount());
  // The title shown is the one the screen set first: the US account's.
  auto* positionsTitle = dynamic_cast<uikit::Label*>(positions->navigationItem().titleView.get());
  ASSERT_NE(positionsTitle, nullptr);
  EXPECT_EQ(positionsTitle->text(), "美股持仓");

  // "港股交易" presents the trade container and leaves the highlight.
  menu.didSelectRowAtIndexPath(table, {1, 0});
  advance(0.6);
  EXPECT_NE(menuRoot_->panController(), nullptr);
  // Still the positions row {2, 2} and not the tapped {1, 0}: the trade container lies over the
  // centre instead of replacing it, so the menu goes on marking what is underneath.
  EXPECT_EQ(menu.selectedIndex(), (IndexPath{2, 2}));
  EXPECT_EQ(highlighted(menu), (IndexPath{2, 2}));
  // The container is taken away, and given time to go, before the settings are opened on the same
  // root.
  menuRoot_->dismissTradeController();
  advance(1.0);

  // The settings button clears the selection; the watch-list row brings it back.
  menu.handleSettingButton();
  advance(0.6);
  // The settings button stands for no row, so the selection becomes empty instead of staying on
  // the positions row, and the table's highlight has to go with it.
  EXPECT_FALSE(menu.selectedIndex());
  EXPECT_FALSE(highlighted(menu));
  EXPECT_NE(dynamic_cast<JWSettingController*>(centreScreen()), nullptr);
  menu.didSelectRowAtIndexPath(table, {0, 0});
  advance(0.6);
  // The same default controller returns, not a fresh watch list.
  EXPECT_EQ(menuRoot_->mainMenuSidePanelController()->centerPanel(), menuRoot_->defaultCenterController());
  EXPECT_EQ(menu.selectedIndex(), (IndexPath{0, 0}));
}

// A row keeps the screen it put in the centre; when another row takes the
// centre, the screen before is let go, except the watch list's.
TEST_F(LeftMenuTest, ARowKeepsTheScreenItOpenedWhileItIsInTheCentre) {
  auto& menu = openRoot();
  auto& table = *menu.tableView();
  const auto& rows = menu.menuItems();
  JWMenuItem& watchList = *rows[0][0];
  // The watch-list row holds its screen from the start, while the other rows hold none until they
  // are chosen.
  EXPECT_EQ(watchList.targetController(), menuRoot_->defaultCenterController());
  JWMenuItem& notices = *rows[0][1];
  JWMenuItem& orders = *rows[1][1];
  ASSERT_EQ(notices.attributeDic().identifier, "kMenuItemUserNotifications");
  ASSERT_EQ(orders.attributeDic().identifier, "kMenuItemOrderHistoryHK");
  EXPECT_EQ(notices.targetController(), nullptr);

  menu.didSelectRowAtIndexPath(table, {0, 1});
  advance(0.6);
  ASSERT_NE(notices.targetController(), nullptr);
  EXPECT_EQ(notices.targetController(), menuRoot_->mainMenuSidePanelController()->centerPanel());
  // A weak pointer, since a shared one held by the test would itself keep the screen alive and
  // hide a leak.
  std::weak_ptr<uikit::ViewController> mailBox = notices.targetController();

  menu.didSelectRowAtIndexPath(table, {1, 1});
  advance(0.6);
  EXPECT_EQ(notices.targetController(), nullptr);
  EXPECT_EQ(orders.targetController(), menuRoot_->mainMenuSidePanelController()->centerPanel());
  // Clearing the row's pointer is not enough: the side panel and the navigation controller must
  // have let go of the screen as well.
  EXPECT_TRUE(mailBox.expired()) << "the mail box left the centre and nothing keeps it";

  menu.didSelectRowAtIndexPath(table, {0, 0});
  advance(0.6);
  EXPECT_EQ(orders.targetController(), nullptr);
  EXPECT_EQ(watchList.targetController(), menuRoot_->defaultCenterController());
  EXPECT_EQ(menuRoot_->mainMenuSidePanelController()->centerPanel(), menuRoot_->defaultCenterController());

  menu.didSelectRowAtIndexPath(table, {1, 1});
  advance(0.6);
  EXPECT_NE(orders.targetController(), nullptr);
  // The settings arrive without a row being chosen, yet the row that owned the centre must still
  // give up its screen.
  menu.handleSettingButton();
  advance(0.6);
  EXPECT_EQ(orders.targetController(), nullptr) << "the settings took the centre";
  EXPECT_EQ(watchList.targetController(), menuRoot_->defaultCenterController());
}

TEST_F(LeftMenuTest, TheNameAndIdentifierFollowTheUserAndItsFields) {
  auto& menu = openRoot();
  EXPECT_EQ(menu.userNameLabel()->text(), "演示用户");
  EXPECT_EQ(menu.userIDLabel()->text(), "A880001");
  user_->setNickName("改过的名字");
  pump();
  EXPECT_EQ(menu.userNameLabel()->text(), "改过的名字");
  user_->setIdentifier("A880009");
  // Both fields change, and the label must show the identifier with its letter, "A880009", not the
  // bare number.
  user_->setUserID(880009);
  pump();
  EXPECT_EQ(menu.userIDLabel()->text(), "A880009");
  auto other = std::make_shared<JQUserData>();
  other->setIdentifier("B990001");
  other->setNickName("另一个用户");
  // The user object itself is replaced, so the menu has to drop its ties to the old one and follow
  // the new one. The next changes test both halves: the new user's name must arrive and the old
  // user's must not.
  JQAppData::shareInstance()->setUser(other);
  pump();
  EXPECT_EQ(menu.userNameLabel()->text(), "另一个用户");
  EXPECT_EQ(menu.userIDLabel()->text(), "B990001");
  other->setNickName("又改了");
  pump();
  EXPECT_EQ(menu.userNameLabel()->text(), "又改了");
  // The fixture still owns the old user, so its change really is announced; only a menu that
  // stopped listening keeps the name it shows.
  user_->setNickName("旧用户不再影响");
  pump();
  EXPECT_EQ(menu.userNameLabel()->text(), "又改了");
}

TEST_F(LeftMenuTest, TheAccountSummaryOpensAgainAfterItsOwnHideButton) {
  auto& menu = openRoot();
  openMenu();
  auto* header = menu.userInfoView();
  // Takes x in the header's own coordinates and a point 10 above its lower edge, then converts to
  // the screen. The pause first keeps each tap apart from the one before.
  auto tapHeaderAt = [&](double x) {
    advance(0.4);
    touches().tap(header->convertPointToView({x, header->bounds().height() - 10}, nullptr));
  };
  tapHeaderAt(180);  // right of 150: nothing
  advance(0.3);
  EXPECT_EQ(menu.miniAccController(), nullptr);
  tapHeaderAt(60);
  advance(0.3);
  ASSERT_NE(menu.miniAccController(), nullptr);
  EXPECT_TRUE(menu.showMiniAccount());
  EXPECT_DOUBLE_EQ(menu.miniAccController()->view()->frame().y(), 44);
  // The hidden place is 44 - 135 = -91, so the panel's lower edge sits at 44, exactly where its
  // upper edge is while shown. It slides by its full height.
  EXPECT_EQ(menu.miniAccController()->hideFrame(), (uikit::Rect{0, 44 - 135, 320, 135}));

  // The panel hides itself; the menu hears of it.
  menu.miniAccController()->handleHideButton();
  advance(0.3);
  EXPECT_FALSE(menu.showMiniAccount());
  EXPECT_EQ(menu.miniAccController(), nullptr);
  tapHeaderAt(60);
  advance(0.3);
  ASSERT_NE(menu.miniAccController(), nullptr) << "the next tap opens it again";
  EXPECT_TRUE(menu.showMiniAccount());
  EXPECT_NE(menu.miniAccController()->view()->superview(), nullptr);
  // A tap on the header closes it the usual way.
  tapHeaderAt(60);
  advance(0.3);
  EXPECT_FALSE(menu.showMiniAccount());
  EXPECT_EQ(menu.miniAccController(), nullptr);
}

// The summary closes by the header tap and by its own hide button, not with
// the menu. Closed and opened again, the menu still shows it, drawn where it
// was over the first rows: a tap there lands on the summary the user sees
// (nothing else is opened), and once the header tap has closed it the row
// under it takes the tap.
TEST_F(LeftMenuTest, TheAccountSummaryOutlastsTheMenusCloseAndGivesTheRowsBackWhenClosed) {
  user_->setOrderPassword(JQUserData::PasswordDigest{1});
  auto& menu = openRoot();
  openMenu();
  auto* header = menu.userInfoView();
  // Worked out while the menu is open, because the conversion uses where the views are at this
  // moment. The point is used again at the end, when the menu is back in the same place.
  const uikit::Point onHeader = header->convertPointToView({60, header->bounds().height() - 10}, nullptr);
  advance(0.4);
  touches().tap(onHeader);
  advance(0.4);
  ASSERT_TRUE(menu.showMiniAccount());
  auto& tradeRow = *menu.cellForRowAtIndexPath(*menu.tableView(), {1, 0});
  const uikit::Point onRow = uitest::centreOnScreen(tradeRow);
  // Weak, so that the test can tell later whether the summary was really released once the header
  // tap closed it.
  std::weak_ptr<uikit::ViewController> summary = menu.miniAccController();
  const uikit::View& panel = *menu.miniAccController()->view();
  // Without this overlap the later taps would prove nothing, as they would reach the row whether
  // or not the summary was in the way.
  ASSERT_TRUE(panel.bounds().contains(panel.convertPointFromView(onRow, nullptr))) << "the summary covers the row";
  // A point of the row's left margin, where the summary draws only its ground.
  const uikit::Point margin{4, onRow.y};
  // Takes a new picture of the screen at two pixels a point on each call, hence the doubled
  // coordinates. The colour is compared with an earlier reading, so the test does not depend on
  // the theme's values.
  const auto seen = [&] {
    const uikit::Image shot = uikit::Window::screenImage(2);
    return uitest::rgbAt(shot, int(margin.x * 2), int(margin.y * 2));
  };
  const uitest::Rgb summaryShown = seen();

  menuRoot_->mainMenuSidePanelController()->showCenterPanelAnimated(true);
  advance(0.6);
  EXPECT_TRUE(menu.showMiniAccount());
  // It has to be the same object as before, not a summary built again while the menu was closed.
  EXPECT_EQ(menu.miniAccController(), summary.lock());
  openMenu();
  advance(0.4);
  ASSERT_NE(menu.miniAccController(), nullptr) << "the menu opened again still shows the summary";
  EXPECT_EQ(menu.miniAccController()->view()->frame(), (uikit::Rect{0, 44, 320, 135}));
  EXPECT_EQ(seen(), summaryShown) << "drawn where it was, over the rows";
  touches().tap(onRow);
  advance(0.6);
  EXPECT_EQ(menuRoot_->panController(), nullptr) << "the tap landed on the summary, which the user sees there";
  EXPECT_TRUE(menu.showMiniAccount());

  // The header tap closes it; the row under it takes the next tap.
  touches().tap(onHeader);
  advance(0.4);
  EXPECT_FALSE(menu.showMiniAccount());
  EXPECT_EQ(menu.miniAccController(), nullptr);
  EXPECT_TRUE(summary.expired());
  EXPECT_NE(seen(), summaryShown) << "the row shows again";
  // The very point that the summary caught before, so the only difference is that the panel is
  // gone.
  touches().tap(onRow);
  advance(0.6);
  EXPECT_NE(menuRoot_->panController(), nullptr) << "the tap reached the row: the trade container is up";
  menuRoot_->dismissTradeController();
  advance(1.0);
}

// The summary's own hide button lies where the open menu shows it, not under
// the centre panel beside the menu: a tap on it closes the summary.
TEST_F(LeftMenuTest, TheSummarysHideButtonIsWithinTheOpenMenu) {
  auto& menu = openRoot();
  openMenu();
  auto* header = menu.userInfoView();
  advance(0.4);
  touches().tap(header->convertPointToView({60, header->bounds().height() - 10}, nullptr));
  advance(0.4);
  ASSERT_TRUE(menu.showMiniAccount());
  auto* hide = menu.miniAccController()->hideButton();
  ASSERT_NE(hide, nullptr);
  const uikit::Point onHide = uitest::centreOnScreen(*hide);
  const double menuWidth = menuRoot_->mainMenuSidePanelController()->leftVisibleWidth();
  // The right edge of the button is converted, not its centre: the whole button has to be inside.
  // The summary is 320 wide but the open menu shows less than that, so a button placed by the
  // panel's own width could end up under the centre.
  EXPECT_LE(hide->convertPointToView({hide->bounds().width(), 0}, nullptr).x, menuWidth);
  touches().tap(onHide);
  advance(0.6);
  EXPECT_FALSE(menu.showMiniAccount());
  EXPECT_EQ(menu.miniAccController(), nullptr);
  // A tap that fell through to the centre panel could also close the menu, so the state is checked
  // along with the summary.
  EXPECT_EQ(menuRoot_->mainMenuSidePanelController()->state(), XPSidePanelController::StateLeftVisible)
      << "the tap was the summary's, not the centre panel's";
}

// Logging out with the summary open takes it away with the menu; the next
// login's menu shows its rows, and a tap on one reaches it.
TEST_F(LeftMenuTest, ASummaryOpenAtLogoutGoesWithItsMenu) {
  user_->setOrderPassword(JQUserData::PasswordDigest{1});
  auto& menu = openRoot();
  openMenu();
  auto* header = menu.userInfoView();
  advance(0.4);
  touches().tap(header->convertPointToView({60, header->bounds().height() - 10}, nullptr));
  advance(0.4);
  ASSERT_TRUE(menu.showMiniAccount());
  std::weak_ptr<uikit::ViewController> summary = menu.miniAccController();
  // The menu is watched as well as its summary, since a summary that kept its menu alive, or the
  // reverse, would let both outlive the logout.
  std::weak_ptr<uikit::ViewController> oldMenu = menu.shared_from_this();
  // Taken from the old menu while it still exists; the next menu is laid out the same way, so the
  // point finds the same row there.
  const uikit::Point onRow = uitest::centreOnScreen(*menu.cellForRowAtIndexPath(*menu.tableView(), {1, 0}));

  delegate_->showLoginController();
  // The old root goes with the login screen, so the pointer is dropped at once. The references
  // menu and header point into it too and must not be used below this line.
  menuRoot_ = nullptr;
  advance(1.0);
  EXPECT_TRUE(oldMenu.expired());
  EXPECT_TRUE(summary.expired()) << "nothing keeps the summary past its menu";

  engine_->loggedIn = JWShellEngine::User{880001, "A880001"};
  delegate_->showMainController();
  advance(0.1);
  // openMenu() works through menuRoot_, so it has to point at the new root before the menu is
  // opened.
  menuRoot_ = dynamic_cast<JWMenuController*>(root());
  ASSERT_NE(menuRoot_, nullptr);
  auto& next = *menuRoot_->leftMenuController();
  next.view();
  openMenu();
  advance(0.4);
  EXPECT_FALSE(next.showMiniAccount());
  EXPECT_EQ(next.miniAccController(), nullptr);
  touches().tap(onRow);
  advance(0.6);
  EXPECT_NE(menuRoot_->panController(), nullptr) << "the tap reached the row";
  menuRoot_->dismissTradeController();
  advance(1.0);
}

TEST_F(LeftMenuTest, TheMarketClockShowsTwentyFourHourTime) {
  auto* data = JQAppData::shareInstance();
  // 14 December 2026, 15:30 in Hong Kong (07:30 UTC): 02:30 in New York.
  data->setServerTime(1797233400.0);
  auto& menu = openRoot();
  // Set again now that the headers exist, and then pumped so that their labels take it up.
  data->setServerTime(1797233400.0);
  pump();
  const std::string hk = menu.headerViews()[0]->timeLabel()->text();
  const std::string us = menu.headerViews()[1]->timeLabel()->text();
  // The first 16 characters are the date and the time to the minute; what follows is ignored. An
  // afternoon hour is needed in one market, as 15:30 would read 03:30 on a twelve-hour clock.
  EXPECT_EQ(hk.substr(0, 16), "12/14/2026 15:30") << hk;
  EXPECT_EQ(us.substr(0, 16), "12/14/2026 02:30") << us;
  EXPECT_EQ(menu.headerViews()[2]->timeLabel(), nullptr) << "only the market headers have a clock";
}

TEST_F(LeftMenuTest, TheAvatarComesFromTheStoredFileElseThePlaceholder) {
  {
    auto menu = std::make_shared<JWLeftMenuController>();
    menu->view();
    const auto placeholder = uikit::Image::named("menu_user_avator.png");
    EXPECT_EQ(menu->userImageView()->image().size(), placeholder.size());
  }
  // A square of 50 pixels in one colour, told from the placeholder by its red at the centre.
  const std::string png = devbroker::AvatarService::solidPng(50, 200, 10, 10);
  ASSERT_TRUE(JWFiles::setAvatarDataForCurrenAccount(std::vector<uint8_t>(png.begin(), png.end()),
                                                     JQUserDefaults::userIDOf(JQAppData::shareInstance())));
  // A new menu is needed, because the stored picture is read as the view loads.
  auto menu = std::make_shared<JWLeftMenuController>();
  menu->view();
  const auto image = menu->userImageView()->image();
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), (uikit::Size{50, 50}));
  EXPECT_TRUE(uitest::near(uitest::rgbAt(image, 25, 25), {200, 10, 10}));
}

// Adds a local HTTP server as the web host, so that a menu's download gets its answer from the
// avatar service. The tests set the service's next answer, failure or delay before calling view(),
// because that call already sends the request.
class AvatarDownloadTest : public LeftMenuTest {
 protected:
  void SetUp() override {
    // The base class goes first: it must save the configuration in use before this one replaces
    // it.
    LeftMenuTest::SetUp();
    ASSERT_TRUE(http_.start());
    auto config = std::make_shared<JQServerConfig>(JQServerConfig::defaults());
    // The address is asked for once the server is running. The rest of the configuration keeps its
    // defaults.
    config->webHost = http_.url("");
    JQServerConfig::setCurrent(config);
  }
  void TearDown() override {
    http_.stop();
    LeftMenuTest::TearDown();
  }
  devbroker::HttpServer http_;
  // Declared after http_ because it is built on it, and members are destroyed in reverse order, so
  // the service goes before its server.
  devbroker::AvatarService avatars_{http_};
};

TEST_F(AvatarDownloadTest, TheBrokersAvatarReplacesTheImageAndIsStored) {
  auto menu = std::make_shared<JWLeftMenuController>();
  menu->view();
  ASSERT_TRUE(menu->isDownloadingAvatar());
  ASSERT_TRUE(waitFor([&] { return !menu->isDownloadingAvatar(); }));
  const auto seen = http_.received();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(devbroker::AvatarService::userIDOfPath(seen.back().path), 880001);
  EXPECT_EQ(menu->userImageView()->image().size(), (uikit::Size{50, 50}));
  auto stored = JWFiles::getAvatorDataForCurrentAccount(JQUserDefaults::userIDOf(JQAppData::shareInstance()));
  ASSERT_TRUE(stored);
  QImage decoded;
  // The bytes on disk must decode as a picture again, since the next start has only them to show.
  EXPECT_TRUE(decoded.loadFromData(stored->data(), int(stored->size())));

  // A failed answer leaves the image as it is.
  avatars_.failNextRequests(1);
  auto second = std::make_shared<JWLeftMenuController>();
  second->view();
  ASSERT_TRUE(waitFor([&] { return !second->isDownloadingAvatar(); }));
  EXPECT_EQ(second->userImageView()->image().size(), (uikit::Size{50, 50})) << "the stored one stays";
}

TEST_F(AvatarDownloadTest, APictureOfThousandsOfPixelsASideIsNeitherDecodedNorStored) {
  // 122 KB of PNG that would take 120 MB decoded.
  const std::string huge = devbroker::AvatarService::solidPng(5600, 10, 200, 10);
  // Well within the byte limit, so it is the size in pixels that has to stop it: 5600 x 5600 x 4
  // bytes is about 125 million.
  ASSERT_LT(huge.size(), JWLeftMenuController::kAvatarMaxBytes);
  EXPECT_FALSE(JWLeftMenuController::avatarPicture(huge));
  avatars_.answerNextWith(huge);
  auto menu = std::make_shared<JWLeftMenuController>();
  menu->view();
  // Read before waitFor() lets the answer in, so this is still the placeholder's size.
  const auto placeholder = menu->userImageView()->image().size();
  ASSERT_TRUE(waitFor([&] { return !menu->isDownloadingAvatar(); }));
  EXPECT_EQ(avatars_.requestCount(), 1);
  EXPECT_EQ(menu->userImageView()->image().size(), placeholder);
  EXPECT_FALSE(JWFiles::getAvatorDataForCurrentAccount(JQUserDefaults::userIDOf(JQAppData::shareInstance())))
      << "nothing stored to decode at the next start";
  // Not a picture at all, or a picture cut short: the same.
  for (const std::string& bad : {std::string("<html>busy</html>"), huge.substr(0, 100)}) {
    avatars_.answerNextWith(bad);
    auto again = std::make_shared<JWLeftMenuController>();
    again->view();
    ASSERT_TRUE(waitFor([&] { return !again->isDownloadingAvatar(); }));
    EXPECT_EQ(again->userImageView()->image().size(), placeholder);
    EXPECT_FALSE(JWFiles::getAvatorDataForCurrentAccount(JQUserDefaults::userIDOf(JQAppData::shareInstance())));
  }
}

TEST_F(AvatarDownloadTest, ALargePictureIsShownAndStoredScaledToTheAvatarAndTheNextStartReadsThat) {
  avatars_.answerNextWith(devbroker::AvatarService::solidPng(800, 10, 200, 10));
  auto menu = std::make_shared<JWLeftMenuController>();
  menu->view();
  ASSERT_TRUE(waitFor([&] { return !menu->isDownloadingAvatar(); }));
  const auto side = double(JWLeftMenuController::kAvatarStoredSide);
  EXPECT_EQ(menu->userImageView()->image().size(), (uikit::Size{side, side}));
  auto stored = JWFiles::getAvatorDataForCurrentAccount(JQUserDefaults::userIDOf(JQAppData::shareInstance()));
  ASSERT_TRUE(stored);
  QImage decoded;
  ASSERT_TRUE(decoded.loadFromData(stored->data(), int(stored->size())));
  EXPECT_EQ(decoded.size(), QSize(JWLeftMenuController::kAvatarStoredSide, JWLeftMenuController::kAvatarStoredSide));
  // The scaled picture is what gets written, not the 800-pixel original.
  EXPECT_LT(stored->size(), 10000u);
  // The next start shows the stored picture while it asks again.
  avatars_.failNextRequests(1);
  auto next = std::make_shared<JWLeftMenuController>();
  next->view();
  EXPECT_EQ(next->userImageView()->image().size(), (uikit::Size{side, side}));
  EXPECT_TRUE(uitest::near(uitest::rgbAt(next->userImageView()->image(), 50, 50), {10, 200, 10}));
  // The request is awaited to its end so that no answer is left outstanding when the menu and the
  // server go.
  ASSERT_TRUE(waitFor([&] { return !next->isDownloadingAvatar(); }));
}

TEST_F(LeftMenuTest, ALargeAvatarAnEarlierRunStoredIsNotDecodedAtStart) {
  const std::string huge = devbroker::AvatarService::solidPng(5600, 200, 10, 10);
  // Written straight to the file, past the check a download goes through, so reading a stored
  // picture needs the same limit of its own.
  ASSERT_TRUE(JWFiles::setAvatarDataForCurrenAccount(std::vector<uint8_t>(huge.begin(), huge.end()),
                                                     JQUserDefaults::userIDOf(JQAppData::shareInstance())));
  auto menu = std::make_shared<JWLeftMenuController>();
  menu->view();
  EXPECT_EQ(menu->userImageView()->image().size(), uikit::Image::named("menu_user_avator.png").size());
}

TEST_F(AvatarDownloadTest, ASlowAnswerEndsAtTheTimeOutAndChangesNothing) {
  avatars_.setReplyDelay(std::chrono::milliseconds(1000));
  auto menu = std::make_shared<JWLeftMenuController>();
  // Must come before view(), which starts the download. The limit of 0.3 seconds is well under the
  // broker's delay of 1 second, so the time-out always comes first.
  menu->setAvatarTimeout(0.3);
  menu->view();
  const auto placeholder = menu->userImageView()->image().size();
  ASSERT_TRUE(menu->isDownloadingAvatar());
  ASSERT_TRUE(waitFor([&] { return !menu->isDownloadingAvatar(); }));
  EXPECT_EQ(menu->userImageView()->image().size(), placeholder);
  EXPECT_FALSE(JWFiles::getAvatorDataForCurrentAccount(JQUserDefaults::userIDOf(JQAppData::shareInstance())));
}

TEST_F(AvatarDownloadTest, AMenuGoneBeforeTheAnswerIsNeverTouched) {
  avatars_.setReplyDelay(std::chrono::milliseconds(200));
  auto menu = std::make_shared<JWLeftMenuController>();
  menu->view();
  ASSERT_TRUE(menu->isDownloadingAvatar());
  // Waits until the broker has the request, so that an answer is really on its way when the menu
  // is destroyed.
  ASSERT_TRUE(waitFor([&] { return avatars_.requestCount() >= 1; }));
  menu.reset();  // logout
  // The reply arrives after the menu has gone: nothing runs, nothing is stored.
  main_->runUntil([] { return false; }, std::chrono::milliseconds(400));
  EXPECT_FALSE(JWFiles::getAvatorDataForCurrentAccount(JQUserDefaults::userIDOf(JQAppData::shareInstance())));
}

TEST_F(LeftMenuTest, PicturesOfTheMenuClosedAndOpen) {
  openRoot();
  advance(0.5);
  const uikit::Image closed = uikit::Window::screenImage(2);
  ASSERT_TRUE(closed.writePng(testing::TempDir() + "menu_closed.png"));
  openMenu();
  advance(0.5);
  const uikit::Image open = uikit::Window::screenImage(2);
  ASSERT_TRUE(open.writePng(testing::TempDir() + "menu_open.png"));
  // The menu button in the watch list's bar: light bars on the dark bar.
  bool barsSeen = false;
  // Goes down one column at x = 25 and takes any match, so the test does not depend on the exact
  // height of the bars.
  for (int y = 2 * 28; y < 2 * 56; ++y) barsSeen = barsSeen || uitest::near(uitest::rgbAt(closed, 2 * 25, y), {185, 188, 195}, 12);
  EXPECT_TRUE(barsSeen);
  // Closed: the watch list's dark screen at the left; open: the menu's table.
  EXPECT_TRUE(uitest::near(uitest::rgbAt(closed, 2 * 100, 2 * 300), {30, 33, 39})) << uitest::rgbAt(closed, 200, 600);
  EXPECT_TRUE(uitest::near(uitest::rgbAt(open, 2 * 100, 2 * 420), {55, 58, 67})) << uitest::rgbAt(open, 200, 840);
  // The selected watch-list row: the blue bar and the darker fill.
  const int rowY = 2 * (20 + 44 + 20);
  EXPECT_TRUE(uitest::near(uitest::rgbAt(open, 2 * 3, rowY), {3, 129, 205})) << uitest::rgbAt(open, 6, rowY);
  EXPECT_TRUE(uitest::near(uitest::rgbAt(open, 2 * 100, rowY), {40, 42, 51})) << uitest::rgbAt(open, 200, rowY);
  // The centre slid 250 points to the right.
  EXPECT_TRUE(uitest::near(uitest::rgbAt(open, 2 * 290, 2 * 300), {30, 33, 39})) << uitest::rgbAt(open, 580, 600);
}

}  // namespace
}  // namespace shelltest
