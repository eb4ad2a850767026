/*
 * Taps a number keyboard and a letter keyboard and checks which title and index the delegate
 * hears, then checks frames, colours, fonts and image caps. A test either installs a keyboard at
 * the bottom of a 320 by 480 window, where touches can reach it, or makes one loose when only its
 * looks matter. Taps go through the engine's touch driver, so hit testing, the enabled state and
 * the delegate call are exercised together. The fixture owns the delegate and the keyboard does
 * not, which one test proves by dropping it.
 */
#include "ui/kit/JWKeyBoard.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/TestHome.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

// Keeps reports in the order heard, so a key that fired twice for one tap would give two entries
// and fail the comparison.
struct Presses : JWKeyBoardDelegate {
  std::vector<std::pair<std::string, int>> seen;
  void onKeyBoardTouched(const std::string& title, int index) override { seen.emplace_back(title, index); }
};

class KeyBoardTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    window_ = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window_->makeKeyAndVisible();
    presses_ = std::make_shared<Presses>();
  }
  // Puts the keyboard at the bottom of the window.
  template <typename K>
  std::shared_ptr<K> install() {
    auto keyboard = std::make_shared<K>();
    // The top edge lands at 480 - 181 = 299, so keyboard point y 30 is window y 329. The height
    // stays the one the keyboard was built with.
    keyboard->setFrame({0, 480 - 181, 320, keyboard->frame().height()});
    keyboard->setDelegate(presses_);
    window_->addSubview(keyboard);
    return keyboard;
  }
  // Taps a point of the keyboard; what the delegate heard from that tap.
  std::vector<std::pair<std::string, int>> tapAt(const View& keyboard, Point p) {
    // Clearing first makes the result hold this tap's reports alone, and an empty result means
    // that no key answered. It needs presses_ to be set.
    presses_->seen.clear();
    touches().tap({keyboard.frame().x() + p.x, keyboard.frame().y() + p.y});
    return presses_->seen;
  }
  static Point centreOf(const View& v) { return {v.frame().midX(), v.frame().midY()}; }
  // Looks at direct subviews and returns the first button whose normal title matches exactly, or
  // null. The pointer is borrowed from the keyboard, and callers dereference it unchecked, so ask
  // only for a title the keyboard has at that moment.
  static Button* keyTitled(const View& keyboard, const std::string& title) {
    for (const auto& v : keyboard.subviews()) {
      auto* b = dynamic_cast<Button*>(v.get());
      if (b && b->titleForState(ControlStateNormal) == title) return b;
    }
    return nullptr;
  }
  // Finds a key by its tag, which still works once its title has changed, as happens to the close
  // key in the trade fitting.
  static Button* keyTagged(const View& keyboard, int tag) {
    for (const auto& v : keyboard.subviews()) {
      auto* b = dynamic_cast<Button*>(v.get());
      if (b && b->tag() == tag) return b;
    }
    return nullptr;
  }

  std::shared_ptr<Window> window_;
  std::shared_ptr<Presses> presses_;
};

using Report = std::pair<std::string, int>;
std::vector<Report> one(const std::string& title, int index) { return {{title, index}}; }

TEST_F(KeyBoardTest, NumberKeysReportTitleAndIndex) {
  auto keyboard = install<JWNumberKeyBoard>();
  struct Case {
    Point at;  // where the key is drawn
    Report report;
  };
  // The points are key centres: the "5" key at x 84, y 53, sized 69 by 38, gives 84 + 34.5 = 118.5
  // and 53 + 19 = 72. The key with an empty title can be told only by its index, 12.
  const Case cases[] = {
      {{41.5, 30}, {"1", 1}},  {{118.5, 30}, {"2", 2}},  {{195.5, 30}, {"3", 3}},  {{41.5, 72}, {"4", 4}},
      {{118.5, 72}, {"5", 5}}, {{195.5, 72}, {"6", 6}},  {{41.5, 114}, {"7", 7}}, {{118.5, 114}, {"8", 8}},
      {{195.5, 114}, {"9", 9}}, {{118.5, 156}, {"0", 0}}, {{195.5, 156}, {".", 11}}, {{278.5, 30}, {"", 12}},
      {{278.5, 72}, {"清空", 13}}, {{278.5, 156}, {"关闭", 14}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tapAt(*keyboard, c.at), std::vector<Report>{c.report}) << c.report.first;
  }
  // The empty place of the right column and the disabled "ABC" report nothing.
  EXPECT_TRUE(tapAt(*keyboard, {278.5, 114}).empty());
  EXPECT_TRUE(tapAt(*keyboard, {41.5, 156}).empty());
  // The same point answers once the key is enabled, so the silence before came from the disabled
  // state and not from a missed tap.
  keyboard->abcButton()->setEnabled(true);
  EXPECT_EQ(tapAt(*keyboard, {41.5, 156}), one("ABC", 15));
}

TEST_F(KeyBoardTest, NoPlaceOfTheNumberKeyboardReportsTheDoubleZero) {
  auto keyboard = install<JWNumberKeyBoard>();
  keyboard->abcButton()->setEnabled(true);
  std::set<int> indexes;
  // Sweeps the whole keyboard in steps of 6 points, far less than a digit key's 69 by 38, so no
  // digit key can fall between two taps.
  for (double y = 1; y < JWKeyBoardBase::kHeight; y += 6) {
    for (double x = 1; x < 320; x += 6) {
      for (const auto& r : tapAt(*keyboard, {x, y})) indexes.insert(r.second);
    }
  }
  // A set drops the many repeats from one key. The only gap from 0 to 15 is 10.
  EXPECT_EQ(indexes, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15}));
  ASSERT_NE(keyboard->doubleZeroButton(), nullptr);
  EXPECT_EQ(keyboard->doubleZeroButton()->tag(), kJWKeyDoubleZero);
  // The button exists and keeps its tag but sits in no view, which is why the sweep cannot reach
  // it.
  EXPECT_EQ(keyboard->doubleZeroButton()->superview(), nullptr);
}

TEST_F(KeyBoardTest, LetterKeysReportTheLetterWithIndexZero) {
  auto keyboard = install<JWAlphabetKeyBoard>();
  const std::string rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  // Left edge of each row's first key. Keys are 29 wide and 32 apart, rows 42.5 apart from y 11,
  // so "S" (row 1, place 1) is tapped at 17.5 + 32 + 14.5 = 64 and 11 + 42.5 + 19 = 72.5.
  const double starts[] = {1.5, 17.5, 17.5};
  for (int row = 0; row < 3; ++row) {
    for (std::size_t i = 0; i < rows[row].size(); ++i) {
      const Point at{starts[row] + 32.0 * double(i) + 14.5, 11 + 42.5 * row + 19};
      EXPECT_EQ(tapAt(*keyboard, at), one(rows[row].substr(i, 1), 0)) << rows[row][i];
    }
  }
  EXPECT_EQ(tapAt(*keyboard, {36, 157}), one("123", 16));
  EXPECT_EQ(tapAt(*keyboard, {160, 157}), one("清空", 13));
  EXPECT_EQ(tapAt(*keyboard, {284, 157}), one("关闭", 14));
  EXPECT_EQ(tapAt(*keyboard, {284, 115}), one("", 12));
  // Digits and letters are told apart by the title.
  auto digits = install<JWNumberKeyBoard>();
  // "0" arrives with index 0, the index every letter has too, so a delegate that looked at the
  // index alone would mix them up.
  EXPECT_EQ(tapAt(*digits, {118.5, 156}), one("0", 0));
}

TEST_F(KeyBoardTest, AGoneDelegateHearsNothing) {
  auto keyboard = install<JWNumberKeyBoard>();
  // presses_ holds the one strong reference, so the weak pointer expires on reset only if the
  // keyboard does not keep its delegate alive.
  std::weak_ptr<Presses> gone = presses_;
  presses_.reset();
  EXPECT_TRUE(gone.expired());
  touches().tap({118.5, 480 - JWKeyBoardBase::kHeight + 30});  // must not reach a freed delegate
  presses_ = std::make_shared<Presses>();
  keyboard->setDelegate(presses_);
  EXPECT_EQ(tapAt(*keyboard, {118.5, 30}), one("2", 2));
}

TEST_F(KeyBoardTest, TradeFittingShrinksKeysOnce) {
  auto numbers = std::make_shared<JWNumberKeyBoard>();
  // Here only the vertical measures shrink: "7" keeps x 7 and width 69, while y goes from 95 to
  // 71.25 and the height from 38 to 28.5. The keyboard's own frame stays 181 high.
  numbers->setFitTradeKeyboard();
  EXPECT_EQ(numbers->frame(), (Rect{0, 0, 320, 181}));
  EXPECT_EQ(keyTitled(*numbers, "7")->frame(), (Rect{7, 95 * 0.75, 69, 38 * 0.75}));
  EXPECT_EQ(keyTagged(*numbers, kJWKeyClose), numbers->hideButton().get());
  EXPECT_EQ(numbers->hideButton()->titleForState(ControlStateNormal), "完成");
  EXPECT_TRUE(numbers->backgroundImageView()->isHidden());
  EXPECT_EQ(numbers->backgroundImageView()->frame(), (Rect{0, 0, 320, 181 * 0.79}));

  auto letters = std::make_shared<JWAlphabetKeyBoard>();
  letters->setFitTradeKeyboard();
  // 139.37 is 181 * 0.77. Unlike the number keyboard, this one gets a lower frame, and the
  // tolerance absorbs floating-point rounding.
  EXPECT_NEAR(letters->frame().height(), 139.37, 1e-9);
  EXPECT_EQ(keyTitled(*letters, "A")->frame(), (Rect{17.5, 53.5 * 0.75, 29, 38 * 0.75}));
  EXPECT_EQ(letters->hideButton()->titleForState(ControlStateNormal), "完成");

  auto presets = std::make_shared<JWNumberKeyBoard>();
  presets->setFitTradeCommonQuantSetting();
  // This fitting scales both directions by 0.75, so "9" moves from x 161 to 120.75 and narrows
  // from 69 to 51.75. The background picture stays visible and is 240 wide.
  EXPECT_EQ(keyTitled(*presets, "9")->frame(), (Rect{161 * 0.75, 95 * 0.75, 69 * 0.75, 38 * 0.75}));
  EXPECT_EQ(presets->backgroundImageView()->frame(), (Rect{0, 0, 320 * 0.75, 181 * 0.79}));
  EXPECT_FALSE(presets->backgroundImageView()->isHidden());
  EXPECT_EQ(presets->hideButton()->titleForState(ControlStateNormal), "完成");
}

TEST_F(KeyBoardTest, KeyStyles) {
  // Colours as red, green and blue over 255, alpha 1.
  const auto rgb = [](const Color& c) { return std::make_tuple(uitest::rgbOf(c), c.alpha); };
  const auto opaque = [](int r, int g, int b) { return std::make_tuple(uitest::Rgb{r, g, b}, 1.0); };
  auto numbers = std::make_shared<JWNumberKeyBoard>();
  EXPECT_EQ(numbers->frame(), (Rect{0, 0, 320, 181}));
  EXPECT_EQ(numbers->backgroundColor(), Color::rgb(40, 43, 52));
  EXPECT_EQ(rgb(numbers->backgroundColor()), opaque(40, 43, 52));
  EXPECT_EQ(numbers->subviews().front(), numbers->backgroundImageView());  // below the keys
  EXPECT_EQ(numbers->backgroundImageView()->frame(), (Rect{0, 0, 320, 181}));
  Button* five = keyTitled(*numbers, "5");
  EXPECT_EQ(five->frame(), (Rect{84, 53, 69, 38}));
  EXPECT_EQ(five->titleColorForState(ControlStateNormal), Color::rgb(112, 120, 139));
  EXPECT_EQ(rgb(five->titleColorForState(ControlStateNormal)), opaque(112, 120, 139));
  EXPECT_EQ(five->titleColorForState(ControlStateHighlighted), Color::black());
  EXPECT_EQ(five->titleLabel()->font().pointSize, 20);  // "STHeitiTC-Medium" 20
  EXPECT_FALSE(five->titleLabel()->font().bold);
  // The caps are the edge columns and rows that do not stretch. The normal and highlighted images
  // have their own, so the two states must not share one setting.
  EXPECT_EQ(five->currentBackgroundImage().leftCapWidth(), 5);
  EXPECT_EQ(five->currentBackgroundImage().topCapHeight(), 5);
  EXPECT_EQ(five->backgroundImageForState(ControlStateHighlighted).leftCapWidth(), 13);
  EXPECT_EQ(five->backgroundImageForState(ControlStateHighlighted).topCapHeight(), 19);
  Button* close = numbers->hideButton().get();
  EXPECT_EQ(close->frame(), (Rect{244, 137, 69, 38}));
  // The shadow's channels are multiples of 1/256 (32, 70 and 142), not of 1/255 like the other
  // colours, so Color::rgb would not give exactly these values.
  EXPECT_EQ(close->titleShadowColorForState(ControlStateNormal), (Color{0.125, 0.2734375, 0.5546875, 1}));
  EXPECT_EQ(rgb(close->titleColorForState(ControlStateNormal)), opaque(217, 217, 217));  // a blue key
  EXPECT_EQ(close->titleColorForState(ControlStateHighlighted), Color::black());
  EXPECT_EQ(close->titleLabel()->font().pointSize, 16);  // bold system 16
  EXPECT_TRUE(close->titleLabel()->font().bold);
  EXPECT_EQ(close->currentBackgroundImage().leftCapWidth(), 13);
  EXPECT_EQ(close->currentBackgroundImage().topCapHeight(), 19);
  EXPECT_EQ(numbers->abcButton()->titleColorForState(ControlStateDisabled), Color::rgb(112, 120, 139));
  EXPECT_EQ(rgb(numbers->abcButton()->titleColorForState(ControlStateDisabled)), opaque(112, 120, 139));

  auto letters = std::make_shared<JWAlphabetKeyBoard>();
  // The letter keyboard's colours differ slightly from the number keyboard's: blue is 51 against
  // 52 here, and 135 against 139 in the key titles. One shared constant would break one of them.
  EXPECT_EQ(letters->backgroundColor(), Color::rgb(40, 43, 51));
  EXPECT_EQ(rgb(letters->backgroundColor()), opaque(40, 43, 51));
  Button* k = keyTitled(*letters, "K");
  // "K" is at place 7 of its row, so its left edge is 17.5 + 224 = 241.5.
  EXPECT_EQ(k->frame(), (Rect{17.5 + 32 * 7, 53.5, 29, 38}));
  EXPECT_EQ(k->titleColorForState(ControlStateNormal), Color::rgb(112, 120, 135));
  EXPECT_EQ(rgb(k->titleColorForState(ControlStateNormal)), opaque(112, 120, 135));
  EXPECT_EQ(k->titleLabel()->font().pointSize, 21);
  EXPECT_EQ(k->currentBackgroundImage().leftCapWidth(), 8);
  EXPECT_EQ(k->currentBackgroundImage().topCapHeight(), 8);
  EXPECT_EQ(k->backgroundImageForState(ControlStateHighlighted).leftCapWidth(), 13);
  EXPECT_EQ(k->backgroundImageForState(ControlStateHighlighted).topCapHeight(), 10);
  Button* clear = keyTitled(*letters, "清空");
  EXPECT_EQ(clear->frame(), (Rect{73.5, 138.5, 173, 38}));
  EXPECT_EQ(rgb(clear->titleColorForState(ControlStateNormal)), opaque(217, 217, 217));
  EXPECT_EQ(clear->titleLabel()->font().pointSize, 16);
  EXPECT_TRUE(clear->titleLabel()->font().bold);
}

TEST_F(KeyBoardTest, RendersForReview) {
  auto numbers = install<JWNumberKeyBoard>();
  const auto folder = testsupport::freshFolder("keyboards");
  numbers->layoutIfNeeded();
  // At scale 2 a point is two pixels, hence the factor 2 below. Point (88, 14) lies inside the "2"
  // key, which starts at (84, 11), and x 3 is left of the first column at x 7.
  const Image digits = numbers->snapshotImage(2, true);
  ASSERT_TRUE(digits.writePng((folder / "number_keyboard.png").string()));
  // The key face is drawn over the keyboard's own colour.
  EXPECT_FALSE(uitest::near(uitest::rgbAt(digits, 2 * 88, 2 * 14), uitest::rgbAt(digits, 2 * 3, 2 * 100), 6));
  auto letters = install<JWAlphabetKeyBoard>();
  letters->layoutIfNeeded();
  ASSERT_TRUE(letters->snapshotImage(2, true).writePng((folder / "letter_keyboard.png").string()));
}

}  // namespace
