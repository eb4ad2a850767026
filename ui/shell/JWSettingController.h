#pragma once

// The settings page, the about page and the text page.
//
// Settings: four switch rows (rise-and-fall colours, keeping the screen lit,
// order confirmation, showing the guide tips again), the about row, the
// version and the logout button. About: the broker's web site and messaging
// account, the disclaimer, the version and the rating link; the links open
// in the desktop's browser. Text page: a text resource of the
// application ("License" by default). Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "ui/kit/JWBaseViewController.h"
#include "ui/shell/JWSettingCell.h"
#include "ui/uikit/ActionSheet.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/ScrollView.h"
#include "ui/uikit/TableView.h"

// Registers "JWSettingController(_nav)", "JWAboutController(_nav)",
// "JWLicenseController" and "JWMoreController".
void registerSettingScreens();

// Deployment values of the about page.
struct JWBrokerLinks {
  static std::string webSite();
  static std::string messagingAccount();
  static std::string regulatorRegisterURL();
  static std::string appStoreURL();
};

// A table screen of fixed rows, in sections, with the drawn 13-point
// footers (none under `noFooterSection`).
class JWStaticTableController : public JWBaseViewController,
                                public uikit::TableViewDataSource,
                                public uikit::TableViewDelegate {
 public:
  ~JWStaticTableController() override;
  uikit::TableView* tableView() const { return table_.get(); }
  void loadView() override;
  void viewWillAppear(bool animated) override;

  int numberOfSectionsInTableView(uikit::TableView&) override { return int(rows_.size()); }
  int numberOfRowsInSection(uikit::TableView&, int section) override;
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView&, uikit::IndexPath path) override;
  double heightForRowAtIndexPath(uikit::TableView&, uikit::IndexPath path) override;
  double heightForHeaderInSection(uikit::TableView&, int) override { return 0; }
  double heightForFooterInSection(uikit::TableView&, int section) override;
  std::shared_ptr<uikit::View> viewForFooterInSection(uikit::TableView&, int section) override;

 protected:
  explicit JWStaticTableController(int noFooterSection) : noFooterSection_(noFooterSection) {}
  std::vector<std::vector<std::shared_ptr<uikit::TableViewCell>>> rows_;

 private:
  int noFooterSection_;
  std::shared_ptr<uikit::TableView> table_;
};

class JWSettingController : public JWStaticTableController {
 public:
  JWSettingController();

  JWSettingCell* colorCell() const { return colorCell_.get(); }
  JWSettingCell* screenCell() const { return screenCell_.get(); }
  JWSettingCell* confirmCell() const { return confirmCell_.get(); }
  JWSettingCell* setTipsCell() const { return setTipsCell_.get(); }
  JWMoreTableViewCell* aboutCell() const { return aboutCell_.get(); }
  uikit::Button* logoutButton() const { return logoutButton_.get(); }
  uikit::Label* versionLabel() const { return versionLabel_.get(); }

  void viewDidLoad() override;
  void didSelectRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override;
  void onLogoutButton();

 private:
  std::shared_ptr<JWSettingCell> colorCell_, screenCell_, confirmCell_, setTipsCell_;
  std::shared_ptr<JWMoreTableViewCell> aboutCell_;
  std::shared_ptr<uikit::Label> versionLabel_;
  std::shared_ptr<uikit::Button> logoutButton_;
};

class JWAboutController : public JWStaticTableController, public uikit::ActionSheetDelegate {
 public:
  static constexpr int kRegisterTag = 10;
  static constexpr int kWebSiteTag = 11;
  JWAboutController();

  JWSettingCell* aboutCell() const { return aboutCell_.get(); }
  JWSettingCell* realmNameCell() const { return realmNameCell_.get(); }
  JWSettingCell* weixinCell() const { return weixinCell_.get(); }
  JWSettingCell* versionCell() const { return versionCell_.get(); }
  JWMoreTableViewCell* licenseCell() const { return licenseCell_.get(); }
  JWMoreTableViewCell* scoreCell() const { return scoreCell_.get(); }
  uikit::Button* detailButton1() const { return detailButton1_.get(); }
  uikit::Button* detailButton2() const { return detailButton2_.get(); }

  void viewDidLoad() override;
  void didSelectRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override;
  void onDetailsButton();
  void onRealmNameButton();
  // Asks whether to open the link of a details button (by its tag) in the
  // desktop's browser.
  void showActionWithTag(int tag);
  // The question's answer: its first button opens the link.
  void actionSheetClickedButtonAtIndex(uikit::ActionSheet& sheet, int buttonIndex) override;
  // Hands `url` to the desktop; an alert names it when that fails.
  void openLink(const std::string& url);

 private:
  std::shared_ptr<uikit::ActionSheet> linkSheet_;
  std::shared_ptr<JWSettingCell> aboutCell_, realmNameCell_, weixinCell_, versionCell_;
  std::shared_ptr<JWMoreTableViewCell> licenseCell_, scoreCell_;
  std::shared_ptr<uikit::Button> detailButton1_, detailButton2_;
};

class JWLicenseController : public JWBaseViewController {
 public:
  JWLicenseController();
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& textName() const { return textName_; }
  void setTextName(std::string name) { textName_ = std::move(name); }
  uikit::Label* licenseLabel() const { return label_.get(); }
  uikit::ScrollView* scrollView() const { return scroll_.get(); }

  // A UTF-16 text resource as UTF-8; nullopt when missing or unreadable.
  static std::optional<std::string> loadTextResource(const std::string& name);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  std::string name_;
  std::string textName_;
  std::shared_ptr<uikit::ScrollView> scroll_;
  std::shared_ptr<uikit::Label> label_;
};
