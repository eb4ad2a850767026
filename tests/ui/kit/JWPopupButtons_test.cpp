/*
 * Drives a popup of choices through real touches in a 320 by 480 window and checks its layout,
 * fading tray, delegate calls and lifetime. The fixture builds it with three choices and the tray
 * open; a tap on the root button toggles the tray, and a tap on a choice updates the root title,
 * tells the delegate and toggles the tray too. Cases that tap again therefore first let the
 * one-second fade run out and reopen the tray.
 */
#include "ui/kit/JWPopupButtons.h"

#include <gtest/gtest.h>

#include "tests/support/TestHome.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/kit/JWControlsArtwork.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

struct Choices : JWPopupButtonsDelegate {
  std::vector<unsigned> chosen;
  // While set, this is a strong reference, so the popup lives at least until the delegate lets it
  // go.
  std::shared_ptr<JWPopupButtons> dropOnChoice;  // dropped from inside the call, when set
  void popupButtonsView(JWPopupButtons& popup, unsigned index) override {
    chosen.push_back(index);
    // Leaving the window first and then dropping this reference gives up two owners while the
    // popup is still inside its own call to the delegate.
    if (dropOnChoice.get() == &popup) {
      popup.removeFromSuperview();
      dropOnChoice.reset();
    }
  }
};

class PopupTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    window_ = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window_->setBackgroundColor(Color::rgb(30, 33, 39));
    window_->makeKeyAndVisible();
    choices_ = std::make_shared<Choices>();
    popup_ = JWPopupButtons::initWithRootButtonFrame({100, 400, 80, 30}, {"A", "B", "C"}, choices_, window_.get());
    ASSERT_NE(popup_, nullptr);
  }
  // The popup starts at y 280 and its first button 10 below that, so choice 0 covers 290 to 320
  // and is hit at 295; choice 2 is hit at 355.
  void tapChoice(int i) { touches().tap({140, 295.0 + 30 * i}); }
  void tapRoot() { touches().tap({140, 415}); }
  // Which choices show the selected image.
  std::vector<bool> selectedLook() const {
    std::vector<bool> out;
    for (const auto& b : popup_->buttons()) {
      // Compares pixels, not names, so a button counts as selected only while it shows this very
      // artwork.
      out.push_back(b->backgroundImageForState(ControlStateNormal).qimage() ==
                    Image::named("popup_selected.png").qimage());
    }
    return out;
  }

  std::shared_ptr<Window> window_;
  std::shared_ptr<Choices> choices_;
  std::shared_ptr<JWPopupButtons> popup_;
};

TEST_F(PopupTest, TheControlReachesUpFromTheRootButtonOverTheTray) {
  EXPECT_EQ(popup_->superview(), window_.get());
  // The tray is 10 + 3 * 30 + 10 = 110 high, and a gap of 10 puts the root button at 120. To keep
  // that button at y 400 the popup starts at 280; the margin of 5 on each side makes it 90 wide
  // from x 95.
  EXPECT_EQ(popup_->frame(), (Rect{95, 280, 90, 150}));
  EXPECT_EQ(popup_->salverView()->frame(), (Rect{0, 0, 90, 110}));
  EXPECT_EQ(popup_->salverViewFrame(), (Rect{0, 0, 90, 110}));
  EXPECT_EQ(popup_->rootButton()->frame(), (Rect{5, 120, 80, 30}));
  EXPECT_EQ(popup_->rootButton()->titleForState(ControlStateNormal), "A");
  ASSERT_EQ(popup_->buttons().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(popup_->buttons()[std::size_t(i)]->frame(), (Rect{5, 10 + 30.0 * i, 80, 30}));
    EXPECT_EQ(popup_->buttons()[std::size_t(i)]->tag(), i);
  }
  EXPECT_EQ(selectedLook(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(popup_->salverView()->alpha(), 1);
}

TEST_F(PopupTest, TheRootButtonFadesTheTrayOutAndInOverASecond) {
  tapRoot();
  // alpha() holds the target value as soon as the fade starts; presentationState() gives the value
  // on screen at that moment.
  EXPECT_EQ(popup_->salverView()->alpha(), 0);
  advance(0.5);
  const double mid = popup_->salverView()->presentationState().alpha;
  EXPECT_GT(mid, 0.1);
  EXPECT_LT(mid, 0.9);
  advance(0.55);
  EXPECT_EQ(popup_->salverView()->presentationState().alpha, 0);
  tapChoice(1);  // a hidden tray takes no touches
  EXPECT_TRUE(choices_->chosen.empty());
  tapRoot();
  advance(1.05);
  EXPECT_EQ(popup_->salverView()->presentationState().alpha, 1);
}

TEST_F(PopupTest, AChoiceBecomesCurrentIsReportedAndClosesTheTray) {
  tapChoice(2);
  EXPECT_EQ(popup_->rootButton()->titleForState(ControlStateNormal), "C");
  EXPECT_EQ(selectedLook(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(choices_->chosen, (std::vector<unsigned>{2}));
  EXPECT_EQ(popup_->salverView()->alpha(), 0);
  EXPECT_EQ(popup_->selectedIndex(), 0u);  // stored only
  advance(1.05);

  tapRoot();
  advance(1.05);
  tapChoice(2);  // the current one again: still told, the tray still toggles
  EXPECT_EQ(choices_->chosen, (std::vector<unsigned>{2, 2}));
  EXPECT_EQ(popup_->salverView()->alpha(), 0);

  // New image names show from the next choice on.
  popup_->setSelectedImageName("popup_unselected.png");
  EXPECT_EQ(selectedLook(), (std::vector<bool>{false, false, true}));
  advance(1.05);
  tapRoot();
  advance(1.05);
  tapChoice(0);
  // The selected look now uses the unselected artwork, so no button matches popup_selected.png,
  // not even the chosen one.
  EXPECT_EQ(selectedLook(), (std::vector<bool>{false, false, false}));
}

TEST_F(PopupTest, AnEmptyListMakesNoControl) {
  const std::size_t before = window_->subviews().size();
  EXPECT_EQ(JWPopupButtons::initWithRootButtonFrame({10, 10, 80, 30}, {}, choices_, window_.get()), nullptr);
  EXPECT_EQ(window_->subviews().size(), before);
}

TEST_F(PopupTest, ADelegateMayDropTheControlWhenTold) {
  std::weak_ptr<JWPopupButtons> weak = popup_;
  choices_->dropOnChoice = popup_;
  // From here only the window and the delegate's dropOnChoice are known to the test as owners, and
  // the tap makes both let go.
  popup_.reset();
  tapChoice(1);
  EXPECT_EQ(choices_->chosen, (std::vector<unsigned>{1}));
  // Runs past the one-second fade before looking for the popup's end.
  advance(1.1);
  EXPECT_TRUE(weak.expired());
}

TEST_F(PopupTest, RendersForReview) {
  window_->layoutIfNeeded();
  const Image shot = Window::screenImage(2);
  ASSERT_TRUE(shot.writePng((testsupport::freshFolder("popup") / "popup.png").string()));
  // The tray's image covers its green.
  const auto tray = uitest::rgbAt(shot, 2 * 97, 2 * 285);
  // The point lies 2 right of and 5 below the popup's corner, in the tray's margin outside the
  // buttons; the factor 2 is the scale of the screenshot.
  EXPECT_FALSE(uitest::near(tray, {0, 255, 0}, 40));
}

}  // namespace
