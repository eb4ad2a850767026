// Trade-password setup: the strength and confirmation verdicts (lengths in
// UTF-16 units, characters classified by code point), the submit button as
// the user types, the password handed to the trade session on submit, and
// the outcome the root menu controller shows once the engine answers.

#include "ui/shell/JWSetPswController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "engine/core/JQAppData.h"
#include "engine/core/JQOrderHandler.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "engine/trade/JQTradeNotifications.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "ui/shell/JWMenuController.h"
#include "ui/uikit/Label.h"

namespace shelltest {
namespace {

using Verdict = JWSetPswController::Verdict;

}  // namespace
}  // namespace shelltest

// Readable failures.
void PrintTo(const JWSetPswController::Verdict& v, std::ostream* os) {
  *os << "{\"" << v.hint << "\", error " << v.error << ", acceptable " << v.acceptable << "}";
}

namespace shelltest {
namespace {

using Verdict = JWSetPswController::Verdict;

TEST(SetPswVerdictTest, StrengthByCodePointAndLengthInUtf16Units) {
  const Verdict advice{"6-30位字符，可包含字母、数字、符号", false, true};
  const Verdict shortOne{"您输入的交易密码过短，至少6位", true, false};
  const Verdict same{"交易密码不能全为相同字符", true, false};
  const Verdict weak{"弱：试试数字、字母、符号混搭", false, true};
  const Verdict medium{"中强：试试数字、字母、符号混搭", false, true};
  const Verdict strong{"强：请牢记此交易密码", false, true};
  struct Case {
    std::string password;
    Verdict verdict;
  };
  for (const Case& c : {
           Case{"", advice},
           Case{"aaaaaa", same},
           Case{"aaaaab", weak},
           Case{"abc123", medium},
           Case{"ab12!?", strong},
           Case{"123456", weak},
           Case{"a1!b2", shortOne},
           Case{"12345", shortOne},
           Case{std::string(40, 'x') + "1", medium},  // no upper bound
           Case{"ééééé", shortOne},                     // five characters, ten bytes
           Case{"éééééé", same},
           Case{"密码密码密码", weak},                   // letters of any script
           Case{"密码12密码", medium},
           Case{"１２３４５６", weak},                   // full-width digits are digits
           Case{"١٢٣abc", medium},                      // Arabic-Indic digits too
           Case{"😀😀😀", same},                        // three characters, six UTF-16 units
           Case{"😀a😀", shortOne},                     // five units, though ten bytes
           Case{"😀ab😀", medium},                      // six units from four characters
           Case{"ab\xff\xfe" "12", strong},             // malformed bytes are symbols, never a crash
           Case{"abcde\xC3", medium},
       }) {
    SCOPED_TRACE(c.password);
    EXPECT_EQ(JWSetPswController::passwordVerdict(c.password), c.verdict);
  }
}

TEST(SetPswVerdictTest, TheConfirmationMustMatchExactly) {
  EXPECT_EQ(JWSetPswController::confirmationVerdict("", "abc123"), (Verdict{"请再次输入交易密码", false, false}));
  EXPECT_EQ(JWSetPswController::confirmationVerdict("abc123", "abc123"), (Verdict{"", false, true}));
  EXPECT_EQ(JWSetPswController::confirmationVerdict("abc12", "abc123"), (Verdict{"密码输入不一致", true, false}));
  EXPECT_EQ(JWSetPswController::confirmationVerdict("abc", ""), (Verdict{"密码输入不一致", true, false}));
}

class SetPswTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    user_ = std::make_shared<JQUserData>();
    user_->setIdentifier("A880001");
    user_->hkAccount()->setAccountState(3);
    user_->setHasTradePassword(false);
    JQAppData::shareInstance()->setUser(user_);
    launch();
    engine_->loggedIn = JWShellEngine::User{880001, "A880001"};
    delegate_->showMainController();
    advance(0.1);
    menu_ = dynamic_cast<JWMenuController*>(root());
    ASSERT_NE(menu_, nullptr);
  }
  void TearDown() override {
    JQAppData::shareInstance()->setUser(nullptr);
    ShellTest::TearDown();
  }
  // The engine asks for the trade password of a user who has none: the
  // root's alert offers "设置密码", which presents the screen.
  JWSetPswController& openFromRoot() {
    platform::Dictionary info;
    info.set(kJQSubAccount, platform::Value(std::static_pointer_cast<platform::Object>(user_->hkAccount())));
    platform::NotificationCenter::defaultCenter().post(kJQNotifyOrderPasswordRequest, nullptr, info);
    auto alert = shownAlert();
    EXPECT_TRUE(alert);
    EXPECT_EQ(alert->title(), "请设置交易密码");
    tapAlertButton(*alert, 1);
    advance(0.6);
    auto* screen = dynamic_cast<JWSetPswController*>(menu_->presentedViewController());
    EXPECT_TRUE(screen);
    return *screen;
  }
  void type(uikit::TextField& field, const std::string& text) {
    field.becomeFirstResponder();
    field.setText("");
    field.insertText(text);
  }
  std::vector<std::string> ticker() const {
    std::vector<std::string> out;
    const auto& bar = JWStatusBarWindow::sharedOverlay();
    for (int i = 0; i < 2; ++i)
      if (bar->messageLabel(i)->tag() == 1) out.push_back(bar->messageLabel(i)->text());
    for (const auto& m : bar->waitingMessages()) out.push_back(m.message());
    return out;
  }
  void answer(std::optional<std::string> error) {
    platform::Dictionary info;
    if (error) info.set(kJQResponseErrorMessage, *error);
    platform::NotificationCenter::defaultCenter().post(kJQNotifyPasswordChangeResponsed, nullptr, info);
  }

  std::shared_ptr<JQUserData> user_;
  JWMenuController* menu_ = nullptr;
};

TEST_F(SetPswTest, TheButtonFollowsBothVerdictsAndSubmitHandsOnThePassword) {
  auto& s = openFromRoot();
  EXPECT_EQ(s.titleLabel()->text(), "设置交易密码");
  EXPECT_TRUE(s.textField1()->isSecureTextEntry());
  EXPECT_TRUE(s.textField2()->isSecureTextEntry());
  EXPECT_TRUE(s.textField1()->isFirstResponder());
  EXPECT_FALSE(s.sendButton()->isEnabled());
  EXPECT_EQ(s.sendButton()->currentTitle(), "提交");

  // An empty first field with a second one: the grey advice, a mismatch, no submit.
  type(*s.textField2(), "abc");
  EXPECT_EQ(s.tipsLabel()->text(), "");
  EXPECT_EQ(s.tipsLabel2()->text(), "密码输入不一致");
  EXPECT_FALSE(s.sendButton()->isEnabled());
  type(*s.textField1(), "a");
  s.textField1()->deleteBackward();
  EXPECT_EQ(s.tipsLabel()->text(), "6-30位字符，可包含字母、数字、符号");
  // Both equal and acceptable: enabled; editing the first disables until they match again.
  type(*s.textField1(), "abc12!");
  EXPECT_EQ(s.tipsLabel()->text(), "强：请牢记此交易密码");
  type(*s.textField2(), "abc12!");
  EXPECT_EQ(s.tipsLabel2()->text(), "");
  EXPECT_TRUE(s.sendButton()->isEnabled());
  type(*s.textField1(), "abc12!x");
  EXPECT_EQ(s.tipsLabel2()->text(), "密码输入不一致");
  EXPECT_FALSE(s.sendButton()->isEnabled());
  type(*s.textField2(), "abc12!x");
  EXPECT_TRUE(s.sendButton()->isEnabled());
  // A refused first field keeps the button off even when both match.
  type(*s.textField1(), "aaaaaa");
  type(*s.textField2(), "aaaaaa");
  EXPECT_EQ(s.tipsLabel()->text(), "交易密码不能全为相同字符");
  EXPECT_FALSE(s.sendButton()->isEnabled());

  type(*s.textField1(), "密码12密码");
  type(*s.textField2(), "密码12密码");
  ASSERT_TRUE(s.sendButton()->isEnabled());
  tap(*s.sendButton());
  advance(0.6);
  EXPECT_EQ(engine_->tradePasswords, std::vector<std::string>{"密码12密码"});
  EXPECT_EQ(menu_->presentedViewController(), nullptr) << "the screen closes on submit";
}

TEST_F(SetPswTest, TheRootShowsTheOutcomeOfTheChangeOncePerSubmit) {
  // Success: a status-bar notice.
  {
    auto& s = openFromRoot();
    type(*s.textField1(), "abc123");
    type(*s.textField2(), "abc123");
    tap(*s.sendButton());
    advance(0.6);
  }
  const auto before = ticker();
  answer(std::nullopt);
  advance(0.5);
  auto after = ticker();
  EXPECT_EQ(std::count(after.begin(), after.end(), "交易密码设置成功"), 1) << "shown once";
  EXPECT_EQ(after.size(), before.size() + 1);
  EXPECT_FALSE(shownAlert());
  // A second answer without a submit shows nothing more.
  answer(std::string("late"));
  EXPECT_FALSE(shownAlert());
  JWStatusBarWindow::hide();
  advance(1.0);

  // Refusal: an alert with the engine's text.
  {
    auto& s = openFromRoot();
    type(*s.textField1(), "abc123");
    type(*s.textField2(), "abc123");
    tap(*s.sendButton());
    advance(0.6);
  }
  answer(std::string("ServerError code:3 description:密码错误"));
  auto alert = shownAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "交易密码设置失败");
  EXPECT_EQ(alert->message(), "ServerError code:3 description:密码错误");
  EXPECT_EQ(buttonTitles(*alert), std::vector<std::string>{"我知道了"});

  // Cancel hands nothing on and waits for nothing.
  tapAlertButton(*alert, 0);
  auto& s = openFromRoot();
  tap(*s.cancelButton());
  advance(0.6);
  EXPECT_EQ(menu_->presentedViewController(), nullptr);
  EXPECT_EQ(engine_->tradePasswords.size(), 2u);
  answer(std::string("unasked"));
  EXPECT_FALSE(shownAlert());
}

}  // namespace
}  // namespace shelltest
