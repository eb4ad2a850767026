// The registration screen as a user drives it, against the development
// broker's member API in process: the field rules and the register button,
// the e-mail suggestions and their drop-down, the query the broker receives
// (each value encoded, the password as its MD5), every kind of answer, a
// connection that fails, and the registration that links an open-platform
// identity from the login-binding screen, whose open-ID checks reach the
// broker's open-platform API.

#include "ui/shell/JWRegisterController.h"

#include <gtest/gtest.h>

#include <functional>

#include "devbroker/OpenPlatformService.h"
#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "tests/ui/shell/JWMemberTestSupport.h"
#include "tests/ui/support/HostDriver.h"
#include "ui/shell/JWLoginBindController.h"
#include "ui/shell/JWLoginViewController.h"
#include "ui/uikit/ActionSheet.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Responder.h"
#include "ui/uikit/ScreenRegistry.h"

namespace shelltest {
namespace {

using namespace uikit;
using devbroker::MemberService;

// Fixture shared by the registration tests. A test opens the screen from the login screen, fills
// the form with typed text and presses its buttons; the broker runs in the same process, so what
// it received and stored can be compared with what the screen shows.
class RegisterTest : public MemberTest {
 protected:
  void SetUp() override {
    MemberTest::SetUp();
    // The address goes into the query as mkey, so it is fixed here. The tests that compare the
    // whole query expect its encoded form, "A0%3AB1%3AC2%3AD3%3AE4%3AF5".
    JQAppData::shareInstance()->setAppMac("A0:B1:C2:D3:E4:F5");
  }
  void TearDown() override {
    // The manager is shared by the whole process and repeats its open-ID check at an interval. It
    // is released before the base class tears down, so that no check outlives the test that
    // started it.
    JWOpenPlatformsManager::releaseSharedInstance();
    MemberTest::TearDown();
  }

  // Valid only after launch(), which puts the navigation controller at the root.
  NavigationController& loginNav() {
    auto* nav = dynamic_cast<NavigationController*>(root());
    EXPECT_TRUE(nav);
    return *nav;
  }
  // Takes the bottom of the stack, not the top, so the login screen is also found while the
  // registration or binding screen is pushed over it.
  JWLoginViewController& loginScreen() {
    return *dynamic_cast<JWLoginViewController*>(loginNav().viewControllers().front().get());
  }
  // The screen as the login screen's register button opens it.
  // Null (a failure) when it did not come.
  JWRegisterController* openFromLogin() {
    launch();
    tap(*loginScreen().registerButton());
    // Gives the push time to finish before the top controller is read.
    advance(0.6);
    auto* screen = dynamic_cast<JWRegisterController*>(loginNav().topViewController());
    EXPECT_TRUE(screen);
    if (screen) {
      // 1 marks a screen opened from the login screen; the part inside the login-binding screen
      // reports 2.
      EXPECT_EQ(screen->controllerFrom(), 1);
    }
    return screen;
  }
  // Types as a user does: the field takes the focus, is emptied and then receives the text as an
  // edit. The assertion ends only this helper, so the calling test goes on after a failure here.
  void typeInto(TextField& field, const std::string& text) {
    field.becomeFirstResponder();
    ASSERT_TRUE(field.isFirstResponder());
    field.setText("");
    field.insertText(text);
  }
  void fill(JWRegisterController& s, const std::string& email, const std::string& name, const std::string& password,
            bool box = true) {
    // The address comes first because typing it can open the drop-down over the fields below;
    // moving the focus to the user name closes it again.
    typeInto(*s.emailTextField(), email);
    typeInto(*s.userNameTextField(), name);
    typeInto(*s.passwordTextField(), password);
    // A tap toggles the box, so it is tapped only when its state differs from the wanted one. This
    // lets fill() run repeatedly on the same screen.
    if (box != (s.choiceButton()->tag() == JWRegisterController::kBoxChecked)) tap(*s.choiceButton());
  }
  // Compares the picture itself with the named image. A hidden mark is neither a tick nor a cross,
  // so a false result here does not imply showsCross().
  static bool showsTick(ImageView& mark) {
    return !mark.isHidden() && mark.image().qimage() == Image::named("register_right.png").qimage();
  }
  static bool showsCross(ImageView& mark) {
    return !mark.isHidden() && mark.image().qimage() == Image::named("register_error.png").qimage();
  }
  // Submits the form through its confirmation and waits for the broker's answer.
  void submit(JWRegisterController& s, bool reachesBroker = true) {
    // The register button sends nothing yet; it opens a confirmation that repeats the typed
    // address. The form must be complete with its box ticked, or no alert comes and the helper
    // stops.
    tap(*s.registerButton());
    auto confirm = shownAlert();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->title(), "确认注册");
    EXPECT_EQ(confirm->email(), s.emailTextField()->text());
    // Counted after the confirmation is open and before its button is pressed, so that the
    // difference below covers only what the confirmed registration sends.
    const std::size_t before = http_.receivedCount();
    tapAlertButton(*confirm, 1);
    // The registration may already be over when the tap returns; the button is required to be off
    // only while one is still running.
    if (s.isRegistering()) {
      EXPECT_FALSE(s.registerButton()->isEnabled()) << "one registration at a time";
    }
    ASSERT_TRUE(waitFor([&] { return !s.isRegistering(); }));
    // Exactly one request for a registration that reaches the broker, and none when the connection
    // fails.
    EXPECT_EQ(http_.receivedCount(), before + (reachesBroker ? 1 : 0));
  }
};

TEST_F(RegisterTest, TheFieldRulesDecideTheMarksAndTheRegisterButton) {
  auto* screen = openFromLogin();
  ASSERT_TRUE(screen);
  auto& s = *screen;
  // In each row, enabled equals box and emailOk and nameOk and passwordOk. The second row has
  // three good fields and no tick in the box, so only the button differs from the first.
  struct Case {
    std::string email, name, password;
    bool box, enabled, emailOk, nameOk, passwordOk;
  };
  // The two sides of the user name limit: 24 characters pass and 25 fail.
  const std::string name24(24, 'n'), name25(25, 'n');
  // 24 characters of three UTF-8 bytes each make 72 bytes. The row with this name passes, so the
  // limit counts characters and not bytes.
  const std::string cjk24 = [] {
    std::string t;
    for (int i = 0; i < 24; ++i) t += "用";
    return t;
  }();
  for (const Case& c : {
           // Passwords of 5 and 31 characters fail while 7 and 30 pass. For the address, the part
           // after the last dot fails when it is missing, has one letter ("c") or has six
           // ("comcom"); "com" and "org" pass.
           Case{"ab@qq.com", "trader", "secret1", true, true, true, true, true},
           Case{"ab@qq.com", "trader", "secret1", false, false, true, true, true},
           Case{"a.b+c@mail.example.org", name24, std::string(30, 'p'), true, true, true, true, true},
           Case{"ab@qq.com", name25, "secret1", true, false, true, false, true},
           Case{"ab@qq.com", cjk24, "secret1", true, true, true, true, true},
           Case{"ab@qq.com", "trader", "12345", true, false, true, true, false},
           Case{"ab@qq.com", "trader", std::string(31, 'p'), true, false, true, true, false},
           Case{"ab@qq", "trader", "secret1", true, false, false, true, true},
           Case{"ab@qq.c", "trader", "secret1", true, false, false, true, true},
           Case{"ab@qq.comcom", "trader", "secret1", true, false, false, true, true},
       }) {
    SCOPED_TRACE(c.email + " / " + c.name + " / " + c.password);
    // The same screen serves every row, so all three fields and the box are set each time and
    // nothing is left over from the row before.
    fill(s, c.email, c.name, c.password, c.box);
    EXPECT_EQ(s.registerButton()->isEnabled(), c.enabled);
    EXPECT_TRUE(c.emailOk ? showsTick(*s.emailIndicateImageView()) : showsCross(*s.emailIndicateImageView()));
    EXPECT_TRUE(c.nameOk ? showsTick(*s.userNameIndicateImageView()) : showsCross(*s.userNameIndicateImageView()));
    EXPECT_TRUE(c.passwordOk ? showsTick(*s.passwordIndicateImageView())
                             : showsCross(*s.passwordIndicateImageView()));
  }
  // An emptied field hides its mark; unchecking the box disables the button at once.
  fill(s, "ab@qq.com", "trader", "secret1", true);
  ASSERT_TRUE(s.registerButton()->isEnabled());
  // The field is emptied by deleting a typed character, so the marks and the button are updated
  // through an edit, as for a user.
  typeInto(*s.userNameTextField(), "x");
  s.userNameTextField()->deleteBackward();
  EXPECT_TRUE(s.userNameIndicateImageView()->isHidden());
  EXPECT_FALSE(s.registerButton()->isEnabled());
  typeInto(*s.userNameTextField(), "trader");
  ASSERT_TRUE(s.registerButton()->isEnabled());
  tap(*s.choiceButton());
  EXPECT_EQ(s.choiceButton()->tag(), JWRegisterController::kBoxUnchecked);
  EXPECT_FALSE(s.registerButton()->isEnabled());
}

TEST_F(RegisterTest, SuggestionsFollowTheTypedAddressAndSizeTheDropDown) {
  auto* screen = openFromLogin();
  ASSERT_TRUE(screen);
  auto& s = *screen;
  const auto& suffixes = JWRegisterController::emails();
  ASSERT_EQ(suffixes.size(), 10u);
  // The second suffix is the first with "vip." put after the "@". That pair gets special handling
  // when suggestions are matched and drawn.
  EXPECT_EQ(suffixes[1], "@vip" + std::string(".") + suffixes[0].substr(1));
  // The height the drop-down is capped at, read before anything is typed.
  const double full = s.candicateViewFrame().height();
  struct Case {
    std::string typed;
    std::vector<std::string> expected;
    bool shown = true;
  };
  // A name without "@" is completed by every provider, in the order of emails(), so "ab" gives ten
  // suggestions.
  std::vector<std::string> all;
  for (const auto& suffix : suffixes) all.push_back("ab" + suffix);
  // The drop-down opens while there is something to complete: not for an
  // address no provider completes, nor for one typed in full.
  for (const Case& c : {Case{"ab", all}, Case{"ab@s", {"ab@sina.com", "ab@sohu.com"}},
                        Case{"ab@q", {"ab@qq.com", "ab@vip.qq.com"}}, Case{"ab@qx", {"ab@vip.qq.com"}},
                        Case{"ab@1", {"ab@163.com", "ab@126.com", "ab@139.com"}}, Case{"ab@zz", {}, false},
                        Case{"ab@qq.com", {"ab@qq.com", "ab@vip.qq.com"}, false},
                        Case{"ab@sina.com", {"ab@sina.com"}, false}, Case{"ab@sina.co", {"ab@sina.com"}}}) {
    SCOPED_TRACE(c.typed);
    typeInto(*s.emailTextField(), c.typed);
    EXPECT_EQ(s.candicateEmails(), c.expected);
    EXPECT_EQ(s.candicateEmailsView()->isHidden(), !c.shown);
    // Rows are 30 points high and up to four of them set the height: two suggestions give 60,
    // three give 90, none gives 0. Above four the full height applies and the table scrolls the
    // rest.
    const double height = c.expected.size() > 4 ? full : 30.0 * double(c.expected.size());
    EXPECT_DOUBLE_EQ(s.candicateEmailsView()->frame().height(), height);
    EXPECT_EQ(s.candicateEmailsTableView()->numberOfRowsInSection(0), int(c.expected.size()));
  }
  // The cap must leave room for more than four rows, or a list of four would be taller than a
  // longer one.
  EXPECT_GT(full, 4 * 30.0);
  // The rows draw the typed part in grey and the completion in white; the
  // "vip." row of a typed domain it does not hold draws nothing.
  using P = JWCandicateEmailCell::Piece;
  EXPECT_EQ(JWCandicateEmailCell::pieces("ab", "ab@163.com"), (std::vector<P>{{"ab", false}, {"@163.com", true}}));
  EXPECT_EQ(JWCandicateEmailCell::pieces("ab@q", "ab@vip.qq.com"),
            (std::vector<P>{{"ab@", false}, {"vip.", true}, {"q", false}, {"q.com", true}}));
  // "ab@qx" still gets the "vip." row in the list, but "qx" does not occur in "vip.qq.com", so
  // there is nothing to split and the pieces are empty.
  EXPECT_TRUE(JWCandicateEmailCell::pieces("ab@qx", "ab@vip.qq.com").empty());

  // Choosing a row fills the field, hides the drop-down and marks the address.
  typeInto(*s.emailTextField(), "ab@s");
  s.candicateEmailsTableView()->layoutIfNeeded();
  auto* cell = s.candicateEmailsTableView()->cellForRowAtIndexPath({0, 1});
  ASSERT_TRUE(cell);
  tap(*cell);
  EXPECT_EQ(s.emailTextField()->text(), "ab@sohu.com");
  EXPECT_TRUE(s.candicateEmailsView()->isHidden());
  EXPECT_TRUE(showsTick(*s.emailIndicateImageView()));
  // Editing another field hides it; an emptied field too.
  typeInto(*s.emailTextField(), "ab");
  ASSERT_FALSE(s.candicateEmailsView()->isHidden());
  s.userNameTextField()->becomeFirstResponder();
  EXPECT_TRUE(s.candicateEmailsView()->isHidden());
  // setText() only prepares one character; the deletion after it is the edit that empties the
  // field and closes the drop-down.
  s.emailTextField()->setText("a");
  s.emailTextField()->deleteBackward();
  EXPECT_TRUE(s.candicateEmailsView()->isHidden());
}

TEST_F(RegisterTest, TapsOnTheFieldsBelowAFullAddressReachThemNotTheSuggestions) {
  auto* screen = openFromLogin();
  ASSERT_TRUE(screen);
  auto& s = *screen;
  uitest::HostDriver host;
  // Taps a point on the screen and not a given view, so whatever lies on top at that point
  // receives it. This is how a drop-down covering a field would be noticed.
  const auto tapField = [&](TextField& field) {
    host.tap(uitest::centreOnScreen(field));
    pump();
  };
  tapField(*s.emailTextField());
  ASSERT_TRUE(s.emailTextField()->isFirstResponder());
  host.type("newuser@qq.com");
  pump();
  EXPECT_TRUE(s.candicateEmailsView()->isHidden()) << "a full address leaves the fields below free";
  tapField(*s.userNameTextField());
  EXPECT_TRUE(s.userNameTextField()->isFirstResponder());
  host.type("trader");
  tapField(*s.passwordTextField());
  EXPECT_TRUE(s.passwordTextField()->isFirstResponder());
  host.type("secret12");
  pump();
  // Checked together at the end: text that went into the wrong field would spoil two of these
  // values.
  EXPECT_EQ(s.emailTextField()->text(), "newuser@qq.com");
  EXPECT_EQ(s.userNameTextField()->text(), "trader");
  EXPECT_EQ(s.passwordTextField()->text(), "secret12") << "the password goes into the password field";
  EXPECT_TRUE(showsTick(*s.emailIndicateImageView()));
  EXPECT_TRUE(showsTick(*s.passwordIndicateImageView()));

  // A good form without the box ticked cannot be sent, and its button shows it.
  const auto whiteTitlePixels = [&] {
    // Counts the nearly white pixels within the button's bounds, with red, green and blue all
    // above 245. The button's origin is converted to window coordinates, which are used directly
    // as pixel positions in the picture.
    const QImage shot = host.picture();
    const Button& button = *s.registerButton();
    const Point o = button.convertPointToView({0, 0}, nullptr);
    int n = 0;
    for (int y = int(o.y); y < int(o.y + button.bounds().height()); ++y)
      for (int x = int(o.x); x < int(o.x + button.bounds().width()); ++x)
        n += qRed(shot.pixel(x, y)) > 245 && qGreen(shot.pixel(x, y)) > 245 && qBlue(shot.pixel(x, y)) > 245;
    return n;
  };
  // The box has not been ticked in this test, so three good fields still leave the button off.
  EXPECT_FALSE(s.registerButton()->isEnabled());
  EXPECT_EQ(whiteTitlePixels(), 0) << "a dimmed title";
  host.tap(uitest::centreOnScreen(*s.choiceButton()));
  pump();
  ASSERT_TRUE(s.registerButton()->isEnabled());
  EXPECT_GT(whiteTitlePixels(), 30) << "the white title of a form that can be sent";

  // An address still to complete opens the list over the fields: a tap there
  // picks the suggestion under it, and the fields are free again.
  tapField(*s.emailTextField());
  // The field keeps the focus while it is cleared, so the typed "ab" goes into it and opens the
  // list of all providers.
  s.emailTextField()->setText("");
  host.type("ab");
  pump();
  ASSERT_FALSE(s.candicateEmailsView()->isHidden());
  // The same point as before, but now the drop-down lies over it: the tap picks the first
  // suggestion and the user name keeps its text.
  tapField(*s.userNameTextField());
  EXPECT_EQ(s.emailTextField()->text(), "ab@qq.com");
  EXPECT_TRUE(s.candicateEmailsView()->isHidden());
  EXPECT_EQ(s.userNameTextField()->text(), "trader");
  // With the list closed, a second tap at that point reaches the field.
  tapField(*s.userNameTextField());
  EXPECT_TRUE(s.userNameTextField()->isFirstResponder());
}

// Enter takes the only address the drop-down offers, as a tap on it does;
// with several, it takes none.
TEST_F(RegisterTest, EnterTakesTheOnlySuggestion) {
  auto* screen = openFromLogin();
  ASSERT_TRUE(screen);
  auto& s = *screen;
  uitest::HostDriver host;
  host.tap(uitest::centreOnScreen(*s.emailTextField()));
  pump();
  ASSERT_TRUE(s.emailTextField()->isFirstResponder());
  host.type("ab@s");
  pump();
  ASSERT_EQ(s.candicateEmails().size(), 2u);
  // Two suggestions match "ab@s", so Return neither fills in an address nor moves the focus.
  host.key(Qt::Key_Return);
  pump();
  EXPECT_EQ(s.emailTextField()->text(), "ab@s");
  EXPECT_TRUE(s.emailTextField()->isFirstResponder());
  // "ab@si" leaves only the one suggestion, which the next Return takes.
  host.type("i");
  pump();
  ASSERT_EQ(s.candicateEmails(), std::vector<std::string>{"ab@sina.com"});
  ASSERT_FALSE(s.candicateEmailsView()->isHidden());
  host.key(Qt::Key_Return);
  pump();
  EXPECT_EQ(s.emailTextField()->text(), "ab@sina.com");
  EXPECT_TRUE(s.candicateEmailsView()->isHidden());
  EXPECT_TRUE(showsTick(*s.emailIndicateImageView()));
  host.key(Qt::Key_Return);  // a good address: on to the user name
  pump();
  EXPECT_TRUE(s.userNameTextField()->isFirstResponder());
}

// What a user types shows in each field, with the caret in the field being
// edited, on the picture the window shows (redrawn in parts as keys come).
TEST_F(RegisterTest, TypedTextAndTheCaretShowInEveryField) {
  auto* screen = openFromLogin();
  ASSERT_TRUE(screen);
  auto& s = *screen;
  uitest::HostDriver host;
  // Draws the window once before any key, so the later pictures show an already drawn window being
  // updated.
  host.picture();
  // Counts the pixels of a field that pass the given test, on a fresh picture for each call.
  const auto count = [&](const TextField& field, const std::function<bool(QRgb)>& test) {
    const QImage shot = host.picture();
    const Point o = field.convertPointToView({0, 0}, nullptr);
    int n = 0;
    // The first and last two pixel rows are left out, so the field's edges do not count.
    for (int y = int(o.y) + 2; y < int(o.y + field.bounds().height()) - 2; ++y)
      for (int x = int(o.x); x < int(o.x + field.bounds().width()); ++x) n += test(shot.pixel(x, y));
    return n;
  };
  const auto text = [](QRgb p) { return qRed(p) > 140 && qGreen(p) > 140 && qBlue(p) > 140; };
  // Requires red below 60, while the text test requires it above 140. No pixel can pass both, so
  // the caret is not counted as text, nor text as the caret.
  const auto caret = [](QRgb p) { return qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) > 100 && qGreen(p) < 180; };
  struct Case {
    TextField* field;
    std::string typed;
  };
  for (const Case& c : {Case{s.userNameTextField(), "trader"}, Case{s.passwordTextField(), "secret12"},
                        Case{s.emailTextField(), "newuser@qq.com"}}) {
    SCOPED_TRACE(c.typed);
    // Must be zero, or the count after typing would not prove that the typed characters are drawn.
    EXPECT_EQ(count(*c.field, text), 0) << "an empty field";
    host.tap(uitest::centreOnScreen(*c.field));
    pump();
    ASSERT_TRUE(c.field->isFirstResponder());
    EXPECT_GT(count(*c.field, caret), 10) << "the caret of an empty field";
    host.type(c.typed);
    pump();
    ASSERT_EQ(c.field->text(), c.typed);
    EXPECT_GT(count(*c.field, text), 60) << "the typed text";
    EXPECT_GT(count(*c.field, caret), 10) << "the caret after the text";
  }
}

TEST_F(RegisterTest, TheConfirmationShowsTheWholeSentenceAndTheWholeAddress) {
  auto* screen = openFromLogin();
  ASSERT_TRUE(screen);
  auto& s = *screen;
  uitest::HostDriver host;
  for (const std::string email : {"ab@qq.com", "first.middle.last-name@mail.example.org"}) {
    SCOPED_TRACE(email);
    fill(s, email, "trader", "secret1");
    ASSERT_TRUE(s.registerButton()->isEnabled());
    host.tap(uitest::centreOnScreen(*s.registerButton()));
    auto confirm = shownAlert();
    ASSERT_TRUE(confirm);
    // The alert is drawn once before its labels are measured.
    host.picture();
    for (const auto& label : {confirm->messageLabel(), confirm->showyMessagelabel()}) {
      ASSERT_TRUE(label);
      // The width of the text in the font the label really uses must not exceed the label, or the
      // sentence or the address would be cut off.
      EXPECT_LE(label->effectiveFont().sizeOfText(label->text()).width, label->bounds().width()) << label->text();
    }
    EXPECT_EQ(confirm->messageLabel()->text(), "请再次确认您注册的电子邮件地址");
    EXPECT_EQ(confirm->showyMessagelabel()->text(), email);
    // Button 0 cancels, so nothing is sent and the next address gets a confirmation of its own.
    tapAlertButton(*confirm, 0);
  }
}

TEST_F(RegisterTest, TheBrokerReceivesEachValueEncodedAndThePasswordAsItsDigest) {
  MemberLogCapture log;
  auto* screen = openFromLogin();
  ASSERT_TRUE(screen);
  auto& s = *screen;
  // The values hold characters with a meaning in a query: an unencoded "&" in the user name would
  // end nick early and start a parameter named "m".
  fill(s, "a+b@x-y.com", "n&m=1 用户", "pass+word=1");
  // Held back at the broker: the form waits with its button off.
  members_.setReplyDelay(std::chrono::milliseconds(300));
  // submit() is not used here because it waits for the answer, and this test has to look at the
  // form while the answer is still held back.
  tap(*s.registerButton());
  auto confirm = shownAlert();
  ASSERT_TRUE(confirm);
  tapAlertButton(*confirm, 1);
  ASSERT_TRUE(s.isRegistering());
  EXPECT_FALSE(s.registerButton()->isEnabled());
  tap(*s.registerButton());
  EXPECT_FALSE(shownAlert()) << "no second confirmation while one is under way";
  ASSERT_TRUE(waitFor([&] { return !s.isRegistering(); }));
  const auto seen = http_.received();
  ASSERT_FALSE(seen.empty());
  const auto& r = seen.back();
  EXPECT_EQ(r.path, MemberService::kRegisterPath);
  // The digest is taken from the password as typed, before any encoding.
  const std::string digest = md5Digest("pass+word=1");
  // "+" becomes %2B, "@" %40, "&" %26, "=" %3D and the space %20, and each Chinese character three
  // encoded bytes. The order of the parameters and the closing "&" are part of the comparison.
  EXPECT_EQ(r.rawQuery, "email=a%2Bb%40x-y.com&nick=n%26m%3D1%20%E7%94%A8%E6%88%B7&psw=" + digest +
                            "&mkey=A0%3AB1%3AC2%3AD3%3AE4%3AF5&");
  const auto accounts = members_.registrations();
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].email, "a+b@x-y.com");
  EXPECT_EQ(accounts[0].nick, "n&m=1 用户");
  EXPECT_EQ(accounts[0].passwordDigest, digest);
  // A registration from the login screen carries no platform identity, so the broker stores no
  // token type.
  EXPECT_TRUE(accounts[0].tokenType.empty());
  // The sheet after success; its destructive button opens the mail application.
  auto sheet = ActionSheet::visibleSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->title(), "邮件已发送");
  EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->destructiveButtonIndex()), "去邮箱中激活");
  EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->cancelButtonIndex()), "取消");
  advance(0.5);
  tap(*sheet->buttons()[std::size_t(sheet->destructiveButtonIndex())]);
  advance(0.5);
  EXPECT_EQ(opened_, std::vector<std::string>{"mailto:"});
  EXPECT_TRUE(s.registerButton()->isEnabled()) << "enabled again after the answer";
  // The capture was created before the screen opened, so it covers the whole registration: neither
  // the digest nor the parameter that carries it may appear in the log.
  EXPECT_FALSE(log.anyContains(digest));
  EXPECT_FALSE(log.anyContains("psw="));
}

TEST_F(RegisterTest, WithoutAMailProgramTheSheetSaysWhereTheMailWaits) {
  auto* screen = openFromLogin();
  ASSERT_TRUE(screen);
  auto& s = *screen;
  fill(s, "new.user@example.com", "newuser", "secret12");
  submit(s);
  // The desktop has nothing that takes a "mailto:" address.
  URLOpener::setHandler([this](const std::string& url) {
    // The address is still recorded, so the test can tell an attempt that failed from one that was
    // never made.
    opened_.push_back(url);
    return false;
  });
  auto sheet = ActionSheet::visibleSheet();
  ASSERT_TRUE(sheet);
  advance(0.5);
  tap(*sheet->buttons()[std::size_t(sheet->destructiveButtonIndex())]);
  EXPECT_EQ(opened_, std::vector<std::string>{"mailto:"});
  auto alert = shownAlert();
  ASSERT_TRUE(alert) << "a mail program that did not open is said";
  EXPECT_EQ(alert->title(), "无法打开邮件程序");
  // The address the broker registered is the one named.
  const auto registered = members_.registrations();
  ASSERT_EQ(registered.size(), 1u);
  // Compared with the address in the broker's own record, not with the text in the field.
  EXPECT_NE(alert->message().find(registered[0].email), std::string::npos) << alert->message();
  tapAlertButton(*alert, 0);
  EXPECT_FALSE(shownAlert());
}

TEST_F(RegisterTest, OnlyAnExplicitZeroIsSuccessEverythingElseAsksToRetry) {
  auto* screen = openFromLogin();
  ASSERT_TRUE(screen);
  auto& s = *screen;
  using Fault = MemberService::Fault;
  struct Case {
    const char* what;
    Fault fault;
    std::string message;
    std::vector<std::string> buttons;
  };
  const std::vector<std::string> backOrRetry{"返回", "重试"};
  for (const Case& c : {
           // Code 206 has a text and a single button of its own; the message the broker sends with
           // it is not shown.
           Case{"too frequent", Fault::refused(206, "ignored"), "您发送的可能太频繁了，请休息一下", {"稍后再试"}},
           Case{"refused", Fault::refused(301, "该邮箱已被注册"), "该邮箱已被注册", backOrRetry},
           Case{"refused without a message", Fault::refused(7, ""), "注册未成功，请稍后再试", backOrRetry},
           Case{"no result", Fault::noResult(), "注册未成功，请稍后再试", backOrRetry},
           Case{"not JSON", Fault::notJson(), "注册未成功，请稍后再试", backOrRetry},
           Case{"server error", Fault::serverError(), "注册未成功，请稍后再试", backOrRetry},
       }) {
    SCOPED_TRACE(c.what);
    members_.failNext(MemberService::kRegisterPath, c.fault);
    fill(s, "ab@qq.com", "trader", "secret1");
    submit(s);
    EXPECT_FALSE(ActionSheet::visibleSheet()) << "no success sheet";
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "抱歉，请重试。。");
    EXPECT_EQ(alert->message(), c.message);
    EXPECT_EQ(buttonTitles(*alert), c.buttons);
    EXPECT_TRUE(s.registerButton()->isEnabled());
    // "重试" (or the single button) only closes the alert: the screen stays.
    tapAlertButton(*alert, c.buttons.size() - 1);
    // The last button was tapped: index 0 for the single button, 1 for the pair. In the pair,
    // index 0 is "返回", which would leave the screen.
    EXPECT_EQ(loginNav().topViewController(), &s);
  }
  EXPECT_TRUE(members_.registrations().empty());
  // "返回" takes the pushed screen back to the login screen.
  members_.failNext(MemberService::kRegisterPath, Fault::refused(301, "该邮箱已被注册"));
  // The form still holds the values of the last round, so it can be submitted without being filled
  // again.
  submit(s);
  auto alert = shownAlert();
  ASSERT_TRUE(alert);
  tapAlertButton(*alert, 0);
  advance(0.6);
  EXPECT_EQ(loginNav().topViewController(), &loginScreen());
}

TEST_F(RegisterTest, PictureOfAFormWithAGoodAddressAndAShortPassword) {
  auto* screen = openFromLogin();
  ASSERT_TRUE(screen);
  auto& s = *screen;
  fill(s, "ab@qq.com", "trader", "12345", false);
  // Without the focus there is neither a caret nor an open drop-down in the picture.
  s.emailTextField()->resignFirstResponder();
  s.passwordTextField()->resignFirstResponder();
  advance(0.5);
  // Drawn at two pixels per point, which is why the positions below are doubled: the point (160,
  // 400) is read at pixel (320, 800).
  const Image shot = Window::screenImage(2);
  ASSERT_TRUE(shot.writePng(testing::TempDir() + "register_form.png"));
  // Marks behind the fields: green for the address, red for the password.
  const Point emailMark = s.emailIndicateImageView()->convertPointToView({10, 5}, nullptr);
  const Point passwordMark = s.passwordIndicateImageView()->convertPointToView({10, 4}, nullptr);
  EXPECT_TRUE(uitest::near(uitest::rgbAt(shot, int(2 * emailMark.x), int(2 * emailMark.y)), {98, 192, 98}, 12))
      << uitest::rgbAt(shot, int(2 * emailMark.x), int(2 * emailMark.y));
  EXPECT_TRUE(uitest::near(uitest::rgbAt(shot, int(2 * passwordMark.x), int(2 * passwordMark.y)), {227, 60, 50}, 12))
      << uitest::rgbAt(shot, int(2 * passwordMark.x), int(2 * passwordMark.y));
  // The screen's dark background below the form.
  EXPECT_TRUE(uitest::near(uitest::rgbAt(shot, 2 * 160, 2 * 400), {30, 33, 39}));
}

// Pushes the login-binding screen as the login screen does for an identity
// that belongs to no account.
class BindRegisterTest : public RegisterTest {
 protected:
  void SetUp() override {
    RegisterTest::SetUp();
    // Counts the answers to the open-ID checks. The tests wait on this count and not on the
    // requests, because the screens react only once an answer is in.
    answers_ = platform::NotificationCenter::defaultCenter().addObserver(
        kNotifyCheckOpenIDResultRespons, nullptr, [this](const platform::Notification&) { ++answersSeen_; });
  }
  void TearDown() override {
    // The observer's callback uses this fixture, so it is removed before the base class takes the
    // rest down.
    answers_.reset();
    RegisterTest::TearDown();
  }
  // The queries of the open-ID checks the broker received, oldest first.
  std::vector<std::string> checksReceived() const {
    std::vector<std::string> out;
    for (const auto& r : http_.received())
      if (r.path == "/mobile/check-openid") out.push_back(r.rawQuery);
    return out;
  }
  // The login screen checks the identity; the broker does not know it, so
  // the login-binding screen comes (null, a failure, when it does not).
  JWLoginBindController* openBinding(const std::string& openID, const std::string& token) {
    launch();
    // Stands in for a finished platform login: the notification carries the identity, its token
    // and the platform, and the login screen reacts by checking the identity with the broker.
    platform::Dictionary info;
    info.set(kKeyOpenID, openID);
    info.set(kKeyToken, token);
    info.set(kKeyBindType, uint32_t(JWBindTypeQQ));
    platform::NotificationCenter::defaultCenter().post(kNotifySharedAccessTokenSuccessful, nullptr, info);
    // The first answer of the test, for an identity the broker has not been told about. The later
    // counts build on this 1.
    EXPECT_TRUE(waitFor([&] { return answersSeen_ == 1; }));
    EXPECT_EQ(checksReceived().size(), 1u);
    advance(0.6);
    auto* bind = dynamic_cast<JWLoginBindController*>(loginNav().topViewController());
    EXPECT_TRUE(bind);
    return bind;
  }
  // Call it only while the login part is shown: the choice button toggles, so a second call would
  // switch back to the login.
  JWRegisterController& registrationPart(JWLoginBindController& bind) {
    tap(*bind.chooseRegisButton());
    advance(0.6);
    EXPECT_TRUE(bind.registrationShown());
    return *bind.registerCon();
  }

  // Adds the open-platform API to the same in-process server. As a member of the derived class it
  // is destroyed before http_, which it refers to.
  devbroker::OpenPlatformService platforms_{http_};
  platform::ObserverToken answers_;
  int answersSeen_ = 0;
};

TEST_F(BindRegisterTest, ARegistrationLinksTheIdentityAndTheLoginFollowsOnceLinked) {
  MemberLogCapture log;
  auto* opened = openBinding("OPEN+ID", "tok+en/=");
  ASSERT_TRUE(opened);
  auto& bind = *opened;
  auto& s = registrationPart(bind);
  EXPECT_EQ(s.controllerFrom(), 2);
  fill(s, "ab@qq.com", "trader", "secret1");
  // Taken before submitting, so that the rounds below count only the checks that follow.
  const std::size_t checksBefore = checksReceived().size();
  submit(s);
  // submit() has made sure that exactly one request arrived, so the last one is the registration.
  const auto r = http_.received().back();
  // The identity follows the usual parameters, each value encoded: "OPEN+ID" becomes OPEN%2BID,
  // and in the token "/" becomes %2F and "=" %3D.
  EXPECT_EQ(r.rawQuery, "email=ab%40qq.com&nick=trader&psw=" + md5Digest("secret1") +
                            "&mkey=A0%3AB1%3AC2%3AD3%3AE4%3AF5&token_type=qq&openid=OPEN%2BID&access_token=tok%2Ben%2F%3D&");
  EXPECT_EQ(members_.linkedEmail("qq", "OPEN+ID"), "ab@qq.com");
  // While this is set the login screen waits for the identity to be linked and does not open
  // another binding screen for an unknown one.
  EXPECT_TRUE(loginScreen().isRegisting());
  EXPECT_TRUE(JWOpenPlatformsManager::hasSharedInstance()) << "the check goes on after a success";
  EXPECT_TRUE(ActionSheet::visibleSheet());
  // The manager keeps asking about the identity; the login screen waits for
  // it, without a second binding screen, while the broker does not know it.
  const std::string query = "openid=OPEN%2BID&token_type=qq&";
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    // Slightly more than one interval, so that exactly one further check falls due in each round.
    advance(JWOpenPlatformsManager::kCheckInterval.count() + 0.1);
    ASSERT_TRUE(waitFor([&] { return answersSeen_ == 1 + round; }));
    // Every check so far must have sent the same query. With one check before the registration,
    // the first round expects two copies and the second three.
    EXPECT_EQ(checksReceived(), std::vector<std::string>(checksBefore + std::size_t(round), query));
    advance(0.6);
    EXPECT_EQ(loginNav().topViewController(), &bind) << "no second binding screen while registering";
  }
  // Once the broker reports the identity linked, the login screen logs in by itself.
  platforms_.addKnownIdentity("qq", "OPEN+ID", "880002", "LOGIN-TOKEN");
  advance(JWOpenPlatformsManager::kCheckInterval.count() + 0.1);
  // One answer from opening the screen, two from the rounds and this one make four.
  ASSERT_TRUE(waitFor([&] { return answersSeen_ == 4; }));
  // Both the login screen and the embedded login form exist at this moment, and only one of them
  // may log in.
  ASSERT_EQ(engine_->logins.size(), 1u) << "the embedded form does not log in a second time";
  EXPECT_EQ(engine_->logins.back().first, "LOGIN-TOKEN");
  // The access token may not reach the log, neither as it was given nor, on the next line, in its
  // encoded form.
  EXPECT_FALSE(log.anyContains("tok+en"));
  EXPECT_FALSE(log.anyContains("tok%2Ben"));
}

TEST_F(BindRegisterTest, AFailedConnectionReEnablesTheFormAlertsAndStopsTheCheck) {
  auto* opened = openBinding("OPEN-1", "token-1");
  ASSERT_TRUE(opened);
  auto& bind = *opened;
  auto& s = registrationPart(bind);
  fill(s, "ab@qq.com", "trader", "secret1");
  pointWebHostAt(closedHost());
  // With false, submit() requires that the broker's request count stays the same.
  submit(s, false);
  auto alert = shownAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "注册失败");
  EXPECT_EQ(alert->message(), "网络连接失败，请检查网络后重试");
  EXPECT_TRUE(s.registerButton()->isEnabled());
  EXPECT_FALSE(loginScreen().isRegisting());
  EXPECT_FALSE(JWOpenPlatformsManager::hasSharedInstance()) << "released: its check stopped";
  EXPECT_FALSE(ActionSheet::visibleSheet());
  // Closed before the next submission, so that the confirmation is the alert found then.
  tapAlertButton(*alert, 0);
  // A refusal ends the wait the same way.
  pointWebHostAt(http_.url(""));
  members_.failNext(MemberService::kRegisterPath, MemberService::Fault::refused(301, "该邮箱已被注册"));
  submit(s);
  EXPECT_FALSE(loginScreen().isRegisting());
  // The second submission must not leave a manager behind either, or its check would go on for a
  // registration that was refused.
  EXPECT_FALSE(JWOpenPlatformsManager::hasSharedInstance());
  alert = shownAlert();
  ASSERT_TRUE(alert);
  tapAlertButton(*alert, 0);
  EXPECT_EQ(loginNav().topViewController(), &bind) << "\"返回\" does nothing inside the binding screen";
}

TEST_F(BindRegisterTest, DoneSubmitsThePartShownAndEveryLoginAnswerReEnablesTheForm) {
  auto* opened = openBinding("OPEN-2", "token-2");
  ASSERT_TRUE(opened);
  auto& bind = *opened;
  // The login form embedded in the binding screen, a different object from the login screen at the
  // bottom of the stack.
  auto* login = bind.loginCon();
  login->userNameTextField()->setText("demo");
  login->passwordTextField()->setText("demo1234");
  // The login part first: "完成" logs in with the embedded form.
  EXPECT_FALSE(bind.registrationShown());
  ASSERT_TRUE(bind.doneButton()->window()) << "the done button is in the navigation bar";
  tap(*bind.doneButton());
  ASSERT_EQ(engine_->logins.size(), 1u);
  EXPECT_EQ(engine_->logins.back(), (std::pair<std::string, std::string>{"demo", "demo1234"}));
  // The fields stay locked until an answer arrives; the notification posted below supplies one
  // that reports a failure.
  EXPECT_FALSE(login->userNameTextField()->isEnabled());
  platform::Dictionary failed;
  failed.set(kKeyLoginResult, uint32_t(1));
  platform::NotificationCenter::defaultCenter().post(kNotifyLoginResponse, nullptr, failed);
  EXPECT_TRUE(login->userNameTextField()->isEnabled());
  // The registration part with an incomplete form: still the login.
  auto& s = registrationPart(bind);
  typeInto(*s.emailTextField(), "ab@qq.com");
  ASSERT_FALSE(s.registerButton()->isEnabled());
  // The registration part is in view, but its button is off, so "完成" falls back to the login form
  // and its values: a second login and no confirmation.
  tap(*bind.doneButton());
  EXPECT_EQ(engine_->logins.size(), 2u);
  EXPECT_FALSE(shownAlert());
  // Answers the second login as well, so the form is not left waiting.
  platform::NotificationCenter::defaultCenter().post(kNotifyLoginResponse, nullptr, failed);
  // A complete form: the registration's confirmation.
  fill(s, "ab@qq.com", "trader", "secret1");
  tap(*bind.doneButton());
  auto confirm = shownAlert();
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->title(), "确认注册");
  // Still two: a complete registration form takes "完成" for itself and no login is started.
  EXPECT_EQ(engine_->logins.size(), 2u);
  tapAlertButton(*confirm, 0);
  // Either choice button switches to the other part.
  tap(*bind.chooseRegisButton());
  // The registration part was in view, so the button that brought it up now leads back to the
  // login part, and the other button then leads to the registration again.
  advance(0.6);
  EXPECT_FALSE(bind.registrationShown());
  tap(*bind.chooseLoginButton());
  advance(0.6);
  EXPECT_TRUE(bind.registrationShown());
  EXPECT_TRUE(bind.loginCon()->loginHistoryButton()->isHidden());
}

}  // namespace
}  // namespace shelltest
