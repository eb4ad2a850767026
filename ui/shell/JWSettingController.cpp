/*
 * Provides the settings page, the about page and a plain-text page, and registers them by name.
 * The two table pages fill rows_ with ready-made cells in viewDidLoad; their shared base answers
 * the table from rows_ and reloads it on each appearance. didSelectRowAtIndexPath matches fixed
 * section and row numbers, so a change to the order of rows_ must be made there too. Links from
 * the about page open through JWLinkSheet, two of them after a confirming sheet, and the text page
 * decodes a UTF-16 resource when it appears.
 */
#include "ui/shell/JWSettingController.h"

#include <QString>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/JQAccount.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQServerConfig.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/kit/JWFactory.h"
#include "ui/kit/JWLinkSheet.h"
#include "ui/shell/JWAppDelegate.h"
#include "ui/shell/JWMoreController.h"
#include "ui/shell/JWOpenPlatformsManager.h"
#include "ui/shell/JWShellEngine.h"
#include "ui/shell/JWShellMetrics.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/ScreenRegistry.h"

using namespace uikit;

namespace {

// Returns the configured host without its trailing slashes, or an empty string without a config.
// webSite() tests for empty after the stripping, so a host made of slashes alone also falls back
// to the built-in address.
std::string webHost() {
  auto config = JQServerConfig::current();
  std::string host = config ? config->webHost : std::string();
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host;
}

std::shared_ptr<JWSettingCell> switchRow(const std::string& label, const std::string& sign,
                                         const std::vector<std::string>& titles) {
  auto cell = std::make_shared<JWSettingCell>();
  cell->functionLabel()->setText(label);
  // The sign first: the titles' setter loads the switch's state from it.
  cell->setSign(sign);
  cell->setSegComponents(titles);
  return cell;
}

std::shared_ptr<JWSettingCell> textRow(const std::string& label) {
  auto cell = std::make_shared<JWSettingCell>();
  cell->functionLabel()->setText(label);
  return cell;
}

}  // namespace

// ---- deployment values

std::string JWBrokerLinks::webSite() {
  const std::string host = webHost();
  return host.empty() ? std::string("https://www.quelmo.cn") : host;
}
std::string JWBrokerLinks::messagingAccount() { return "quelmo_securities"; }
std::string JWBrokerLinks::regulatorRegisterURL() {
  return "https://apps.sfc.hk/publicregWeb/corp/BQM001/details";
}
std::string JWBrokerLinks::appStoreURL() { return JWAppDelegate::storePageURL(); }

// ---- static table

JWStaticTableController::~JWStaticTableController() {
  // The table holds bare pointers to this object and may be kept alive by others after it, so both
  // are cleared.
  if (table_) {
    table_->setDataSource(nullptr);
    table_->setTableDelegate(nullptr);
  }
}

void JWStaticTableController::loadView() {
  auto root = std::make_shared<View>(Rect{0, 0, 320, 460});
  root->setBackgroundColor(shellmetrics::kScreenBackground);
  setView(root);
  table_ = std::make_shared<TableView>(root->bounds());
  table_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  table_->setBackgroundColor(shellmetrics::kScreenBackground);
  table_->setDataSource(this);
  table_->setTableDelegate(this);
  root->addSubview(table_);
}

void JWStaticTableController::viewWillAppear(bool animated) {
  JWBaseViewController::viewWillAppear(animated);
  // A page that is the root of its stack has nothing to go back to and gets no back button here.
  if (auto* nav = navigationController(); nav && nav->viewControllers().size() >= 2)
    navigationItem().leftBarButtonItem = JWFactory::backButtonAddTo(this);
  table_->reloadData();
}

// Returns 0 for a section outside rows_. cellForRowAtIndexPath and heightForRowAtIndexPath index
// without a check and rely on the table asking for counted rows.
int JWStaticTableController::numberOfRowsInSection(TableView&, int section) {
  return section >= 0 && section < int(rows_.size()) ? int(rows_[std::size_t(section)].size()) : 0;
}

// Returns the row's own cell instead of a recycled one, so switches and buttons keep their state
// while scrolled away.
std::shared_ptr<TableViewCell> JWStaticTableController::cellForRowAtIndexPath(TableView&, IndexPath path) {
  return rows_[std::size_t(path.section)][std::size_t(path.row)];
}

// The height comes from the cell's own bounds, which is why the logout row is given a frame 64
// high.
double JWStaticTableController::heightForRowAtIndexPath(TableView&, IndexPath path) {
  return rows_[std::size_t(path.section)][std::size_t(path.row)]->bounds().height();
}

// Must agree with viewForFooterInSection: the section in noFooterSection_ gets neither height nor
// view.
double JWStaticTableController::heightForFooterInSection(TableView&, int section) {
  return section == noFooterSection_ ? 0 : JWMoreFooterView::kHeight;
}

std::shared_ptr<View> JWStaticTableController::viewForFooterInSection(TableView&, int section) {
  if (section == noFooterSection_) return nullptr;
  return std::make_shared<JWMoreFooterView>();
}

// ---- settings

JWSettingController::JWSettingController() : JWStaticTableController(2) {}

void JWSettingController::viewDidLoad() {
  JWStaticTableController::viewDidLoad();
  setTitle("设置");
  view()->setBackgroundColor(shellmetrics::kScreenBackground);
  // The first title belongs to the on state and the second to off, so on means red for a rise
  // here.
  colorCell_ = switchRow("涨跌颜色", kSignColorIncrease, {"红涨", "绿涨"});
  screenCell_ = switchRow("屏幕常亮", kSignAutoSleep, {"开启", "关闭"});
  confirmCell_ = switchRow("订单二次确认", kSignFirmOrder, {"开启", "关闭"});
  setTipsCell_ = switchRow("再次展示指引", kSignResetTips, {"开启", "关闭"});
  aboutCell_ = std::make_shared<JWMoreTableViewCell>();
  aboutCell_->titleLabel()->setText("关于");
  aboutCell_->setEnableShowHighlighted(true);
  auto versionCell = std::make_shared<JWSettingCell>();
  versionCell->functionLabel()->setText("版本号");
  versionCell->tailLabel()->setText(JQAppData::shareInstance()->appVersionString());
  auto logoutRow = std::make_shared<TableViewCell>();
  logoutRow->setFrame({0, 0, 320, 64});
  logoutRow->setBackgroundColor(Color::clear());
  logoutRow->setSelectionStyle(TableViewCellSelectionStyle::None);
  logoutButton_ = std::make_shared<Button>(Rect{10, 12, 300, 42});
  logoutButton_->setBackgroundImage(Image::named("btn_red.png").stretchableImage(10, 10), ControlStateNormal);
  logoutButton_->setBackgroundColor(palette::kDestructiveRed);
  logoutButton_->setCornerRadius(4);
  logoutButton_->setTitle("退出登录", ControlStateNormal);
  logoutButton_->setTitleColor(Color::whiteColor(), ControlStateNormal);
  logoutButton_->titleLabel()->setFont(Font::boldSystemFont(17));
  std::weak_ptr<ViewController> weak = weak_from_this();
  logoutButton_->addTarget(
      [weak](Control&) {
        if (auto self = std::static_pointer_cast<JWSettingController>(weak.lock())) self->onLogoutButton();
      },
      ControlEventTouchUpInside);
  logoutRow->contentView()->addSubview(logoutButton_);
  // Section 0 holds the switches, section 1 the about and version rows, section 2 the logout
  // button; didSelectRowAtIndexPath opens the about page for section 1, row 0.
  rows_ = {{colorCell_, screenCell_, confirmCell_, setTipsCell_}, {aboutCell_, versionCell}, {logoutRow}};
  versionLabel_ = std::static_pointer_cast<Label>(versionCell->tailLabel()->shared_from_this());
}

void JWSettingController::didSelectRowAtIndexPath(TableView& table, IndexPath path) {
  if (path.section == 1 && path.row == 0) {
    if (auto about = ScreenRegistry::instantiateViewControllerWithIdentifier("JWAboutController"))
      if (auto* nav = navigationController()) nav->pushViewController(about, true);
  }
  table.deselectRowAtIndexPath(path, true);
}

// The order matters: auto-login is turned off and saved for the first stored account, the manual
// sign-out flag is set before logout() runs, and the current account is cleared before the login
// screen appears. logout() comes last and runs even without an app delegate.
void JWSettingController::onLogoutButton() {
  JWOpenPlatformsManager::releaseSharedInstance();
  if (auto accounts = JQAccount::accounts(); accounts && !accounts->empty()) {
    accounts->front()->setAutoLogin(false);
    JQAccount::saveAccounts(*accounts);
  }
  auto& engine = currentShellEngine();
  engine.setManualSignout(true);
  JQAccount::setCurrentAccount(nullptr);
  // The login screen replaces the root, and with it this page.
  auto keep = shared_from_this();
  if (auto* delegate = JWAppDelegate::sharedDelegate()) delegate->showLoginController();
  engine.logout();
}

// ---- about

JWAboutController::JWAboutController() : JWStaticTableController(3) {}

void JWAboutController::viewDidLoad() {
  JWStaticTableController::viewDidLoad();
  setTitle("关于");
  navigationItem().hidesBackButton = true;
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The builder runs within viewDidLoad and may capture by reference, but the tap handler outlives
  // it and so copies the weak pointer and the member function to call.
  auto linkButton = [&](void (JWAboutController::*action)()) {
    auto button = std::make_shared<Button>(Rect{250, 7, 60, 30});
    button->setTitle("详情", ControlStateNormal);
    button->setTitleColor(palette::kMenuBlue, ControlStateNormal);
    button->titleLabel()->setFont(Font::systemFont(14));
    button->addTarget(
        [weak, action](Control&) {
          if (auto self = std::static_pointer_cast<JWAboutController>(weak.lock())) ((*self).*action)();
        },
        ControlEventTouchUpInside);
    return button;
  };
  aboutCell_ = textRow("岚衡证券有限公司（证监会持牌法团）");
  detailButton1_ = linkButton(&JWAboutController::onDetailsButton);
  aboutCell_->contentView()->addSubview(detailButton1_);
  // The broker's full name reaches up to its button, shrinking to fit there.
  Label& company = *aboutCell_->functionLabel();
  Rect companyFrame = company.frame();
  // Stops the label 2 points short of the button: with the button at x 250 the label ends at 248,
  // wherever it starts.
  companyFrame.size.width = detailButton1_->frame().x() - 2 - companyFrame.x();
  company.setFrame(companyFrame);
  company.setAdjustsFontSizeToFitWidth(true);
  company.setMinimumScaleFactor(0.75);
  realmNameCell_ = textRow("岚衡证券官网");
  detailButton2_ = linkButton(&JWAboutController::onRealmNameButton);
  realmNameCell_->contentView()->addSubview(detailButton2_);
  weixinCell_ = textRow("岚衡证券微信公众账号");
  weixinCell_->tailLabel()->setText(JWBrokerLinks::messagingAccount());
  licenseCell_ = std::make_shared<JWMoreTableViewCell>();
  licenseCell_->titleLabel()->setText("免责声明");
  licenseCell_->setEnableShowHighlighted(true);
  versionCell_ = textRow("版本号");
  versionCell_->tailLabel()->setText(JQAppData::shareInstance()->appVersionString());
  scoreCell_ = std::make_shared<JWMoreTableViewCell>();
  scoreCell_->titleLabel()->setText("去评分");
  scoreCell_->setEnableShowHighlighted(true);
  rows_ = {{aboutCell_}, {realmNameCell_, weixinCell_, licenseCell_}, {versionCell_, scoreCell_}, {}};
}

void JWAboutController::didSelectRowAtIndexPath(TableView& table, IndexPath path) {
  if (path.section == 2 && path.row == 1) {
    openLink(JWBrokerLinks::appStoreURL());
  } else if (path.section == 1 && path.row == 2) {
    // The cast gives null for a screen of another type as well as for no screen. Both names are
    // set before the push because viewWillAppear reads them.
    auto page = std::dynamic_pointer_cast<JWLicenseController>(
        ScreenRegistry::instantiateViewControllerWithIdentifier("JWLicenseController"));
    if (page) {
      page->setTextName("License");
      page->setName("免责声明");
      if (auto* nav = navigationController()) nav->pushViewController(page, true);
    }
  }
  table.deselectRowAtIndexPath(path, true);
}

void JWAboutController::onDetailsButton() { showActionWithTag(kRegisterTag); }
void JWAboutController::onRealmNameButton() { showActionWithTag(kWebSiteTag); }

// Leaving the program for the browser is asked first, with the sheet every
// screen asks it with.
void JWAboutController::showActionWithTag(int tag) {
  if (tag != kRegisterTag && tag != kWebSiteTag) return;
  std::weak_ptr<ActionSheetDelegate> delegate = std::static_pointer_cast<JWAboutController>(shared_from_this());
  linkSheet_ = JWLinkSheet::make(delegate, tag);
  linkSheet_->showInView(*view());
}

void JWAboutController::actionSheetClickedButtonAtIndex(ActionSheet& sheet, int buttonIndex) {
  const auto tag = sheet.tag();
  if (&sheet == linkSheet_.get()) linkSheet_.reset();
  if (!JWLinkSheet::opensLink(sheet, buttonIndex)) return;
  if (tag == kRegisterTag)
    openLink(JWBrokerLinks::regulatorRegisterURL());
  else if (tag == kWebSiteTag)
    openLink(JWBrokerLinks::webSite());
}

void JWAboutController::openLink(const std::string& url) { JWLinkSheet::openOrTell(url); }

// ---- text page

JWLicenseController::JWLicenseController() = default;

// Decodes a UTF-16 text resource into UTF-8. nullopt stands for a refused name, a missing or
// unreadable file, or an odd number of bytes; an empty file gives an empty string instead.
std::optional<std::string> JWLicenseController::loadTextResource(const std::string& name) {
  // The name picks a file among the resources only: no folders, no parents.
  if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      name.find("..") != std::string::npos)
    return std::nullopt;
  auto path = JQAppData::resourcePath(name, "txt");
  if (!path) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::u16string units(bytes.size() / 2, u'\0');
  bool bigEndian = false;
  std::size_t start = 0;
  if (bytes.size() >= 2) {
    // A leading byte-order mark picks the byte order and is skipped: FE FF is big-endian, FF FE
    // little-endian. Without a mark the text is read as little-endian from unit 0. The casts
    // matter where char is signed, as the byte FE would otherwise compare as a negative number.
    const auto b0 = uint8_t(bytes[0]), b1 = uint8_t(bytes[1]);
    if (b0 == 0xFE && b1 == 0xFF) {
      bigEndian = true;
      start = 1;
    } else if (b0 == 0xFF && b1 == 0xFE) {
      start = 1;
    }
  }
  for (std::size_t i = 0; i < units.size(); ++i) {
    // lo and hi are just the first and second byte of the pair. The bytes 2D 4E read as
    // little-endian and 4E 2D read as big-endian both give the unit 0x4E2D.
    const auto lo = uint8_t(bytes[2 * i]), hi = uint8_t(bytes[2 * i + 1]);
    units[i] = bigEndian ? char16_t((lo << 8) | hi) : char16_t((hi << 8) | lo);
  }
  // start is 1 only when a first unit exists, so the length cannot go below 0; a file holding just
  // the mark gives an empty string.
  return QString::fromUtf16(units.data() + start, qsizetype(units.size() - start)).toStdString();
}

void JWLicenseController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  view()->setBackgroundColor(shellmetrics::kScreenBackground);
  navigationItem().leftBarButtonItem = JWFactory::backButtonAddTo(this);
  scroll_ = std::make_shared<ScrollView>(view()->bounds());
  scroll_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  scroll_->setBackgroundColor(Color::clear());
  view()->addSubview(scroll_);
  label_ = std::make_shared<Label>(Rect{10, 10, 300, 0});
  label_->setNumberOfLines(0);
  label_->setFont(Font::systemFont(13));
  label_->setTextColor(shellmetrics::kSilver);
  label_->setBackgroundColor(Color::clear());
  scroll_->addSubview(label_);
}

// Loads and measures the text at each appearance, so setName and setTextName take effect when
// called before the page is shown. A resource that fails to load leaves the page without text.
void JWLicenseController::viewWillAppear(bool animated) {
  JWBaseViewController::viewWillAppear(animated);
  setTitle(name_);
  if (textName_.empty()) textName_ = "License";
  label_->setFrame({10, 10, 300, 0});
  label_->setText(loadTextResource(textName_).value_or(""));
  // The text wraps at 300 wide, and 1e6 is far beyond a real page, so the result is the full
  // wrapped height.
  const Size fit = label_->sizeThatFits({300, 1e6});
  label_->setFrame({10, 10, 300, fit.height});
  // A text 1200 high gives a content height of 1250: 10 above it and 40 below. The width is the
  // label's 300 plus 10 on either side.
  scroll_->setContentSize({320, fit.height + 50});
}

// Must run before a page is opened by name, as didSelectRowAtIndexPath does. The factories make a
// new controller for each request, and the _nav names wrap it in a navigation controller.
void registerSettingScreens() {
  ScreenRegistry::registerScreen("JWSettingController", [] { return std::make_shared<JWSettingController>(); });
  ScreenRegistry::registerScreen("JWSettingController_nav", [] {
    return JWBaseNavController::initWithCoder(std::make_shared<JWSettingController>());
  });
  ScreenRegistry::registerScreen("JWAboutController", [] { return std::make_shared<JWAboutController>(); });
  ScreenRegistry::registerScreen("JWAboutController_nav", [] {
    return JWBaseNavController::initWithCoder(std::make_shared<JWAboutController>());
  });
  ScreenRegistry::registerScreen("JWLicenseController", [] { return std::make_shared<JWLicenseController>(); });
  ScreenRegistry::registerScreen("JWMoreController", [] { return std::make_shared<JWMoreController>(); });
}
