// The share editor: what its share button sends and which answers close it.

#include "ui/shell/JWSharedEditController.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>

#include "devbroker/HttpServer.h"
#include "devbroker/OpenPlatformService.h"
#include "platform/NotificationCenter.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/shell/JWAppDelegate.h"
#include "ui/kit/JWStatusBarWindow.h"

namespace {

// Puts the editor in front of an HTTP server inside the test whose answer to a share can be made
// to fail in chosen ways. A tap on the share button shows the progress and disables the button;
// the reply undoes both, and only an accepted share asks the delegate to dismiss. No navigation
// controller presents the editor, so SetUp calls view() and viewDidAppear() itself, after the
// shared manager has been given its picture.
struct SharedEditDismisser final : JWSharedEditControllerDelegate {
  int asked = 0;
  // The comma operator counts the request and then answers true, agreeing to the dismissal.
  bool sharedEditControllerShouldDismiss(JWSharedEditController&) override { return ++asked, true; }
};

class SharedEditTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    JWStatusBarWindow::disableToAppear(true);
    ASSERT_TRUE(http_.start());
    JWOpenPlatformsManager::Settings settings;
    settings.apiBaseURL = http_.url("/mobile/");
    settings.session = [] { return JWOpenPlatformsManager::Session{7, "k+y"}; };
    // The application's delegate, handed the case's settings.
    delegate_ = JWAppDelegate::create(JWAppDelegate::Services{.openPlatforms = settings});
    // Has to come before setBigImage() below: the picture is kept by the shared instance, and a
    // release afterwards would lose it.
    JWOpenPlatformsManager::releaseSharedInstance();
    QImage pixels(4, 4, QImage::Format_ARGB32);
    pixels.fill(QColor(20, 120, 200));
    JWOpenPlatformsManager::sharedInstance()->setBigImage(uikit::Image(pixels, 1));
    editor_ = std::make_shared<JWSharedEditController>();
    editor_->setSharedType(JWSharedTypeSinaWeibo);
    editor_->setDelegate(dismisser_);
    editor_->view();
    // Called by hand because nothing presents the editor; the sending test relies on the text view
    // having the focus without a tap.
    editor_->viewDidAppear(false);
  }
  void TearDown() override {
    // The editor goes before the manager and the delegate it works with, and the server stops
    // after all three.
    editor_.reset();
    JWOpenPlatformsManager::releaseSharedInstance();
    delegate_.reset();
    http_.stop();
    JWStatusBarWindow::hide();
    JWStatusBarWindow::disableToAppear(false);
    EngineUiTest::TearDown();
  }

  // Must stay above service_, whose constructor takes it.
  devbroker::HttpServer http_;
  devbroker::OpenPlatformService service_{http_};
  std::shared_ptr<SharedEditDismisser> dismisser_ = std::make_shared<SharedEditDismisser>();
  std::shared_ptr<JWAppDelegate> delegate_;
  std::shared_ptr<JWSharedEditController> editor_;
};

// The name sits on the top strip ("menu_bg.png") and the text and the
// thumbnail in the box ("Login_box.png"), both behind them.
TEST_F(SharedEditTest, TheNameAndTheTextSitOnTheirBackgrounds) {
  auto* strip = editor_->topBgImageView();
  auto* box = editor_->backgroundImageView();
  ASSERT_TRUE(strip && box);
  EXPECT_FALSE(strip->image().isNull());
  EXPECT_FALSE(box->image().isNull());
  // The bar's buttons wear their pictures, also with no other screen opened.
  EXPECT_FALSE(editor_->cancelButton()->backgroundImageForState(uikit::ControlStateNormal).isNull());
  EXPECT_FALSE(editor_->shareButton()->backgroundImageForState(uikit::ControlStateNormal).isNull());
  const auto& views = editor_->view()->subviews();
  // Gives the position among the direct subviews, or views.size() for a view that is not one of
  // them. Subviews are drawn in order, so a lower index lies further back.
  const auto index = [&](const uikit::View* v) {
    return std::find_if(views.begin(), views.end(), [&](const auto& s) { return s.get() == v; }) - views.begin();
  };
  EXPECT_LT(index(strip), index(editor_->nameLabel()));
  EXPECT_LT(index(box), index(editor_->nameLabel()));
  // True when inner adds nothing to outer. For example, an outer of {0, 0, 10, 10} and an inner of
  // {5, 5, 10, 10} unite to {0, 0, 15, 15}, so the answer is false.
  const auto holds = [](const uikit::Rect& outer, const uikit::Rect& inner) {
    return outer.unionWith(inner) == outer;
  };
  EXPECT_TRUE(holds(box->frame(), editor_->thumbImageView()->frame()));
  EXPECT_TRUE(holds(strip->frame(), editor_->nameLabel()->frame()));
  // Taken at scale 2, so the samples below double their points: (300, 4) is read at pixel (600,
  // 8).
  const uikit::Image shot = editor_->view()->snapshotImage(2, true);
  const auto stripColour = uitest::rgbAt(shot, 2 * 300, 2 * 4);
  // Pixel 13 is the second of the two that make up point 6, on the box's edge; the next sample, at
  // pixel 4, lies left of the box on the bare screen.
  const auto boxEdge = uitest::rgbAt(shot, 2 * 6 + 1, 2 * 110);
  const auto screen = uitest::rgbAt(shot, 2 * 2, 2 * 110);
  EXPECT_TRUE(uitest::near(stripColour, {46, 50, 60}, 6)) << stripColour;
  EXPECT_NE(boxEdge, screen) << "the box's edge beside the screen's colour";
  EXPECT_TRUE(uitest::near(screen, {30, 33, 39}, 2)) << screen;
}

TEST_F(SharedEditTest, SendsTheTypedTextAndClosesOnlyOnAnExplicitZero) {
  ASSERT_TRUE(editor_->textView()->isFirstResponder());
  editor_->textView()->insertText("今天赚了");
  using F = devbroker::OpenPlatformService::Fault;
  struct Case {
    const char* what;
    F fault;
    bool closes;
  } cases[] = {
      {"refused", F::Refused, false},
      {"no result", F::NoResult, false},
      {"not JSON", F::NotJson, false},
      {"server error", F::ServerError, false},
      {"accepted", F::None, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    service_.setFault("post-share", c.fault);
    // Together with the check after the reply this proves one request for each tap, so a failed
    // answer is not retried behind the user's back.
    const auto before = http_.receivedCount();
    editor_->shareButton()->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
    // Checked before the main loop runs again, so the tap itself must show the progress and
    // disable the button; otherwise a second tap could send the share twice.
    EXPECT_TRUE(editor_->isProgressShown());
    EXPECT_FALSE(editor_->shareButton()->isEnabled());
    ASSERT_TRUE(main_->runUntil([&] { return !editor_->isProgressShown(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(editor_->shareButton()->isEnabled());
    EXPECT_EQ(http_.receivedCount(), before + 1);
    const auto sent = http_.received().back();
    // The parts are read by position: the text is the third and the share type the fourth, so a
    // change in their order shows up here.
    ASSERT_EQ(sent.parts.size(), 5u);
    EXPECT_EQ(sent.parts[2].content, "今天赚了");
    EXPECT_EQ(sent.parts[3].content, "sina");
    // The count is not reset between cases, so it stays 0 through the four failures and reaches 1
    // at the accepted share. That case has to stay last, or a failure after it would find 1 where
    // 0 is expected.
    EXPECT_EQ(dismisser_->asked, c.closes ? 1 : 0);
    // The text survives every answer, so after a failure the user can tap again without retyping.
    EXPECT_EQ(editor_->textView()->text(), "今天赚了");
  }
}

TEST_F(SharedEditTest, ATimedOutShareHidesTheProgressAndCancelCloses) {
  service_.setReplyDelay(std::chrono::milliseconds(200));
  editor_->onShareButton();
  // Makes sure the request is really at the server before the clock moves, so that the timeout
  // hits a share under way and not one still unsent.
  ASSERT_TRUE(http_.waitForReceived(1, std::chrono::seconds(5)));
  // Moves the test's clock 10.1 seconds in steps of 0.1, by which time the share must have been
  // given up.
  advance(10.1, 0.1);
  EXPECT_FALSE(editor_->isProgressShown());
  // A timeout is no success: the editor stays open until the user cancels.
  EXPECT_EQ(dismisser_->asked, 0);
  editor_->cancelButton()->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  EXPECT_EQ(dismisser_->asked, 1);
  EXPECT_FALSE(editor_->textView()->isFirstResponder());
}

}  // namespace
