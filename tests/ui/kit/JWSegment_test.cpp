/*
 * Checks a segmented control made by the factory: how it lays out its buttons, which one looks
 * selected and when it sends its action. Touches, a valid index set in code and a changed image
 * all end in the same action, also when the selection stays the same. The receiver notes the index
 * it reads from the control at each action, so the cases compare its lists with the expected
 * sequence. The control holds one target at a time and does not keep it alive.
 */
#include "ui/kit/JWSegment.h"

#include <gtest/gtest.h>

#include "tests/support/TestHome.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/kit/JWControlsArtwork.h"
#include "ui/kit/JWFactory.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

struct SegmentReceiver {
  std::vector<int> indexes;  // the selected index at each action
  std::vector<View*> senders;
  // Must be set before the first action, because changed() reads the index through it; the sender
  // that arrives is null and cannot serve for that.
  JWSegment* segment = nullptr;
  void changed(View* sender) {
    senders.push_back(sender);
    // Reading the index inside the action shows that the control stores the new selection before
    // it sends.
    indexes.push_back(segment->selectedSegmentIndex());
  }
};

const Color kSelectedTitle = Color::rgb(217, 217, 217);

class SegmentTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    window_ = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window_->setBackgroundColor(Color::rgb(30, 33, 39));
    window_->makeKeyAndVisible();
    segment_ = JWFactory::creatSegmentWithArray({"明细", "新闻", "资金"}, {10, 100, 300, 30}, window_.get());
    receiver_ = std::make_shared<SegmentReceiver>();
    receiver_->segment = segment_.get();
    // The receiver joins after the factory has returned and keeps a plain pointer to the segment,
    // which the fixture holds for the whole case.
    segment_->addTarget(receiver_, &SegmentReceiver::changed, ControlEventValueChanged);
  }
  // Which segments look selected, by title colour and background.
  std::vector<bool> lookSelected() const {
    std::vector<bool> out;
    for (const auto& b : segment_->buttons()) {
      const bool colour = b->titleColorForState(ControlStateNormal) == kSelectedTitle;
      const bool image = jwartwork::isSameImage(b->backgroundImageForState(ControlStateNormal), segment_->selectedImage());
      // Title colour and background have to change together; a button with only one of them fails
      // here, in whichever case asked for the looks.
      EXPECT_EQ(colour, image);
      out.push_back(colour);
    }
    return out;
  }
  // Aims at the middle of a segment: the control starts at x 10 and each segment is 100 wide, so
  // segment 2 is tapped at x 260.
  void tapSegment(int i) { touches().tap({10 + 100.0 * i + 50, 115}); }

  std::shared_ptr<Window> window_;
  std::shared_ptr<JWSegment> segment_;
  std::shared_ptr<SegmentReceiver> receiver_;
};

TEST_F(SegmentTest, FactoryPutsASegmentWithTheTitlesIntoTheParent) {
  EXPECT_EQ(segment_->superview(), window_.get());
  EXPECT_EQ(segment_->frame(), (Rect{10, 100, 300, 30}));
  ASSERT_EQ(segment_->buttons().size(), 3u);
  const char* titles[] = {"明细", "新闻", "资金"};
  for (int i = 0; i < 3; ++i) {
    const auto& b = segment_->buttons()[std::size_t(i)];
    EXPECT_EQ(b->frame(), (Rect{100.0 * i, 0, 100, 30}));
    EXPECT_EQ(b->tag(), i);
    EXPECT_EQ(b->titleForState(ControlStateNormal), titles[i]);
    EXPECT_EQ(b->titleLabel()->font(), Font::boldSystemFont(14));
    // The highlighted state shows the selected image on every button, chosen or not, so a pressed
    // segment looks selected already.
    EXPECT_TRUE(jwartwork::isSameImage(b->backgroundImageForState(ControlStateHighlighted), segment_->selectedImage()));
  }
  EXPECT_EQ(segment_->selectedSegmentIndex(), 0);
  EXPECT_EQ(lookSelected(), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(receiver_->indexes.empty());  // nothing sent by the set-up
}

TEST_F(SegmentTest, EveryTouchSendsTheActionAtOnce) {
  tapSegment(2);
  EXPECT_EQ(receiver_->indexes, (std::vector<int>{2}));
  EXPECT_EQ(lookSelected(), (std::vector<bool>{false, false, true}));
  tapSegment(2);  // the selected one again
  tapSegment(0);
  EXPECT_EQ(receiver_->indexes, (std::vector<int>{2, 2, 0}));
  // The action arrives with no sender, so a handler that needs the control must hold its own
  // reference to it.
  EXPECT_EQ(receiver_->senders, (std::vector<View*>{nullptr, nullptr, nullptr}));
}

TEST_F(SegmentTest, SettingTheIndexActsAsATouchOnlyForASegment) {
  struct Case {
    int index;
    bool sent;
    int after;
    std::vector<bool> look;
  };
  // The steps build on each other. After -1 clears the looks, index 3 changes nothing, so they
  // stay cleared while the stored index is still 1; setting 2 brings look and index together
  // again, and 7 leaves both alone.
  const Case cases[] = {
      {1, true, 1, {false, true, false}},
      {1, true, 1, {false, true, false}},   // again: sent again
      {-1, false, 1, {false, false, false}},  // nothing looks selected, the index stays
      {3, false, 1, {false, false, false}},   // out of range: ignored
      {2, true, 2, {false, false, true}},
      {7, false, 2, {false, false, true}},
  };
  for (const auto& c : cases) {
    const std::size_t before = receiver_->indexes.size();
    segment_->setSelectedSegmentIndex(c.index);
    // Counts only what this step sent, since the receiver's list keeps growing through the loop.
    EXPECT_EQ(receiver_->indexes.size() - before, c.sent ? 1u : 0u) << c.index;
    EXPECT_EQ(segment_->selectedSegmentIndex(), c.after) << c.index;
    EXPECT_EQ(lookSelected(), c.look) << c.index;
  }
}

TEST_F(SegmentTest, NewImagesResendTheCurrentSegment) {
  segment_->setSelectedSegmentIndex(1);
  receiver_->indexes.clear();
  const Image off = segment_->unSelectedImage();
  segment_->setUnSelectedImage(off);  // the same image: nothing
  EXPECT_TRUE(receiver_->indexes.empty());
  // The same picture with other stretch caps counts as a different image, so the buttons are
  // restyled and the action is sent again for the current segment 1.
  segment_->setUnSelectedImage(off.stretchableImage(3, 4));
  EXPECT_EQ(receiver_->indexes, (std::vector<int>{1}));
  EXPECT_TRUE(jwartwork::isSameImage(segment_->buttons()[0]->backgroundImageForState(ControlStateNormal),
                                     off.stretchableImage(3, 4)));
  const Image on = segment_->selectedImage().stretchableImage(1, 1);
  segment_->setSelectedImage(on);
  EXPECT_EQ(receiver_->indexes, (std::vector<int>{1, 1}));
  // A new selected image has to reach the highlighted state of all buttons, not only the
  // background of the chosen one.
  for (const auto& b : segment_->buttons()) {
    EXPECT_TRUE(jwartwork::isSameImage(b->backgroundImageForState(ControlStateHighlighted), on));
  }
}

TEST_F(SegmentTest, OneTargetAtATimeAndNoneOnceItHasGone) {
  auto second = std::make_shared<SegmentReceiver>();
  second->segment = segment_.get();
  // A second addTarget replaces the first target, so the fixture's receiver hears nothing of the
  // next tap.
  segment_->addTarget(second, &SegmentReceiver::changed);
  tapSegment(1);
  EXPECT_TRUE(receiver_->indexes.empty());
  EXPECT_EQ(second->indexes, (std::vector<int>{1}));
  // This was the last strong reference, so the target is destroyed although it is still registered
  // with the segment.
  second.reset();
  tapSegment(2);  // the target has gone: the selection still changes
  EXPECT_EQ(segment_->selectedSegmentIndex(), 2);
  // A plain function with a target to watch.
  int calls = 0;
  auto owner = std::make_shared<int>(0);
  // The function itself captures only the counter; owner is there to be watched. Once it has gone
  // the function is not called any more, so the change to segment 1 leaves calls at 1.
  segment_->addTarget(owner, [&](View*) { ++calls; });
  segment_->setSelectedSegmentIndex(0);
  owner.reset();
  segment_->setSelectedSegmentIndex(1);
  EXPECT_EQ(calls, 1);
}

TEST_F(SegmentTest, WithoutTitlesNothingHappens) {
  auto empty = JWFactory::creatSegmentWithArray({}, {0, 0, 200, 30}, window_.get());
  auto receiver = std::make_shared<SegmentReceiver>();
  receiver->segment = empty.get();
  empty->addTarget(receiver, &SegmentReceiver::changed);
  EXPECT_TRUE(empty->buttons().empty());
  // With no buttons even 0 is out of range, so no index sends anything and the stored one stays 0.
  for (int i : {0, 1, -1}) empty->setSelectedSegmentIndex(i);
  // A changed image would resend the current segment, but index 0 names no button here, so these
  // two calls send nothing either.
  empty->setSelectedImage(empty->selectedImage().stretchableImage(1, 1));
  empty->setUnSelectedImage(empty->unSelectedImage().stretchableImage(1, 1));
  EXPECT_TRUE(receiver->indexes.empty());
  EXPECT_EQ(empty->selectedSegmentIndex(), 0);
}

TEST_F(SegmentTest, ChangeFrameResizesTheSegments) {
  segment_->changeFrame({0, 0, 150, 30});
  // The new width of 150 shared by three segments gives 50 each.
  for (const auto& b : segment_->buttons()) EXPECT_EQ(b->frame().width(), 50);
  EXPECT_EQ(segment_->buttons()[2]->frame().x(), 200);  // origins kept
}

TEST_F(SegmentTest, RendersForReview) {
  segment_->setSelectedSegmentIndex(1);
  window_->layoutIfNeeded();
  const Image shot = Window::screenImage(2);
  ASSERT_TRUE(shot.writePng((testsupport::freshFolder("segment") / "segment.png").string()));
  // The selected segment's face is lighter than the others'.
  const auto selected = uitest::rgbAt(shot, 2 * 120, 2 * 103);
  // Both points lie 10 in from their segment's left edge and 3 below its top, so the same part of
  // each face is compared, away from the middle where the title sits.
  const auto other = uitest::rgbAt(shot, 2 * 20, 2 * 103);
  // Adds up the three channels and asks for more than 30 between the sums, so a tiny difference in
  // shade does not pass.
  EXPECT_GT(selected.r + selected.g + selected.b, other.r + other.g + other.b + 30);
}

}  // namespace
