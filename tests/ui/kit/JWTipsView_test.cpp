// The coach-mark tips: shown once, only when eligible and when no other tip
// is up; reset per application version; the end announced 1 s after each
// removal; and nothing runs on a freed tip whatever happens meanwhile.

#include "ui/kit/JWTipsView.h"
#include "ui/kit/JWAlertArtwork.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/JQAppData.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "tests/support/TestHome.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using uitest::Rgb;
using uitest::rgbAt;

namespace {

// Gives each test a key window with a screen view for the tips and records the end notifications
// in ends_, each with its tip's number and the time on elapsed_. The tips' lists and flags live
// outside the fixture, so SetUp clears them.
class TipsTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    // Removal comes before the reset: removing a tip marks it as shown, and the reset then clears
    // that mark too.
    JWTipsView::removeAllTips();
    JWTipsView::resetKeyToShowTipsAgain();
    window_ = std::make_shared<Window>(Screen::bounds());
    window_->setBackgroundColor(Color::rgb(30, 33, 39));
    window_->makeKeyAndVisible();
    screen_ = std::make_shared<View>(Screen::applicationFrame());
    window_->addSubview(screen_);
    endToken_ = platform::NotificationCenter::defaultCenter().addObserver(
        kNotifyTipsEndWithID, nullptr, [this](const platform::Notification& n) {
          ends_.push_back({n.userInfo.getInteger<unsigned>(kTipsID).value_or(0), elapsed_});
        });
  }
  void TearDown() override {
    JWTipsView::holdBack(false);
    JWTipsView::removeAllTips();
    // Delayed removals and ends take up to 2 s after a tap; they run out here while the observer
    // is still in place. Its callback uses this fixture, so the token goes next.
    advance(3.0, 0.1);
    endToken_.reset();
    EngineUiTest::TearDown();
  }

  // Advances and keeps the time the ends are stamped with.
  void wait(double seconds) {
    // elapsed_ moves after each step, so an end that comes within a step carries the time the step
    // began, up to 0.05 s early; the tests allow for that. The 1e-9 keeps a rounding error in done
    // from adding a step. Only time passed through here is counted, not a direct advance().
    const double step = 0.05;
    for (double done = 0; done < seconds - 1e-9; done += step) {
      advance(step, step);
      elapsed_ += step;
    }
  }

  // Does what a screen does: declares the tip, asks whether it may show, then makes it and adds
  // it. Null means it was refused, so the callers check it with ASSERT. The screen holds the tip
  // too, besides the pointer returned.
  std::shared_ptr<JWTipsView> showTip(unsigned id) {
    JWTipsView::eligibleDisplayWithID(id);
    if (!JWTipsView::shouldShowTipsWithTipsID(int(id))) return nullptr;
    auto tip = JWTipsView::initWithTipsID(id);
    screen_->addSubview(tip);
    return tip;
  }

  static bool shownFlag(unsigned id) {
    return platform::UserDefaults::standardUserDefaults().boolForKey("tips_key_" + std::to_string(id));
  }

  struct End {
    unsigned id;
    double at;
  };
  std::shared_ptr<Window> window_;
  std::shared_ptr<View> screen_;
  platform::ObserverToken endToken_;
  std::vector<End> ends_;
  double elapsed_ = 0;
};

TEST_F(TipsTest, ATipShowsOnceAndATapEndsItTwiceOverASecondApart) {
  auto tip = showTip(3);
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->tipsKey(), "tips_key_3");
  EXPECT_TRUE(JWTipsView::existTipsWithTipsID(3));
  EXPECT_FALSE(JWTipsView::shouldShowTipsWithTipsID(3)) << "made in this run";
  JWTipsView::eligibleDisplayWithID(2);
  EXPECT_FALSE(JWTipsView::shouldShowTipsWithTipsID(2)) << "another tip is on screen";

  // A tap anywhere, not only on the area it points at.
  touches().tap({300, 400});
  EXPECT_FALSE(tip->superview());
  EXPECT_FALSE(JWTipsView::existTipsWithTipsID(3));
  EXPECT_TRUE(shownFlag(3));
  EXPECT_TRUE(JWTipsView::shouldShowTipsWithTipsID(2)) << "free again for the next tip";
  // The tap removes the tip at 0 s and again at 1 s, and each removal announces its end a second
  // later, at 1 s and 2 s. The waits stop at 0.9, 1.1, 2.1 and 4.1 s.
  wait(0.9);
  EXPECT_TRUE(ends_.empty());
  wait(0.2);
  ASSERT_EQ(ends_.size(), 1u);
  EXPECT_EQ(ends_[0].id, 3u);
  wait(1.0);
  ASSERT_EQ(ends_.size(), 2u) << "removed again a second after the tap";
  EXPECT_NEAR(ends_[1].at - ends_[0].at, 1.0, 0.06);
  wait(2.0);
  EXPECT_EQ(ends_.size(), 2u);
  EXPECT_FALSE(JWTipsView::shouldShowTipsWithTipsID(3));
}

TEST_F(TipsTest, ATipHeldBackWaitsUnseenUntouchedAndUnspentThenShows) {
  JWTipsView::holdBack(true);
  auto tip = showTip(3);
  ASSERT_TRUE(tip) << "a screen may still put it up";
  EXPECT_TRUE(tip->isHidden());
  // A tap meant for what lies above the screens does not end it.
  touches().tap({300, 400});
  EXPECT_TRUE(tip->superview());
  EXPECT_FALSE(shownFlag(3));
  wait(1.5);
  EXPECT_TRUE(ends_.empty());
  JWTipsView::holdBack(false);
  EXPECT_FALSE(tip->isHidden());
  EXPECT_FALSE(shownFlag(3));
  // Now it is a tip like any other.
  touches().tap({300, 400});
  EXPECT_FALSE(tip->superview());
  EXPECT_TRUE(shownFlag(3));
}

TEST_F(TipsTest, OnlyEligibleTipsShowAndOnlyUntilShown) {
  // Never declared in this run: never shown, whatever its flag says.
  EXPECT_FALSE(shownFlag(17));
  // The flag is clear, so what is missing is the declaration. A negative number is refused as
  // well.
  EXPECT_FALSE(JWTipsView::shouldShowTipsWithTipsID(17));
  EXPECT_FALSE(JWTipsView::shouldShowTipsWithTipsID(-1));

  JWTipsView::eligibleDisplayWithID(13);
  JWTipsView::eligibleDisplayWithID(13);
  platform::UserDefaults::standardUserDefaults().setBool(true, "tips_key_13");
  EXPECT_FALSE(JWTipsView::shouldShowTipsWithTipsID(13)) << "already shown once";
  JWTipsView::resetKeyToShowTipsAgain();
  EXPECT_TRUE(JWTipsView::shouldShowTipsWithTipsID(13));
}

TEST_F(TipsTest, ATipMadeInThisRunWaitsForTheResetEvenWhenItsFlagIsCleared) {
  auto tip = showTip(10);
  ASSERT_TRUE(tip);
  tip->removeSelf();
  wait(2.5);
  // The flag is one of two records. The tip's having been made in this run is the other, and
  // clearing the flag leaves it; resetKeyToShowTipsAgain() clears both.
  platform::UserDefaults::standardUserDefaults().setBool(false, "tips_key_10");
  EXPECT_FALSE(JWTipsView::shouldShowTipsWithTipsID(10));
  JWTipsView::resetKeyToShowTipsAgain();
  EXPECT_TRUE(JWTipsView::shouldShowTipsWithTipsID(10));
}

TEST_F(TipsTest, RemovingAllTipsCountsAsShown) {
  auto tip = showTip(13);
  ASSERT_TRUE(tip);
  JWTipsView::removeAllTips();
  EXPECT_FALSE(tip->superview());
  EXPECT_TRUE(shownFlag(13));
  wait(1.05);
  ASSERT_EQ(ends_.size(), 1u);
  EXPECT_EQ(ends_[0].id, 13u);
  wait(2.0);
  EXPECT_EQ(ends_.size(), 1u) << "no second removal without a tap";
}

// A tip its screen takes off as any other view still counts as shown and
// ends once; one moved to another view stays up and unannounced.
TEST_F(TipsTest, ATipTakenOffAsAPlainViewCountsAsShown) {
  auto tip = showTip(3);
  ASSERT_TRUE(tip);
  auto other = std::make_shared<View>(Screen::applicationFrame());
  window_->addSubview(other);
  other->addSubview(tip);  // moved, not removed
  // More than the 1 s an end would take, so moving a tip to another parent is seen not to count as
  // a removal.
  wait(1.5);
  EXPECT_TRUE(ends_.empty());
  EXPECT_FALSE(shownFlag(3));

  // Goes through View, as a screen would that takes the tip off like any other child. The flag is
  // read after one more step of the clock, and the end is due at 1.5 + 1 = 2.5 s.
  View& plain = *tip;
  plain.removeFromSuperview();
  EXPECT_FALSE(tip->superview());
  wait(0.05);
  EXPECT_TRUE(shownFlag(3));
  wait(1.0);
  ASSERT_EQ(ends_.size(), 1u);
  EXPECT_EQ(ends_[0].id, 3u);
  EXPECT_NEAR(ends_[0].at, 1.5 + 1.0, 0.1);
  wait(2.0);
  EXPECT_EQ(ends_.size(), 1u);
  EXPECT_FALSE(JWTipsView::shouldShowTipsWithTipsID(3));
}

// The landscape chart's tips read as that screen does, turned a quarter
// turn: their bubble stands beside the area it points at, taller than wide;
// the portrait screens' bubbles lie wide.
TEST_F(TipsTest, TheLandscapeTipsAreTurnedWithTheirScreen) {
  const auto bubble = [](const Image& image) {
    // The limits start outside the picture, the least at its size and the greatest at -1, so the
    // first blue pixel found sets all four. Dividing by the scale turns the box into points.
    int minX = image.pixelWidth(), minY = image.pixelHeight(), maxX = -1, maxY = -1;
    for (int y = 0; y < image.pixelHeight(); ++y) {
      for (int x = 0; x < image.pixelWidth(); ++x) {
        const auto c = image.pixelColor(x, y);
        if (c.alpha > 0.8 && c.blue > 0.7 && c.red < 0.25) {
          minX = std::min(minX, x), minY = std::min(minY, y), maxX = std::max(maxX, x), maxY = std::max(maxY, y);
        }
      }
    }
    const double s = image.scale();
    return Rect{minX / s, minY / s, (maxX - minX) / s, (maxY - minY) / s};
  };
  jwartwork::registerAlertArtwork();
  const Rect back = bubble(Image::named("tips_back.png"));
  EXPECT_GT(back.height(), back.width() * 1.5) << "turned";
  // 270 is the left edge of tip 6's area and 220 the top cap of the picture, both checked in the
  // frame test below. The bubble has to lie past the cap, since the row that stretches would
  // distort it.
  EXPECT_LT(back.maxX(), 270) << "left of the back button's area";
  EXPECT_GT(back.minY(), 220) << "below the row that stretches";
  const Rect indicators = bubble(Image::named("tips_indicator.png"));
  EXPECT_GT(indicators.height(), indicators.width() * 1.5);
  EXPECT_GT(indicators.minX(), 50) << "right of the indicator button's area";
  const Rect sort = bubble(Image::named("tips_sort.png"));
  EXPECT_GT(sort.width(), sort.height() * 1.5) << "a portrait tip lies wide";
}

TEST_F(TipsTest, ResetWhileATipIsUpLeavesItToTheDelayedRemovalAndEndsItOnce) {
  std::weak_ptr<JWTipsView> weak;
  {
    auto tip = showTip(9);
    ASSERT_TRUE(tip);
    weak = tip;
    // The reset empties the live list but takes nothing off the screen. The tap then finds no
    // listed tip to remove at once, and the removal due a second later does it alone, so there is
    // one end, at 2 s.
    JWTipsView::resetKeyToShowTipsAgain();
    EXPECT_FALSE(JWTipsView::existTipsWithTipsID(9)) << "no longer in the live list";
  }
  ASSERT_FALSE(weak.expired()) << "its screen still holds it";
  touches().tap({160, 200});
  EXPECT_TRUE(weak.lock()->superview()) << "only the delayed removal takes it off";
  wait(0.95);
  EXPECT_TRUE(weak.lock()->superview());
  wait(0.1);
  EXPECT_FALSE(weak.lock()->superview());
  // The screen goes while the end is still due: nothing runs on a freed tip.
  screen_->removeFromSuperview();
  screen_.reset();
  wait(1.5);
  ASSERT_EQ(ends_.size(), 1u);
  EXPECT_EQ(ends_[0].id, 9u);
  EXPECT_NEAR(ends_[0].at, 2.0, 0.1);
  EXPECT_TRUE(weak.expired()) << "let go once its delayed calls have run";
}

TEST_F(TipsTest, TheVersionTableResetsTheTipsOnceForAMarkedVersion) {
  const std::map<std::string, bool> table = {{"2.0.9", true}, {"2.0.8", false}};
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  // The version's own name is the key under which a done reset is recorded; a mark left there
  // would make the 2.0.9 call below do nothing.
  defaults.removeObjectForKey("2.0.9");
  for (unsigned id : {1u, 5u, 19u}) defaults.setBool(true, "tips_key_" + std::to_string(id));

  JWTipsView::determineWhetherShowTipsForThisOmbrinVersion("2.0.8", table);
  JWTipsView::determineWhetherShowTipsForThisOmbrinVersion("3.0", table);
  EXPECT_TRUE(shownFlag(5)) << "unmarked versions reset nothing";

  JWTipsView::determineWhetherShowTipsForThisOmbrinVersion("2.0.9", table);
  for (unsigned id : {1u, 5u, 19u}) EXPECT_FALSE(shownFlag(id)) << id;
  EXPECT_TRUE(defaults.boolForKey("2.0.9"));

  defaults.setBool(true, "tips_key_5");
  JWTipsView::determineWhetherShowTipsForThisOmbrinVersion("2.0.9", table);
  EXPECT_TRUE(shownFlag(5)) << "the same version resets once only";

  // The shipped table marks the shipped version (looked up where the
  // application's resources are, not in a folder another test chose).
  EXPECT_EQ(JWTipsView::versionTable(JQAppData::resourcePath("TipsFlagForVersion", "plist")).count("2.0.9"), 1u);
  EXPECT_TRUE(JWTipsView::versionTable(std::nullopt).empty());
}

TEST_F(TipsTest, FrameAreaAndPictureFollowTheScreen) {
  struct Case {
    Size screen;
    unsigned id;
    Rect frame;
    Rect area;
    const char* picture;
  };
  // The frame is the screen less 20 points. Tip 6's area starts 50 points above the screen's lower
  // edge (480 - 50 = 430, 568 - 50 = 518), while tip 5's stays at 180 and the taller screen
  // changes its picture instead. Tip 12 has an empty area, and tips 8 and 16 have no picture.
  const Case cases[] = {
      {{320, 480}, 6, {0, 0, 320, 460}, {270, 430, 50, 50}, "tips_back.png"},
      {{320, 568}, 6, {0, 0, 320, 548}, {270, 518, 50, 50}, "tips_back.png"},
      {{320, 480}, 5, {0, 0, 320, 460}, {0, 180, 320, 150}, "tips_landscape.png"},
      {{320, 568}, 5, {0, 0, 320, 548}, {0, 180, 320, 150}, "tips_landscape_4.png"},
      {{320, 480}, 2, {0, 0, 320, 460}, {0, 0, 320, 460}, "tips_refresh.png"},
      {{320, 480}, 12, {0, 0, 320, 460}, {}, "tips_today_share.png"},
      {{320, 480}, 8, {0, 0, 320, 460}, {205, 130, 85, 45}, ""},
      {{320, 568}, 16, {0, 0, 320, 548}, {0, 0, 320, 548}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " on " + std::to_string(int(c.screen.height)));
    Screen::setBounds(c.screen);
    auto tip = JWTipsView::initWithTipsID(c.id);
    EXPECT_EQ(tip->frame(), c.frame);
    EXPECT_EQ(tip->touchArea(), c.area);
    EXPECT_EQ(JWTipsView::pictureNameForID(c.id), c.picture);
    const Image& image = tip->imageView()->image();
    EXPECT_EQ(image.isNull(), std::string(c.picture).empty());
    if (!image.isNull()) {
      EXPECT_EQ(image.leftCapWidth(), 10);
      EXPECT_EQ(image.topCapHeight(), 220);
    }
    EXPECT_EQ(tip->imageView()->frame(), (Rect{{0, 0}, c.frame.size}));
  }
}

TEST_F(TipsTest, ATipDimsTheScreenAndOpensAWindowOntoItsControl) {
  Screen::setBounds({320, 568});
  // SetUp sized the window and the screen view for the earlier bounds, so both have to follow the
  // new ones before the tip is added.
  window_->setFrame(Screen::bounds());
  screen_->setFrame(Screen::applicationFrame());
  auto tip = showTip(6);
  ASSERT_TRUE(tip);
  const Image image = Window::screenImage(2);
  EXPECT_TRUE(image.writePng((testsupport::freshFolder("tips") / "tip6-568.png").string()));
  // The back button's place (bottom right) stays clear; elsewhere is dimmed.
  const Rgb open = rgbAt(image, 2 * 295, 2 * 540);
  const Rgb dimmed = rgbAt(image, 2 * 40, 2 * 300);
  // The clear place must match the window's colour exactly, while the dimmed one only has to be
  // darker: a red part below 20 instead of 30.
  EXPECT_EQ(open, (Rgb{30, 33, 39})) << open;
  EXPECT_LT(dimmed.r, 20) << dimmed;
}

}  // namespace
