// The settings page and its switch rows, the logout, the about page's links
// through its action sheets, and the text page.

#include "ui/shell/JWSettingController.h"

#include <gtest/gtest.h>

#include "engine/core/JQAppData.h"
#include "engine/core/JQSessionSettings.h"
#include "engine/core/JQUserData.h"
#include "engine/core/JQUserDefaults.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "tests/support/CaseEngine.h"
#include "tests/support/RefusingDisk.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/shell/JWLoginViewController.h"
#include "tests/ui/support/HostDriver.h"
#include "ui/shell/JWFeedbackController.h"
#include "ui/shell/JWLeftMenuController.h"
#include "ui/shell/JWMenuController.h"
#include "ui/shell/JWMoreController.h"
#include "ui/shell/XPSidePanelController.h"
#include "ui/trade/JWTriggersController.h"
#include "ui/uikit/ActionSheet.h"
#include "ui/uikit/IdleTimer.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/ScreenRegistry.h"

namespace shelltest {
namespace {

using uikit::ActionSheet;
using uikit::ScreenRegistry;

// The fixture signs in user 880001 and puts the settings back to a known start in SetUp, but it
// does not launch the application. A case does that itself with launch(), or through
// openSettings(), which launches and then makes the settings page the window's root. Changes to
// the shared user, the defaults and the idle timer outlive a case, so SetUp and TearDown have to
// reset what a case may have moved.
class SettingTest : public ShellTest {
 protected:
  // The engine's stores write to a disk the case may fill.
  std::shared_ptr<JQEngineParts> engineParts() override {
    // The parts come from the standard set and only the disk is swapped. disk_ is initialised with
    // the fixture object, before SetUp runs, so it exists whenever the parts are requested.
    auto parts = testengine::SessionParts::program();
    parts->shortHandler = false;
    parts->disk = disk_;
    return parts;
  }
  void SetUp() override {
    ShellTest::SetUp();
    user_ = std::make_shared<JQUserData>();
    user_->setUserID(880001);
    // The user has to be in place before the colour setting is written below, because that setting
    // is stored under the ID userIDOf reads from the shared app data.
    JQAppData::shareInstance()->setUser(user_);
    pump();
    uikit::IdleTimer::setDisabled(false);
    auto& d = platform::UserDefaults::standardUserDefaults();
    // Both keys are removed before launch, so a case sees what a first launch leaves: auto sleep
    // off, and order confirmation turned on by the launch itself.
    d.removeObjectForKey(kJWAutoSleep);
    d.removeObjectForKey(kJWFirmOrder);
    JQUserDefaults::setBoolForUserKey(true, JQUserDefaults::userIDOf(JQAppData::shareInstance()),
                                      JQUserSettingKeyGreenIncrease);  // rises in green
    // The observer is added after the setting is written, so the list starts empty for the case.
    // It keeps each sender's address rather than a count, which lets a case tell a post made by
    // the row from one made elsewhere. The addresses are only compared, not dereferenced.
    green_ = platform::NotificationCenter::defaultCenter().addObserver(
        kJQNotifyGreenIncreaseChange, nullptr, [this](const platform::Notification& n) { greenPosts_.push_back(n.object); });
  }
  void TearDown() override {
    // The observer goes first because its callback captures this fixture.
    green_.reset();
    // A case that stops at a failed assertion can leave its sheet open. Index -1 belongs to no
    // button, and dismissing without animation needs no further advance of the clock.
    if (auto sheet = ActionSheet::visibleSheet()) sheet->dismissWithClickedButtonIndex(-1, false);
    nav_.reset();
    window_.reset();
    JQAppData::shareInstance()->setUser(nullptr);
    uikit::IdleTimer::setDisabled(false);
    ShellTest::TearDown();
  }

  // The settings page in its navigation controller, on screen.
  JWSettingController& openSettings() {
    // The launch comes first because the lines below use the delegate's window.
    launch();
    nav_ = std::dynamic_pointer_cast<uikit::NavigationController>(
        ScreenRegistry::instantiateViewControllerWithIdentifier("JWSettingController_nav"));
    // An ASSERT macro cannot stand here: it returns without a value, and this function returns a
    // reference.
    EXPECT_NE(nav_, nullptr);
    delegate_->window()->setRootViewController(nav_);
    advance(0.5);
    return *dynamic_cast<JWSettingController*>(nav_->viewControllers().front().get());
  }
  void flip(JWSettingCell& cell) {
    // The event is sent to the switch's inner button directly, with no hit testing, and the clock
    // then runs 0.4 s so that the slide is over when flip returns. A case that needs the state at
    // the moment of the tap must send the event itself.
    cell.seg()->button()->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
    advance(0.4);
  }

  std::shared_ptr<testsupport::RefusingDisk> disk_ = std::make_shared<testsupport::RefusingDisk>();
  std::shared_ptr<JQUserData> user_;
  std::shared_ptr<uikit::NavigationController> nav_;
  std::shared_ptr<uikit::Window> window_;
  platform::ObserverToken green_;
  std::vector<const void*> greenPosts_;
};

// The switch and the stored flag run opposite ways: on means red for a rise and the green flag
// false, off means green and the flag true. SetUp stores true, so the row opens on its off side.
TEST_F(SettingTest, TheColourRowShowsWritesUploadsAndFollowsTheServer) {
  auto& page = openSettings();
  auto& row = *page.colorCell();
  EXPECT_EQ(row.functionLabel()->text(), "涨跌颜色");
  EXPECT_EQ(row.seg()->onTitle(), "红涨");
  EXPECT_EQ(row.seg()->offTitle(), "绿涨");
  EXPECT_FALSE(row.seg()->on()) << "green-up shows the off side";
  EXPECT_TRUE(engine_->uploads.empty()) << "opening the page uploads nothing";
  EXPECT_TRUE(greenPosts_.empty());

  flip(row);  // to "红涨"
  EXPECT_TRUE(row.seg()->on());
  EXPECT_FALSE(JQUserDefaults::boolForUserKey(JQUserDefaults::userIDOf(JQAppData::shareInstance()),
                                              JQUserSettingKeyGreenIncrease));
  ASSERT_EQ(engine_->uploads.size(), 1u);
  ASSERT_EQ(engine_->uploads[0].size(), 1u);
  // The upload carries the stored flag, not the switch position: switch on, flag false, value 0.
  // The flip back gives switch off, flag true, value 1.
  EXPECT_EQ(engine_->uploads[0].at(2002).asInteger<int64_t>(), 0);
  ASSERT_EQ(greenPosts_.size(), 1u);
  // The row names itself as the sender of the change.
  EXPECT_EQ(greenPosts_[0], &row);

  flip(row);  // back to "绿涨"
  EXPECT_TRUE(JQUserDefaults::boolForUserKey(JQUserDefaults::userIDOf(JQAppData::shareInstance()),
                                             JQUserSettingKeyGreenIncrease));
  ASSERT_EQ(engine_->uploads.size(), 2u);
  EXPECT_EQ(engine_->uploads[1].at(2002).asInteger<int64_t>(), 1);

  // The setting arriving from the server moves the switch; nothing is uploaded.
  JQUserDefaults::setBoolForUserKey(false, JQUserDefaults::userIDOf(JQAppData::shareInstance()),
                                    JQUserSettingKeyGreenIncrease);
  // The address of this local serves as a sender that is not the row.
  int handler = 0;
  // The post carries no value, so the row has to read the flag stored just before it. False there
  // means the switch moves to on.
  platform::NotificationCenter::defaultCenter().post(kJQNotifyGreenIncreaseChange, &handler);
  advance(0.4);
  EXPECT_TRUE(row.seg()->on());
  // The count stays at the two uploads from the taps. An upload here would send the server's own
  // value back to it.
  EXPECT_EQ(engine_->uploads.size(), 2u);
}

// These rows write to the device's defaults and, unlike the colour row, upload nothing; the last
// check holds them to that.
TEST_F(SettingTest, SwitchRowsWriteTheirKeysAndTheIdleTimer) {
  auto& page = openSettings();
  auto& d = platform::UserDefaults::standardUserDefaults();
  auto& sleep = *page.screenCell();
  EXPECT_EQ(sleep.sign(), "Sign_Setting_Auto_Sleep");
  EXPECT_FALSE(sleep.seg()->on());
  flip(sleep);
  // The key is spelled out instead of using the constant, so changing the constant's text fails
  // here. Such a change would also cut users off from the values they have already stored.
  EXPECT_TRUE(d.boolForKey("kJWAutoSleep"));
  EXPECT_TRUE(uikit::IdleTimer::isDisabled()) << "the screen stays lit";
  flip(sleep);
  EXPECT_FALSE(d.boolForKey("kJWAutoSleep"));
  EXPECT_FALSE(uikit::IdleTimer::isDisabled());

  auto& confirm = *page.confirmCell();
  EXPECT_TRUE(confirm.seg()->on()) << "the first launch turns order confirmation on";
  flip(confirm);
  EXPECT_FALSE(d.boolForKey("kJWFirmOrder"));
  flip(confirm);
  EXPECT_TRUE(d.boolForKey("kJWFirmOrder"));

  // The tips row opens off; on resets every tip, and stays on.
  auto& tips = *page.setTipsCell();
  EXPECT_FALSE(tips.seg()->on());
  // One tip is marked after the page has opened, so the flip alone can account for its being
  // cleared.
  d.setBool(true, "tips_key_3");
  flip(tips);
  EXPECT_TRUE(tips.seg()->on());
  EXPECT_FALSE(d.boolForKey("tips_key_3"));
  // The same titles again keep the switch and only reload the state.
  const auto seg = sleep.seg();
  sleep.setSegComponents({"开启", "关闭"});
  EXPECT_EQ(sleep.seg(), seg);
  EXPECT_EQ(engine_->uploads.size(), 0u);
}

// The knob starts its slide at the tap: the setting is on the disk then, not
// when the slide ends. A disk that refuses the write is told once in the
// status bar, and the page goes on with the value it shows.
TEST_F(SettingTest, ASwitchIsStoredAtTheTapAndAFullDiskIsToldOnce) {
  auto& page = openSettings();
  auto& confirm = *page.confirmCell();
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  // Opening a second UserDefaults on this path reads what reached the disk, while the shared
  // object answers from the value it holds.
  const auto file = defaults.file();
  const bool before = defaults.boolForKey(kJWFirmOrder);
  // flip() is avoided here because its 0.4 s wait would also let a write made at the end of the
  // slide pass.
  confirm.seg()->button()->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  EXPECT_EQ(platform::UserDefaults(file).boolForKey(kJWFirmOrder), !before) << "on the disk at the tap";
  advance(0.4);

  // Three flips, an odd number, leave memory and disk apart. If the value was true at the start,
  // the accepted tap stored false; the refused flips then go true, false, true, so the page holds
  // true while the disk still has false. An even number would end with both equal and prove
  // nothing.
  disk_->refuse(file, ENOSPC);
  flip(confirm);
  flip(confirm);
  flip(confirm);
  // Accepting writes again does not by itself store the held value, as the disk check below shows.
  disk_->accept();
  EXPECT_EQ(defaults.boolForKey(kJWFirmOrder), before) << "the value shown is the value held";
  EXPECT_EQ(confirm.seg()->on(), before);
  EXPECT_EQ(platform::UserDefaults(file).boolForKey(kJWFirmOrder), !before) << "the disk keeps what it had";
  auto* overlay = JWStatusBarWindow::sharedOverlay().get();
  int shown = 0;
  for (int i = 0; i < 2; ++i) {
    // Of the overlay's two labels, those tagged 1 are the ones counted as showing a message.
    if (overlay->messageLabel(i)->tag() != 1) continue;
    ++shown;
    EXPECT_EQ(overlay->messageLabel(i)->text(), "磁盘已满，未保存");
  }
  EXPECT_EQ(shown, 1);
  // A repeated notice could also sit in the queue and appear later, so the queue is checked as
  // well as the labels.
  EXPECT_TRUE(overlay->waitingMessages().empty()) << "told once";
}

// Logging out affects only the current account's automatic login: the first account loses it, and
// the second, which also had it on, keeps it.
TEST_F(SettingTest, LogoutTurnsAutomaticLoginOffAndShowsTheLoginScreen) {
  JQAccount::saveAccounts({rememberedAccount("demo", 880001, true), rememberedAccount("trader2", 880002, true)});
  auto& page = openSettings();
  // Clearing the record drops the calls made during launch, so the exact list below covers the
  // logout alone.
  engine_->calls.clear();
  // The shared manager is created on purpose. Without it, the check that logout removes it would
  // pass with nothing done.
  JWOpenPlatformsManager::sharedInstance();
  page.onLogoutButton();
  advance(0.5);
  EXPECT_FALSE(JWOpenPlatformsManager::hasSharedInstance());
  auto accounts = JQAccount::accounts();
  ASSERT_TRUE(accounts && accounts->size() == 2);
  EXPECT_FALSE(accounts->at(0)->autoLogin());
  EXPECT_TRUE(accounts->at(1)->autoLogin());
  EXPECT_EQ(JQAccount::currentAccount(), nullptr);
  // The whole list is compared, so both the order within a pair and the pair being made twice are
  // fixed here.
  EXPECT_EQ(engine_->calls, (std::vector<std::string>{"manualSignout", "logout", "manualSignout", "logout"}));
  auto* nav = dynamic_cast<uikit::NavigationController*>(root());
  ASSERT_TRUE(nav && !nav->viewControllers().empty());
  EXPECT_NE(dynamic_cast<JWLoginViewController*>(nav->viewControllers().front().get()), nullptr);
}

// The about page's two links ask first whether to leave for the desktop's
// browser, and open only on yes; the rating row opens at once; a link the
// desktop cannot open is named in an alert.
TEST_F(SettingTest, TheAboutPagesLinksOpenInTheDesktopsBrowser) {
  auto& page = openSettings();
  page.didSelectRowAtIndexPath(*page.tableView(), {1, 0});
  advance(0.6);
  ASSERT_EQ(nav_->viewControllers().size(), 2u);
  auto* about = dynamic_cast<JWAboutController*>(nav_->viewControllers().back().get());
  ASSERT_NE(about, nullptr);
  uitest::HostDriver host;
  struct Case {
    uikit::View* target;
    std::string url;
    bool asks;
  };
  for (const Case& c : {Case{about->detailButton1(), JWBrokerLinks::regulatorRegisterURL(), true},
                        Case{about->detailButton2(), JWBrokerLinks::webSite(), true},
                        Case{about->scoreCell(), JWBrokerLinks::appStoreURL(), false}}) {
    SCOPED_TRACE(c.url);
    for (bool yes : {false, true}) {
      // The rating row asks nothing, so it has no "no" answer to try. That makes five runs: two
      // for each link button and one for the row.
      if (!c.asks && !yes) continue;
      // The record is emptied for each run, so the comparison below sees just this tap's address.
      opened_.clear();
      advance(0.4);
      host.picture();  // laid out as the user sees it
      host.tap(uitest::centreOnScreen(*c.target));
      advance(0.5);
      if (c.asks) {
        auto sheet = ActionSheet::visibleSheet();
        ASSERT_TRUE(sheet) << "asked first";
        EXPECT_EQ(sheet->title(), "是否在浏览器中打开链接");
        EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->destructiveButtonIndex()), "在浏览器中打开链接");
        EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->cancelButtonIndex()), "取消");
        EXPECT_TRUE(opened_.empty()) << "nothing opens before the answer";
        host.picture();
        // The sheet's own indexes pick the button, so the case does not depend on the order in
        // which the buttons are laid out.
        host.tap(uitest::centreOnScreen(
            *sheet->buttons()[std::size_t(yes ? sheet->destructiveButtonIndex() : sheet->cancelButtonIndex())]));
        advance(0.5);
        EXPECT_EQ(ActionSheet::visibleSheet(), nullptr);
      }
      // Declining must leave the list empty; accepting must give exactly one entry, the case's
      // address.
      EXPECT_EQ(opened_, yes ? std::vector<std::string>{c.url} : std::vector<std::string>{});
      // rfind with position 0 can match only at the start, so this checks that the address begins
      // with "http".
      EXPECT_EQ(c.url.rfind("http", 0), 0u);
      EXPECT_EQ(JWAlertView::currentAlertView(), nullptr);
    }
  }

  // A desktop with nothing to open links with: the user is told, with the address.
  uikit::URLOpener::setHandler([](const std::string&) { return false; });
  // The handler now returns false, which is how a failed opening reaches the page. The rating row
  // is used because no question comes between the tap and the result.
  host.tap(uitest::centreOnScreen(*about->scoreCell()));
  auto alert = shownAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "无法打开链接");
  EXPECT_EQ(alert->message(), JWBrokerLinks::appStoreURL());
  tapAlertButton(*alert, 0);
  EXPECT_EQ(JWAlertView::currentAlertView(), nullptr);

  about->didSelectRowAtIndexPath(*about->tableView(), {1, 2});
  advance(0.6);
  auto* text = dynamic_cast<JWLicenseController*>(nav_->viewControllers().back().get());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->textName(), "License");
  EXPECT_EQ(text->title(), "免责声明");
  EXPECT_NE(text->licenseLabel()->text().find("免责声明"), std::string::npos);
  // A height above 100 shows that the scroll view was sized to the text and not left at zero.
  EXPECT_GT(text->scrollView()->contentSize().height, 100);
}

// Menu, settings, about, as a user goes there: the about page shows its back
// button as it comes in, every time, and the button leads back.
TEST_F(SettingTest, TheAboutPageReachedFromTheMenusSettingsHasAWorkingBackButton) {
  launch();
  // The engine's user is set before the main controller is shown, so the menu comes up for someone
  // already logged in.
  engine_->loggedIn = JWShellEngine::User{880001, "A880001"};
  delegate_->showMainController();
  advance(0.1);
  auto* menuRoot = dynamic_cast<JWMenuController*>(root());
  ASSERT_NE(menuRoot, nullptr);
  menuRoot->mainMenuSidePanelController()->showLeftPanelAnimated(true);
  advance(0.4);
  uitest::HostDriver host;
  host.tap(uitest::centreOnScreen(*menuRoot->leftMenuController()->settingButton()));
  advance(0.6);
  auto* nav = dynamic_cast<uikit::NavigationController*>(menuRoot->mainMenuSidePanelController()->centerPanel().get());
  ASSERT_NE(nav, nullptr);
  auto* settings = dynamic_cast<JWSettingController*>(nav->topViewController());
  ASSERT_NE(settings, nullptr);
  // The second visit catches a back button that is put in the bar only the first time. The about
  // page is looked up afresh each time, since the one before was popped; the settings pointer
  // stays good because that page remains in the stack.
  for (int visit = 1; visit <= 2; ++visit) {
    SCOPED_TRACE(visit);
    host.tap(uitest::centreOnScreen(*settings->aboutCell()));
    advance(0.6);
    auto* about = dynamic_cast<JWAboutController*>(nav->topViewController());
    ASSERT_NE(about, nullptr);
    const auto& item = about->navigationItem().leftBarButtonItem;
    ASSERT_TRUE(item && item->customView);
    uikit::View& back = *item->customView;
    // Having an item is not enough: the view must actually sit in the navigation bar to be seen
    // and tapped.
    EXPECT_EQ(back.superview(), nav->navigationBar()) << "the bar shows the page's back button";
    EXPECT_FALSE(back.isHidden());
    host.tap(uitest::centreOnScreen(back));
    advance(0.6);
    EXPECT_EQ(nav->topViewController(), settings) << "the back button leads to the settings";
  }
}

// Each text is measured in the font the label really uses and compared with the label's width, so
// a longer text or a narrower row fails here instead of being cut short on screen.
TEST_F(SettingTest, TheAboutPagesTextsFitTheirRows) {
  openSettings();
  uitest::HostDriver host;
  auto* settings = dynamic_cast<JWSettingController*>(nav_->viewControllers().front().get());
  ASSERT_NE(settings, nullptr);
  host.tap(uitest::centreOnScreen(*settings->aboutCell()));
  advance(0.6);
  auto* about = dynamic_cast<JWAboutController*>(nav_->topViewController());
  ASSERT_NE(about, nullptr);
  // Drawing a picture lays the page out first; the widths and frames read below depend on it.
  host.picture();
  EXPECT_EQ(about->aboutCell()->functionLabel()->text(), "岚衡证券有限公司（证监会持牌法团）");
  for (JWSettingCell* row : {about->aboutCell(), about->realmNameCell(), about->weixinCell(), about->versionCell()}) {
    for (uikit::Label* label : {row->functionLabel(), row->tailLabel()}) {
      if (label->text().empty()) continue;
      EXPECT_LE(label->effectiveFont().sizeOfText(label->text()).width, label->bounds().width()) << label->text();
    }
  }
  // The company's name stops before its details button.
  const uikit::Label& company = *about->aboutCell()->functionLabel();
  EXPECT_LE(company.frame().maxX(), about->detailButton1()->frame().x());
}

TEST_F(SettingTest, TheTextPageDefaultsToTheLicenseAndReadsOnlyResources) {
  launch();
  // No text name is set, which is what makes "License" the default being tested.
  auto page = std::make_shared<JWLicenseController>();
  auto nav = JWBaseNavController::initWithCoder(page);
  delegate_->window()->setRootViewController(nav);
  advance(0.5);
  EXPECT_EQ(page->textName(), "License");
  EXPECT_NE(page->licenseLabel()->text().find("服务条款"), std::string::npos);
  // The first three names carry a path, upward, absolute or into a subfolder, and the last is a
  // plain name with no text behind it. Each must give an empty result.
  for (const char* name : {"../License", "/etc/passwd", "sub/License", "NoSuchText"})
    EXPECT_FALSE(JWLicenseController::loadTextResource(name)) << name;
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

TEST_F(SettingTest, TheMoreMenuRowsFootersAndConditionalOrders) {
  launch();
  auto more = std::dynamic_pointer_cast<JWMoreController>(ScreenRegistry::instantiateViewControllerWithIdentifier("JWMoreController"));
  ASSERT_NE(more, nullptr);
  nav_ = JWBaseNavController::initWithCoder(more);
  delegate_->window()->setRootViewController(nav_);
  advance(0.5);
  auto& table = *more->tableView();
  EXPECT_EQ(more->title(), "更多");
  // Sections 0 to 3 have a footer 13 high with a view, and section 4 has height 0 and no view.
  // Height and view are checked together because a change to one needs the same change to the
  // other.
  for (int s = 0; s < 5; ++s) {
    EXPECT_EQ(more->heightForFooterInSection(table, s), s == 4 ? 0 : 13) << s;
    EXPECT_EQ(more->viewForFooterInSection(table, s) != nullptr, s != 4) << s;
  }
  EXPECT_EQ(more->triggerCell()->titleLabel()->text(), "条件管理");
  EXPECT_EQ(more->warrantCell()->titleLabel()->text(), "窝轮王");
  EXPECT_EQ(more->tradeButton()->currentTitle(), "交易");
  // A touched row hides its separator until the touch ends.
  more->accountCell()->setHighlighted(true);
  EXPECT_TRUE(more->accountCell()->sepImageView()->isHidden());
  more->accountCell()->setHighlighted(false);
  EXPECT_FALSE(more->accountCell()->sepImageView()->isHidden());

  // Section 0, row 1 is the conditional orders row; the selection is made by calling the page
  // directly, without a tap.
  more->didSelectRowAtIndexPath(table, {0, 1});
  advance(0.6);
  ASSERT_EQ(nav_->viewControllers().size(), 2u);
  auto* triggers = dynamic_cast<JWTriggersController*>(nav_->viewControllers().back().get());
  ASSERT_NE(triggers, nullptr);
  EXPECT_EQ(triggers->title(), "条件管理");
  EXPECT_EQ(triggers->from(), 1);
}

// This row is reached by a real tap at its place on screen, so the case also fails if something
// covers the row or the touch does not lead to a selection.
TEST_F(SettingTest, TheMoreMenusFeedbackRowOpensTheFeedbackForm) {
  launch();
  auto more = std::dynamic_pointer_cast<JWMoreController>(ScreenRegistry::instantiateViewControllerWithIdentifier("JWMoreController"));
  ASSERT_NE(more, nullptr);
  nav_ = JWBaseNavController::initWithCoder(more);
  delegate_->window()->setRootViewController(nav_);
  advance(0.5);
  uitest::HostDriver host;
  // The layout has to be done before the row's centre is worked out for the tap.
  host.picture();
  EXPECT_EQ(more->feedbackCell()->titleLabel()->text(), "意见反馈");
  host.tap(uitest::centreOnScreen(*more->feedbackCell()));
  advance(0.6);
  ASSERT_EQ(nav_->viewControllers().size(), 2u);
  EXPECT_NE(dynamic_cast<JWFeedbackController*>(nav_->topViewController()), nullptr);
}

}  // namespace
}  // namespace shelltest
