// What a user types into the fields of both order tickets, whichever way the
// characters come: the desktop keyboard (key events through the host widget),
// our keypad (taps on its keys, and what its letter keys send), and an input
// method (each character committed, and a whole text committed at once as a
// paste arrives). After every character the field shows a number the order
// carries: digit for digit the order's price or quantity, within what the
// wire takes. A key the field refuses is told on the field, and the field
// refuses on until the user takes the refusal back: the characters before and
// after a refused key never join into a number nobody typed.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQUserData.h"
#include "platform/UserDefaults.h"
#include "tests/ui/support/EngineUiTest.h"
#include "tests/ui/trade/TicketTestSupport.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWTipsView.h"
#include "ui/trade/JWCommonQuantController.h"
#include "ui/trade/JWTradeController.h"
#include "ui/trade/JWUTradeController.h"
#include "ui/uikit/HostWidget.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Window.h"

namespace {

enum class Road { Desktop, Keypad, InputMethod };

const char* roadName(Road road) {
  switch (road) {
    case Road::Desktop: return "desktop keyboard";
    case Road::Keypad: return "keypad";
    case Road::InputMethod: return "input method";
  }
  return "";
}

// What each field shows after a sequence.
struct Shown {
  std::string hkPrice;  // the Hong Kong price and trigger price
  std::string usPrice;
  std::string quantity;
  std::string code;
};

// A sequence typed one character at a time, and what each field shows after
// it: what was typed up to the first key the field refused. The keypad has
// no key for a sign or a space, so there those are never typed.
struct Typed {
  std::string keys;
  Shown shown;
  std::optional<Shown> onKeypad;
};

const std::vector<Typed>& typedTable() {
  static const std::vector<Typed> table = {
      {"12A5", {"12", "12", "12", "12A5"}, {}},
      {"1E9", {"1", "1", "1", "1E9"}, {}},
      {"-5", {"", "", "", ""}, Shown{"5", "5", "5", "5"}},
      {"+7.5", {"", "", "", ""}, Shown{"7.5", "7.5", "7", "7"}},
      {"1.2.3", {"1.2", "1.2", "1", "1"}, {}},
      {"12.3456", {"12.345", "12.3456", "12", "12"}, {}},
      {"0.0009", {"0.000", "0.0009", "0", "0"}, {}},
      {".5", {"", "", "", ""}, {}},
      {"1234567890", {"1234", "123456", "123,456,789", "1234567890"}, {}},
      {"9999.9999", {"9999.99", "9999.9999", "9,999", "9999"}, {}},  // seven characters at most in Hong Kong
      {"12345678901", {"1234", "123456", "123,456,789", "1234567890"}, {}},
      {"aapl", {"", "", "", "AAPL"}, {}},
      {"1 0", {"1", "1", "1", "1"}, Shown{"10", "10", "10", "10"}},
  };
  return table;
}

const Shown& shownFor(const Typed& typed, bool keypad) {
  return keypad && typed.onKeypad ? *typed.onKeypad : typed.shown;
}

// Texts committed whole, as a paste or an input method's phrase arrives:
// taken whole when the field may show them, else nothing changes.
struct Pasted {
  std::string text;
  std::string hkPrice;
  std::string usPrice;
  std::string quantity;
};

const std::vector<Pasted>& pastedTable() {
  static const std::vector<Pasted> table = {
      {"1E9", "", "", ""},
      {"12.5", "12.5", "12.5", ""},
      {"12.3456", "", "12.3456", ""},
      {"-3", "", "", ""},
      {"1,000", "", "", "1,000"},
      {"10000", "", "10000", "10,000"},
      {"1234567890", "", "", ""},
      {"3.14abc", "", "", ""},
      {" 7", "", "", ""},
  };
  return table;
}

// Whether `text` is a number the order carries, and the order holds it.
void expectCarried(const std::string& text, int64_t held, bool price, bool hongKong) {
  if (text.empty()) {
    EXPECT_EQ(held, 0) << "an empty field holds nothing";
    return;
  }
  std::size_t fraction = 0;
  bool point = false;
  std::string digits;
  for (char c : text) {
    if (c == '.') {
      ASSERT_TRUE(price) << text;
      ASSERT_FALSE(point) << text;
      point = true;
    } else if (c == ',') {
      ASSERT_FALSE(price) << text;
    } else {
      ASSERT_TRUE(c >= '0' && c <= '9') << text;
      digits += c;
      if (point) ++fraction;
    }
  }
  if (!price) {
    EXPECT_LE(digits.size(), 9u) << text;
    EXPECT_EQ(held, std::stoll(digits)) << text;
    return;
  }
  EXPECT_EQ(held, jwFiveZeroNumber(text)) << text;
  if (hongKong) {
    // Thousandths in a u32 on the wire, nothing after the third decimal.
    EXPECT_LE(fraction, 3u) << text;
    EXPECT_EQ(held % 100, 0) << text;
    EXPECT_LE(held / 100, 9'999'999) << text;
  } else {
    EXPECT_LE(fraction, 5u) << text;
  }
}

class TicketFieldInputTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    tips_.emplace();
    user_ = tickettest::logInWithPassword();
    host_.emplace(uikit::Size{320, 480}, 2.0);
    window_ = std::make_shared<uikit::Window>(uikit::Rect{0, 0, 320, 480});
  }
  void TearDown() override {
    if (auto alert = JWAlertView::currentAlertView()) alert->dismissAnimated(false);
    advance(0.6);
    JWAlertView::clearSharedQueue();
    if (auto* first = uikit::Responder::firstResponder()) first->resignFirstResponder();
    window_->setRootViewController(nullptr);
    hk_.reset();
    us_.reset();
    presets_.reset();
    window_.reset();
    host_.reset();
    JQAppData::shareInstance()->setUser(nullptr);
    tips_.reset();
    EngineUiTest::TearDown();
  }

  template <class Market>
  std::shared_ptr<JWTicketController> present() {
    auto ticket = JWTicketController::make<Market>();
    window_->setRootViewController(std::make_shared<uikit::NavigationController>(ticket));
    window_->makeKeyAndVisible();
    advance(0.5);
    return ticket;
  }
  static std::shared_ptr<JQStock> stock(const std::string& code, bool us) {
    auto s = std::make_shared<JQStock>();
    s->setCode(code);
    if (us) s->setStockMarketType(JQStockMarketTypeUS);
    s->setUnit(100);
    return s;
  }

  // One character by the road, into the first responder.
  void type(Road road, const std::string& keys, uikit::View& keypad) {
    for (char c : keys) {
      const QString text(QChar::fromLatin1(c));
      switch (road) {
        case Road::Desktop: {
          const int code = (c >= 'a' && c <= 'z') ? Qt::Key_A + (c - 'a') : int(QChar::fromLatin1(c).unicode());
          QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
          QCoreApplication::sendEvent(&*host_, &press);
          break;
        }
        case Road::Keypad: tapKey(keypad, c); break;
        case Road::InputMethod: commit(text); break;
      }
      pump();
      if (check_) check_();
    }
  }
  // Each character as one key of the desktop keyboard: an emoji or a Chinese
  // character is one key, as an input method or the system's picker sends it.
  void typeOnDesktop(const std::string& keys) {
    const QString all = QString::fromStdString(keys);
    for (qsizetype i = 0; i < all.size();) {
      const qsizetype n = all[i].isHighSurrogate() && i + 1 < all.size() ? 2 : 1;
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, all.mid(i, n));
      QCoreApplication::sendEvent(&*host_, &press);
      i += n;
      pump();
      if (check_) check_();
    }
  }
  void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false) {
    QString text;
    if (k == Qt::Key_Return || k == Qt::Key_Enter) text = QStringLiteral("\r");
    if (k == Qt::Key_Tab) text = QStringLiteral("\t");
    if (k == Qt::Key_Escape) text = QChar(char16_t(0x1b));
    if (k == Qt::Key_Space) text = QStringLiteral(" ");
    QKeyEvent press(QEvent::KeyPress, k, modifiers, text, autoRepeat);
    QCoreApplication::sendEvent(&*host_, &press);
    pump();
  }
  void commit(const QString& text) {
    QInputMethodEvent event(QString(), {});
    event.setCommitString(text);
    QCoreApplication::sendEvent(&*host_, &event);
  }
  // A key of the keypad page as a finger presses it: digits and the point
  // are keys of the number keyboard; a letter is what the letter keyboard
  // sends (index 0, the letter as title); signs and spaces have no key.
  void tapKey(uikit::View& keypad, char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const std::string title(1, c);
    auto press = [&](uikit::Button& key) {
      touches().tap(uitest::centreOnScreen(key));
      advance(0.05);
    };
    if (auto* key = findKey(keypad, title)) return press(*key);
    // The other keyboard of the page, when its switch key takes a touch.
    const bool letter = c >= 'A' && c <= 'Z';
    const bool digit = (c >= '0' && c <= '9') || c == '.';
    if (letter || digit) {
      if (auto* other = findKey(keypad, letter ? "ABC" : "123"); other && other->isEnabled()) {
        press(*other);
        if (auto* key = findKey(keypad, title)) return press(*key);
      }
    }
    if (letter) {
      if (auto* delegate = dynamic_cast<JWKeyBoardDelegate*>(&keypad)) delegate->onKeyBoardTouched(title, 0);
    }
  }
  // The keypad's tab, tapped as a user picks the page.
  void showKeypad(uikit::View& strip) {
    if (auto* tab = findKey(strip, "键盘")) {
      touches().tap(uitest::centreOnScreen(*tab));
      advance(0.05);
    }
  }
  static uikit::Button* findKey(uikit::View& view, const std::string& title) {
    if (auto* button = dynamic_cast<uikit::Button*>(&view);
        button && !view.isHidden() && button->titleForState(uikit::ControlStateNormal) == title)
      return button;
    for (const auto& sub : view.subviews())
      if (auto* found = findKey(*sub, title)) return found;
    return nullptr;
  }

  std::optional<uikit::HostWidget> host_;
  std::shared_ptr<uikit::Window> window_;
  std::optional<tickettest::ShownTips> tips_;
  std::shared_ptr<JQUserData> user_;
  std::shared_ptr<JWTicketController> hk_;
  std::shared_ptr<JWTicketController> us_;
  JWTradeController& hk() const { return static_cast<JWTradeController&>(hk_->market()); }
  JWUTradeController& us() const { return static_cast<JWUTradeController&>(us_->market()); }
  std::function<void()> check_;
  std::shared_ptr<JWCommonQuantController> presets_;
};

TEST_F(TicketFieldInputTest, HongKongFieldsShowOnlyNumbersTheOrderCarries) {
  hk_ = present<JWTradeController>();
  hk().form().order()->setStock(stock("00700", false));
  auto& keypad = *hk().keyboard()->keypadPage();
  struct Field {
    int tag;
    const char* name;
  };
  for (const Field field : {Field{JWTradeFieldPrice, "price"}, Field{JWTradeFieldQuantity, "quantity"},
                            Field{JWTradeFieldTriggerPrice, "trigger price"}}) {
    for (Road road : {Road::Desktop, Road::Keypad, Road::InputMethod}) {
      for (const auto& c : typedTable()) {
        SCOPED_TRACE(std::string(field.name) + ", " + roadName(road) + ": " + c.keys);
        auto order = hk().form().order();
        order->setOrderType(static_cast<JQHOrderType>(field.tag == JWTradeFieldTriggerPrice ? 5 : 0));
        advance(0.4);
        auto* text = hk_->textFieldWithTag(field.tag);
        ASSERT_TRUE(text->becomeFirstResponder());
        hk_->onKeyBoardTouched("清空", kJWKeyClear);
        ASSERT_EQ(text->text(), "");
        if (road == Road::Keypad) showKeypad(*hk_->keyboard()->topView());
        check_ = [&] {
          const auto o = hk().form().order();
          if (field.tag == JWTradeFieldQuantity)
            expectCarried(text->text(), o->quantity(), false, true);
          else if (field.tag == JWTradeFieldPrice)
            expectCarried(text->text(), o->price().count(), true, true);
          else
            expectCarried(text->text(), o->triggerPrice().count(), true, true);
        };
        type(road, c.keys, keypad);
        const Shown& shown = shownFor(c, road == Road::Keypad);
        EXPECT_EQ(text->text(), field.tag == JWTradeFieldQuantity ? shown.quantity : shown.hkPrice);
        check_ = nullptr;
      }
    }
  }
}

TEST_F(TicketFieldInputTest, UsFieldsShowOnlyNumbersTheOrderCarries) {
  us_ = present<JWUTradeController>();
  us().form().order()->setStock(stock("AAPL", true));
  auto& keypad = *us().keyboard()->keypadPage();
  for (const int tag : {int(JWUTradeFieldPrice), int(JWUTradeFieldQuantity)}) {
    for (Road road : {Road::Desktop, Road::Keypad, Road::InputMethod}) {
      for (const auto& c : typedTable()) {
        SCOPED_TRACE(std::string(tag == JWUTradeFieldPrice ? "price, " : "quantity, ") + roadName(road) + ": " + c.keys);
        auto* text = us_->textFieldWithTag(tag);
        ASSERT_TRUE(text->becomeFirstResponder());
        us_->onKeyBoardTouched("清空", kJWKeyClear);
        ASSERT_EQ(text->text(), "");
        if (road == Road::Keypad) showKeypad(*us_->keyboard()->topView());
        check_ = [&] {
          const auto o = us().form().order();
          if (tag == JWUTradeFieldQuantity)
            expectCarried(text->text(), o->quantity(), false, false);
          else
            expectCarried(text->text(), o->price().count(), true, false);
        };
        type(road, c.keys, keypad);
        const Shown& shown = shownFor(c, road == Road::Keypad);
        EXPECT_EQ(text->text(), tag == JWUTradeFieldQuantity ? shown.quantity : shown.usPrice);
        check_ = nullptr;
      }
    }
  }
}

TEST_F(TicketFieldInputTest, PastedTextIsTakenWholeOrNotAtAll) {
  hk_ = present<JWTradeController>();
  hk().form().order()->setStock(stock("00700", false));
  for (const auto& c : pastedTable()) {
    for (const int tag : {int(JWTradeFieldPrice), int(JWTradeFieldQuantity)}) {
      SCOPED_TRACE("Hong Kong " + std::to_string(tag) + ": " + c.text);
      auto* text = hk_->textFieldWithTag(tag);
      ASSERT_TRUE(text->becomeFirstResponder());
      hk_->onKeyBoardTouched("清空", kJWKeyClear);
      commit(QString::fromStdString(c.text));
      pump();
      EXPECT_EQ(text->text(), tag == JWTradeFieldPrice ? c.hkPrice : c.quantity);
      if (tag == JWTradeFieldPrice)
        expectCarried(text->text(), hk().form().order()->price().count(), true, true);
      else
        expectCarried(text->text(), hk().form().order()->quantity(), false, true);
    }
  }
  window_->setRootViewController(nullptr);
  hk_.reset();
  us_ = present<JWUTradeController>();
  us().form().order()->setStock(stock("AAPL", true));
  for (const auto& c : pastedTable()) {
    for (const int tag : {int(JWUTradeFieldPrice), int(JWUTradeFieldQuantity)}) {
      SCOPED_TRACE("US " + std::to_string(tag) + ": " + c.text);
      auto* text = us_->textFieldWithTag(tag);
      ASSERT_TRUE(text->becomeFirstResponder());
      us_->onKeyBoardTouched("清空", kJWKeyClear);
      commit(QString::fromStdString(c.text));
      pump();
      EXPECT_EQ(text->text(), tag == JWUTradeFieldPrice ? c.usPrice : c.quantity);
    }
  }
}

TEST_F(TicketFieldInputTest, TextBeingComposedShowsOnlyWhenTheFieldWouldTakeIt) {
  hk_ = present<JWTradeController>();
  hk().form().order()->setStock(stock("00700", false));
  auto* price = hk_->textFieldWithTag(JWTradeFieldPrice);
  ASSERT_TRUE(price->becomeFirstResponder());
  hk().form().order()->setPrice(JQFiveZero(0));
  auto compose = [&](const QString& preedit) {
    QInputMethodEvent event(preedit, {});
    QCoreApplication::sendEvent(&*host_, &event);
    pump();
  };
  compose("1E");
  EXPECT_EQ(price->markedText(), "");
  compose("12.5");
  EXPECT_EQ(price->markedText(), "12.5");
  commit("12.5");
  pump();
  EXPECT_EQ(price->text(), "12.5");
  EXPECT_EQ(price->markedText(), "");
  EXPECT_EQ(hk().form().order()->price(), JQFiveZero(1250000));
  // Pending composition is committed when editing ends, through the rule.
  compose("9");
  price->resignFirstResponder();
  pump();
  EXPECT_EQ(price->text(), "12.59");
  EXPECT_EQ(hk().form().order()->price(), JQFiveZero(1259000));
}

TEST_F(TicketFieldInputTest, TheCodeFieldTakesCapitalsAndDigitsOnly) {
  struct Market {
    bool us;
  };
  for (const Market m : {Market{false}, Market{true}}) {
    if (m.us) {
      window_->setRootViewController(nullptr);
      hk_.reset();
      us_ = present<JWUTradeController>();
    } else {
      hk_ = present<JWTradeController>();
    }
    auto* code = m.us ? us_->textFieldWithTag(JWUTradeFieldCode) : hk_->textFieldWithTag(JWTradeFieldCode);
    auto& keypad = m.us ? static_cast<uikit::View&>(*us().keyboard()->keypadPage())
                        : static_cast<uikit::View&>(*hk().keyboard()->keypadPage());
    for (Road road : {Road::Desktop, Road::InputMethod, Road::Keypad}) {
      for (const auto& c : typedTable()) {
        SCOPED_TRACE(std::string(m.us ? "US, " : "Hong Kong, ") + roadName(road) + ": " + c.keys);
        ASSERT_TRUE(code->becomeFirstResponder());
        // Cleared as the user clears it: with the keypad's clear key.
        if (m.us) us_->onKeyBoardTouched("清空", kJWKeyClear);
        else hk_->onKeyBoardTouched("清空", kJWKeyClear);
        ASSERT_EQ(code->text(), "");
        type(road, c.keys, keypad);
        const std::string& shown = shownFor(c, road == Road::Keypad).code;
        EXPECT_EQ(code->text(), shown);
        // The order's code is what the field shows.
        auto order = m.us ? std::static_pointer_cast<JQOrder>(us().form().order())
                          : std::static_pointer_cast<JQOrder>(hk().form().order());
        EXPECT_EQ(order->symbol(), shown);
      }
    }
  }
}

}  // namespace

namespace {

// A user's inputs, typed key by key on the desktop keyboard, and what each
// kind of field shows after them: what was typed up to the first key the
// field refused (a comma key in a price is its point), whether the field
// still holds that refusal, and how many keys it refused, each told by a
// shake of the field.
struct AfterKeys {
  std::string shown;
  bool refusing;
  int told;
};
struct ReportedInput {
  std::string keys;
  AfterKeys price;     // both markets' prices and the conditional order's trigger
  AfterKeys quantity;  // both markets' quantities and the preset quantities
};

const std::vector<ReportedInput>& reportedInputs() {
  static const std::vector<ReportedInput> table = {
      {"360,0", {"360.0", false, 0}, {"360", true, 2}},
      {"381,5", {"381.5", false, 0}, {"381", true, 2}},
      {"381.2😀abc,5 中", {"381.2", true, 8}, {"381", true, 10}},
      {"12a.3.4😀", {"12", true, 6}, {"12", true, 6}},
      {"-1e5 99999999999999999999", {"", true, 25}, {"", true, 25}},
  };
  return table;
}

enum class Where { HKPrice, HKTrigger, HKQuantity, USPrice, USQuantity, Preset };

const char* whereName(Where where) {
  switch (where) {
    case Where::HKPrice: return "Hong Kong price";
    case Where::HKTrigger: return "conditional trigger";
    case Where::HKQuantity: return "Hong Kong quantity";
    case Where::USPrice: return "US price";
    case Where::USQuantity: return "US quantity";
    case Where::Preset: return "preset quantity";
  }
  return "";
}

}  // namespace

TEST_F(TicketFieldInputTest, ARefusedKeyIsToldAndNothingTypedAfterItJoinsWhatCameBefore) {
  for (const Where where :
       {Where::HKPrice, Where::HKTrigger, Where::HKQuantity, Where::USPrice, Where::USQuantity, Where::Preset}) {
    for (const auto& c : reportedInputs()) {
      SCOPED_TRACE(std::string(whereName(where)) + ": " + c.keys);
      window_->setRootViewController(nullptr);
      hk_.reset();
      us_.reset();
      presets_.reset();
      uikit::TextField* field = nullptr;
      JWTicketController* ticket = nullptr;
      const bool price = where == Where::HKPrice || where == Where::HKTrigger || where == Where::USPrice;
      if (where == Where::Preset) {
        presets_ = std::make_shared<JWCommonQuantController>();
        window_->setRootViewController(std::make_shared<uikit::NavigationController>(presets_));
        window_->makeKeyAndVisible();
        advance(0.5);
        field = &presets_->rows()[0]->textField();
      } else if (where == Where::USPrice || where == Where::USQuantity) {
        us_ = present<JWUTradeController>();
        ticket = us_.get();
        us().form().order()->setStock(stock("AAPL", true));
        us().form().order()->setPrice(JQFiveZero(100000));
        field = us_->textFieldWithTag(price ? JWUTradeFieldPrice : JWUTradeFieldQuantity);
      } else {
        hk_ = present<JWTradeController>();
        ticket = hk_.get();
        auto order = hk().form().order();
        if (where == Where::HKTrigger) order->setOrderType(JQHOrderType::Conditional);
        advance(0.4);
        order->setStock(stock("00700", false));
        order->setPrice(JQFiveZero(100000));
        order->setTriggerPrice(JQFiveZero(100000));
        field = hk_->textFieldWithTag(where == Where::HKPrice     ? JWTradeFieldPrice
                                      : where == Where::HKTrigger ? JWTradeFieldTriggerPrice
                                                                  : JWTradeFieldQuantity);
      }
      ASSERT_TRUE(field->becomeFirstResponder());
      // Emptied as a user empties it: all of it selected, then deleted.
      key(Qt::Key_A, Qt::ControlModifier);
      key(Qt::Key_Backspace);
      ASSERT_EQ(field->text(), "");
      const AfterKeys& expected = price ? c.price : c.quantity;

      // After every key: either the field took it, or it left its text as it
      // was and shook; and the order holds what the field shows.
      int told = 0;
      check_ = [&] {
        advance(0.05);
        const bool shaking = field->presentationState().transform.tx != 0;
        advance(0.45);
        EXPECT_EQ(field->presentationState().transform.tx, 0) << "the shake ends where it began";
        if (shaking) ++told;
        if (!ticket) return;
        if (where == Where::HKTrigger)
          expectCarried(field->text(), hk().form().order()->triggerPrice().count(), true, true);
        else if (price)
          expectCarried(field->text(), ticket->order()->price().count(), true, where == Where::HKPrice);
        else
          expectCarried(field->text(), ticket->order()->quantity(), false, where == Where::HKQuantity);
      };
      typeOnDesktop(c.keys);
      check_ = nullptr;
      EXPECT_EQ(field->text(), expected.shown);
      EXPECT_EQ(told, expected.told);
      EXPECT_EQ(field->showsRefusal(), expected.refusing);
      if (ticket) {
        // An order whose field holds a refused key does not go.
        EXPECT_EQ(ticket->buyButton().isEnabled(), !expected.refusing);
        EXPECT_EQ(ticket->sellButton().isEnabled(), !expected.refusing);
      }

      // Backspace takes the refusal back and leaves what the field shows;
      // what is typed next goes on from there.
      key(Qt::Key_Backspace);
      advance(0.5);
      const std::string kept = expected.refusing ? expected.shown : expected.shown.substr(0, expected.shown.size() - 1);
      EXPECT_EQ(field->text(), kept);
      EXPECT_FALSE(field->showsRefusal());
      typeOnDesktop("7");
      advance(0.5);
      const std::string digits = kept + "7";
      if (price) {
        EXPECT_EQ(field->text(), digits);
      } else {
        EXPECT_EQ(field->text(), jwString(std::stoll(digits)));
      }
      EXPECT_FALSE(field->showsRefusal());
      if (ticket) {
        if (where == Where::HKTrigger)
          EXPECT_EQ(hk().form().order()->triggerPrice().count(), jwFiveZeroNumber(digits));
        else if (price)
          EXPECT_EQ(ticket->order()->price().count(), jwFiveZeroNumber(digits));
        else
          EXPECT_EQ(ticket->order()->quantity(), std::stoll(digits));
        EXPECT_TRUE(ticket->buyButton().isEnabled());
      }

      // A refused key typed over the whole text selected holds the field as
      // well: what follows it does not start afresh over the selection. A
      // delete then takes the refused key back with the selection, as the key
      // would have replaced it (one character selected is told from the
      // caret's Backspace by nothing: it stays selected, and the next key
      // replaces it), and typing starts from nothing.
      const std::string whole = field->text();
      ASSERT_GT(whole.size(), 0u);
      key(Qt::Key_A, Qt::ControlModifier);
      typeOnDesktop("-1");
      advance(0.5);
      EXPECT_EQ(field->text(), whole);
      EXPECT_TRUE(field->showsRefusal());
      key(Qt::Key_Backspace);
      if (whole.size() > 1) {
        EXPECT_EQ(field->text(), "");
      }
      EXPECT_FALSE(field->showsRefusal());
      typeOnDesktop("5");
      advance(0.5);
      EXPECT_EQ(field->text(), "5");
      field->resignFirstResponder();
    }
  }
}

// The keypad's keys the same way: a point where a price has one, or in a
// quantity, is told and holds the field; delete takes it back.
TEST_F(TicketFieldInputTest, TheKeypadsRefusedPointHoldsTheFieldUntilDeleteTakesItBack) {
  hk_ = present<JWTradeController>();
  hk().form().order()->setStock(stock("00700", false));
  struct Case {
    int tag;
    std::vector<std::pair<std::string, int>> keys;  // title, index
    std::string shown;
    std::string afterDeleteAndFive;
  };
  const Case cases[] = {
      {JWTradeFieldPrice, {{"1", 1}, {".", kJWKeyPoint}, {"5", 5}, {".", kJWKeyPoint}, {"2", 2}}, "1.5", "1.55"},
      {JWTradeFieldQuantity, {{"1", 1}, {".", kJWKeyPoint}, {"5", 5}}, "1", "15"},
      {JWTradeFieldPrice, {{".", kJWKeyPoint}, {"5", 5}}, "", "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    auto* field = hk_->textFieldWithTag(c.tag);
    ASSERT_TRUE(field->becomeFirstResponder());
    hk_->onKeyBoardTouched("清空", kJWKeyClear);
    for (const auto& [title, index] : c.keys) hk_->onKeyBoardTouched(title, index);
    EXPECT_EQ(field->text(), c.shown);
    EXPECT_TRUE(field->showsRefusal());
    EXPECT_TRUE(hk().form().refusing(c.tag));
    hk_->onKeyBoardTouched("", kJWKeyDelete);
    EXPECT_EQ(field->text(), c.shown);
    EXPECT_FALSE(field->showsRefusal());
    hk_->onKeyBoardTouched("5", 5);
    EXPECT_EQ(field->text(), c.afterDeleteAndFive);
  }
}

TEST_F(TicketFieldInputTest, EscapeInTheCodeFieldShowsTheChosenStocksWholeCodeAgain) {
  hk_ = present<JWTradeController>();
  auto tencent = stock("00700", false);
  hk().form().chooseStock(tencent);
  advance(0.4);
  auto* code = hk_->textFieldWithTag(JWTradeFieldCode);
  ASSERT_EQ(code->text(), "00700.HK");
  ASSERT_TRUE(code->becomeFirstResponder());
  EXPECT_EQ(code->text(), "00700") << "the code alone while it is edited";
  key(Qt::Key_Escape);
  EXPECT_FALSE(code->isFirstResponder());
  EXPECT_EQ(code->text(), "00700.HK");
  EXPECT_EQ(hk().form().order()->stock(), tencent);
  // Leaving by Tab shows it whole as well.
  ASSERT_TRUE(code->becomeFirstResponder());
  key(Qt::Key_Tab);
  EXPECT_TRUE(hk_->textFieldWithTag(JWTradeFieldPrice)->isFirstResponder());
  EXPECT_EQ(code->text(), "00700.HK");
  // A code typed away from the stock stays as typed.
  ASSERT_TRUE(code->becomeFirstResponder());
  typeOnDesktop("1");
  key(Qt::Key_Escape);
  EXPECT_EQ(code->text(), "007001");
}

// Tab goes code, price, quantity, then the buttons that finish the form; a
// focused button wears a ring and Space or Return presses it (a held key
// once); Return in a field presses nothing. A button that cannot be pressed
// is passed over.
TEST_F(TicketFieldInputTest, TabReachesBuyAndSellAndOnlyTheirOwnKeysPressThem) {
  for (const bool us : {false, true}) {
    SCOPED_TRACE(us ? "US" : "Hong Kong");
    window_->setRootViewController(nullptr);
    hk_.reset();
    us_.reset();
    auto ticket = us ? present<JWUTradeController>() : present<JWTradeController>();
    (us ? us_ : hk_) = ticket;
    // What the buttons' own action is told: each press, as a click makes it.
    int buys = 0, sells = 0;
    ticket->buyButton().addTarget([&](uikit::Control&) { ++buys; }, uikit::ControlEventTouchUpInside);
    ticket->sellButton().addTarget([&](uikit::Control&) { ++sells; }, uikit::ControlEventTouchUpInside);
    auto closeAlerts = [&] {
      advance(0.3);
      JWAlertView::clearSharedQueue();
      advance(0.3);
    };
    ticket->order()->setStock(stock(us ? "AAPL" : "00700", us));
    ticket->order()->setPrice(JQFiveZero(0));
    advance(0.4);
    auto* code = ticket->textFieldWithTag(0);
    auto* price = ticket->textFieldWithTag(1);
    auto* quantity = ticket->textFieldWithTag(2);
    ASSERT_TRUE(code->becomeFirstResponder());

    // Incomplete: the buttons cannot be pressed and Tab passes them over.
    key(Qt::Key_Tab);
    ASSERT_TRUE(price->isFirstResponder());
    EXPECT_TRUE(ticket->symbolsView().isHidden()) << "the code's list goes with the code's keys";
    key(Qt::Key_Tab);
    ASSERT_TRUE(quantity->isFirstResponder());
    key(Qt::Key_Tab);
    EXPECT_TRUE(code->isFirstResponder());

    key(Qt::Key_Tab);
    typeOnDesktop("12");
    key(Qt::Key_Tab);
    ASSERT_TRUE(quantity->isFirstResponder());
    ASSERT_TRUE(ticket->buyButton().isEnabled());
    // A stray Return in a field presses nothing and asks nothing.
    key(Qt::Key_Return);
    key(Qt::Key_Enter, Qt::KeypadModifier);
    advance(0.3);
    EXPECT_EQ(buys + sells, 0);
    EXPECT_FALSE(JWAlertView::currentAlertView());

    key(Qt::Key_Tab);
    ASSERT_TRUE(ticket->buyButton().isFirstResponder());
    EXPECT_TRUE(ticket->buyButton().showsFocusRing());
    advance(0.4);
    // The ring shows on the picture, on the blue button too: a white line
    // just inside its blue edge, which the button has not without the keys.
    const auto ringPixel = [&] {
      const auto inside = ticket->buyButton().convertPointToView({ticket->buyButton().bounds().midX(), 2.5}, nullptr);
      const double zoom = host_->zoom();
      return host_->grab().toImage().pixelColor(int(inside.x * zoom), int(inside.y * zoom));
    };
    const QColor ring = ringPixel();
    EXPECT_GT(std::min({ring.red(), ring.green(), ring.blue()}), 230) << ring.name().toStdString();
    key(Qt::Key_Tab);
    ASSERT_TRUE(ticket->sellButton().isFirstResponder());
    EXPECT_FALSE(ticket->buyButton().showsFocusRing());
    advance(0.4);
    const QColor left = ringPixel();
    EXPECT_LT(std::min({left.red(), left.green(), left.blue()}), 200) << left.name().toStdString();
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(ticket->buyButton().isFirstResponder());
    // Held down, Return presses once.
    key(Qt::Key_Return, Qt::NoModifier, true);
    EXPECT_EQ(buys, 0);
    key(Qt::Key_Return);
    EXPECT_EQ(buys, 1);
    EXPECT_EQ(ticket->order()->side(), 1) << "a buy";
    closeAlerts();

    // Space presses the focused sell button.
    ASSERT_TRUE(quantity->becomeFirstResponder());
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    ASSERT_TRUE(ticket->sellButton().isFirstResponder());
    key(Qt::Key_Space);
    EXPECT_EQ(sells, 1);
    EXPECT_EQ(buys, 1);
    EXPECT_EQ(ticket->order()->side(), 2) << "a sell";
    closeAlerts();
  }
}
