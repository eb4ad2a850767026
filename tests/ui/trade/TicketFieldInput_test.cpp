// What a user types into the fields of both order tickets, whichever way the
// characters come: the desktop keyboard (key events through the host widget),
// our keypad (taps on its keys, and what its letter keys send), and an input
// method (each character committed, and a whole text committed at once as a
// paste arrives). After every character the field shows a number the order
// carries: digit for digit the order's price or quantity, within what the
// wire takes.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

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

// A sequence typed one character at a time, and what each field shows after it.
struct Typed {
  std::string keys;
  std::string hkPrice;  // the Hong Kong price and trigger price
  std::string usPrice;
  std::string quantity;
  std::string code;
};

const std::vector<Typed>& typedTable() {
  static const std::vector<Typed> table = {
      {"12A5", "125", "125", "125", "12A5"},
      {"1E9", "19", "19", "19", "1E9"},
      {"-5", "5", "5", "5", "5"},
      {"+7.5", "7.5", "7.5", "75", "75"},
      {"1.2.3", "1.23", "1.23", "123", "123"},
      {"12.3456", "12.345", "12.3456", "123,456", "123456"},
      {"0.0009", "0.000", "0.0009", "9", "00009"},
      {".5", "5", "5", "5", "5"},
      {"1234567890", "1234", "123456", "123,456,789", "1234567890"},
      {"9999.9999", "9999.99", "9999.9999", "99,999,999", "99999999"},  // seven characters at most in Hong Kong
      {"12345678901", "1234", "123456", "123,456,789", "1234567890"},
      {"aapl", "", "", "", "AAPL"},
      {"1 0", "10", "10", "10", "10"},
  };
  return table;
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
        EXPECT_EQ(text->text(), field.tag == JWTradeFieldQuantity ? c.quantity : c.hkPrice);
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
        EXPECT_EQ(text->text(), tag == JWUTradeFieldQuantity ? c.quantity : c.usPrice);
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
        EXPECT_EQ(code->text(), c.code);
        // The order's code is what the field shows.
        auto order = m.us ? std::static_pointer_cast<JQOrder>(us().form().order())
                          : std::static_pointer_cast<JQOrder>(hk().form().order());
        EXPECT_EQ(order->symbol(), c.code);
      }
    }
  }
}

}  // namespace
