#pragma once

// The side menu: the logged-in user at the top (avatar, nick name, account
// identifier, a settings button; a tap on its left part slides the account
// summary in and out below it) and the menu rows in foldable sections: an
// unheaded first one, "港股", "美股" and "更多". A chosen row puts its screen
// into the root's centre panel, or opens an order ticket. The two market
// headers show the market's clock and trading state. Main thread only,
// except the avatar download, whose answer comes back on the main queue.

#include <QImage>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HttpClient.h"
#include "platform/ObserverToken.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/shell/JWMenuItem.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/GestureRecognizer.h"
#include "ui/uikit/TableView.h"

class JQDateFormatter;
class JWMenuController;
class JWMiniAccountController;
class JWMenuHeaderView;

class JWMenuHeaderViewDelegate {
 public:
  virtual ~JWMenuHeaderViewDelegate() = default;
  virtual void menuHeaderViewCommandSectionUnfold(JWMenuHeaderView& header, bool unfold) = 0;
};

// A 320 × 25 section header: title, the market's flag and clock (sections 1
// and 2), and an arrow that turns while the section folds.
class JWMenuHeaderView : public uikit::View {
 public:
  static constexpr double kHeight = 25;
  static constexpr double kFoldTouchMinX = 140;
  // Hong Kong or New York time: month/day/year and 24-hour hours.
  static constexpr const char* kClockPattern = "MM/dd/yyyy HH:mm";

  explicit JWMenuHeaderView(int section);
  ~JWMenuHeaderView() override;

  int section() const { return section_; }
  bool unfold() const { return unfold_; }
  void setUnfold(bool unfold);
  void setDelegate(JWMenuHeaderViewDelegate* delegate) { delegate_ = delegate; }
  const std::string& title() const { return title_; }
  uikit::Label* timeLabel() const { return timeLabel_.get(); }
  uikit::ImageView* arrowView() const { return arrow_.get(); }

  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;
  void touchesEnded(const uikit::TouchList& touches) override;

 private:
  void updateClock();

  int section_;
  bool unfold_ = true;
  JWMenuHeaderViewDelegate* delegate_ = nullptr;
  std::string title_;
  uikit::Image flag_;
  std::shared_ptr<uikit::ImageView> arrow_;
  std::shared_ptr<uikit::Label> timeLabel_;
  std::unique_ptr<JQDateFormatter> formatter_;
  std::vector<platform::ObserverToken> tokens_;
};

class JWLeftMenuController : public JWBaseViewController,
                             public uikit::TableViewDataSource,
                             public uikit::TableViewDelegate,
                             public JWMenuHeaderViewDelegate,
                             public uikit::GestureRecognizerDelegate {
 public:
  static constexpr double kRowHeight = 40;
  static constexpr double kMiniAccountTapMaxX = 150;
  static constexpr double kMiniAccountDuration = 0.25;
  static constexpr double kAvatarTimeoutSeconds = 15;
  static constexpr std::size_t kAvatarMaxBytes = 512 * 1024;
  // A picture larger than this many pixels is not decoded at all (a 122 KB
  // PNG of 5600 x 5600 would take 120 MB); the one kept is scaled to the
  // avatar's 50 points at twice the density.
  static constexpr long long kAvatarMostPixels = 1024 * 1024;
  static constexpr int kAvatarStoredSide = 100;

  // The picture of an avatar answer (or of the stored avatar), decoded only
  // when its size is within the bound and scaled down to the stored side;
  // nullopt for anything else.
  static std::optional<QImage> avatarPicture(std::string_view data);
  // What is stored of a picture: PNG.
  static std::vector<uint8_t> avatarFileData(const QImage& picture);

  JWLeftMenuController();
  ~JWLeftMenuController() override;

  // The built-in menu, in order.
  static std::vector<JWMenuItemAttributes> defaultMenuItems();
  // The saved menu ("kKeyMenuItems" in the file store), else the built-in one.
  // Entries without an identifier, a title or a section from 0 to 3 are dropped.
  static std::vector<JWMenuItemAttributes> menuItemList();
  // The avatar's address on the broker's web host ("/icon-<user>-50-<time>").
  static std::string avatarURL(const std::string& webHost, uint64_t userID, int64_t unixSeconds);

  const std::shared_ptr<uikit::ViewController>& defaultCenterController() const;
  // Also the watch-list row's screen.
  void setDefaultCenterController(std::shared_ptr<uikit::ViewController> controller);
  const std::optional<uikit::IndexPath>& selectedIndex() const { return selectedIndex_; }

  void loadView() override;
  void viewDidLoad() override;
  void loadMenuItems();

  uikit::TableView* tableView() const { return table_.get(); }
  uikit::View* userInfoView() const { return userInfoView_.get(); }
  uikit::ImageView* userImageView() const { return userImageView_.get(); }
  uikit::Label* userNameLabel() const { return userNameLabel_.get(); }
  uikit::Label* userIDLabel() const { return userIDLabel_.get(); }
  uikit::Button* settingButton() const { return settingButton_.get(); }
  const std::array<std::shared_ptr<JWMenuHeaderView>, 3>& headerViews() const { return headers_; }
  const std::array<std::vector<std::shared_ptr<JWMenuItem>>, 4>& menuItems() const { return items_; }
  bool showMiniAccount() const { return showMiniAccount_; }
  const std::shared_ptr<JWMiniAccountController>& miniAccController() const { return miniAccount_; }

  // The avatar download under way, if any.
  bool isDownloadingAvatar() const { return avatarCall_ != nullptr; }
  // How long the avatar download may take; set before the view loads.
  double avatarTimeout() const { return avatarTimeout_; }
  void setAvatarTimeout(double seconds) { avatarTimeout_ = seconds; }

  void handleSettingButton();
  void handleTapGes(uikit::GestureRecognizer& recognizer);

  // Table.
  int numberOfSectionsInTableView(uikit::TableView&) override { return 5; }
  int numberOfRowsInSection(uikit::TableView& table, int section) override;
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override;
  double heightForRowAtIndexPath(uikit::TableView&, uikit::IndexPath) override { return kRowHeight; }
  double heightForHeaderInSection(uikit::TableView&, int section) override { return section == 0 ? 0 : 25; }
  std::shared_ptr<uikit::View> viewForHeaderInSection(uikit::TableView& table, int section) override;
  void didSelectRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override;
  void menuHeaderViewCommandSectionUnfold(JWMenuHeaderView& header, bool unfold) override;
  bool gestureRecognizerShouldReceiveTouch(uikit::GestureRecognizer& recognizer, const uikit::Touch& touch) override;

 private:
  JWMenuController* root() const;
  void updateUserLabels();
  void loadStoredAvatar();
  void startAvatarDownload();
  void selectCurrentRow();
  void closeMiniAccount();
  // The row of selectedIndex, if any.
  JWMenuItem* selectedRow() const;

  std::weak_ptr<uikit::ViewController> defaultCenterWeak_;
  std::shared_ptr<uikit::ViewController> defaultCenter_;
  std::optional<uikit::IndexPath> selectedIndex_;
  std::shared_ptr<uikit::View> userInfoView_;
  std::shared_ptr<uikit::ImageView> userImageView_;
  std::shared_ptr<uikit::Label> userNameLabel_;
  std::shared_ptr<uikit::Label> userIDLabel_;
  std::shared_ptr<uikit::Button> settingButton_;
  std::shared_ptr<uikit::TableView> table_;
  std::shared_ptr<uikit::View> closingView_;
  std::array<std::vector<std::shared_ptr<JWMenuItem>>, 4> items_;
  std::array<std::shared_ptr<JWMenuHeaderView>, 3> headers_;
  bool showMiniAccount_ = false;
  std::shared_ptr<JWMiniAccountController> miniAccount_;
  std::shared_ptr<platform::HttpClient::Call> avatarCall_;
  double avatarTimeout_ = kAvatarTimeoutSeconds;
  std::vector<platform::ObserverToken> tokens_;
};
