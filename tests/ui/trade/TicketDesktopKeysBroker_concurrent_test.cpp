// The Hong Kong ticket driven from the desktop keyboard alone, as real Qt key
// events through the host widget, against the development broker: Enter
// takes the drop-down's only stock, Tab and Shift+Tab go between the fields,
// a paste goes through the field's rule whole, Ctrl+A and a digit replace the
// quantity, and Escape on the order confirmation sends nothing and keeps the
// ticket; the order then confirmed carries what was pasted and typed. On the
// conditional ticket, a code typed on the desktop keyboard shows every row of
// the drop-down with its stock's text on the picture the window keeps. A
// whole order goes from the keyboard alone, through the trade password and
// the confirmation, and no Return that lands in a field sends one.

#include "tests/ui/trade/TradeScreensBrokerFixture.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "devbroker/TradeSessionService.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "platform/UserDefaults.h"
#include "tests/ui/chart/KeptPictureCheck.h"
#include "tests/ui/support/HostDriver.h"
#include "tests/ui/trade/TicketTestSupport.h"
#include "ui/kit/JWAlertView.h"
#include "ui/trade/JWAlertViewPassword.h"
#include "ui/trade/JWTradeController.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Window.h"

namespace sessiontest {
namespace {

constexpr uint64_t kKeysTencent = 1000000700;
constexpr uint64_t kKeysDemoUser = 880001;

class TicketDesktopKeysBrokerTest : public TradeScreensBrokerTest {
 protected:
  TicketDesktopKeysBrokerTest()
      : TradeScreensBrokerTest({{kKeysTencent, "00700", 1, 1, 1, 380000},
                                {1000000005, "00005", 1, 1, 1, 62000},
                                {1000000006, "00006", 1, 1, 1, 45000}},
                               kHongKongTrading) {}

  void openTicket() {
    service().sessionLoginWithUsername("demo", "demo1234");
    ASSERT_TRUE(waitForLogin(0));
    auto user = JQAppData::shareInstance()->user();
    ASSERT_TRUE(user && user->hkAccount());
    user->setOrderPassword(JQUserData::PasswordDigest{7});
    ticket_ = std::dynamic_pointer_cast<JWTicketController>(
        uikit::ScreenRegistry::instantiateViewControllerWithIdentifier("JWTradeController"));
    ASSERT_TRUE(ticket_ && tickettest::marketOf<JWTradeController>(*ticket_));
    show(ticket_);
    driver_.emplace();
  }

  void TearDown() override {
    driver_.reset();
    TradeScreensBrokerTest::TearDown();
    tips_.reset();
  }

  size_t placements() {
    const auto requests = hk_->requests();
    return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), [](const devbroker::TradeRequest& r) {
      return r.command == 2211 || r.command == 2212;
    }));
  }

  std::optional<tickettest::ShownTips> tips_{std::in_place};
  std::optional<uitest::HostDriver> driver_;
  std::shared_ptr<JWTicketController> ticket_;
};

// Points of a row, on the picture of one pixel a point: those that carry its
// text (light), those of the list's dark ground, and those highlighted blue.
struct RowInk {
  int text = 0;
  int ground = 0;
  int blue = 0;
  int all = 0;
};

RowInk inkOf(const QImage& picture, const uikit::Rect& row) {
  RowInk ink;
  for (int y = int(row.y()) + 2; y < int(row.maxY()) - 2; ++y) {
    for (int x = int(row.x()) + 2; x < int(row.maxX()) - 2; ++x) {
      if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height()) continue;
      const QRgb p = picture.pixel(x, y);
      ++ink.all;
      if (qRed(p) > 120 && qGreen(p) > 120 && qBlue(p) > 120) ++ink.text;
      if (std::abs(qRed(p) - 40) <= 3 && std::abs(qGreen(p) - 43) <= 3 && std::abs(qBlue(p) - 52) <= 3) ++ink.ground;
      if (qBlue(p) > qRed(p) + 60 && qBlue(p) > 120) ++ink.blue;
    }
  }
  return ink;
}

TEST_F(TicketDesktopKeysBrokerTest, TheTicketFromTheKeyboardAlone) {
  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(0));
  auto user = JQAppData::shareInstance()->user();
  ASSERT_TRUE(user && user->hkAccount());
  user->setOrderPassword(JQUserData::PasswordDigest{7});
  auto ticket = std::dynamic_pointer_cast<JWTicketController>(
      uikit::ScreenRegistry::instantiateViewControllerWithIdentifier("JWTradeController"));
  ASSERT_TRUE(ticket && tickettest::marketOf<JWTradeController>(*ticket));
  auto& hk = *tickettest::marketOf<JWTradeController>(*ticket);
  show(ticket);
  driver_.emplace();
  auto& keys = *driver_;
  auto* code = ticket->textFieldWithTag(JWTradeFieldCode);
  auto* price = ticket->textFieldWithTag(JWTradeFieldPrice);
  auto* quantity = ticket->textFieldWithTag(JWTradeFieldQuantity);

  // Initials typed and Enter on the one stock the list offers.
  ASSERT_TRUE(code->becomeFirstResponder());
  keys.type("txkg");
  ASSERT_TRUE(waitFor([&] { return ticket->form().matchedStocks().size() == 1; }));
  uiAdvance(0.1);
  ASSERT_FALSE(ticket->symbolsView().isHidden());
  keys.key(Qt::Key_Return);
  uiAdvance(0.3);
  ASSERT_TRUE(hk.form().order()->stock());
  EXPECT_EQ(hk.form().order()->stock()->code(), "00700");
  EXPECT_TRUE(ticket->symbolsView().isHidden());

  // The chosen stock puts the keys in the price, as a tap on the row does;
  // a paste the rule refuses changes nothing, one it takes is taken whole.
  ASSERT_TRUE(price->isFirstResponder());
  keys.key(Qt::Key_A, Qt::ControlModifier);
  keys.paste("301.4567");  // a fourth decimal the wire cannot carry
  uiAdvance(0.1);
  const std::string before = price->text();
  EXPECT_NE(before, "301.4567");
  keys.key(Qt::Key_A, Qt::ControlModifier);
  keys.paste("301.4\n");
  uiAdvance(0.1);
  EXPECT_EQ(price->text(), "301.4");
  EXPECT_EQ(hk.form().order()->price(), JQFiveZero(30140000));

  // Tab to the quantity; Shift+Tab back and Tab again; Ctrl+A then digits replace.
  keys.key(Qt::Key_Tab);
  EXPECT_TRUE(quantity->isFirstResponder());
  keys.key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(price->isFirstResponder());
  keys.key(Qt::Key_Tab);
  keys.type("5");
  keys.key(Qt::Key_A, Qt::ControlModifier);
  keys.type("300");
  uiAdvance(0.1);
  EXPECT_EQ(quantity->text(), "300");
  EXPECT_EQ(hk.form().order()->quantity(), 300);

  // Escape on the confirmation: nothing goes, the ticket keeps its values.
  keys.key(Qt::Key_Escape);
  uiAdvance(0.4);
  ASSERT_TRUE(ticket->buyButton().isEnabled());
  tap(ticket->buyButton());
  uiAdvance(0.6);
  auto alert = JWAlertView::currentAlertView();
  ASSERT_TRUE(alert);
  ASSERT_EQ(alert->title(), "订单明细");
  keys.type("9");  // typing reaches no field under the confirmation
  EXPECT_EQ(quantity->text(), "300");
  keys.key(Qt::Key_Escape);
  uiAdvance(0.6);
  EXPECT_FALSE(alert->isVisible());
  EXPECT_FALSE(JWAlertView::currentAlertView());
  EXPECT_EQ(price->text(), "301.4");
  EXPECT_EQ(quantity->text(), "300");

  // Confirmed, the order carries what was pasted and typed.
  tap(ticket->buyButton());
  uiAdvance(0.6);
  alert = JWAlertView::currentAlertView();
  ASSERT_TRUE(alert);
  ASSERT_EQ(alert->buttons().size(), 2u);
  tap(*alert->buttons()[1]);
  uiAdvance(0.6);
  ASSERT_TRUE(waitFor([&] {
    auto account = hk_->account(kKeysDemoUser);
    return account && account->orders().size() == 1;
  }));
  const auto recorded = hk_->account(kKeysDemoUser)->orders().back();
  EXPECT_EQ(int64_t(recorded.price), 301400);
  EXPECT_EQ(int64_t(recorded.quantity), 300);
  EXPECT_EQ(placements(), 1u) << "the order Escape turned down never went";
}

// On the conditional ticket a code typed on the desktop keyboard, through the
// window, opens the drop-down with one row per matching stock: each row shows
// its stock's text on the picture the window keeps, as a whole redraw shows
// it, and none is a blank highlighted row. One match and several are both
// looked at, the second typed after the first was cleared with the keys.
TEST_F(TicketDesktopKeysBrokerTest, TheConditionalTicketsDropDownShowsEveryRowsTextWhenTheCodeIsTyped) {
  openTicket();
  if (HasFatalFailure()) return;
  auto& keys = *driver_;
  auto& ticket = *ticket_;
  auto& hk = *tickettest::marketOf<JWTradeController>(ticket);

  // 条件单 chosen from the type list, with the mouse.
  keys.tap(uitest::centreOnScreen(ticket.orderTypeButton()));
  uiAdvance(0.4);
  keys.tap(uitest::centreOnScreen(*hk.typeSelectView().buttons()[1]));
  uiAdvance(0.6);
  ASSERT_EQ(hk.form().order()->orderType(), JQHOrderType::Conditional);
  ASSERT_FALSE(hk.triggerView().isHidden());

  auto* code = ticket.textFieldWithTag(JWTradeFieldCode);
  auto typeCode = [&](const char* typed) {
    keys.tap(uitest::centreOnScreen(*code));
    uiAdvance(0.4);
    ASSERT_TRUE(code->isFirstResponder());
    keys.key(Qt::Key_A, Qt::ControlModifier);
    keys.key(Qt::Key_Backspace);
    uiAdvance(0.2);
    keys.type(typed);
    ASSERT_TRUE(waitFor([&] { return !ticket.form().searchPending(); }));
    uiAdvance(0.3);
  };

  // A first stock chosen with a click on its row.
  typeCode("0000");
  if (HasFatalFailure()) return;
  ASSERT_GT(ticket.form().matchedStocks().size(), 1u);
  auto& table = ticket.symbolsTableView();
  const auto first = ticket.form().matchedStocks()[0];
  const uikit::Rect firstRow = table.rectForRowAtIndexPath({0, 0});
  keys.tap(table.convertPointToView({firstRow.midX(), firstRow.midY()}, nullptr));
  uiAdvance(0.4);
  ASSERT_EQ(hk.form().order()->stock(), first);
  ASSERT_TRUE(ticket.symbolsView().isHidden());

  struct Case {
    const char* typed;
    bool several;
  };
  for (const Case c : {Case{"00700", false}, Case{"0000", true}}) {
    SCOPED_TRACE(c.typed);
    typeCode(c.typed);
    if (HasFatalFailure()) return;
    const auto matched = ticket.form().matchedStocks();
    if (c.several)
      ASSERT_GT(matched.size(), 1u);
    else
      ASSERT_EQ(matched.size(), 1u);
    ASSERT_FALSE(ticket.symbolsView().isHidden());

    // What the window shows: the picture it keeps, brought up to date only
    // where views asked for it, against the same screen drawn whole.
    const QImage kept = keys.picture();
    const uikit::Image wholeImage = uikit::Window::screenImage(1.0);
    ASSERT_TRUE(wholeImage.qimage());
    const QImage& whole = *wholeImage.qimage();
    ASSERT_EQ(kept.size(), whole.size());
    const uikit::Rect list = ticket.symbolsView().convertRectToView(ticket.symbolsView().bounds(), nullptr);
    const QRect listPixels(int(list.x()), int(list.y()), int(list.width()), int(list.height()));
    EXPECT_EQ(charttestui::pixelsApart(kept.copy(listPixels), whole.copy(listPixels)), 0u)
        << "the drop-down as kept differs from it drawn whole";
    const auto rows = table.indexPathsForVisibleRows();
    EXPECT_EQ(rows.size(), std::min<size_t>(matched.size(), 6));
    for (const auto& path : rows) {
      SCOPED_TRACE(path.row);
      const uikit::Rect r = table.convertRectToView(table.rectForRowAtIndexPath(path), nullptr);
      if (r.maxY() > list.maxY()) continue;  // cut by the list's edge
      const RowInk drawn = inkOf(kept, r);
      EXPECT_GT(drawn.text, 20) << "the row of " << matched[size_t(path.row)]->symbol() << " shows no text";
      EXPECT_EQ(drawn.blue, 0) << "a highlighted row";
      EXPECT_GT(drawn.ground, drawn.all / 2) << "the row stands out of the list's ground";
      EXPECT_GT(inkOf(whole, r).text, 20);
    }
  }
}

// Code, Tab, price, Tab, quantity, Tab to 买入 and Return: the trade
// password typed into its prompt and Return, the confirmation's default
// taken with Return. A Return in a field, or a held Return's repeat on the
// confirmation, sends nothing; with the confirmation off, Space on the
// focused button sends at once. The broker receives exactly the two orders,
// at the prices typed with a decimal comma.
TEST_F(TicketDesktopKeysBrokerTest, AWholeOrderFromTheKeyboardAloneAndNoStrayReturnSendsOne) {
  trade_->setTradePassword(kKeysDemoUser, "135790");
  devbroker::TradeSessionService::UserInfo info;
  info.identifier = "HK-880001";
  trade_->setUserInfo(kKeysDemoUser, info);
  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(0));
  auto user = JQAppData::shareInstance()->user();
  ASSERT_TRUE(user && user->hkAccount());
  ASSERT_TRUE(waitFor([&] { return user->identifier() == std::optional<std::string>("HK-880001"); }));
  ASSERT_TRUE(user->hasTradePassword());
  ASSERT_TRUE(waitFor([&] { return user->hkAccount()->puchasingPower() > 0; }));
  ASSERT_FALSE(user->orderPassword()) << "the prompt is asked for";
  ticket_ = std::dynamic_pointer_cast<JWTicketController>(
      uikit::ScreenRegistry::instantiateViewControllerWithIdentifier("JWTradeController"));
  ASSERT_TRUE(ticket_ && tickettest::marketOf<JWTradeController>(*ticket_));
  auto& hk = *tickettest::marketOf<JWTradeController>(*ticket_);
  show(ticket_);
  driver_.emplace();
  auto& keys = *driver_;
  auto& ticket = *ticket_;
  auto* code = ticket.textFieldWithTag(JWTradeFieldCode);
  auto* price = ticket.textFieldWithTag(JWTradeFieldPrice);
  auto* quantity = ticket.textFieldWithTag(JWTradeFieldQuantity);
  auto returnHeld = [&] {
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    QCoreApplication::sendEvent(&keys.widget(), &repeat);
  };
  auto chooseTencent = [&] {
    ASSERT_TRUE(code->isFirstResponder());
    keys.type("00700");
    ASSERT_TRUE(waitFor([&] { return !ticket.form().searchPending(); }));
    uiAdvance(0.3);
    if (!hk.form().order()->stock()) {
      ASSERT_EQ(ticket.form().matchedStocks().size(), 1u);
      keys.key(Qt::Key_Return);  // the drop-down's one stock
      uiAdvance(0.3);
    }
    ASSERT_TRUE(hk.form().order()->stock());
    ASSERT_EQ(hk.form().order()->stock()->code(), "00700");
  };

  chooseTencent();
  if (HasFatalFailure()) return;
  // Back into the code and out with Escape: the whole code shows again.
  keys.key(Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_TRUE(code->isFirstResponder());
  EXPECT_EQ(code->text(), "00700");
  keys.key(Qt::Key_Escape);
  EXPECT_EQ(code->text(), "00700.HK");

  keys.key(Qt::Key_Tab);
  ASSERT_TRUE(code->isFirstResponder());
  keys.key(Qt::Key_Tab);
  ASSERT_TRUE(price->isFirstResponder());
  keys.key(Qt::Key_A, Qt::ControlModifier);
  keys.type("360,0");
  EXPECT_EQ(price->text(), "360.0");
  keys.key(Qt::Key_Tab);
  ASSERT_TRUE(quantity->isFirstResponder());
  keys.key(Qt::Key_A, Qt::ControlModifier);
  keys.type("100");
  EXPECT_EQ(quantity->text(), "100");
  keys.key(Qt::Key_Return);
  keys.key(Qt::Key_Enter, Qt::KeypadModifier);
  uiAdvance(0.5);
  EXPECT_FALSE(JWAlertView::currentAlertView()) << "Return in a field asks nothing";
  EXPECT_EQ(placements(), 0u);

  keys.key(Qt::Key_Tab);
  ASSERT_TRUE(ticket.buyButton().isFirstResponder());
  keys.key(Qt::Key_Return);
  uiAdvance(0.6);
  auto prompt = std::dynamic_pointer_cast<JWAlertViewPassword>(JWAlertView::currentAlertView());
  ASSERT_TRUE(prompt) << "the trade password is asked for";
  ASSERT_TRUE(prompt->textField() && prompt->textField()->isFirstResponder());
  keys.type("135790");
  keys.key(Qt::Key_Return);
  // The broker's answer closes the prompt; the confirmation comes once the
  // prompt has gone out, on the manual clock.
  auto confirmationShown = [&] {
    auto alert = JWAlertView::currentAlertView();
    return alert && alert->title() == "订单明细" && alert->isVisible();
  };
  ASSERT_TRUE(waitFor([&] { return user->orderPassword().has_value(); })) << "the password the broker took";
  uiAdvance(1.0);
  ASSERT_TRUE(confirmationShown());
  uiAdvance(0.3);
  auto confirmation = JWAlertView::currentAlertView();
  EXPECT_EQ(confirmation->keyFocusButtonIndex(), std::optional<std::size_t>(1)) << "Return is 确定";
  returnHeld();
  uiAdvance(0.5);
  EXPECT_TRUE(confirmation->isVisible()) << "a held Return's repeat answers nothing";
  EXPECT_EQ(placements(), 0u);
  keys.key(Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return placements() == 1; }));
  auto placed = hk_->orderLog().back();
  EXPECT_FALSE(placed.sell);
  EXPECT_EQ(placed.code, "00700");
  EXPECT_EQ(placed.price, 360000) << "360,0 typed is 360.0";
  EXPECT_EQ(placed.quantity, 100u);
  uiAdvance(0.6);

  // Without the confirmation, Space on the focused button sends at once.
  platform::UserDefaults::standardUserDefaults().setBool(false, kJWFirmOrder);
  if (!code->isFirstResponder()) {
    ASSERT_TRUE(code->becomeFirstResponder());
  }
  chooseTencent();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(price->isFirstResponder());
  keys.key(Qt::Key_A, Qt::ControlModifier);
  keys.type("381,4");
  keys.key(Qt::Key_Tab);
  keys.key(Qt::Key_A, Qt::ControlModifier);
  keys.type("200");
  keys.key(Qt::Key_Return);
  uiAdvance(0.3);
  EXPECT_EQ(placements(), 1u) << "Return in a field sends nothing, confirmation or not";
  keys.key(Qt::Key_Tab);
  ASSERT_TRUE(ticket.buyButton().isFirstResponder());
  keys.type(" ");
  ASSERT_TRUE(waitFor([&] { return placements() == 2; }));
  placed = hk_->orderLog().back();
  EXPECT_EQ(placed.price, 381400);
  EXPECT_EQ(placed.quantity, 200u);
  uiAdvance(0.6);
  EXPECT_EQ(placements(), 2u);
}

}  // namespace
}  // namespace sessiontest
