// The desktop's stand-ins for the phone's text gestures, as real Qt key
// events through the host widget: Ctrl+A, paste (Ctrl+V, Shift+Insert), Tab
// and Shift+Tab between the fields a user sees and the buttons that take the
// key focus, Space and Return on such a button, Escape, a refused key shown
// on its field, and keys that never reach a screen a covering window hides.

#include "ui/uikit/HostWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/support/HostDriver.h"
#include "tests/ui/support/UiTest.h"
#include "ui/uikit/Button.h"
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

namespace {

// A covering window's root that keeps a focus of its own and logs the Tabs
// handed to it.
class FocusOwnerRoot : public View, public keyfocus::KeyFocusOwner {
 public:
  using View::View;
  bool moveKeyFocus(bool forward) override {
    moves.push_back(forward);
    return true;
  }
  // A Tab its field passes up the chain moves the focus too.
  void keyPressed(const KeyPress& key) override {
    if (key.key == Key::Tab || key.key == Key::Backtab) moveKeyFocus(key.key == Key::Tab);
  }
  std::vector<bool> moves;
};

}  // namespace

TEST_F(HostWidgetKeysTest, AButtonThatTakesTheKeysIsReachedWithTabAndPressedWithSpaceOrReturnOnce) {
  auto& s = *screen_;
  int pressed = 0;
  auto button = std::make_shared<Button>(Rect{10, 400, 140, 40});
  button->setTitle("买入", ControlStateNormal);
  button->setBackgroundColor(Color::rgb(200, 40, 40));
  button->addTarget([&](Control&) { ++pressed; }, ControlEventTouchUpInside);
  s.view()->addSubview(button);
  auto mouseOnly = std::make_shared<Button>(Rect{170, 400, 140, 40});
  s.view()->addSubview(mouseOnly);
  EXPECT_EQ(keyfocus::textInputsInReadingOrder(*window_),
            (std::vector<View*>{s.name.get(), s.code.get(), s.price.get(), s.note.get()}))
      << "a button takes no keys unless it says so";

  button->setTakesKeyFocus(true);
  EXPECT_EQ(keyfocus::textInputsInReadingOrder(*window_),
            (std::vector<View*>{s.name.get(), s.code.get(), s.price.get(), s.note.get(), button.get()}));
  driver_->tap(uitest::centreOnScreen(*s.note));
  driver_->key(Qt::Key_Tab);
  ASSERT_TRUE(button->isFirstResponder());
  EXPECT_TRUE(button->showsFocusRing());
  // The ring on the picture: blue along the red button's edge, white inside it.
  const QImage ringed = driver_->picture();
  const Point edge = button->convertPointToView({button->bounds().midX(), 1}, nullptr);
  const Point inside = button->convertPointToView({button->bounds().midX(), 2.5}, nullptr);
  const QColor ring = ringed.pixelColor(int(edge.x), int(edge.y));
  const QColor line = ringed.pixelColor(int(inside.x), int(inside.y));
  EXPECT_GT(ring.blue(), ring.red() + 80) << ring.name().toStdString();
  EXPECT_GT(std::min({line.red(), line.green(), line.blue()}), 230) << line.name().toStdString();

  // Typed characters press nothing; a held key's repeats press nothing more.
  driver_->type("a");
  EXPECT_EQ(pressed, 0);
  for (const Qt::Key k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    QKeyEvent repeat(QEvent::KeyPress, k, Qt::NoModifier,
                     k == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r"), true);
    QCoreApplication::sendEvent(&driver_->widget(), &repeat);
  }
  EXPECT_EQ(pressed, 0);
  driver_->key(Qt::Key_Return);
  EXPECT_EQ(pressed, 1);
  driver_->key(Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(pressed, 2);
  driver_->type(" ");
  EXPECT_EQ(pressed, 3);

  // Tab goes on round; a button that cannot be pressed is passed over and
  // one disabled while it has the keys gives them up.
  driver_->key(Qt::Key_Tab);
  EXPECT_TRUE(s.name->isFirstResponder());
  EXPECT_FALSE(button->showsFocusRing());
  driver_->key(Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_TRUE(button->isFirstResponder());
  button->setEnabled(false);
  EXPECT_FALSE(button->isFirstResponder());
  s.note->becomeFirstResponder();
  driver_->key(Qt::Key_Tab);
  EXPECT_TRUE(s.name->isFirstResponder());
  button->setEnabled(true);

  // Escape leaves the button and goes up the chain.
  s.log().keys.clear();
  ASSERT_TRUE(button->becomeFirstResponder());
  driver_->key(Qt::Key_Escape);
  EXPECT_FALSE(button->isFirstResponder());
  EXPECT_EQ(s.log().keys, (std::vector<Key>{Key::Escape}));
  EXPECT_EQ(pressed, 3);
}

TEST_F(HostWidgetKeysTest, TabInACoveringWindowMovesItsOwnFocusThroughItsField) {
  auto& s = *screen_;
  driver_->tap(uitest::centreOnScreen(*s.name));
  cover_ = std::make_shared<Window>(Screen::bounds());
  cover_->setWindowLevel(kWindowLevelAlert);
  auto root = std::make_shared<FocusOwnerRoot>(Screen::bounds());
  auto lone = std::make_shared<TextField>(Rect{10, 100, 200, 30});
  root->addSubview(lone);
  auto controller = std::make_shared<ViewController>();
  controller->setView(root);
  cover_->setRootViewController(controller);
  cover_->setHidden(false);
  // Nothing of the cover has the keys: Tab is the cover's to move.
  driver_->key(Qt::Key_Tab);
  driver_->key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(root->moves, (std::vector<bool>{true, false}));
  EXPECT_TRUE(s.name->isFirstResponder()) << "the screen below keeps its first responder";
  // From its lone field, Tab goes up to it too.
  ASSERT_TRUE(lone->becomeFirstResponder());
  driver_->key(Qt::Key_Tab);
  EXPECT_EQ(root->moves, (std::vector<bool>{true, false, true}));
  lone->resignFirstResponder();
}

// A key its owner refuses is told where it was typed: the field shakes
// sideways and comes back, and wears a red rim while the refusal holds.
TEST_F(HostWidgetKeysTest, ARefusedKeyShakesItsFieldAndTheRefusalShowsAsARedRim) {
  auto& s = *screen_;
  const QColor before = driver_->picture().pixelColor(int(s.price->convertPointToView({100, 0.5}, nullptr).x),
                                                      int(s.price->convertPointToView({100, 0.5}, nullptr).y));
  s.price->setShowsRefusal(true);
  const Point top = s.price->convertPointToView({100, 0.5}, nullptr);
  const QColor rim = driver_->picture().pixelColor(int(top.x), int(top.y));
  EXPECT_GT(rim.red(), 200) << rim.name().toStdString();
  EXPECT_LT(rim.green(), 80);
  EXPECT_NE(rim, before);
  s.price->setShowsRefusal(false);
  EXPECT_EQ(driver_->picture().pixelColor(int(top.x), int(top.y)), before);

  s.price->shakeForRefusal();
  advance(0.05);
  EXPECT_LT(s.price->presentationState().transform.tx, -1);
  advance(0.12);
  EXPECT_GT(s.price->presentationState().transform.tx, 0);
  advance(0.4);
  EXPECT_EQ(s.price->presentationState().transform.tx, 0);
  EXPECT_EQ(s.price->frame(), (Rect{10, 160, 300, 30}));
}

namespace {
// Lets nothing change: its owner writes the field itself, or not at all.
struct TakesNothing : TextFieldDelegate {
  bool textFieldShouldChangeCharactersInRange(TextField&, TextRange, const std::string&) override { return false; }
};
}  // namespace

// A Backspace its delegate declines leaves the caret where it was: the
// character before it is not left selected for the next key to type over.
TEST_F(HostWidgetKeysTest, ADeclinedBackspaceLeavesTheCaretACaret) {
  auto& s = *screen_;
  driver_->tap(uitest::centreOnScreen(*s.name));
  driver_->type("12");
  TakesNothing none;
  s.name->setDelegate(&none);
  driver_->key(Qt::Key_Backspace);
  EXPECT_EQ(s.name->text(), "12");
  EXPECT_EQ(s.name->selectedRange(), (TextRange{2, 0}));
  s.name->setDelegate(nullptr);
  driver_->type("3");
  EXPECT_EQ(s.name->text(), "123");
}

TEST_F(HostWidgetKeysTest, BackspaceWithNothingBeforeTheCaretIsStillToldToTheDelegate) {
  auto& s = *screen_;
  driver_->tap(uitest::centreOnScreen(*s.price));
  ASSERT_TRUE(s.price->text().empty());
  driver_->key(Qt::Key_Backspace);
  EXPECT_EQ(s.digits.asked, (std::vector<std::string>{""}));
  EXPECT_EQ(s.price->text(), "");
}
