/*
 * Drives a TextView inside a real window and reads the outcome back through its line table, caret
 * rectangle, selection and content offset, or from pixels of a rendered screen image. Edits arrive
 * by three routes: direct calls on the view, key presses sent to the current first responder, and
 * Qt input method events posted to the host widget. The last two need the view to become first
 * responder beforehand. Positions and lengths count whole characters, not UTF-8 bytes, which is
 * why much of the sample text is Chinese.
 */
#include "ui/uikit/TextView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QInputMethodEvent>

#include <optional>
#include <string>
#include <vector>

#include "tests/ui/support/UiTest.h"
#include "ui/uikit/HostWidget.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

// Ends every laid-out line with a bar, so an empty line shows as two bars in a row and a trailing
// hard break is visible as one more empty line.
std::string textViewJoined(const TextView& view) {
  std::string out;
  for (const auto& line : view.lines()) out += QString::fromStdU32String(line.chars).toStdString() + "|";
  return out;
}

class TextViewTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    host_.emplace(Size{320, 480}, 1.0);
    window_ = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window_->setBackgroundColor(Color::whiteColor());
    window_->makeKeyAndVisible();
    view_ = std::make_shared<TextView>(Rect{10, 10, 200, 100});
    view_->setBackgroundColor(Color::whiteColor());
    window_->addSubview(view_);
  }
  void TearDown() override {
    // Focus is given up while the view and its window still exist; the resets below then release
    // view, window and host in the reverse order of their creation.
    if (auto* first = Responder::firstResponder()) first->resignFirstResponder();
    view_.reset();
    window_.reset();
    host_.reset();
    UiTest::TearDown();
  }
  // The line width the text may take inside the view's margins.
  double usableWidth() const { return 200 - 2 * 6; }

  std::optional<HostWidget> host_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<TextView> view_;
};

TEST_F(TextViewTest, WrapsAtWordsAndAnywhereInCjkAndKeepsHardBreaks) {
  const Font& font = view_->font();
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"words", "the quick brown fox jumps over the lazy dog and keeps on running far away"},
      {"cjk", "岚衡鸥鸥今日盈利分享给朋友们看看吧这是一段很长的中文没有空格"},
      {"one long word", "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz"},
      {"hard breaks", "one\n\ntwo\n"},
  };
  // Each case is checked by putting the text together again from the laid-out lines, so a dropped,
  // repeated or misplaced character shows up in the start offsets or in the final comparison.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view_->setText(c.text);
    const auto& lines = view_->lines();
    std::u32string rebuilt;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string line = QString::fromStdU32String(lines[i].chars).toStdString();
      // Trailing spaces may hang past the edge; the rest fits.
      std::string trimmed = line;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
      // The limit is 188, the 200 wide view less 6 on either side.
      EXPECT_LE(font.sizeOfText(trimmed).width, usableWidth()) << line;
      // A line starts where the last ended, or past the hard break that ended it.
      if (i > 0 && lines[i].start == rebuilt.size() + 1) rebuilt += U'\n';
      // For "one\n\ntwo\n" the starts are 0, 4, 5 and 9. After "one" the rebuilt text holds 3
      // characters, so a start of 4 means a break was consumed; a soft wrap would start at exactly
      // 3.
      EXPECT_EQ(lines[i].start, rebuilt.size());
      rebuilt += lines[i].chars;
    }
    // Nothing lost or repeated by the wrapping.
    EXPECT_EQ(QString::fromStdU32String(rebuilt).toStdString(), c.text);
  }
  view_->setText("the quick brown fox jumps over the lazy dog and keeps on running far away");
  for (const auto& line : view_->lines()) {
    // Word wrap: no line ends inside a word that goes on the next line.
    const auto next = line.start + line.chars.size();
    // This text has no hard breaks, so each line that stops short of the full length was wrapped.
    // The last line is exempt because it ends with the text, not with a space.
    if (next < view_->length()) {
      EXPECT_EQ(line.chars.back(), U' ') << textViewJoined(*view_);
    }
  }
  view_->setText("one\n\ntwo\n");
  EXPECT_EQ(textViewJoined(*view_), "one||two||");
  view_->setText(cases[1].text);
  // With no space in the string, a second line can only come from breaking between characters.
  EXPECT_GT(view_->lines().size(), 1u);
}

TEST_F(TextViewTest, KeepsTheCaretInSightWhileTypingPastTheBottom) {
  // The Enter presses below go to whichever responder is first, so the view must hold that place
  // before the loop.
  ASSERT_TRUE(view_->becomeFirstResponder());
  const double lineHeight = view_->font().lineHeight();
  for (int i = 0; i < 12; ++i) {
    view_->insertText("行" + std::to_string(i));
    Responder::firstResponder()->keyPressed({Key::Enter, {}});
    const Rect caret = view_->caretRect();
    EXPECT_GE(caret.y(), view_->bounds().y());
    EXPECT_LE(caret.maxY(), view_->bounds().maxY()) << "after line " << i;
  }
  // Twelve Enters leave twelve hard breaks, and the caret stands on the empty thirteenth line.
  EXPECT_EQ(view_->lines().size(), 13u);
  EXPECT_GE(view_->contentSize().height, 13 * lineHeight);
  EXPECT_GT(view_->contentOffset().y, 0);
  // Moving the caret back to the start scrolls back up.
  view_->setSelectedRange({0, 0});
  EXPECT_DOUBLE_EQ(view_->contentOffset().y, 0);
  // The visible bottom line is drawn: the caret line shows dark pixels of its text.
  view_->setSelectedRange({view_->length(), 0});
  // At scale 1 a point in window coordinates is also a pixel index, so the rectangles below can be
  // used on the image directly.
  const Image screen = Window::screenImage(1);
  const Rect caretOnScreen = view_->convertRectToView(view_->caretRect(), window_.get());
  const auto& lines = view_->lines();
  // The caret's own line is empty, so the area searched is one line height above it, starting at
  // the left margin of 6 and as wide as the text expected there.
  const Rect prevOnScreen = view_->convertRectToView(
      {6, view_->caretRect().y() - lineHeight, view_->font().sizeOfText("行11").width, lineHeight}, window_.get());
  ASSERT_EQ(QString::fromStdU32String(lines[lines.size() - 2].chars).toStdString(), "行11");
  // View and window are both white, so a red value under 80 inside that area comes from drawn
  // text.
  bool dark = false;
  for (int x = int(prevOnScreen.x()); x < int(prevOnScreen.maxX()) && !dark; ++x)
    for (int y = int(prevOnScreen.y()); y < int(prevOnScreen.maxY()) && !dark; ++y)
      dark = uitest::rgbAt(screen, x, y).r < 80;
  EXPECT_TRUE(dark);
  // The view's bottom edge in the window is 10 + 100 = 110.
  EXPECT_LE(caretOnScreen.maxY(), 110);
}

TEST_F(TextViewTest, EditsCjkInCharactersAndShowsThePlaceholderOnlyWhenEmpty) {
  view_->setPlaceholder("说点什么吧");
  // The text area starts at 16 in both directions, the view's origin of 10 plus the margin of 6.
  // One pixel within 12 of the placeholder's grey is enough, since smoothed glyph edges blend with
  // the white behind them.
  auto placeholderShown = [&] {
    const Image screen = Window::screenImage(1);
    const double w = view_->font().sizeOfText("说点什么吧").width;
    for (int x = 16; x < int(16 + w); ++x)
      for (int y = 16; y < int(16 + view_->font().lineHeight()); ++y)
        if (uitest::near(uitest::rgbAt(screen, x, y), {112, 120, 139}, 12)) return true;
    return false;
  };
  EXPECT_TRUE(placeholderShown());
  ASSERT_TRUE(view_->becomeFirstResponder());
  view_->insertText("中文输入");
  EXPECT_FALSE(placeholderShown());
  view_->deleteBackward();
  EXPECT_EQ(view_->text(), "中文输");
  EXPECT_EQ(view_->selectedRange(), (TextRange{3, 0}));
  // Two steps left take the caret from 3 to 1, so the next insertion lands right after the first
  // character.
  Responder::firstResponder()->keyPressed({Key::Left, {}});
  Responder::firstResponder()->keyPressed({Key::Left, {}});
  view_->insertText("港");
  EXPECT_EQ(view_->text(), "中港文输");
  // The range is a start and a length: it covers characters 1 and 2, and one backward delete
  // removes the whole selection.
  view_->setSelectedRange({1, 2});
  view_->deleteBackward();
  EXPECT_EQ(view_->text(), "中输");
  view_->setText("");
  EXPECT_TRUE(placeholderShown());
}

TEST_F(TextViewTest, DelegateMayRefuseAndHearsChanges) {
  struct Limit : TextViewDelegate {
    int changes = 0;
    bool textViewShouldChangeTextInRange(TextView& v, TextRange r, const std::string& s) override {
      // Computes the length the text would have after the edit. With three characters present,
      // inserting three gives 3 - 0 + 3 = 6 and is refused, while inserting two gives 5 and
      // passes.
      return v.length() - r.length + QString::fromStdString(s).toStdU32String().size() <= 5;
    }
    void textViewDidChange(TextView&) override { ++changes; }
  } limit;
  view_->setDelegate(&limit);
  ASSERT_TRUE(view_->becomeFirstResponder());
  view_->insertText("一二三");
  view_->insertText("四五六");  // would make six
  view_->insertText("四五");
  EXPECT_EQ(view_->text(), "一二三四五");
  // The refused insertion reports no change, so three attempts count as two.
  EXPECT_EQ(limit.changes, 2);
  // The delegate is a local of this test, while the view lives on until TearDown, so it is
  // detached before it goes out of scope.
  view_->setDelegate(nullptr);
}

// Delivery is synchronous, so the accepted flag can be read as soon as sendEvent returns. A
// negative cursor leaves the cursor attribute out, as for a plain commit.
bool textViewSendIme(QWidget& host, const QString& preedit, const QString& commit, int cursor) {
  QList<QInputMethodEvent::Attribute> attributes;
  if (cursor >= 0) attributes.append({QInputMethodEvent::Cursor, cursor, 1, QVariant()});
  QInputMethodEvent event(preedit, attributes);
  event.setCommitString(commit);
  QCoreApplication::sendEvent(&host, &event);
  return event.isAccepted();
}

TEST_F(TextViewTest, TakesPreEditAndCommittedChineseFromTheInputMethod) {
  view_->setText("今天");
  ASSERT_TRUE(view_->becomeFirstResponder());
  ASSERT_TRUE(textViewSendIme(*host_, "zhuan", "", 5));
  EXPECT_EQ(view_->markedText(), "zhuan");
  EXPECT_EQ(view_->text(), "今天");  // shown, not yet part of the text
  EXPECT_EQ(textViewJoined(*view_), "今天zhuan|");
  // Cursor 5 is the end of the five pre-edit letters, so the caret lies past the committed and the
  // pending text together.
  EXPECT_DOUBLE_EQ(view_->caretRect().x(), 6 + view_->font().sizeOfText("今天zhuan").width);
  ASSERT_TRUE(textViewSendIme(*host_, "", "赚", -1));
  EXPECT_EQ(view_->markedText(), "");
  EXPECT_EQ(view_->text(), "今天赚");
  EXPECT_EQ(view_->selectedRange(), (TextRange{3, 0}));
  // Pre-edit text pending when editing ends is kept.
  ASSERT_TRUE(textViewSendIme(*host_, "了", "", 1));
  view_->resignFirstResponder();
  EXPECT_EQ(view_->text(), "今天赚了");
  EXPECT_EQ(view_->markedText(), "");
}

}  // namespace
