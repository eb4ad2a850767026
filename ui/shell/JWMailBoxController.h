#pragma once

// The notice mail box: the broker's system notices for the logged-in user,
// newest first. The list is kept in a file per user and completed by a
// request ("get-notice") for the notices newer than the newest one seen,
// each time the screen comes into view or the list is pulled down. A tap
// opens a notice in the details screen, which steps to the newer or older
// one with buttons or swipes; a left swipe on a row offers to delete it.
// A row drags sideways in its own right: the table scrolls only up and down.
// A new request cancels the one in flight. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/HttpClient.h"
#include "platform/Timer.h"
#include "ui/kit/JWActivityIndicatorView.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/kit/JWTableViewCell.h"
#include "ui/shell/JWMemberWebAPI.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/RefreshTableHeaderView.h"
#include "ui/uikit/TableView.h"

// What the mail box reads of a notice, and what it keeps of one.
namespace jwnotice {
// The list kept for a user holds the newest this many notices.
inline constexpr std::size_t kMostKept = 200;
// What the details screen can show of a notice's text.
inline constexpr std::size_t kLongestContent = 1000;
inline constexpr std::size_t kLongestID = 64;

// The content up to the first "<br" (the whole of it without one).
std::string shownContent(const nlohmann::json& notice);
// "created" as Unix seconds (a number or a numeric text), 0 when unreadable.
int64_t created(const nlohmann::json& notice);
// "yyyy/MM/dd HH:mm:ss" in Hong Kong time.
std::string shownDate(int64_t unixSeconds);

// The notice as it is kept and shown: its "id" when it has one (a
// non-negative integer or a short text), its "created" as Unix seconds within
// the sane window around `now` (never milliseconds, never years ahead, since
// the newest one is the time line of every later request), and its
// "content", a text that is not empty, cut to kLongestContent characters.
// nullopt (with why) for a notice that fails any of these.
std::optional<nlohmann::json> keptNotice(const nlohmann::json& notice, int64_t now, std::string* why = nullptr);
// The notices worth keeping of a list, in its order: valid ones, each once
// (by "id", else by time and text), at most kMostKept; each one dropped is
// logged.
std::vector<nlohmann::json> keptList(const std::vector<nlohmann::json>& notices, int64_t now);
// The notices of a "get-notice" reply's body that are new to `kept`, in the
// reply's order (newest first); nullopt when the body is not a JSON object.
std::optional<std::vector<nlohmann::json>> receivedNotices(std::string_view body, const std::vector<nlohmann::json>& kept,
                                                           int64_t now);
}  // namespace jwnotice

class JWMailBoxController;

class JWMailBoxCell : public JWAnoleTableViewCellNoSeparator {
 public:
  static constexpr const char* kReuseIdentifier = "JWMailBoxCell";
  JWMailBoxCell();

  const nlohmann::json& notice() const { return notice_; }
  void setNotice(const nlohmann::json& notice);
  int64_t timeIntervalString() const { return created_; }
  bool isExpanded() const { return false; }

  uikit::Label* titleLabel() const { return titleLabel_.get(); }
  uikit::Label* dateLabel() const { return dateLabel_.get(); }
  uikit::View* headerView() const { return headerView_.get(); }
  // Shown by a left swipe on the row; hidden again by a right one, or when
  // the row is reused.
  uikit::Button* deleteButton() const { return deleteButton_.get(); }
  bool isDeleteButtonShown() const { return !deleteButton_->isHidden(); }
  void setDeleteButtonShown(bool shown);
  // Told of a sideways drag on the row, at any speed, once it has gone
  // kSwipeDistance: true to the left, false to the right. A row without one
  // (the placeholder) leaves every drag to the table.
  static constexpr double kSwipeDistance = 30;
  void setSwipeHandler(std::function<void(bool left)> handler) { swipeHandler_ = std::move(handler); }

  void layoutSubviews() override;

 private:
  nlohmann::json notice_;
  int64_t created_ = 0;
  std::shared_ptr<uikit::View> headerView_;
  std::shared_ptr<uikit::Label> titleLabel_;
  std::shared_ptr<uikit::Label> dateLabel_;
  std::shared_ptr<uikit::Button> deleteButton_;
  std::function<void(bool left)> swipeHandler_;
  bool swipeTold_ = false;  // the drag under way has been told already
};

class JWMailBoxController : public JWBaseViewController,
                            private uikit::TableViewDataSource,
                            private uikit::TableViewDelegate,
                            private uikit::RefreshTableHeaderDelegate {
 public:
  static constexpr double kRowHeight = 86;
  static constexpr double kPullDelay = 1.0;

  JWMailBoxController();
  ~JWMailBoxController() override;

  // The cache key of a user's list, "<userID>_notices".
  static std::string fileKeyForUser(int64_t userID);
  // The key of the newest "created" seen by a user, kept apart from the list.
  static std::string timelineKeyForUser(int64_t userID);

  // Where the box reads the user's session; by default the engine's.
  void setSession(jwmember::SessionSource source) { session_ = std::move(source); }

  void pullNotice();
  void stopActivityView();
  // Swipe-to-delete: removes the row's notice and writes the list.
  void deleteNoticeAtIndex(int row);
  // The row's details screen (nothing for the placeholder row).
  void openNoticeAtIndex(int row);

  const std::vector<nlohmann::json>& notices() const { return notices_; }
  const std::string& fileKey() const { return fileKey_; }
  bool isLoading() const { return call_ != nullptr; }
  bool requestFailed() const { return requestFailed_; }
  bool reloading() const { return reloading_; }
  uikit::TableView* tableView() const { return tableView_.get(); }
  JWActivityIndicatorView* activityView() const { return activityView_.get(); }
  uikit::RefreshTableHeaderView* refreshView() const { return refreshView_.get(); }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  void handleReply(const platform::HttpClient::Result& result, const std::string& url, int64_t userID);
  // The newest time of the kept list and of the time line kept apart.
  static int64_t timelineOf(const std::vector<nlohmann::json>& notices, int64_t userID, int64_t now);
  void writeCache(int64_t userID);
  // The row's 删除 shown (hiding any other row's) or hidden.
  void showDeleteButton(JWMailBoxCell& cell, bool shown);
  // Hides every row's 删除; true when one was shown.
  bool hideDeleteButtons();

  // TableViewDataSource / TableViewDelegate
  int numberOfRowsInSection(uikit::TableView& table, int section) override;
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override;
  double heightForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override;
  void didSelectRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override;
  void scrollViewDidScroll(uikit::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(uikit::ScrollView& scrollView, bool willDecelerate) override;
  // RefreshTableHeaderDelegate
  void refreshTableHeaderDidTriggerRefresh(uikit::RefreshTableHeaderView& header) override;
  bool refreshTableHeaderDataSourceIsLoading(uikit::RefreshTableHeaderView& header) override;
  std::optional<platform::Clock::WallTime> refreshTableHeaderDataSourceLastUpdated(
      uikit::RefreshTableHeaderView& header) override;

  jwmember::SessionSource session_ = jwmember::engineSession;
  std::vector<nlohmann::json> notices_;
  std::string fileKey_;
  bool reloading_ = false;
  // The latest request failed (the empty list then says so, not "empty").
  bool requestFailed_ = false;
  std::shared_ptr<platform::HttpClient::Call> call_;
  platform::Timer pullTimer_;
  std::shared_ptr<uikit::TableView> tableView_;
  std::shared_ptr<JWActivityIndicatorView> activityView_;
  std::shared_ptr<uikit::RefreshTableHeaderView> refreshView_;
};

// One notice at a time, stepping through the list it was given.
class JWMailDetailsController : public JWBaseViewController {
 public:
  static constexpr double kShakeStep = 0.1;

  JWMailDetailsController();

  const std::vector<nlohmann::json>& allNotices() const { return allNotices_; }
  void setAllNotices(std::vector<nlohmann::json> notices) { allNotices_ = std::move(notices); }
  const nlohmann::json& currenNotice() const { return currenNotice_; }
  void setCurrenNotice(const nlohmann::json& notice);
  void resetMessageAndLabels();
  void onNextButton();
  void previousButton();
  // A right swipe goes to the newer notice, a left one to the older.
  void onSwipGestureRecognizer(bool left);
  void reminLabelAnimation();

  uikit::Label* contentMessageLabel() const { return contentMessageLabel_.get(); }
  uikit::Label* dateLabel() const { return dateLabel_.get(); }
  uikit::Label* remindLabel() const { return remindLabel_.get(); }
  uikit::View* bottomView() const { return bottomView_.get(); }
  uikit::Button* previousButtonView() const { return previousButton_.get(); }
  uikit::Button* nextButton() const { return nextButton_.get(); }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  int currentIndex() const;

  std::vector<nlohmann::json> allNotices_;
  nlohmann::json currenNotice_;
  std::shared_ptr<uikit::Label> contentMessageLabel_, dateLabel_, remindLabel_;
  std::shared_ptr<uikit::View> bottomView_;
  std::shared_ptr<uikit::Button> previousButton_, nextButton_;
};
