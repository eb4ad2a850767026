/*
 * Lays out, edits and draws multi-line text held as code points in chars_, with a UTF-8 copy in
 * text_. A change of text, pre-edit or font goes through textChanged(), which lays the lines out
 * again and resets the content height; caret, hit testing and drawing then share lines(). Typed,
 * pasted, deleted and committed text ends in replaceSelection(), which asks the delegate first,
 * while setText() does not. Pre-edit text stays out of chars_ and is only laid over the selection
 * when shown, so those editing paths clear it before they change the text.
 */
#include "ui/uikit/TextView.h"

#include <QString>

#include <algorithm>

#include "ui/uikit/GraphicsContext.h"
#include "ui/uikit/KeyFocus.h"
#include "ui/uikit/Palette.h"

namespace uikit {

namespace {
constexpr double kTextViewInset = 6;
const Color kTextViewPlaceholderColor = palette::kSecondaryGrey;

// Code points keep one index per character: a character beyond U+FFFF counts once here, though
// QString stores it as two units.
std::u32string textViewChars(const std::string& utf8) { return QString::fromStdString(utf8).toStdU32String(); }
std::string textViewUtf8(const std::u32string& chars) { return QString::fromStdU32String(chars).toStdString(); }

// Ideographs, kana and hangul break anywhere, as CJK text does.
bool textViewBreaksAnywhere(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}
}  // namespace

TextView::TextView() : TextView(Rect{}) {}
TextView::TextView(const Rect& frame) : ScrollView(frame) {
  setShowsHorizontalScrollIndicator(false);
  setAlwaysBounceVertical(true);
  textChanged();
}

// Ended goes out from the destructor body, while the listener can still call this class's
// overrides. The delegate is not told, and pending pre-edit text is dropped.
TextView::~TextView() {
  if (isFirstResponder()) notifyInputMethod(Change::Ended);
}

void TextView::setText(const std::string& text) {
  chars_ = textViewChars(text);
  text_ = textViewUtf8(chars_);  // invalid UTF-8 comes back repaired
  selection_ = {chars_.size(), 0};
  // Does nothing without pre-edit text, so the textChanged() that follows is still needed.
  clearMarkedText();
  textChanged();
  if (isFirstResponder()) notifyInputMethod(Change::Updated);
}

void TextView::setPlaceholder(const std::string& placeholder) {
  placeholder_ = placeholder;
  setNeedsDisplay();
}
void TextView::setFont(const Font& font) {
  font_ = font;
  textChanged();
}
void TextView::setTextColor(const Color& color) {
  textColor_ = color;
  setNeedsDisplay();
}
void TextView::setEditable(bool editable) {
  editable_ = editable;
  if (!editable) resignFirstResponder();
}

void TextView::setSelectedRange(TextRange range) {
  // Both ends are held to the text: with 10 characters, {8, 5} becomes {8, 2}.
  range.location = std::min(range.location, chars_.size());
  range.length = std::min(range.length, chars_.size() - range.location);
  selection_ = range;
  // Pre-edit text is laid over the selection, so moving the selection can change the shown lines
  // even though chars_ is the same.
  linesValid_ = false;
  setNeedsDisplay();
  if (isFirstResponder()) {
    scrollCaretToVisible();
    notifyInputMethod(Change::Updated);
  }
}

std::u32string TextView::shownChars() const {
  std::u32string shown = chars_;
  // With "abcd", selection {1, 2} and pre-edit "XYZ", this gives "aXYZd". Positions in lines()
  // count these shown characters, not chars_.
  if (!marked_.empty()) shown.replace(selection_.location, selection_.length, marked_);
  return shown;
}

// Fills each line greedily and caches the result until linesValid_ is cleared or the width
// changes. There is always at least one line, even for empty text, which positionAt() and
// caretRect() rely on. The returned reference shows new content after the next layout.
const std::vector<TextView::Line>& TextView::lines() const {
  // The floor keeps the width positive in a view narrower than its two insets.
  const double width = std::max(1.0, bounds().width() - 2 * kTextViewInset);
  if (linesValid_ && width == laidOutWidth_) return lines_;
  lines_.clear();
  const std::u32string shown = shownChars();
  std::size_t start = 0;
  while (true) {
    std::size_t end = start;
    std::size_t lastBreak = std::u32string::npos;  // a break allowed after this index
    std::size_t next = shown.size();
    bool wrapped = false;
    while (end < shown.size() && shown[end] != U'\n') {
      const double w = font_.sizeOfText(textViewUtf8(shown.substr(start, end - start + 1))).width;
      // A line takes at least one character, however wide, so the loop always advances.
      if (w > width && end > start) {
        wrapped = true;
        break;
      }
      // A break may follow a space or a CJK character, or come just before a CJK character: in
      // "ab" followed by an ideograph, index 1 is a break.
      if (shown[end] == U' ' || textViewBreaksAnywhere(shown[end]) ||
          (end + 1 < shown.size() && textViewBreaksAnywhere(shown[end + 1])))
        lastBreak = end;
      ++end;
    }
    // The scan stopped at a line break or at the end of the text. The break is stored in no line,
    // so "a\n" gives "a" starting at 0 and an empty line starting at 2.
    if (!wrapped) {
      lines_.push_back({start, shown.substr(start, end - start)});
      if (end >= shown.size()) break;
      start = end + 1;  // past the hard break
      continue;
    }
    // Spaces overflowing the edge stay on the line they end.
    if (shown[end] == U' ') {
      std::size_t spaces = end;
      while (spaces < shown.size() && shown[spaces] == U' ') ++spaces;
      lines_.push_back({start, shown.substr(start, spaces - start)});
      next = spaces;
    } else if (lastBreak != std::u32string::npos) {
      // If "hello world" overflows at index 8, the last break is index 5: this line is "hello "
      // and the next starts at 6.
      lines_.push_back({start, shown.substr(start, lastBreak + 1 - start)});
      next = lastBreak + 1;
    } else {
      // A single word wider than the view is cut before the character that did not fit.
      lines_.push_back({start, shown.substr(start, end - start)});
      next = end;
    }
    // Only trailing spaces lead here, since the other two branches leave next at or before end.
    if (next >= shown.size()) {
      lines_.push_back({next, {}});  // the caret after a wrapped end goes on a line of its own
      break;
    }
    start = next;
  }
  laidOutWidth_ = width;
  linesValid_ = true;
  return lines_;
}

// Finds the last line starting at or before pos. With starts 0 and 6 from a wrap, position 6 is on
// the second line; the position of a hard break belongs to the line it ends.
std::size_t TextView::lineOf(std::size_t pos) const {
  const auto& all = lines();
  std::size_t index = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].start > pos) break;
    index = i;
  }
  return index;
}

// Needs pos at or after line.start, as the subtraction is unsigned. A position past the line's
// characters gives the line's right end.
double TextView::xOf(const Line& line, std::size_t pos) const {
  const std::size_t n = std::min(pos - line.start, line.chars.size());
  return kTextViewInset + font_.sizeOfText(textViewUtf8(line.chars.substr(0, n))).width;
}

// The result is in content coordinates, like the drawing: row 2 with a line height of 20 has y = 6
// + 40 = 46.
Rect TextView::caretRect() const {
  const std::size_t caret = selection_.location + (marked_.empty() ? 0 : markedCursor_);
  const std::size_t index = lineOf(caret);
  const Line& line = lines()[index];
  const double lineHeight = font_.lineHeight();
  // Spaces kept on a wrapped line can run past the edge; the caret stops at the inset.
  const double x = std::min(xOf(line, caret), bounds().width() - kTextViewInset);
  return {x, kTextViewInset + index * lineHeight, 2, lineHeight};
}

std::size_t TextView::positionAt(Point p) const {
  const auto& all = lines();
  const double lineHeight = font_.lineHeight();
  const double row = (p.y - kTextViewInset) / lineHeight;
  // Rows above the text are caught before the cast, since converting a negative double to an
  // unsigned type is undefined. Points below the text go to the last line.
  const std::size_t index = row < 0 ? 0 : std::min(all.size() - 1, static_cast<std::size_t>(row));
  const Line& line = all[index];
  std::size_t best = line.start;
  for (std::size_t i = 0; i <= line.chars.size(); ++i) {
    // The last position starting no more than 1 to the right of the point wins, so a touch in the
    // middle of a wide character puts the caret before it.
    if (xOf(line, line.start + i) <= p.x + 1) best = line.start + i;
  }
  // Positions past the pre-edit text map back onto the text.
  if (!marked_.empty() && best > selection_.location) best = std::max(selection_.location, best - marked_.size());
  return std::min(best, chars_.size());
}

void TextView::textChanged() {
  linesValid_ = false;
  // Three lines of height 20 give 12 + 60 = 72. Calling lines() here also does the layout at once.
  const double height = 2 * kTextViewInset + lines().size() * font_.lineHeight();
  setContentSize({bounds().width(), height});
  setNeedsDisplay();
}

void TextView::layoutSubviews() {
  ScrollView::layoutSubviews();
  textChanged();
}

void TextView::scrollCaretToVisible() {
  // A content width that differs from the bounds means the lines were last laid out for another
  // width, so the height and scroll limits are stale.
  if (contentSize().width != bounds().width()) textChanged();
  const Rect caret = caretRect();
  const Rect b = bounds();
  double y = b.y();
  // The origin of bounds is the scroll offset. In a view 100 high at offset 0, a caret ending at
  // 126 gives 126 + 6 - 100 = 32. The next test uses this y, so the caret's top wins if both ends
  // cannot fit.
  if (caret.maxY() + kTextViewInset > b.maxY()) y = caret.maxY() + kTextViewInset - b.height();
  if (caret.y() - kTextViewInset < y) y = caret.y() - kTextViewInset;
  // The inner max keeps the upper limit from falling below the lower one, which std::clamp
  // requires.
  y = std::clamp(y, minimumOffset().y, std::max(minimumOffset().y, maximumOffset().y));
  if (y != b.y()) setContentOffset({b.x(), y});
}

bool TextView::becomeFirstResponder() {
  // Returning early keeps the delegate and the input method from hearing of a second beginning.
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  if (delegate_ && !delegate_->textViewShouldBeginEditing(*this)) return false;
  if (!Responder::becomeFirstResponder()) return false;
  notifyInputMethod(Change::Began);
  if (delegate_) delegate_->textViewDidBeginEditing(*this);
  setNeedsDisplay();
  return true;
}

bool TextView::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  Responder::resignFirstResponder();
  return true;
}

void TextView::didResignFirstResponder() {
  // The delegate and the listener are called below and may end editing again; the flag stops a
  // nested run.
  if (ending_) return;
  ending_ = true;
  // Text still being composed stays, as if the input method had committed it.
  if (!marked_.empty()) {
    // Copied because clearMarkedText() empties marked_. It must be cleared before the replacement,
    // or the layout would show the pre-edit as well as the inserted text. The delegate may still
    // refuse it.
    const std::u32string chars = marked_;
    clearMarkedText();
    replaceSelection(chars);
  }
  notifyInputMethod(Change::Ended);
  if (delegate_) delegate_->textViewDidEndEditing(*this);
  setNeedsDisplay();
  ending_ = false;
}

void TextView::replaceSelection(const std::u32string& with) {
  if (delegate_ && !delegate_->textViewShouldChangeTextInRange(*this, selection_, textViewUtf8(with))) return;
  chars_.replace(selection_.location, selection_.length, with);
  text_ = textViewUtf8(chars_);
  // Replacing {2, 3} with one character leaves the caret at 3.
  selection_ = {selection_.location + with.size(), 0};
  textChanged();
  if (isFirstResponder()) scrollCaretToVisible();
  if (delegate_) delegate_->textViewDidChange(*this);
  // Asked again because textViewDidChange() may have ended editing.
  if (isFirstResponder()) notifyInputMethod(Change::Updated);
}

void TextView::insertText(const std::string& text) {
  if (!isFirstResponder() || text.empty()) return;
  clearMarkedText();
  replaceSelection(textViewChars(text));
}

void TextView::deleteBackward() {
  if (!isFirstResponder()) return;
  clearMarkedText();
  // A bare caret first selects the character before it: caret 3 becomes {2, 1}, and after the
  // deletion the caret is at 2. At the start of the text the delegate is not asked.
  if (selection_.length == 0) {
    if (selection_.location == 0) return;
    selection_ = {selection_.location - 1, 1};
  }
  replaceSelection({});
}

void TextView::keyPressed(const KeyPress& key) {
  switch (key.key) {
    // Control characters other than line breaks are ignored. The unsigned cast matters where char
    // is signed: lead bytes of non-ASCII UTF-8 would be negative and fail the test.
    case Key::Character:
      if (key.text == "\r") {
        insertText("\n");
      } else if (!key.text.empty() && (static_cast<unsigned char>(key.text[0]) >= 0x20 || key.text == "\n")) {
        insertText(key.text);
      }
      break;
    case Key::Backspace: deleteBackward(); break;
    case Key::Enter: insertText("\n"); break;
    // The check stops the unsigned position from wrapping at 0. Right needs none, since
    // setSelectedRange() clamps to the end.
    case Key::Left: setSelectedRange({selection_.location > 0 ? selection_.location - 1 : 0, 0}); break;
    case Key::Right: setSelectedRange({selection_.location + selection_.length + 1, 0}); break;
    case Key::SelectAll:
      // Otherwise the pre-edit would be shown in place of the whole text once everything is
      // selected.
      clearMarkedText();
      setSelectedRange({0, chars_.size()});
      break;
    case Key::Paste: paste(key.text); break;
    case Key::Tab:
    case Key::Backtab: keyfocus::moveFocus(*this, key.key == Key::Tab); break;
    case Key::Escape:
      resignFirstResponder();
      Responder::keyPressed(key);
      break;
  }
}

void TextView::paste(const std::string& text) {
  if (!isFirstResponder() || text.empty()) return;
  // Line breaks of any system become the view's own.
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      lines += '\n';
      // Skips the second half of a CR LF pair, so "a\r\nb\rc" becomes "a\nb\nc".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      lines += text[i];
    }
  }
  clearMarkedText();
  replaceSelection(textViewChars(lines));
}

void TextView::touchesEnded(const TouchList& touches) {
  ScrollView::touchesEnded(touches);
  if (touches.empty() || isDragging()) return;
  const Point p = touches.front()->locationInView(this);
  if (!bounds().contains(p)) return;
  if (!becomeFirstResponder()) return;
  // Cleared before positionAt() runs, so the touch is measured against the text without the
  // pre-edit.
  clearMarkedText();
  setSelectedRange({positionAt(p), 0});
}

void TextView::clearMarkedText() {
  if (marked_.empty()) return;
  marked_.clear();
  markedUtf8_.clear();
  markedCursor_ = 0;
  textChanged();
}

// The selection is left alone, so an empty text simply brings the selected characters back into
// view. The delegate is not asked until the text is committed.
void TextView::setMarkedText(const std::string& text, std::size_t cursor) {
  if (!isFirstResponder()) return;
  marked_ = textViewChars(text);
  markedUtf8_ = textViewUtf8(marked_);
  markedCursor_ = std::min(cursor, marked_.size());
  textChanged();
  scrollCaretToVisible();
  notifyInputMethod(Change::Updated);
}

void TextView::commitText(TextRange range, const std::string& text) {
  if (!isFirstResponder()) return;
  clearMarkedText();
  range.location = std::min(range.location, chars_.size());
  range.length = std::min(range.length, chars_.size() - range.location);
  const std::u32string chars = textViewChars(text);
  // An empty commit over an empty range only ends the pre-edit, without asking the delegate.
  if (!chars.empty() || range.length > 0) {
    selection_ = range;
    replaceSelection(chars);
  }
  // Also covers a refused or empty commit, where replaceSelection() sends no update.
  notifyInputMethod(Change::Updated);
}

void TextView::drawRect(GraphicsContext& context, const Rect&) {
  const double lineHeight = font_.lineHeight();
  const double width = bounds().width() - 2 * kTextViewInset;
  TextStyle style;
  style.font = font_;
  // The lines are already broken, so each is drawn as it stands and overflowing spaces are cut.
  style.lineBreak = LineBreakMode::Clip;
  const auto& all = lines();
  if (isFirstResponder() && selection_.length > 0 && marked_.empty()) {
    // The selection (Ctrl+A) shows behind its characters, line by line.
    context.setFillColor(palette::kSelectionBlue.withAlpha(0.35));
    const std::size_t from = selection_.location;
    const std::size_t to = selection_.end();
    for (std::size_t i = lineOf(from); i < all.size() && all[i].start < to; ++i) {
      const Line& line = all[i];
      const double x0 = xOf(line, std::max(from, line.start));
      const double x1 = xOf(line, std::min(to, line.start + line.chars.size()));
      // The minimum width of 2 keeps an empty line inside the selection visible.
      context.fillRect({x0, kTextViewInset + i * lineHeight, std::max(x1 - x0, 2.0), lineHeight});
    }
  }
  if (chars_.empty() && marked_.empty()) {
    if (!placeholder_.empty()) {
      style.color = kTextViewPlaceholderColor;
      style.lineBreak = LineBreakMode::WordWrap;
      style.numberOfLines = 0;
      context.drawText(placeholder_, {kTextViewInset, kTextViewInset, width, bounds().height()}, style);
    }
  } else {
    style.color = textColor_;
    const Rect b = bounds();
    for (std::size_t i = 0; i < all.size(); ++i) {
      const double y = kTextViewInset + i * lineHeight;
      // Bounds move with scrolling, so lines outside the visible part are skipped.
      if (y + lineHeight < b.y() || y > b.maxY()) continue;
      context.drawText(textViewUtf8(all[i].chars), {kTextViewInset, y, width, lineHeight}, style);
    }
  }
  if (!marked_.empty()) {
    // The pre-edit text is underlined on each line it covers, as input methods expect.
    context.setFillColor(textColor_);
    // These are positions in the shown characters, where the pre-edit starts at the selection's
    // location whatever the selection's length.
    const std::size_t from = selection_.location;
    const std::size_t to = from + marked_.size();
    for (std::size_t i = lineOf(from); i < all.size() && all[i].start < to; ++i) {
      const Line& line = all[i];
      const double x0 = xOf(line, std::max(from, line.start));
      const double x1 = xOf(line, std::min(to, line.start + line.chars.size()));
      context.fillRect({x0, kTextViewInset + (i + 1) * lineHeight - 1, x1 - x0, 1});
    }
  }
  if (!isFirstResponder()) return;
  context.setFillColor(palette::kSelectionBlue);
  context.fillRect(caretRect());
}

}  // namespace uikit
