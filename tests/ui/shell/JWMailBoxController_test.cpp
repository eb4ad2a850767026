// The notice mail box against the development broker's member API in
// process: the query, the order in which newer notices join the list, the
// cache per user, deletions that stay deleted, a second request that
// cancels the first, a failed connection, and stepping through the details.

#include "ui/shell/JWMailBoxController.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/JWFiles.h"
#include "tests/ui/shell/JWMemberTestSupport.h"
#include "ui/shell/JWShellScreens.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Window.h"

namespace shelltest {
namespace {

using nlohmann::json;

std::string mailNotice(int64_t created, const std::string& content) {
  return json{{"content", content}, {"created", created}}.dump();
}

class MailBoxTest : public MemberTest {
 protected:
  void SetUp() override {
    MemberTest::SetUp();
    registerShellScreens();
    for (int64_t user : {kUserID, kOtherUser})
      for (const auto& key : {JWMailBoxController::fileKeyForUser(user), JWMailBoxController::timelineKeyForUser(user)})
        std::filesystem::remove(JWFiles::dataFilePathForKey(key));
    members_.setNotices(kUserID, {mailNotice(300, "第三条<br>详情"), mailNotice(200, "第二条"), mailNotice(100, "第一条")});
  }
  void TearDown() override {
    window_.reset();
    MemberTest::TearDown();
  }
  // The mail box as the side menu opens it, shown until its first answer.
  JWMailBoxController& open() {
    window_ = std::make_shared<uikit::Window>(uikit::Screen::bounds());
    nav_ = std::dynamic_pointer_cast<uikit::NavigationController>(
        uikit::ScreenRegistry::instantiateViewControllerWithIdentifier("JWMailBoxController_nav"));
    if (!nav_) std::abort();
    window_->setRootViewController(nav_);
    window_->makeKeyAndVisible();
    advance(0.1);
    auto* box = dynamic_cast<JWMailBoxController*>(nav_->viewControllers().front().get());
    EXPECT_TRUE(box);
    EXPECT_TRUE(waitFor([&] { return !box->isLoading(); }));
    return *box;
  }
  void pullAndWait(JWMailBoxController& box) {
    box.pullNotice();
    EXPECT_TRUE(waitFor([&] { return !box.isLoading(); }));
  }
  static std::vector<std::string> contents(const std::vector<json>& notices) {
    std::vector<std::string> out;
    for (const auto& n : notices) out.push_back(jwnotice::shownContent(n));
    return out;
  }
  std::string lastQuery() const { return http_.received().back().rawQuery; }
  static std::string query(int64_t user, int64_t timeline) {
    return "user_id=" + std::to_string(user) + "&web_session_key=k%2By%2Fab%3D%3D&timeline=" +
           std::to_string(timeline) + "&page=0&num=0";
  }

  static constexpr int64_t kOtherUser = 880002;
  std::shared_ptr<uikit::Window> window_;
  std::shared_ptr<uikit::NavigationController> nav_;
};

TEST_F(MailBoxTest, NewerNoticesJoinAboveTheOlderAndTheListIsCachedPerUser) {
  auto& box = open();
  EXPECT_EQ(http_.received().back().path, devbroker::MemberService::kNoticePath);
  EXPECT_EQ(lastQuery(), query(kUserID, 0));
  EXPECT_EQ(contents(box.notices()), (std::vector<std::string>{"第三条", "第二条", "第一条"}));
  EXPECT_TRUE(box.activityView()->isHidden());
  // The row shows the content before "<br" and the time in Hong Kong.
  box.tableView()->layoutIfNeeded();
  auto* cell = dynamic_cast<JWMailBoxCell*>(box.tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->titleLabel()->text(), "第三条");
  EXPECT_EQ(cell->dateLabel()->text(), "1970/01/01 08:05:00");

  members_.setNotices(kUserID, {mailNotice(500, "第五条"), mailNotice(400, "第四条"), mailNotice(300, "第三条<br>详情"),
                                mailNotice(200, "第二条"), mailNotice(100, "第一条")});
  pullAndWait(box);
  EXPECT_EQ(lastQuery(), query(kUserID, 300));
  const std::vector<std::string> all{"第五条", "第四条", "第三条", "第二条", "第一条"};
  EXPECT_EQ(contents(box.notices()), all);
  auto cached = JWFiles::getArrayForKey(JWMailBoxController::fileKeyForUser(kUserID));
  ASSERT_TRUE(cached);
  EXPECT_EQ(contents(std::vector<json>(cached->begin(), cached->end())), all);

  // Another user starts from nothing, with a cache of their own.
  jwmember::setSessionSource([] { return jwmember::Session{kOtherUser, kSessionKey}; });
  members_.setNotices(kOtherUser, {mailNotice(150, "他人的通知")});
  pullAndWait(box);
  EXPECT_EQ(lastQuery(), query(kOtherUser, 0));
  EXPECT_EQ(contents(box.notices()), std::vector<std::string>{"他人的通知"});
  jwmember::setSessionSource([] { return jwmember::Session{kUserID, kSessionKey}; });
  pullAndWait(box);
  EXPECT_EQ(contents(box.notices()), all);
}

TEST_F(MailBoxTest, ADeletedNoticeStaysDeletedEvenTheNewest) {
  auto& box = open();
  box.tableView()->layoutIfNeeded();
  auto* cell = dynamic_cast<JWMailBoxCell*>(box.tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  cell->setDeleteButtonShown(true);
  tap(*cell->deleteButton());
  EXPECT_EQ(contents(box.notices()), (std::vector<std::string>{"第二条", "第一条"}));
  // Shown again: the time line is still the newest ever seen, so it does not come back.
  pullAndWait(box);
  EXPECT_EQ(lastQuery(), query(kUserID, 300));
  EXPECT_EQ(contents(box.notices()), (std::vector<std::string>{"第二条", "第一条"}));
  // Deleting everything keeps the time line too; a really newer notice still comes.
  box.deleteNoticeAtIndex(0);
  box.deleteNoticeAtIndex(0);
  EXPECT_TRUE(box.notices().empty());
  members_.setNotices(kUserID, {mailNotice(600, "第六条"), mailNotice(300, "第三条")});
  pullAndWait(box);
  EXPECT_EQ(lastQuery(), query(kUserID, 300));
  EXPECT_EQ(contents(box.notices()), std::vector<std::string>{"第六条"});
}

TEST_F(MailBoxTest, AnEmptyListShowsOnePlaceholderRowThatCannotBeOpenedOrDeleted) {
  members_.setNotices(kUserID, {});
  auto& box = open();
  EXPECT_EQ(lastQuery(), query(kUserID, 0));
  EXPECT_TRUE(box.notices().empty());
  box.tableView()->layoutIfNeeded();
  ASSERT_EQ(box.tableView()->numberOfRowsInSection(0), 1);
  auto* cell = dynamic_cast<JWMailBoxCell*>(box.tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->titleLabel()->text(), "您的系统通知还是空空的哦.");
  tap(*cell);
  advance(0.6);
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
  box.deleteNoticeAtIndex(0);
  EXPECT_TRUE(box.notices().empty());
}

TEST_F(MailBoxTest, ASecondRequestCancelsTheFirstAndBadAnswersAddNothing) {
  members_.setNotices(kUserID, {});
  auto& box = open();
  members_.setNotices(kUserID, {mailNotice(300, "第三条"), mailNotice(200, "第二条")});
  members_.setReplyDelay(std::chrono::milliseconds(300));
  const std::size_t before = http_.receivedCount();
  box.pullNotice();
  ASSERT_TRUE(http_.waitForReceived(before + 1, std::chrono::seconds(10)));
  // The first is at the broker, its answer held back: a pull now cancels it.
  box.pullNotice();
  ASSERT_TRUE(http_.waitForReceived(before + 2, std::chrono::seconds(10)));
  ASSERT_TRUE(waitFor([&] { return !box.isLoading(); }));
  // Both asked from time line 0; only the second answer joined the list.
  EXPECT_EQ(contents(box.notices()), (std::vector<std::string>{"第三条", "第二条"}));
  members_.setReplyDelay(std::chrono::milliseconds(0));

  using Fault = devbroker::MemberService::Fault;
  for (const Fault& fault : {Fault::notJson(), Fault::serverError(), Fault::noResult()}) {
    members_.failNext(devbroker::MemberService::kNoticePath, fault);
    pullAndWait(box);
    EXPECT_EQ(contents(box.notices()), (std::vector<std::string>{"第三条", "第二条"}));
    EXPECT_TRUE(box.activityView()->isHidden());
  }
  // A failed connection only stops the spinner: the list stays as cached.
  pointWebHostAt(closedHost());
  pullAndWait(box);
  EXPECT_EQ(contents(box.notices()), (std::vector<std::string>{"第三条", "第二条"}));
  EXPECT_TRUE(box.activityView()->isHidden());
}

TEST_F(MailBoxTest, APullDownAsksAgainASecondLater) {
  auto& box = open();
  members_.setNotices(kUserID, {mailNotice(400, "第四条"), mailNotice(300, "第三条<br>详情")});
  const std::size_t before = http_.receivedCount();
  // Down by 160 points of finger, held, let go.
  touches().touchBegan(1, {160, 150});
  for (int i = 1; i <= 12; ++i) {
    advance(1.0 / 60);
    touches().touchMoved(1, {160, 150 + 160.0 * i / 12});
  }
  advance(0.3);
  touches().touchMoved(1, {160, 310});
  touches().touchEnded(1, {160, 310});
  EXPECT_TRUE(box.reloading());
  EXPECT_EQ(box.refreshView()->state(), uikit::RefreshTableHeaderView::State::Loading);
  EXPECT_EQ(http_.receivedCount(), before) << "the request waits a second";
  advance(1.1);
  EXPECT_FALSE(box.reloading());
  ASSERT_TRUE(waitFor([&] { return !box.isLoading(); }));
  EXPECT_EQ(http_.receivedCount(), before + 1);
  EXPECT_EQ(lastQuery(), query(kUserID, 300));
  EXPECT_EQ(contents(box.notices()), (std::vector<std::string>{"第四条", "第三条", "第二条", "第一条"}));
}

TEST_F(MailBoxTest, TheDetailsStepThroughTheListWithButtonsAndSwipes) {
  auto& box = open();
  box.openNoticeAtIndex(1);
  advance(0.6);
  auto* details = dynamic_cast<JWMailDetailsController*>(nav_->topViewController());
  ASSERT_TRUE(details);
  advance(0.5);
  EXPECT_EQ(details->contentMessageLabel()->text(), "第二条");
  details->onNextButton();
  advance(0.5);
  EXPECT_EQ(details->contentMessageLabel()->text(), "第一条");
  EXPECT_TRUE(details->nextButton()->isHidden());
  details->onSwipGestureRecognizer(true);
  EXPECT_EQ(details->remindLabel()->text(), "已经是最早一个了");
  EXPECT_EQ(jwnotice::shownContent(details->currenNotice()), "第一条");
  details->onSwipGestureRecognizer(false);
  advance(0.5);
  EXPECT_EQ(details->contentMessageLabel()->text(), "第二条");
  EXPECT_EQ(details->remindLabel()->text(), "左(右)滑动可切换下(上)个");
  details->previousButton();
  advance(0.5);
  EXPECT_EQ(details->contentMessageLabel()->text(), "第三条") << "only the text before \"<br\"";
  EXPECT_TRUE(details->previousButtonView()->isHidden());
  EXPECT_FALSE(details->nextButton()->isHidden());
  details->onSwipGestureRecognizer(false);
  EXPECT_EQ(details->remindLabel()->text(), "已经是最新一个了");
  // The shake ends where it began.
  advance(0.5);
  EXPECT_EQ(details->remindLabel()->transform().tx, 0);
  EXPECT_EQ(details->dateLabel()->text(), "1970/01/01 08:05:00");
}

}  // namespace
}  // namespace shelltest
