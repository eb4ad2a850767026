// The feedback form against the development broker's member API in
// process: the query as the broker receives it (each value encoded, the
// screen text literal), the send button while sending, and the alerts of a
// success, a refusal, an unreadable answer and a failed connection.

#include "ui/shell/JWFeedbackController.h"

#include <gtest/gtest.h>

#include "engine/root/JQTradeService.h"
#include "tests/ui/shell/JWMemberTestSupport.h"
#include "ui/kit/JWSystemVersion.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Window.h"

namespace shelltest {
namespace {

using devbroker::MemberService;

// Drives a feedback form inside a navigation controller and its own window, then compares what the
// in-process broker received with the alert shown. A test calls open() first, fills the fields
// with write(), and presses the button with send(), which returns once the form has stopped
// sending. The reference from open() points into the fixture's screen_, so it holds until the
// fixture goes or open() runs again.
class FeedbackTest : public MemberTest {
 protected:
  void TearDown() override {
    window_.reset();
    // The screen bounds are global to the process and one test makes them 568 tall, so they go
    // back to 480 here for whichever test runs next.
    uikit::Screen::setBounds({320, 480});
    MemberTest::TearDown();
  }
  JWFeedbackController& open() {
    window_ = std::make_shared<uikit::Window>(uikit::Screen::bounds());
    screen_ = std::make_shared<JWFeedbackController>();
    screen_->setSession(sessionOf());
    window_->setRootViewController(std::make_shared<uikit::NavigationController>(screen_));
    window_->makeKeyAndVisible();
    advance(0.1);
    return *screen_;
  }
  void write(JWFeedbackController& s, const std::string& title, const std::string& content) {
    s.textField()->setText(title);
    s.textView()->setText(content);
  }
  void send(JWFeedbackController& s) {
    tap(*s.doneButton());
    // The answer may already be in when the tap returns, so the disabled button and the visible
    // indicator are checked only if the request is still out.
    if (s.isSending()) {
      EXPECT_FALSE(s.doneButton()->isEnabled());
      EXPECT_FALSE(s.sendingActivityIndicator()->isHidden());
    }
    // A failed ASSERT leaves only send(); the calling test carries on with its own checks.
    ASSERT_TRUE(waitFor([&] { return !s.isSending(); }));
    EXPECT_TRUE(s.doneButton()->isEnabled());
    EXPECT_TRUE(s.sendingActivityIndicator()->isHidden());
  }

  std::shared_ptr<uikit::Window> window_;
  std::shared_ptr<JWFeedbackController> screen_;
};

TEST_F(FeedbackTest, TheBrokerReceivesEveryValueAsTypedAndTheScreenSizeLiteral) {
  MemberLogCapture log;
  auto& s = open();
  write(s, "a&b=c+d", "第一行\n100% 好用 & 快");
  send(s);
  const auto r = http_.received().back();
  EXPECT_EQ(r.path, MemberService::kFeedbackPath);
  // The system version differs between machines, so it goes through the app's own encoder. The
  // other values are written out literally below, so a wrong encoding cannot hide in both sides.
  const std::string version = JQTradeService::percentEncode(jwSystemVersion());
  EXPECT_EQ(r.rawQuery,
            "user_id=880001&web_session_key=k%2By%2Fab%3D%3D&pid=5&title=a%26b%3Dc%2Bd&content=%E7%AC%AC%E4%B8%80%E8%A1%8C%0A100%25%20%E5%A5%BD%E7%94%A8%20%26%20%E5%BF%AB&ostype=3&osver=" +
                version + "&clienttype=3&clientver=1.0&screencount=1&mainscreen=320*480");
  // This is the broker's decoded side: the ampersand, plus, percent sign and line break must come
  // back as typed, without splitting the query into extra values.
  const auto received = members_.feedback();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].userID, kUserID);
  EXPECT_EQ(received[0].title, "a&b=c+d");
  EXPECT_EQ(received[0].content, "第一行\n100% 好用 & 快");
  auto alert = shownAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "提交成功");
  EXPECT_EQ(alert->message(), "感谢您宝贵的建议，我们一直在关注！");
  EXPECT_EQ(buttonTitles(*alert), std::vector<std::string>{"我知道了"});
  tapAlertButton(*alert, 0);
  EXPECT_EQ(s.textField()->text(), "a&b=c+d") << "the form keeps its texts";
  EXPECT_FALSE(log.anyContains("k%2By"));
  EXPECT_FALSE(log.anyContains(kSessionKey));

  // Empty texts are sent as empty values; a tall screen says 568.
  uikit::Screen::setBounds({320, 568});
  // The form was opened at 480 points and stays open, so the 568 in the query shows that the
  // height is not fixed when the form opens.
  write(s, "", "");
  send(s);
  const std::string query = http_.received().back().rawQuery;
  // The ampersand right after "content=" is what proves the content empty; without it, any text
  // could follow.
  EXPECT_NE(query.find("&title=&content=&"), std::string::npos) << query;
  EXPECT_TRUE(query.ends_with("&screencount=1&mainscreen=320*568")) << query;
}

TEST_F(FeedbackTest, RefusalsUnreadableAnswersAndFailuresAlertAndLeaveTheFormAsItWas) {
  // One form serves all the failures, so each round also shows that it can send again after the
  // one before.
  auto& s = open();
  write(s, "标题", "内容");
  using Fault = MemberService::Fault;
  struct Case {
    const char* what;
    Fault fault;
    std::string message;
  };
  // Only the refusal has words to pass on, so the other alerts have an empty message. The last
  // body opens 100000 arrays and closes none, deep enough to exhaust a recursive parser's stack,
  // yet it must end as an ordinary unreadable answer.
  for (const Case& c : {Case{"refused", Fault::refused(1001, "请先登录"), "请先登录"},
                        Case{"not JSON", Fault::notJson(), ""}, Case{"no result", Fault::noResult(), ""},
                        Case{"nested too deeply", Fault::body(std::string(100000, '[')), ""}}) {
    SCOPED_TRACE(c.what);
    members_.failNext(MemberService::kFeedbackPath, c.fault);
    send(s);
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "抱歉，未成功..");
    EXPECT_EQ(alert->message(), c.message);
    tapAlertButton(*alert, 0);
  }
  EXPECT_TRUE(members_.feedback().empty());
  // A server error is a failed request, not a refusal: the apology says so.
  members_.failNext(MemberService::kFeedbackPath, Fault::serverError());
  send(s);
  auto alert = shownAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "提交失败。。");
  EXPECT_EQ(alert->message(), "发生错误，请您稍后再试，我们期待收到您宝贵的意见。");
  tapAlertButton(*alert, 0);
  // From here nothing answers at all, which must read the same as a server error. The host stays
  // unreachable, so this step comes last.
  pointWebHostAt(closedHost());
  send(s);
  alert = shownAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "提交失败。。");
  EXPECT_EQ(alert->message(), "发生错误，请您稍后再试，我们期待收到您宝贵的意见。");
  EXPECT_EQ(s.textView()->text(), "内容");
}

TEST_F(FeedbackTest, ReturnMovesFromTheTitleToTheTextAndANewLineEndsEditing) {
  auto& s = open();
  s.textField()->becomeFirstResponder();
  s.textField()->keyPressed({uikit::Key::Enter, ""});
  EXPECT_TRUE(s.textView()->isFirstResponder());
  s.textView()->insertText("一");
  // The line break is inserted first and editing ends after, so the text is "一\n" and the view is
  // no longer first responder.
  s.textView()->insertText("\n");
  EXPECT_FALSE(s.textView()->isFirstResponder());
  EXPECT_EQ(s.textView()->text(), "一\n") << "the new line itself is kept";
}

}  // namespace
}  // namespace shelltest
