// The notice mail box against the development broker's member API in
// process: the query, the order in which newer notices join the list, the
// cache per user, deletions that stay deleted, a second request that
// cancels the first, a failed connection, and stepping through the details.

#include "ui/shell/JWMailBoxController.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/JWFiles.h"
#include "tests/ui/shell/JWMemberTestSupport.h"
#include "tests/ui/support/HostDriver.h"
#include "ui/shell/JWShellScreens.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Window.h"

namespace shelltest {
namespace {

using nlohmann::json;

// Notices are dated from here on (in 2020, before the test clock's start):
// a notice dated outside the sane window around now is dropped.
constexpr int64_t kNoticeEpoch = 1600000000;

// `created` is an offset in seconds, so 300 becomes 1600000300. The result is JSON as text, the
// form setNotices takes, and it carries no id; tests that need ids or broken fields build their
// answers with noticeListBody instead.
std::string mailNotice(int64_t created, const std::string& content) {
  return json{{"content", content}, {"created", kNoticeEpoch + created}}.dump();
}

// Each test gets a fresh fixture: SetUp clears the stored files and gives the broker three
// notices, open() shows the box, and the tests compare what the box lists with what the broker was
// asked and what the files hold.
class MailBoxTest : public MemberTest {
 protected:
  // The base comes first because it starts the HTTP server and points the web host at it. The
  // screens must be registered before open() asks the registry for one by name.
  void SetUp() override {
    MemberTest::SetUp();
    registerShellScreens();
    // The list and the time line are files that outlive a controller. Left over from another test,
    // they would turn the first query's time line from 0 into something else and add rows nobody
    // expects.
    for (int64_t user : {kUserID, kOtherUser})
      for (const auto& key : {JWMailBoxController::fileKeyForUser(user), JWMailBoxController::timelineKeyForUser(user)})
        std::filesystem::remove(JWFiles::dataFilePathForKey(key));
    members_.setNotices(kUserID, {mailNotice(300, "第三条<br>详情"), mailNotice(200, "第二条"), mailNotice(100, "第一条")});
  }
  void TearDown() override {
    // The window is released while the broker's server still runs, since the base stops the
    // server. nav_ keeps its controllers until the fixture itself is destroyed.
    window_.reset();
    MemberTest::TearDown();
  }
  // The mail box as the side menu opens it, shown until its first answer.
  JWMailBoxController& open() {
    window_ = std::make_shared<uikit::Window>(uikit::Screen::bounds());
    nav_ = std::dynamic_pointer_cast<uikit::NavigationController>(
        uikit::ScreenRegistry::instantiateViewControllerWithIdentifier("JWMailBoxController_nav"));
    // ASSERT_TRUE cannot be used in a function that returns a value, and there is no box to return
    // a reference to, so a missing screen ends the process.
    if (!nav_) std::abort();
    auto* box = dynamic_cast<JWMailBoxController*>(nav_->viewControllers().front().get());
    if (!box) std::abort();
    // The session must be in place before the window appears: showing the box sends the first
    // request without any pull, and that request already carries the user's id and key.
    box->setSession(sessionOf());
    window_->setRootViewController(nav_);
    window_->makeKeyAndVisible();
    // Time has to pass before the wait. If loading had not begun yet, isLoading() would still be
    // false and the wait would end at once.
    advance(0.1);
    EXPECT_TRUE(waitFor([&] { return !box->isLoading(); }));
    // The reference lives as long as nav_ holds the controller. A second open() in the same test
    // replaces nav_, so the earlier reference must not be used after it.
    return *box;
  }
  // Calls the request directly, without the one-second delay of the pull gesture. The wait follows
  // at once, so it depends on isLoading() being true by the time pullNotice() returns.
  void pullAndWait(JWMailBoxController& box) {
    box.pullNotice();
    EXPECT_TRUE(waitFor([&] { return !box.isLoading(); }));
  }
  // Compares lists by their shown text, in list order: "第三条<br>详情" counts as "第三条". Differences in
  // other fields do not show up here.
  static std::vector<std::string> contents(const std::vector<json>& notices) {
    std::vector<std::string> out;
    for (const auto& n : notices) out.push_back(jwnotice::shownContent(n));
    return out;
  }
  // The query as it came over the wire, still percent-encoded. At least one request must have been
  // received, which open() sees to.
  std::string lastQuery() const { return http_.received().back().rawQuery; }
  // The key "k+y/ab==" is expected escaped, as k%2By%2Fab%3D%3D. A time line of 0 means nothing
  // seen yet and stays 0; another value is an offset like mailNotice's, so 300 is expected as
  // 1600000300.
  static std::string query(int64_t user, int64_t timeline) {
    return "user_id=" + std::to_string(user) + "&web_session_key=k%2By%2Fab%3D%3D&timeline=" +
           std::to_string(timeline == 0 ? 0 : kNoticeEpoch + timeline) + "&page=0&num=0";
  }

  // Differs from kUserID so that the two users get different file keys; SetUp clears the files of
  // both.
  static constexpr int64_t kOtherUser = 880002;
  // Tests that act out a new start reset this and call open() again; the stored files stay, as
  // SetUp does not run in between.
  std::shared_ptr<uikit::Window> window_;
  std::shared_ptr<uikit::NavigationController> nav_;
};

// Follows one box through a first load, a pull with newer notices, and a switch to another user
// and back, checking query, list and file along the way.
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
  // The newest notice is at 1600000300, which is 12:31:40 UTC on 13 September 2020; eight hours
  // more give 20:31:40.
  EXPECT_EQ(cell->dateLabel()->text(), "2020/09/13 20:31:40");

  // Three of these five are already in the list. The expected result has each one once, with 500
  // and 400 above the 300 that was on top.
  members_.setNotices(kUserID, {mailNotice(500, "第五条"), mailNotice(400, "第四条"), mailNotice(300, "第三条<br>详情"),
                                mailNotice(200, "第二条"), mailNotice(100, "第一条")});
  pullAndWait(box);
  // The time line sent is the newest time seen so far, 300, and not 0 again.
  EXPECT_EQ(lastQuery(), query(kUserID, 300));
  const std::vector<std::string> all{"第五条", "第四条", "第三条", "第二条", "第一条"};
  EXPECT_EQ(contents(box.notices()), all);
  // Reads the file itself, to show that the merged list was stored and not just kept in memory.
  auto cached = JWFiles::getArrayForKey(JWMailBoxController::fileKeyForUser(kUserID));
  ASSERT_TRUE(cached);
  EXPECT_EQ(contents(std::vector<json>(cached->begin(), cached->end())), all);

  // Another user starts from nothing, with a cache of their own.
  box.setSession(sessionOf(kOtherUser));
  // The other user's notice, at 150, is older than the first user's time line of 500. It arrives
  // because the query starts from this user's own time line, 0.
  members_.setNotices(kOtherUser, {mailNotice(150, "他人的通知")});
  pullAndWait(box);
  EXPECT_EQ(lastQuery(), query(kOtherUser, 0));
  EXPECT_EQ(contents(box.notices()), std::vector<std::string>{"他人的通知"});
  box.setSession(sessionOf());
  pullAndWait(box);
  // The five notices come back from the first user's file: the broker has nothing newer than 500
  // for them.
  EXPECT_EQ(contents(box.notices()), all);
}

// Deletion must not move the time line back. If it followed the newest notice left in the list,
// the next pull would ask from 200 and bring the deleted 300 back.
TEST_F(MailBoxTest, ADeletedNoticeStaysDeletedEvenTheNewest) {
  auto& box = open();
  box.tableView()->layoutIfNeeded();
  auto* cell = dynamic_cast<JWMailBoxCell*>(box.tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  // Shows the button directly, since the drag that reveals it has a test of its own further down.
  cell->setDeleteButtonShown(true);
  tap(*cell->deleteButton());
  EXPECT_EQ(contents(box.notices()), (std::vector<std::string>{"第二条", "第一条"}));
  // Shown again: the time line is still the newest ever seen, so it does not come back.
  pullAndWait(box);
  EXPECT_EQ(lastQuery(), query(kUserID, 300));
  EXPECT_EQ(contents(box.notices()), (std::vector<std::string>{"第二条", "第一条"}));
  // Deleting everything keeps the time line too; a really newer notice still comes.
  box.deleteNoticeAtIndex(0);
  // Index 0 twice is right: after the first deletion "第一条" moves up from index 1 to index 0.
  box.deleteNoticeAtIndex(0);
  EXPECT_TRUE(box.notices().empty());
  // The broker offers 600 and also 300, the deleted notice whose time is the time line itself.
  // Just 600 may join.
  members_.setNotices(kUserID, {mailNotice(600, "第六条"), mailNotice(300, "第三条")});
  pullAndWait(box);
  EXPECT_EQ(lastQuery(), query(kUserID, 300));
  EXPECT_EQ(contents(box.notices()), std::vector<std::string>{"第六条"});
}

// A mouse drag on the window, as the desktop sends it: a press, `steps`
// moves spread over `seconds`, a release.
void mailBoxDrag(uitest::HostDriver& host, const std::function<void(double)>& advance, uikit::Point from,
                 uikit::Point to, double seconds, int steps) {
  // Builds the event with both the position inside the widget and the matching global one, and
  // sendEvent delivers it before returning, so the steps of a drag stay in order.
  auto send = [&](QEvent::Type type, uikit::Point at) {
    const QPointF p(at.x, at.y);
    // Qt's convention for mouse events: `button` is the one that changed, so a move has none,
    // while `buttons` is what is still held, so a release has none left.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, p, host.widget().mapToGlobal(p), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&host.widget(), &event);
  };
  host.picture();
  send(QEvent::MouseButtonPress, from);
  // Time passes before each move, so the box sees a real speed. The flick from x 280 to 150 in 2
  // steps over 0.08 s moves to 215 after 0.04 s and to 150 after 0.08 s. The last move lands on
  // `to`, so the release adds no distance.
  for (int i = 1; i <= steps; ++i) {
    advance(seconds / steps);
    send(QEvent::MouseMove, {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
  }
  send(QEvent::MouseButtonRelease, to);
}

// The rows and the table compete for the same drag: sideways must go to the row, up and down to
// the table, whatever the speed.
TEST_F(MailBoxTest, ASidewaysDragOnARowOffersDeleteAtAnySpeedAndTheTableStillScrolls) {
  auto& box = open();
  uitest::HostDriver host;
  auto* table = box.tableView();
  table->layoutIfNeeded();
  const auto advanceBy = [this](double s) { advance(s, 1.0 / 120); };
  // Gives window coordinates, as the host's events need. The row's position is worked out at each
  // call, so it follows the table if it has scrolled.
  auto rowPoint = [&](int row, double x) {
    return table->convertPointToView({x, table->rectForRowAtIndexPath({0, row}).midY()}, nullptr);
  };
  auto rowCell = [&](int row) { return dynamic_cast<JWMailBoxCell*>(table->cellForRowAtIndexPath({0, row})); };
  struct Speed {
    const char* what;
    double seconds;
    int steps;
  };
  // The same 130 points at about 1625, 325 and 52 points per second, so that recognition cannot
  // depend on a fast swipe or on a slow one.
  for (const Speed& speed : {Speed{"a flick", 0.08, 2}, Speed{"a stroke", 0.4, 10}, Speed{"a slow drag", 2.5, 40}}) {
    SCOPED_TRACE(speed.what);
    // Row 1 is still offering delete when row 2 is dragged. The loop over all three rows therefore
    // also checks that a new offer takes back the one before it.
    for (int row : {1, 2}) {
      const uikit::Point offset = table->contentOffset();
      mailBoxDrag(host, advanceBy, rowPoint(row, 280), rowPoint(row, 150), speed.seconds, speed.steps);
      advance(0.5);
      for (int other = 0; other < 3; ++other) {
        ASSERT_TRUE(rowCell(other));
        EXPECT_EQ(rowCell(other)->isDeleteButtonShown(), other == row) << "row " << other;
      }
      EXPECT_EQ(table->contentOffset(), offset) << "the table did not move";
      EXPECT_EQ(nav_->viewControllers().size(), 1u) << "no notice opened";
    }
    // A drag back to the right takes the offer back.
    mailBoxDrag(host, advanceBy, rowPoint(2, 150), rowPoint(2, 280), speed.seconds, speed.steps);
    advance(0.5);
    EXPECT_FALSE(rowCell(2)->isDeleteButtonShown());
  }
  // Up and down is still the table's: a pull past the top starts a refresh.
  mailBoxDrag(host, advanceBy, rowPoint(0, 160), {160, rowPoint(0, 160).y + 160}, 0.5, 12);
  // The drag went 160 points straight down from the first row, far enough past the top for the
  // refresh to begin on release.
  EXPECT_TRUE(box.reloading());
  // The request goes out a second after the release, so waiting on isLoading() before that second
  // has passed would end too early.
  advance(1.1);
  ASSERT_TRUE(waitFor([&] { return !box.isLoading(); }));
  // The offer taken up: the notice the broker sent second goes, the others stay.
  const auto sent = contents(box.notices());
  // The texts are read from the box after the refresh; three are needed because sent[0], sent[1]
  // and sent[2] are used below.
  ASSERT_EQ(sent.size(), 3u);
  mailBoxDrag(host, advanceBy, rowPoint(1, 280), rowPoint(1, 150), 0.3, 6);
  advance(0.5);
  ASSERT_TRUE(rowCell(1)->isDeleteButtonShown());
  // Goes through the host's window like the drag did, so the button has to be hit where it is
  // really drawn.
  host.tap(uitest::centreOnScreen(*rowCell(1)->deleteButton()));
  advance(0.5);
  const std::vector<std::string> left{sent[0], sent[2]};
  EXPECT_EQ(contents(box.notices()), left);
  auto cached = JWFiles::getArrayForKey(JWMailBoxController::fileKeyForUser(kUserID));
  ASSERT_TRUE(cached);
  // The deletion must reach the file as well, or the notice would return with the next start.
  EXPECT_EQ(contents(std::vector<json>(cached->begin(), cached->end())), left);
}

// With no notices the table still has one row, for a message. Row count and notice count differ
// here, so code that turns a row into an index has to check that a notice exists.
TEST_F(MailBoxTest, AnEmptyListShowsOnePlaceholderRowThatCannotBeOpenedOrDeleted) {
  // Must come before open(), which sends the first request; otherwise SetUp's three notices would
  // arrive.
  members_.setNotices(kUserID, {});
  auto& box = open();
  EXPECT_EQ(lastQuery(), query(kUserID, 0));
  EXPECT_TRUE(box.notices().empty());
  box.tableView()->layoutIfNeeded();
  ASSERT_EQ(box.tableView()->numberOfRowsInSection(0), 1);
  auto* cell = dynamic_cast<JWMailBoxCell*>(box.tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->titleLabel()->text(), "您的系统通知还是空空的哦.");
  // The 0.6 seconds leave room for a details screen to slide in, so that a wrong push would be
  // counted.
  tap(*cell);
  advance(0.6);
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
  // Index 0 is out of range in an empty list, and the call must leave the list as it is.
  box.deleteNoticeAtIndex(0);
  EXPECT_TRUE(box.notices().empty());
}

// The list may change through the latest request's good answer and nothing else: a cancelled
// request, a bad answer and a refused connection all leave it alone.
TEST_F(MailBoxTest, ASecondRequestCancelsTheFirstAndBadAnswersAddNothing) {
  members_.setNotices(kUserID, {});
  auto& box = open();
  members_.setNotices(kUserID, {mailNotice(300, "第三条"), mailNotice(200, "第二条")});
  members_.setReplyDelay(std::chrono::milliseconds(300));
  const std::size_t before = http_.receivedCount();
  box.pullNotice();
  // Waiting until the broker has the first request makes sure it is really under way. Cancelled
  // earlier, it might not be sent at all, and the count would not reach before + 2.
  ASSERT_TRUE(http_.waitForReceived(before + 1, std::chrono::seconds(10)));
  // The first is at the broker, its answer held back: a pull now cancels it.
  box.pullNotice();
  ASSERT_TRUE(http_.waitForReceived(before + 2, std::chrono::seconds(10)));
  ASSERT_TRUE(waitFor([&] { return !box.isLoading(); }));
  // Both asked from time line 0; only the second answer joined the list.
  EXPECT_EQ(contents(box.notices()), (std::vector<std::string>{"第三条", "第二条"}));
  members_.setReplyDelay(std::chrono::milliseconds(0));

  using Fault = devbroker::MemberService::Fault;
  // failNext spoils one answer, so each fault is set again just before its pull. The list and the
  // hidden spinner are checked after each, because a fault must neither empty the list nor leave
  // the box loading.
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

// The gesture and the request are two steps: letting go starts the refresh header, and the request
// follows a second later.
TEST_F(MailBoxTest, APullDownAsksAgainASecondLater) {
  auto& box = open();
  members_.setNotices(kUserID, {mailNotice(400, "第四条"), mailNotice(300, "第三条<br>详情")});
  const std::size_t before = http_.receivedCount();
  // Down by 160 points of finger, held, let go.
  touches().touchBegan(1, {160, 150});
  // Twelve moves of 13.3 points, one every sixtieth of a second, take the finger from y 150 to
  // 310.
  for (int i = 1; i <= 12; ++i) {
    advance(1.0 / 60);
    touches().touchMoved(1, {160, 150 + 160.0 * i / 12});
  }
  advance(0.3);
  // After the pause the finger reports the same point again, so it is let go at rest and not in
  // the middle of a throw.
  touches().touchMoved(1, {160, 310});
  touches().touchEnded(1, {160, 310});
  EXPECT_TRUE(box.reloading());
  EXPECT_EQ(box.refreshView()->state(), uikit::RefreshTableHeaderView::State::Loading);
  EXPECT_EQ(http_.receivedCount(), before) << "the request waits a second";
  advance(1.1);
  // The header is done once the request goes out, while the answer may still be on its way; that
  // is why isLoading() is waited for separately.
  EXPECT_FALSE(box.reloading());
  ASSERT_TRUE(waitFor([&] { return !box.isLoading(); }));
  // One pull, one request: the release and the timer must not each send one.
  EXPECT_EQ(http_.receivedCount(), before + 1);
  EXPECT_EQ(lastQuery(), query(kUserID, 300));
  // The 300 is both in the list and in the broker's notices, and still appears once.
  EXPECT_EQ(contents(box.notices()), (std::vector<std::string>{"第四条", "第三条", "第二条", "第一条"}));
}

// Opened and stepped by taps, the details show each notice's text on the
// window's picture.
TEST_F(MailBoxTest, TheDetailsStepThroughTheListWithButtonsAndSwipes) {
  // The list runs from newest to oldest, so "next" means older and "previous" means newer. The
  // test opens the middle notice, walks to each end, and tries to go one further.
  auto& box = open();
  uitest::HostDriver host;
  host.picture();
  auto* table = box.tableView();
  table->layoutIfNeeded();
  host.tap(table->convertPointToView({160, table->rectForRowAtIndexPath({0, 1}).midY()}, nullptr));
  advance(0.6);
  auto* details = dynamic_cast<JWMailDetailsController*>(nav_->topViewController());
  ASSERT_TRUE(details);
  advance(0.5);
  // Counts light pixels, each channel above 150, inside the label's rectangle in the window's
  // picture. This catches a label that holds the right text but is not drawn, which comparing
  // text() would miss.
  const auto textPixels = [&] {
    const QImage shot = host.picture();
    const uikit::Label& label = *details->contentMessageLabel();
    const uikit::Point o = label.convertPointToView({0, 0}, nullptr);
    int n = 0;
    for (int y = int(o.y); y < int(o.y + label.bounds().height()); ++y)
      for (int x = int(o.x); x < int(o.x + label.bounds().width()); ++x) {
        const QRgb p = shot.pixel(x, y);
        n += qRed(p) > 150 && qGreen(p) > 150 && qBlue(p) > 150;
      }
    return n;
  };
  EXPECT_EQ(details->contentMessageLabel()->text(), "第二条");
  EXPECT_GT(textPixels(), 40) << "the body of the notice";
  host.tap(uitest::centreOnScreen(*details->nextButton()));
  advance(0.5);
  EXPECT_EQ(details->contentMessageLabel()->text(), "第一条");
  EXPECT_GT(textPixels(), 40) << "the next notice's body";
  EXPECT_TRUE(details->nextButton()->isHidden());
  // true steps to the next, older notice. At the last one just the hint changes; the notice shown
  // stays.
  details->onSwipGestureRecognizer(true);
  EXPECT_EQ(details->remindLabel()->text(), "已经是最早一个了");
  EXPECT_EQ(jwnotice::shownContent(details->currenNotice()), "第一条");
  details->onSwipGestureRecognizer(false);
  advance(0.5);
  EXPECT_EQ(details->contentMessageLabel()->text(), "第二条");
  // A step that succeeds puts the normal hint back in place of the one about the end of the list.
  EXPECT_EQ(details->remindLabel()->text(), "左(右)滑动可切换下(上)个");
  details->previousButton();
  advance(0.5);
  EXPECT_EQ(details->contentMessageLabel()->text(), "第三条") << "only the text before \"<br\"";
  // previousButton() is the action and previousButtonView() the button itself, while nextButton()
  // returns its button. At the newest notice the first is hidden and the other is back.
  EXPECT_TRUE(details->previousButtonView()->isHidden());
  EXPECT_FALSE(details->nextButton()->isHidden());
  details->onSwipGestureRecognizer(false);
  EXPECT_EQ(details->remindLabel()->text(), "已经是最新一个了");
  // The shake ends where it began.
  advance(0.5);
  EXPECT_EQ(details->remindLabel()->transform().tx, 0);
  EXPECT_EQ(details->dateLabel()->text(), "2020/09/13 20:31:40");
}

// ---- answers that are bad, and what an earlier run stored

std::string noticeListBody(const std::vector<json>& notices) {
  // A whole answer with result 0, for use with Fault::body. Here the notices are JSON values,
  // unlike the texts given to setNotices, so a test can send fields of the wrong type.
  return json{{"result", 0}, {"notice_list", notices}}.dump();
}

// A time line too far ahead would hide all real notices from then on, since requests ask for what
// is newer. Times out of range must therefore be dropped before the newest is picked.
TEST_F(MailBoxTest, TimesInMillisecondsOrYearsAheadNeverBecomeTheTimeLine) {
  members_.setNotices(kUserID, {});
  auto& box = open();
  using Fault = devbroker::MemberService::Fault;
  // The first time is 1600000400000, seconds multiplied by 1000; the second is the largest signed
  // 32-bit value, in January 2038. Just the third lies in the accepted window.
  members_.failNext(devbroker::MemberService::kNoticePath,
                    Fault::body(noticeListBody({{{"id", 1}, {"created", (kNoticeEpoch + 400) * 1000}, {"content", "毫秒"}},
                                                {{"id", 2}, {"created", 2147483647}, {"content", "二〇三八"}},
                                                {{"id", 3}, {"created", kNoticeEpoch + 200}, {"content", "真的"}}})));
  pullAndWait(box);
  EXPECT_EQ(contents(box.notices()), std::vector<std::string>{"真的"});
  // The next request, and the next start's, ask after the good one.
  members_.setNotices(kUserID, {mailNotice(300, "新的"), mailNotice(200, "真的")});
  pullAndWait(box);
  // 200 is the time of the one notice that passed, so neither dropped time was taken over.
  EXPECT_EQ(lastQuery(), query(kUserID, 200));
  EXPECT_EQ(contents(box.notices()), (std::vector<std::string>{"新的", "真的"}));
  // Acts out a new start: open() builds a new controller, which finds the files the first one
  // wrote. `box` is not used after this.
  window_.reset();
  auto& again = open();
  EXPECT_EQ(lastQuery(), query(kUserID, 300));
  EXPECT_EQ(contents(again.notices()), (std::vector<std::string>{"新的", "真的"}));
}

TEST_F(MailBoxTest, BrokenNoticesAreDroppedAndNoticesSentAgainAreKeptOnce) {
  members_.setNotices(kUserID, {});
  auto& box = open();
  using Fault = devbroker::MemberService::Fault;
  // Three good notices, then entries that each break a rule: null fields, a time that is text, a
  // negative id, an id of 2^63 (one more than a signed 64-bit integer holds), a negative time,
  // empty content, content that is a list, and an entry that is no object.
  const std::string body = noticeListBody({
      {{"id", 10}, {"created", kNoticeEpoch + 300}, {"content", "三"}},
      {{"id", 11}, {"created", kNoticeEpoch + 200}, {"content", "二"}},
      {{"id", 12}, {"created", kNoticeEpoch + 100}, {"content", "一"}},
      {{"id", nullptr}, {"created", nullptr}, {"content", nullptr}},
      {{"id", 13}, {"created", "NaN"}, {"content", "非数"}},
      {{"id", -5}, {"created", kNoticeEpoch + 50}, {"content", "负的"}},
      {{"id", 9223372036854775808ull}, {"created", kNoticeEpoch + 50}, {"content", "二的六十三次方"}},
      {{"id", 14}, {"created", -1}, {"content", "负时间"}},
      {{"id", 15}, {"created", kNoticeEpoch + 60}, {"content", ""}},
      {{"id", 16}, {"created", kNoticeEpoch + 60}, {"content", json::array({"x"})}},
      json::array({1, 2}),
  });
  // A server that ignores the time line sends the same answer at every visit.
  for (int visit = 0; visit < 5; ++visit) {
    // The fault lasts for one request, so it is set again for each visit.
    members_.failNext(devbroker::MemberService::kNoticePath, Fault::body(body));
    pullAndWait(box);
    EXPECT_EQ(contents(box.notices()), (std::vector<std::string>{"三", "二", "一"})) << "visit " << visit;
  }
  auto cached = JWFiles::getArrayForKey(JWMailBoxController::fileKeyForUser(kUserID));
  ASSERT_TRUE(cached);
  // The file must not grow either: five visits with three good notices each still leave 3 entries,
  // not 15.
  EXPECT_EQ(cached->size(), 3u);
}

// Checks on incoming answers are not enough, because the files may hold entries stored without
// them. Loading has to apply the same rules to the list and to the time line.
TEST_F(MailBoxTest, AListAnEarlierRunStoredUncheckedIsCleanedAtTheNextStart) {
  // What an earlier version kept: blank entries, a time in milliseconds, a
  // time in 2038 that became the time line, the same notice twice, a text
  // of 400,000 characters.
  const std::string huge(400000, 'x');
  // Written before open(), so the box's first load reads it. Of the seven entries the two bad
  // times and the two blank ones go, and the repeated one counts once, which leaves "二" and the
  // long text.
  ASSERT_TRUE(JWFiles::setArray(json::array({json{{"content", "远未来"}, {"created", 2147483647}},
                                             json{{"content", "毫秒"}, {"created", (kNoticeEpoch + 250) * 1000}},
                                             json::object(),
                                             json{{"content", nullptr}, {"created", nullptr}},
                                             json{{"id", 1}, {"content", "二"}, {"created", kNoticeEpoch + 200}},
                                             json{{"id", 1}, {"content", "二"}, {"created", kNoticeEpoch + 200}},
                                             json{{"id", 2}, {"content", huge}, {"created", kNoticeEpoch + 100}}}),
                                JWMailBoxController::fileKeyForUser(kUserID)));
  // The stored time line is out of range too. Used as it stands, it would ask for notices after
  // 2038.
  ASSERT_TRUE(JWFiles::setDic(json{{"created", 2147483647}}, JWMailBoxController::timelineKeyForUser(kUserID)));
  members_.setNotices(kUserID, {mailNotice(300, "新的"), mailNotice(200, "二")});
  auto& box = open();
  EXPECT_EQ(lastQuery(), query(kUserID, 200)) << "the newest notice that passes, not 2038";
  // Two cleaned entries from the file and the new one at 300 from the broker.
  ASSERT_EQ(box.notices().size(), 3u);
  EXPECT_EQ(jwnotice::shownContent(box.notices()[0]), "新的");
  EXPECT_EQ(jwnotice::shownContent(box.notices()[1]), "二");
  EXPECT_EQ(jwnotice::shownContent(box.notices()[2]).size(), jwnotice::kLongestContent);
  auto cached = JWFiles::getArrayForKey(JWMailBoxController::fileKeyForUser(kUserID));
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->size(), 3u);
  auto timeline = JWFiles::getDicForKey(JWMailBoxController::timelineKeyForUser(kUserID));
  ASSERT_TRUE(timeline);
  // The 2038 value has been replaced in the file as well, so the next start begins from 300.
  EXPECT_EQ((*timeline)["created"], kNoticeEpoch + 300);
}

// Both limits are tried in one answer: 300 notices, the newest of them with a text of 400,000
// characters.
TEST_F(MailBoxTest, LongTextsAreCutAndTheListKeepsTheNewestTwoHundred) {
  members_.setNotices(kUserID, {});
  auto& box = open();
  std::vector<json> many;
  for (int i = 300; i >= 1; --i)
    many.push_back({{"id", i}, {"created", kNoticeEpoch + i}, {"content", i == 300 ? std::string(400000, 'y') : "n"}});
  members_.failNext(devbroker::MemberService::kNoticePath,
                    devbroker::MemberService::Fault::body(noticeListBody(many)));
  pullAndWait(box);
  ASSERT_EQ(box.notices().size(), jwnotice::kMostKept);
  EXPECT_EQ(jwnotice::created(box.notices().front()), kNoticeEpoch + 300);
  // Of the times 300 down to 1 the newest 200 stay, so the oldest one kept is 300 - 200 + 1 = 101.
  EXPECT_EQ(jwnotice::created(box.notices().back()), kNoticeEpoch + 101);
  EXPECT_EQ(jwnotice::shownContent(box.notices().front()).size(), jwnotice::kLongestContent);
  // The row and the details show it at once.
  box.openNoticeAtIndex(0);
  advance(0.6);
  auto* details = dynamic_cast<JWMailDetailsController*>(nav_->topViewController());
  ASSERT_TRUE(details);
  EXPECT_EQ(details->contentMessageLabel()->text().size(), jwnotice::kLongestContent);
}

TEST_F(MailBoxTest, ADeeplyNestedAnswerIsRefusedAndTheNextStartIsClean) {
  members_.setNotices(kUserID, {});
  // Set before open(), so the very first answer is the broken one: content made of 60,000 lists
  // inside each other. Refusing it must neither exhaust the stack nor store anything.
  members_.failNext(devbroker::MemberService::kNoticePath,
                    devbroker::MemberService::Fault::body(R"({"result":0,"notice_list":[{"id":1,"created":)" +
                                                          std::to_string(kNoticeEpoch) + R"(,"content":)" +
                                                          std::string(60000, '[') + std::string(60000, ']') + "}]}"));
  auto& box = open();
  EXPECT_TRUE(box.notices().empty());
  EXPECT_TRUE(box.requestFailed());
  members_.setNotices(kUserID, {mailNotice(100, "第一条")});
  window_.reset();
  auto& again = open();
  // The refused notice had a valid time, yet the time line is still 0: nothing of that answer
  // reached the files.
  EXPECT_EQ(lastQuery(), query(kUserID, 0));
  EXPECT_EQ(contents(again.notices()), std::vector<std::string>{"第一条"});
  EXPECT_FALSE(again.requestFailed());
}

// Both cases leave the list empty, so the text of the placeholder row is what tells the user which
// one it is.
TEST_F(MailBoxTest, AFailedRequestIsToldApartFromAnEmptyMailBox) {
  members_.setNotices(kUserID, {});
  members_.failNext(devbroker::MemberService::kNoticePath, devbroker::MemberService::Fault::serverError());
  auto& box = open();
  box.tableView()->layoutIfNeeded();
  auto* cell = dynamic_cast<JWMailBoxCell*>(box.tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->titleLabel()->text(), "加载失败，请稍后重试");
  // The fault was used up by the first request, so this pull succeeds with an empty list and the
  // message must change.
  pullAndWait(box);
  box.tableView()->layoutIfNeeded();
  // The cell is fetched again because the table may show another one after the reload.
  cell = dynamic_cast<JWMailBoxCell*>(box.tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->titleLabel()->text(), "您的系统通知还是空空的哦.");
}

TEST_F(MailBoxTest, ANoticeReadLooksAsItDidNoUnreadDotStaysOnIt) {
  // Nothing marks a notice as read, so no row carries an unread dot: the
  // mark at the head of a row is a grey envelope, the same before and after.
  auto& box = open();
  box.tableView()->layoutIfNeeded();
  // Samples the mark at the head of the first row. If the cell is missing it returns an empty
  // list, which the ASSERT_FALSE after the first call turns into a failure.
  auto markPixels = [&] {
    window_->layoutIfNeeded();
    const uikit::Image shot = uikit::Window::screenImage(2);
    auto* cell = dynamic_cast<JWMailBoxCell*>(box.tableView()->cellForRowAtIndexPath({0, 0}));
    EXPECT_TRUE(cell);
    std::vector<uitest::Rgb> pixels;
    if (!cell) return pixels;
    const uikit::View* mark = cell->headerView();
    const uikit::Rect b = mark->bounds();
    // The image has two pixels to a point, so steps of half a point visit each pixel once, and
    // window coordinates are doubled to find it.
    for (double y = 0; y < b.height(); y += 0.5)
      for (double x = 0; x < b.width(); x += 0.5) {
        const uikit::Point p = mark->convertPointToView({x, y}, nullptr);
        pixels.push_back(uitest::rgbAt(shot, int(p.x * 2), int(p.y * 2)));
      }
    return pixels;
  };
  const auto before = markPixels();
  ASSERT_FALSE(before.empty());
  bool outlined = false;
  // No sampled pixel may come near the blue, while one near the grey is enough. The second check
  // keeps the first from passing on a mark that was not drawn at all.
  for (const auto& p : before) {
    EXPECT_FALSE(uitest::near(p, {66, 153, 254}, 40)) << "no unread blue";
    outlined = outlined || uitest::near(p, {112, 120, 139}, 12);
  }
  EXPECT_TRUE(outlined) << "the grey envelope is drawn";
  box.openNoticeAtIndex(0);
  advance(0.6);
  nav_->popViewControllerAnimated(false);
  advance(0.6);
  // Compares pixel by pixel in the same order, so a change of colour, shape or position after
  // reading would show.
  EXPECT_EQ(markPixels(), before);
}

}  // namespace
}  // namespace shelltest
