// Typing through an input method: the host widget's input-method events and
// queries, and the text field behind them.

#include "ui/uikit/HostWidget.h"

#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>

#include <optional>
#include <string>
#include <vector>

#include "tests/ui/support/UiTest.h"
#include "ui/uikit/TextField.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

// One input-method event as a test writes it. The tables fill it by position, so {"", "你", -1, -2,
// 2} means no pre-edit, commit "你", no cursor attribute, and replace the two units before the
// caret.
struct ImeStep {
  QString preedit;
  QString commit;
  int cursor = -1;  // the pre-edit cursor attribute; -1: none
  // Relative to the caret and in UTF-16 units, as Qt counts; negative values lie before it.
  int replacementStart = 0;
  int replacementLength = 0;
};

// Delivers the step synchronously and returns whether the host accepted it. Qt events start out
// accepted, so false means the host turned it down, which the tests expect when no input can take
// the text.
bool send(QWidget& host, const ImeStep& step) {
  QList<QInputMethodEvent::Attribute> attributes;
  // The length of 1 makes the cursor visible; Qt reads 0 as a hidden one.
  if (step.cursor >= 0) attributes.append({QInputMethodEvent::Cursor, step.cursor, 1, QVariant()});
  QInputMethodEvent event(step.preedit, attributes);
  event.setCommitString(step.commit, step.replacementStart, step.replacementLength);
  QCoreApplication::sendEvent(&host, &event);
  return event.isAccepted();
}

// Asks through a query event rather than by calling inputMethodQuery(). A query left unanswered
// gives an invalid QVariant, which reads as false or an empty string.
QVariant ask(QWidget& host, Qt::InputMethodQuery query) {
  QInputMethodQueryEvent event(query);
  QCoreApplication::sendEvent(&host, &event);
  return event.value(query);
}

// A text input that is not a text field, to see the host use the interface only.
class FakeInput : public View, public TextInput {
 public:
  using View::View;
  bool canBecomeFirstResponder() const override { return true; }
  bool becomeFirstResponder() override {
    // The host is told only after the base class has accepted, so a refused focus change announces
    // nothing.
    if (!Responder::becomeFirstResponder()) return false;
    notifyInputMethod(Change::Began);
    return true;
  }
  std::string textInputText() const override { return "ab"; }
  // A caret between "a" and "b". Commits without a replacement are therefore expected at 1+0.
  TextRange textInputSelection() const override { return {1, 0}; }
  bool textInputIsSecure() const override { return false; }
  void setMarkedText(const std::string& text, std::size_t cursor) override {
    marked = text;
    calls.push_back("mark " + text + " " + std::to_string(cursor));
  }
  const std::string& markedText() const override { return marked; }
  // A commit ends the composition, so the marked text goes before the call is logged as
  // location+length and text.
  void commitText(TextRange range, const std::string& text) override {
    marked.clear();
    calls.push_back("commit " + std::to_string(range.location) + "+" + std::to_string(range.length) + " " + text);
  }
  Rect caretRect() const override { return {5, 6, 2, 20}; }
  View& textInputView() override { return *this; }

  std::string marked;
  std::vector<std::string> calls;

 protected:
  void didResignFirstResponder() override { notifyInputMethod(Change::Ended); }
};

class HostWidgetInputMethodTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Two pixels to a point, which is why expected positions below are multiplied by 2.
    host_.emplace(Size{320, 480}, 2.0);
    window_ = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window_->setBackgroundColor(Color::whiteColor());
    window_->makeKeyAndVisible();
    field_ = std::make_shared<TextField>(Rect{10, 100, 200, 30});
    field_->setBackgroundColor(Color::whiteColor());
    window_->addSubview(field_);
  }
  void TearDown() override {
    // Resigning comes first, while the host, window and field still exist to handle the end of
    // input. A test may have destroyed the field already, so there may be no first responder.
    if (auto* first = Responder::firstResponder()) first->resignFirstResponder();
    field_.reset();
    window_.reset();
    host_.reset();
    UiTest::TearDown();
  }

  std::optional<HostWidget> host_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<TextField> field_;
};

// Selections count characters, while the steps count UTF-16 units. The first step's marked text is
// empty where that step commits directly.
struct ImeCase {
  const char* name;
  std::string text;
  TextRange selection;
  std::vector<ImeStep> steps;
  std::string markedAfterFirstStep;
  std::string text1;  // the text after the last step
  TextRange selection1;
};

TEST_F(HostWidgetInputMethodTest, PreEditAndCommitTable) {
  // In the emoji row the caret after two characters is at UTF-16 offset 3. Replacing two units
  // from -2 covers offsets 1 to 3, exactly the emoji, and leaves "xy" with the caret at 1.
  const std::vector<ImeCase> cases = {
      {"pre-edit then commit", "", {0, 0}, {{"zhong", "", 5}, {"", "中"}}, "zhong", "中", {1, 0}},
      {"commit alone", "ab", {1, 0}, {{"", "港"}}, "", "a港b", {2, 0}},
      {"pre-edit cancelled", "ab", {2, 0}, {{"gu", ""}, {"", ""}}, "gu", "ab", {2, 0}},
      {"commit replacing a selection", "abcd", {1, 2}, {{"wen", "", 3}, {"", "文"}}, "wen", "a文d", {2, 0}},
      {"pre-edit over a selection, then cancelled", "abcd", {1, 2}, {{"wen", ""}, {"", ""}}, "wen", "abcd", {1, 2}},
      // Counted from the caret in UTF-16 units: the emoji is two of them and one character.
      {"surrounding text deleted", "x😀y", {2, 0}, {{"", "", -1, -2, 2}}, "", "xy", {1, 0}},
      {"surrounding text replaced", "ni好", {2, 0}, {{"", "你", -1, -2, 2}}, "", "你好", {1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    field_->setText(c.text);
    ASSERT_TRUE(field_->becomeFirstResponder());
    // Set last, so the case starts from this selection whatever setting the text and taking focus
    // did to the caret.
    field_->setSelectedRange(c.selection);
    int changes = 0;
    const int target = field_->addTarget([&](Control&) { ++changes; }, ControlEventEditingChanged);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_TRUE(send(*host_, c.steps[i]));
      if (i == 0) {
        EXPECT_EQ(field_->markedText(), c.markedAfterFirstStep);
        // Pre-edit text is shown, never part of the text.
        if (!c.markedAfterFirstStep.empty()) {
          EXPECT_EQ(field_->text(), c.text);
        }
      }
    }
    EXPECT_EQ(field_->text(), c.text1);
    EXPECT_EQ(field_->selectedRange(), c.selection1);
    EXPECT_EQ(field_->markedText(), "");
    // One notification for a changed text and none for a cancelled composition, so the pre-edit
    // steps themselves must not count as edits.
    EXPECT_EQ(changes, c.text1 == c.text ? 0 : 1);
    field_->resignFirstResponder();
    // The callback refers to this round's counter, and the field lives on into the next round.
    field_->removeTarget(target);
  }
}

TEST_F(HostWidgetInputMethodTest, PreEditIsShownUnderlinedAtTheCaret) {
  field_->setText("中");
  ASSERT_TRUE(field_->becomeFirstResponder());
  // Horizontal strokes only: nothing of the glyphs reaches the bottom row.
  ASSERT_TRUE(send(*host_, {"一一一", "", 3}));
  const Rect line = field_->caretRect();
  // The field's x of 10, its text inset of 4 and the width of the committed character give the
  // point where the pre-edit starts.
  const double fieldX = 10 + 4 + field_->font().sizeOfText("中").width;
  const double markedWidth = field_->font().sizeOfText("一一一").width;
  const int x = int((fieldX + markedWidth / 2) * 2);
  // Half a point above the bottom of the line, which is one pixel at this scale and where the
  // underline runs.
  const int y = int((100 + line.maxY() - 0.5) * 2);
  EXPECT_EQ(uitest::rgbAt(Window::screenImage(2), x, y), (uitest::Rgb{0, 0, 0}));
  EXPECT_DOUBLE_EQ(field_->caretRect().x(), 4 + field_->font().sizeOfText("中一一一").width);

  // Empty pre-edit and empty commit cancel the composition. The same pixel turning white again
  // shows that the black came from the underline.
  ASSERT_TRUE(send(*host_, {"", ""}));
  EXPECT_EQ(uitest::rgbAt(Window::screenImage(2), x, y), (uitest::Rgb{255, 255, 255}));
}

TEST_F(HostWidgetInputMethodTest, AnswersTheInputMethodFromTheFirstResponder) {
  // Nothing takes text: the input method stays out.
  EXPECT_FALSE(host_->testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_FALSE(host_->inputMethodQuery(Qt::ImEnabled).toBool());
  // With no first responder even a plain commit is turned down.
  EXPECT_FALSE(send(*host_, {"", "x"}));

  window_->setFrame({0, 20, 320, 460});  // the caret is reported in the host's own pixels
  field_->setText("a😀b");
  ASSERT_TRUE(field_->becomeFirstResponder());
  field_->setSelectedRange({2, 0});
  EXPECT_TRUE(host_->testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_TRUE(ask(*host_, Qt::ImEnabled).toBool());
  EXPECT_EQ(ask(*host_, Qt::ImSurroundingText).toString(), QString::fromUtf8("a😀b"));
  // Two characters before the caret but three UTF-16 units: one for "a" and two for the emoji.
  EXPECT_EQ(ask(*host_, Qt::ImCursorPosition).toInt(), 3);
  EXPECT_EQ(ask(*host_, Qt::ImTextBeforeCursor).toString(), QString::fromUtf8("a😀"));

  const Font& font = field_->font();
  // The window's offset of 20, the field's y of 100, and half the space left over when the line is
  // centred in the 30-point field.
  const double lineY = 20 + 100 + (30 - font.lineHeight()) / 2;
  const QRectF caret = ask(*host_, Qt::ImCursorRectangle).toRectF();
  EXPECT_NEAR(caret.x(), (10 + 4 + font.sizeOfText("a😀").width) * 2, 0.01);
  EXPECT_NEAR(caret.y(), lineY * 2, 0.01);
  EXPECT_NEAR(caret.height(), font.lineHeight() * 2, 0.01);
  // While composing, the caret follows the pre-edit cursor.
  ASSERT_TRUE(send(*host_, {"zhong", "", 2}));
  // The pre-edit cursor of 2 puts the caret after "zh", not at the end of "zhong".
  EXPECT_NEAR(ask(*host_, Qt::ImCursorRectangle).toRectF().x(), (10 + 4 + font.sizeOfText("a😀zh").width) * 2,
              0.01);

  field_->setSelectedRange({1, 2});
  EXPECT_EQ(ask(*host_, Qt::ImAnchorPosition).toInt(), 1);
  EXPECT_EQ(ask(*host_, Qt::ImCurrentSelection).toString(), QString::fromUtf8("😀b"));

  // A password: no surrounding text, and no input method.
  field_->setSecureTextEntry(true);
  EXPECT_FALSE(ask(*host_, Qt::ImEnabled).toBool());
  EXPECT_EQ(ask(*host_, Qt::ImSurroundingText).toString(), QString());
  EXPECT_TRUE(host_->inputMethodQuery(Qt::ImHints).toInt() & Qt::ImhHiddenText);

  field_->resignFirstResponder();
  EXPECT_FALSE(host_->testAttribute(Qt::WA_InputMethodEnabled));
}

TEST_F(HostWidgetInputMethodTest, EventsReachWhicheverInputIsFirstResponder) {
  auto other = std::make_shared<FakeInput>(Rect{10, 200, 200, 30});
  window_->addSubview(other);

  ASSERT_TRUE(field_->becomeFirstResponder());
  ASSERT_TRUE(send(*host_, {"", "甲"}));
  EXPECT_EQ(field_->text(), "甲");

  ASSERT_TRUE(send(*host_, {"yi", "", 2}));
  // Another input takes over: the field keeps what was being composed.
  ASSERT_TRUE(other->becomeFirstResponder());
  // Losing first responder turns the pre-edit "yi" into ordinary text instead of dropping it.
  EXPECT_EQ(field_->text(), "甲yi");
  // One input ends as another begins, and the host has to come out of that still enabled.
  EXPECT_TRUE(host_->testAttribute(Qt::WA_InputMethodEnabled));
  ASSERT_TRUE(send(*host_, {"yi", "", 1}));
  ASSERT_TRUE(send(*host_, {"", "乙"}));
  // No text, only a replacement of one unit before the caret. From the caret at 1 this becomes
  // range 0+1 with an empty string, hence the trailing space in the log.
  ASSERT_TRUE(send(*host_, {"", "", -1, -1, 1}));
  EXPECT_EQ(other->calls, (std::vector<std::string>{"mark yi 1", "commit 1+0 乙", "commit 0+1 "}));
  EXPECT_EQ(field_->text(), "甲yi");
  // The input's own origin plus its local caret {5, 6}, in pixels: 30 across and 412 down.
  EXPECT_NEAR(host_->inputMethodQuery(Qt::ImCursorRectangle).toRectF().x(), (10 + 5) * 2, 0.01);
  EXPECT_NEAR(host_->inputMethodQuery(Qt::ImCursorRectangle).toRectF().y(), (200 + 6) * 2, 0.01);

  other->resignFirstResponder();
  EXPECT_FALSE(send(*host_, {"", "丙"}));
  EXPECT_EQ(other->calls.size(), 3u);
}

TEST_F(HostWidgetInputMethodTest, AWindowOverTheFieldTakesTheComposedTextAsItTakesTheKeys) {
  ASSERT_TRUE(field_->becomeFirstResponder());
  ASSERT_TRUE(send(*host_, {"", "甲"}));

  // An alert's window comes over the screen; the field stays first responder beneath it.
  auto cover = std::make_shared<Window>(Rect{0, 0, 320, 480});
  cover->setWindowLevel(kWindowLevelAlert);
  cover->makeKeyAndVisible();
  // Being first responder is not enough to receive text: the steps below are refused because of
  // the window above, not because focus was lost.
  ASSERT_EQ(Responder::firstResponder(), field_.get());
  EXPECT_FALSE(send(*host_, {"", "乙"}));
  EXPECT_FALSE(send(*host_, {"yi", "", 2}));
  EXPECT_EQ(field_->text(), "甲");
  // Queries are shut off as well, so the input method cannot read the covered field's text.
  EXPECT_EQ(ask(*host_, Qt::ImSurroundingText).toString(), QString());

  // Gone again: the field takes what is composed.
  cover->setHidden(true);
  ASSERT_TRUE(send(*host_, {"", "丙"}));
  EXPECT_EQ(field_->text(), "甲丙");
}

TEST_F(HostWidgetInputMethodTest, AFieldDestroyedWhileComposingLeavesNothingBehind) {
  ASSERT_TRUE(field_->becomeFirstResponder());
  ASSERT_TRUE(send(*host_, {"zhong", "", 5}));
  // The window's hierarchy and the fixture both hold the field, so both have to let go before it
  // is destroyed in mid-composition.
  field_->removeFromSuperview();
  field_.reset();
  EXPECT_EQ(Responder::firstResponder(), nullptr);
  EXPECT_FALSE(host_->testAttribute(Qt::WA_InputMethodEnabled));
  // The rest of the composition arrives after the field has gone and must be refused, not sent to
  // it.
  EXPECT_FALSE(send(*host_, {"", "中"}));
}

}  // namespace
