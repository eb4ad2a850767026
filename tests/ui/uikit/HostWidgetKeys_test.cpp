// The desktop's stand-ins for the phone's text gestures, as real Qt key
// events through the host widget: Ctrl+A, paste (Ctrl+V, Shift+Insert), Tab
// and Shift+Tab between the fields a user sees, Escape, and keys that never
// reach a screen a covering window hides.

#include "ui/uikit/HostWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/support/HostDriver.h"
#include "tests/ui/support/UiTest.h"
#include "ui/uikit/KeyFocus.h"
#include "ui/uikit/TextField.h"
#include "ui/uikit/TextView.h"
#include "ui/uikit/ViewController.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

// Takes digits only, and logs every change it is asked about.
struct DigitsOnly : TextFieldDelegate {
  std::vector<std::string> asked;
  bool textFieldShouldChangeCharactersInRange(TextField&, TextRange, const std::string& s) override {
    asked.push_back(s);
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  }
};

// A view that keeps the keys its chain hands it.
class KeyLog : public View {
 public:
  using View::View;
  void keyPressed(const KeyPress& key) override { keys.push_back(key.key); }
  std::vector<Key> keys;
};

class ScreenWithFields : public ViewController {
 public:
  void loadView() override { setView(std::make_shared<KeyLog>(Rect{0, 0, 320, 480})); }
  void viewDidLoad() override {
    view()->setBackgroundColor(Color::rgb(30, 33, 39));
    // Added out of reading order: Tab follows the screen, not the tree.
    code = add({170, 100, 140, 30});
    name = add({10, 100, 140, 30});
    price = add({10, 160, 300, 30});
    hidden = add({10, 200, 300, 30});
    hidden->setHidden(true);
    note = std::make_shared<TextView>(Rect{10, 240, 300, 80});
    view()->addSubview(note);
    offScreen = add({400, 300, 100, 30});
    price->setDelegate(&digits);
  }
  ~ScreenWithFields() override {
    if (price) price->setDelegate(nullptr);
  }
  KeyLog& log() { return static_cast<KeyLog&>(*view()); }

  std::shared_ptr<TextField> name, code, price, hidden, offScreen;
  std::shared_ptr<TextView> note;
  DigitsOnly digits;

 private:
  std::shared_ptr<TextField> add(const Rect& frame) {
    auto f = std::make_shared<TextField>(frame);
    f->setBackgroundColor(Color::whiteColor());
    view()->addSubview(f);
    return f;
  }
};

class HostWidgetKeysTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_ = std::make_shared<Window>(Screen::bounds());
    screen_ = std::make_shared<ScreenWithFields>();
    window_->setRootViewController(screen_);
    window_->makeKeyAndVisible();
    driver_ = std::make_unique<uitest::HostDriver>();
  }
  void TearDown() override {
    if (auto* first = Responder::firstResponder()) first->resignFirstResponder();
    driver_.reset();
    cover_.reset();
    window_.reset();
    screen_.reset();
    UiTest::TearDown();
  }

  std::shared_ptr<Window> window_;
  std::shared_ptr<ScreenWithFields> screen_;
  std::shared_ptr<Window> cover_;
  std::unique_ptr<uitest::HostDriver> driver_;
};

TEST_F(HostWidgetKeysTest, SelectAllThenTypingReplacesAndAPasteTakesTheFirstLine) {
  auto& s = *screen_;
  driver_->tap(uitest::centreOnScreen(*s.name));
  ASSERT_TRUE(s.name->isEditing());
  driver_->type("abc");
  driver_->key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(s.name->selectedRange(), (TextRange{0, 3}));
  // The selection shows behind the text.
  const QImage selected = driver_->picture();
  const auto line = s.name->convertRectToView(s.name->caretRect(), nullptr);
  const QColor behind = selected.pixelColor(int(s.name->convertPointToView({6, 0}, nullptr).x + 1), int(line.y() + 1));
  EXPECT_GT(behind.blue(), behind.red() + 40) << behind.name().toStdString();
  driver_->type("x");
  EXPECT_EQ(s.name->text(), "x");

  driver_->paste("hello\nworld");
  EXPECT_EQ(s.name->text(), "xhello");
  driver_->key(Qt::Key_A, Qt::ControlModifier);
  driver_->paste("港股", true);
  EXPECT_EQ(s.name->text(), "港股");
  // Ctrl with another letter types nothing.
  driver_->key(Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(s.name->text(), "港股");
}

TEST_F(HostWidgetKeysTest, APasteIsJudgedWholeByTheFieldsDelegate) {
  auto& s = *screen_;
  driver_->tap(uitest::centreOnScreen(*s.price));
  ASSERT_TRUE(s.price->isEditing());
  driver_->paste("12a4");
  EXPECT_EQ(s.price->text(), "");
  driver_->paste("1234\r\n");
  EXPECT_EQ(s.price->text(), "1234");
  driver_->key(Qt::Key_A, Qt::ControlModifier);
  driver_->paste("x");
  EXPECT_EQ(s.price->text(), "1234") << "a refused paste leaves the selected text";
  EXPECT_EQ(s.digits.asked, (std::vector<std::string>{"12a4", "1234", "x"}));
}

TEST_F(HostWidgetKeysTest, TabAndShiftTabGoRoundTheShownFieldsInReadingOrder) {
  auto& s = *screen_;
  driver_->tap(uitest::centreOnScreen(*s.name));
  const std::vector<View*> order = {s.name.get(), s.code.get(), s.price.get(), s.note.get()};
  EXPECT_EQ(keyfocus::textInputsInReadingOrder(*window_), order);
  for (std::size_t i = 1; i <= order.size(); ++i) {
    driver_->key(Qt::Key_Tab);
    EXPECT_TRUE(order[i % order.size()]->isFirstResponder()) << "after Tab " << i;
  }
  // What is typed after Tab lands in the field Tab went to.
  driver_->key(Qt::Key_Tab);
  driver_->type("7");
  EXPECT_EQ(s.code->text(), "7");
  driver_->key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(s.name->isFirstResponder());
  driver_->key(Qt::Key_Tab, Qt::ShiftModifier);  // Shift+Tab as some desktops send it
  EXPECT_TRUE(s.note->isFirstResponder());
  driver_->key(Qt::Key_Tab);
  EXPECT_TRUE(s.name->isFirstResponder());

  // A paste into the text view keeps its lines.
  driver_->key(Qt::Key_Backtab, Qt::ShiftModifier);
  driver_->paste("a\r\nb");
  EXPECT_EQ(s.note->text(), "a\nb");

  // With nothing taking keys, Tab starts at the first field and Shift+Tab at the last.
  s.note->resignFirstResponder();
  driver_->key(Qt::Key_Tab);
  EXPECT_TRUE(s.name->isFirstResponder());
  s.name->resignFirstResponder();
  driver_->key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(s.note->isFirstResponder());
}

TEST_F(HostWidgetKeysTest, ALoneFieldKeepsTheKeysOnTab) {
  auto& s = *screen_;
  for (auto* v : std::vector<View*>{s.code.get(), s.price.get(), s.note.get()}) v->setHidden(true);
  driver_->tap(uitest::centreOnScreen(*s.name));
  driver_->key(Qt::Key_Tab);
  driver_->type("1");
  EXPECT_TRUE(s.name->isFirstResponder());
  EXPECT_EQ(s.name->text(), "1");
}

TEST_F(HostWidgetKeysTest, EscapeLeavesTheFieldAndGoesUpTheChain) {
  auto& s = *screen_;
  driver_->tap(uitest::centreOnScreen(*s.name));
  driver_->key(Qt::Key_Escape);
  EXPECT_FALSE(s.name->isEditing());
  EXPECT_EQ(s.log().keys, (std::vector<Key>{Key::Escape}));
}

TEST_F(HostWidgetKeysTest, KeysNeverReachAScreenACoveringWindowHides) {
  auto& s = *screen_;
  driver_->tap(uitest::centreOnScreen(*s.name));
  driver_->type("1");
  // A small window above (a status-bar notice) hides nothing.
  auto notice = std::make_shared<Window>(Rect{190, 0, 130, 20});
  notice->setWindowLevel(kWindowLevelStatusBar + 1);
  notice->setHidden(false);
  driver_->type("2");
  EXPECT_EQ(s.name->text(), "12");

  // A window over the whole screen (an alert) takes the keys: its root's chain hears them.
  cover_ = std::make_shared<Window>(Screen::bounds());
  cover_->setWindowLevel(kWindowLevelAlert);
  auto coverScreen = std::make_shared<ScreenWithFields>();
  cover_->setRootViewController(coverScreen);
  for (auto* v : std::vector<View*>{coverScreen->name.get(), coverScreen->code.get(), coverScreen->price.get(),
                                    coverScreen->note.get()})
    v->setHidden(true);
  cover_->setHidden(false);
  driver_->type("3");
  driver_->paste("4");
  driver_->key(Qt::Key_Escape);
  EXPECT_EQ(s.name->text(), "12");
  EXPECT_EQ(coverScreen->log().keys, (std::vector<Key>{Key::Character, Key::Paste, Key::Escape}));
  // Tab reaches the cover's own fields only.
  coverScreen->code->setHidden(false);
  driver_->key(Qt::Key_Tab);
  EXPECT_TRUE(coverScreen->code->isFirstResponder());

  // Gone, the screen below has the keys again.
  cover_->setHidden(true);
  driver_->tap(uitest::centreOnScreen(*s.name));
  driver_->type("5");
  EXPECT_EQ(s.name->text(), "125");
}

}  // namespace
