// Both order tickets driven by seeded sequences of what a user does, against
// the development broker: keys of the keypad, the desktop keyboard and an
// input method, a stock chosen by its code, from the search list, from the
// recent list or from a position's sell, every order type of the market,
// order-book levels touched by title and by price, the steps, the presets,
// the maxima, the drop-down list opened and closed, and orders changed and
// cancelled from today's orders and the conditional list.
//
// After every step the stock line, the maxima and the fields describe the
// order's own stock. The market moves only when a step says so ("tick"). After every "确定" each row of the
// confirmation is what the broker receives for the order (code, side, type, price or none, quantity, trigger price,
// expiry) and, once accepted, what the broker keeps and today's orders show. A refusal (the broker's or the ticket's
// own) is a valid outcome: nothing then goes or appears as placed.
//
// A failing seed is printed with the shortest sequence found to fail, to be
// kept below as a table case. QUELMO_TICKET_SEEDS=<n> runs n seeds a market
// (QUELMO_TICKET_FIRST_SEED=<s> starts elsewhere); QUELMO_TICKET_TRACE=1
// prints every step; QUELMO_TICKET_HK_STEPS="step;step;..." (or _US_)
// runs one sequence of one's own.

#include "tests/ui/trade/TradeScreensBrokerFixture.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQDateFormatter.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQPosition.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "engine/trade/JQTradeNotifications.h"
#include "platform/NotificationCenter.h"
#include "tests/ui/trade/TicketTestSupport.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWKeyBoard.h"
#include "ui/trade/JWAlertViewOrder.h"
#include "ui/trade/JWOrderConfirmationTexts.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/quote/JWMiniQuoteView.h"
#include "ui/quote/JWSpriteItem.h"
#include "ui/quote/JWSpriteView.h"
#include "ui/trade/JWOrderCell.h"
#include "ui/trade/JWOrderController.h"
#include "ui/trade/JWPositionController.h"
#include "ui/trade/JWTradeController.h"
#include "ui/trade/JWTriggersController.h"
#include "ui/trade/JWUTradeController.h"
#include "ui/uikit/HostWidget.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/TouchDispatcher.h"

namespace sessiontest {
namespace {

// Hong Kong: stocks (type 3, chosen by their five-character code) with lots
// of 100, 400 and 500 over three spread bands; US: two symbols.
const std::vector<devbroker::MarketInstrument> kModelUniverse = {{1000000700, "00700", 3, 1, 1, 380000, 100},
                                                                 {1000000005, "00005", 3, 1, 1, 60500, 400},
                                                                 {1000002800, "02800", 3, 1, 1, 25150, 500},
                                                                 {10000000001, "AAPL", 1, 11, 4, 190000, 1},
                                                                 {10000000002, "MSFT", 1, 11, 4, 410250, 1}};
const char* const kHKCodes[] = {"00700", "00005", "02800"};
const char* const kUSCodes[] = {"AAPL", "MSFT"};

// ---- the steps, as text, so that a sequence prints as it is kept

std::vector<std::string> words(const std::string& step) {
  std::istringstream in(step);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::string joined(const std::vector<std::string>& steps) {
  std::string out;
  for (const auto& s : steps) out += "    \"" + s + "\",\n";
  return out;
}

// A seeded user: episodes of choosing a stock, setting the order up and
// sending it, with any other action of the market mixed in.
std::vector<std::string> generate(uint64_t seed, bool hongKong) {
  std::mt19937_64 random(seed * 2654435761u + (hongKong ? 1 : 2));
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint64_t>(n)); };
  auto road = [&] {
    static const char* roads[] = {"keypad", "desktop", "ime"};
    return std::string(roads[pick(3)]);
  };
  auto code = [&] { return std::string(hongKong ? kHKCodes[pick(3)] : kUSCodes[pick(2)]); };
  auto number = [&](bool price) {
    static const char* hkPrices[] = {"379.8", "380", "60.55", "25.1", "1.5", "60.5", "381.2", "25"};
    static const char* usPrices[] = {"190", "189.99", "410.25", "12.34567", "0.5", "200"};
    static const char* quantities[] = {"100", "400", "500", "1000", "150", "2000", "1"};
    if (price) return std::string(hongKong ? hkPrices[pick(8)] : usPrices[pick(6)]);
    return std::string(quantities[pick(7)]);
  };
  auto choice = [&] {
    switch (pick(hongKong ? 5 : 4)) {
      case 0: return "code " + road() + " " + code();
      case 1: {
        // Part of the code typed, the stock tapped in the list of matches.
        const std::string c = code();
        return "search " + c.substr(0, c.size() - 1) + " " + c;
      }
      case 2: return "recent " + std::to_string(pick(2));
      case 3: return std::string(pick(2) ? "edit " : "cancel ") + std::to_string(pick(3));
      default: return "sellpos " + std::to_string(pick(2));
    }
  };
  auto other = [&]() -> std::string {
    switch (pick(hongKong ? 16 : 12)) {
      case 0: return "type " + std::to_string(pick(hongKong ? 4 : 2));
      case 11: return "tick";
      case 1:
      case 2: return "price " + road() + " " + number(true);
      case 3:
      case 4: return "qty " + road() + " " + number(false);
      case 5: return std::string("pstep ") + (pick(2) ? "up" : "down");
      case 6: return std::string("qstep ") + (pick(2) ? "up" : "down");
      case 7: return std::string("max ") + (pick(2) ? "buy" : "sell");
      case 8: return "preset " + number(false);
      case 9: return std::string("list ") + (pick(2) ? "open" : "close");
      case 10: return pick(3) ? choice() : std::string("new");
      // Hong Kong only.
      case 12:
      case 13:
        return std::string("level ") + (pick(2) ? "bid " : "ask ") + std::to_string(pick(3)) +
               (pick(2) ? " title" : " price");
      case 14: return "trigger " + road() + " " + number(true);
      default: return std::string(pick(2) ? "tedit " : "tdelete ") + std::to_string(pick(2));
    }
  };
  std::vector<std::string> steps;
  for (int episode = 1 + pick(3); episode > 0; --episode) {
    // The type chosen stays for the orders after it.
    if (pick(3) == 0) steps.push_back("type " + std::to_string(pick(hongKong ? 4 : 2)));
    if (pick(5)) steps.push_back(choice());
    for (int n = pick(5); n > 0; --n) steps.push_back(other());
    if (pick(5)) steps.push_back(std::string("send ") + (pick(3) ? "buy" : "sell"));
  }
  return steps;
}

// The root container as far as the tickets need it: an order to edit goes
// to the ticket, the positions' sell opens it.
class ModelRoot : public uikit::ViewController, public JWOrderTradeViewPresenting {
 public:
  explicit ModelRoot(std::shared_ptr<uikit::NavigationController> nav) : nav_(std::move(nav)) {
    token_ = platform::NotificationCenter::defaultCenter().addObserver(
        kJQNotifyOrderMakeRequest, nullptr, [this](const platform::Notification& n) {
          if (auto order = n.userInfo.getObject<JQOrder>("JQOrder")) showTradeViewWithOrder(order);
        });
  }
  void viewDidLoad() override {
    uikit::ViewController::viewDidLoad();
    addChildViewController(nav_);
    nav_->view()->setFrame(view()->bounds());
    view()->addSubview(nav_->view());
  }
  void showTradeViewWithOrder(const std::shared_ptr<JQOrder>& order) override {
    if (auto* ticket = dynamic_cast<JWOrderTicket*>(nav_->viewControllers().front().get())) ticket->setOrder(order);
    nav_->popToRootViewControllerAnimated(false);
  }
  void dismissTradeController() override {}

 private:
  std::shared_ptr<uikit::NavigationController> nav_;
  platform::ObserverToken token_;
};

// What went wrong at a step.
struct Failure {
  std::size_t step = 0;
  std::string what;
};

class TicketModelTest : public TradeScreensBrokerTest {
 protected:
  TicketModelTest() : TradeScreensBrokerTest(kModelUniverse, static_cast<Trading>(kHongKongTrading | kUsTrading)) {}

  void SetUp() override {
    TradeScreensBrokerTest::SetUp();
    if (HasFatalFailure()) return;
    host_.emplace(uikit::Size{320, 480}, 1.0);
    service().sessionLoginWithUsername("demo", "demo1234");
    ASSERT_TRUE(waitForLogin(0));
    user_ = JQAppData::shareInstance()->user();
    ASSERT_TRUE(user_ && user_->hkAccount() && user_->usAccount());
    user_->setOrderPassword(JQUserData::PasswordDigest{7});
    for (const char* name : {kJQNotifyOrderMakeResponse, kJQNotifyOrderEditResponse, kJQNotifyOrderSettingResponse}) {
      responses_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this, name](const platform::Notification& n) {
            answers_.push_back({name, n.userInfo});
          }));
    }
    // Every stock's quote, so that no step waits for a first price.
    for (const auto& i : kModelUniverse) {
      auto stock = JQAppData::shareInstance()->stockByCode(i.code);
      ASSERT_TRUE(stock) << i.code;
      // Every price a stock has had, as it arrives (a push may come late).
      quoteTokens_.push_back(
          stock->observe(JQStock::kPriceKey, platform::ObservingOptions::None, [this](auto&) { notePrices(); }));
    }
    // The subscriptions go out on the quote session's timer, which the
    // manual clock drives; one step of the market pushes every price, and
    // the market then stands still, so that a price line has one right text.
    auto quoted = [] {
      for (const auto& i : kModelUniverse)
        if (JQAppData::shareInstance()->stockByCode(i.code)->price() == 0) return false;
      return true;
    };
    for (int i = 0; i < 20 && !quoted(); ++i) {
      uiAdvance(1.1);
      market_->step();
      main_->runUntil(quoted, std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(quoted());
    notePrices();
  }
  void TearDown() override {
    close();
    quoteTokens_.clear();
    responses_.clear();
    host_.reset();
    TradeScreensBrokerTest::TearDown();
    tips_.reset();
  }

  // ---- the screens, opened fresh for every sequence

  void open(bool hongKong) {
    close();
    hongKong_ = hongKong;
    std::shared_ptr<uikit::ViewController> ticket = uikit::ScreenRegistry::instantiateViewControllerWithIdentifier(
        hongKong ? "JWTradeController" : "JWUTradeController");
    ticket_ = std::dynamic_pointer_cast<JWTicketController>(ticket);
    ASSERT_TRUE(ticket_);
    auto nav = std::make_shared<uikit::NavigationController>(ticket);
    root_ = std::make_shared<ModelRoot>(nav);
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
    window_->layoutIfNeeded();
    list_ = std::dynamic_pointer_cast<JWOrderController>(uikit::ScreenRegistry::instantiateViewControllerWithIdentifier(
        hongKong ? "JWOrderController" : "JWUOrderController"));
    ASSERT_TRUE(list_);
    list_->view()->setFrame({0, 0, 267, 480});
    if (hongKong) {
      triggers_ = std::dynamic_pointer_cast<JWTriggersController>(
          uikit::ScreenRegistry::instantiateViewControllerWithIdentifier("JWTriggersController"));
      ASSERT_TRUE(triggers_);
      triggers_->view()->setFrame({0, 0, 320, 480});
    }
    uiAdvance(0.6);
  }
  void close() {
    if (auto alert = JWAlertView::currentAlertView()) alert->dismissAnimated(false);
    JWAlertView::clearSharedQueue();
    if (auto* first = uikit::Responder::firstResponder()) first->resignFirstResponder();
    if (window_) window_->setRootViewController(nullptr);
    uiAdvance(0.1);
    ticket_.reset();
    root_.reset();
    list_.reset();
    triggers_.reset();
  }

  JWTradeController* hk() const { return dynamic_cast<JWTradeController*>(ticket_.get()); }
  JWUTradeController* us() const { return dynamic_cast<JWUTradeController*>(ticket_.get()); }
  std::shared_ptr<JQSubAccount> account() const {
    return hongKong_ ? std::shared_ptr<JQSubAccount>(user_->hkAccount()) : user_->usAccount();
  }

  // ---- input by its road

  void focus(int tag) {
    if (auto* field = ticket_->textFieldWithTag(tag); field && field->isEnabled()) field->becomeFirstResponder();
    uiAdvance(0.05);
  }
  void keyIn(int tag, const std::string& road, const std::string& text) {
    auto* field = ticket_->textFieldWithTag(tag);
    if (!field || !field->isEnabled()) return;
    focus(tag);
    if (!field->isEditing()) return;
    ticket_->onKeyBoardTouched("清空", kJWKeyClear);
    if (road == "keypad") {
      for (char c : text) {
        if (c == '.')
          ticket_->onKeyBoardTouched(".", kJWKeyPoint);
        else
          ticket_->onKeyBoardTouched(std::string(1, c), c >= '0' && c <= '9' ? c - '0' : 0);
      }
    } else if (road == "desktop") {
      for (char c : text) {
        const QString t(QChar::fromLatin1(c));
        const int key = (c >= 'A' && c <= 'Z') ? Qt::Key_A + (c - 'A') : int(QChar::fromLatin1(c).unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, t);
        QCoreApplication::sendEvent(&*host_, &press);
        uiAdvance(0.02);
      }
    } else {
      // An input method's whole phrase, as a paste arrives.
      QInputMethodEvent event(QString(), {});
      event.setCommitString(QString::fromStdString(text));
      QCoreApplication::sendEvent(&*host_, &event);
    }
    uiAdvance(0.05);
  }
  void settleSearch() {
    waitFor([&] { return !ticket_ || !ticketForm().searchPending(); });
    uiAdvance(0.1);
  }
  JWTicketForm& ticketForm() const {
    return hk() ? static_cast<JWTicketForm&>(hk()->form()) : static_cast<JWTicketForm&>(us()->form());
  }
  void tapIfShown(uikit::View& view) {
    if (view.isHidden() || !view.window()) return;
    tap(view);
  }

  // ---- one step; a text when the step itself went wrong

  std::optional<std::string> act(const std::string& step) {
    const auto w = words(step);
    if (w.empty()) return std::nullopt;
    const std::string& verb = w[0];
    auto arg = [&](std::size_t i) { return i < w.size() ? w[i] : std::string(); };
    auto index = [&](std::size_t i) { return std::atoi(arg(i).c_str()); };
    if (verb == "code") {
      keyIn(JWTicketFieldCode, arg(1), arg(2));
      settleSearch();
    } else if (verb == "search") {
      keyIn(JWTicketFieldCode, "keypad", arg(1));
      settleSearch();
      tapRowOfList(rowOf(ticketForm().matchedStocks(), arg(2)));
    } else if (verb == "recent") {
      tap(ticket_->historyButton());
      uiAdvance(0.1);
      tapRowOfList(index(1));
    } else if (verb == "type") {
      auto& list = hk() ? static_cast<JWTypeListView&>(hk()->typeSelectView())
                        : static_cast<JWTypeListView&>(us()->typeSelectView());
      const auto n = static_cast<std::size_t>(index(1));
      if (ticket_->orderTypeButton().isEnabled() && n < list.buttons().size()) {
        tap(ticket_->orderTypeButton());
        uiAdvance(0.4);
        list.buttons()[n]->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
        uiAdvance(0.5);
      }
    } else if (verb == "price") {
      keyIn(JWTicketFieldPrice, arg(1), arg(2));
    } else if (verb == "qty") {
      keyIn(JWTicketFieldQuantity, arg(1), arg(2));
    } else if (verb == "trigger") {
      keyIn(JWTradeFieldTriggerPrice, arg(1), arg(2));
    } else if (verb == "pstep") {
      ticket_->view()->endEditing(true);
      uiAdvance(0.3);
      tapIfShown(arg(1) == "up" ? ticket_->priceAddButton() : ticket_->priceCutButton());
    } else if (verb == "qstep") {
      ticket_->view()->endEditing(true);
      uiAdvance(0.3);
      tapIfShown(arg(1) == "up" ? ticket_->quantAddButton() : ticket_->quantCutButton());
    } else if (verb == "max") {
      ticket_->view()->endEditing(true);
      uiAdvance(0.3);
      tapIfShown(arg(1) == "buy" ? ticket_->maxBuyButton() : ticket_->maxSellButton());
    } else if (verb == "preset") {
      if (auto* h = hk())
        h->commonQuantSettingViewDidSelectedQuantiy(*h->keyboard()->presetPage(), std::stoull(arg(1)));
      else
        us()->commonQuantSettingViewDidSelectedQuantiy(*us()->keyboard()->presetPage(), std::stoull(arg(1)));
      uiAdvance(0.05);
    } else if (verb == "list") {
      // The history button opens the recent stocks and closes any list.
      if ((arg(1) == "open") == ticket_->symbolsView().isHidden()) tap(ticket_->historyButton());
      uiAdvance(0.1);
    } else if (verb == "level") {
      level(arg(1) == "bid", static_cast<std::size_t>(index(2)), arg(3) == "title");
    } else if (verb == "sellpos") {
      const auto positions = user_->hkAccount()->positions();
      const auto n = static_cast<std::size_t>(index(1));
      if (n < positions.size()) {
        JWPositionController screen;
        screen.sellPosition(positions[n]);
        uiAdvance(0.3);
      }
    } else if (verb == "tick") {
      tick();
    } else if (verb == "new") {
      ticket_->handleCloseOrderLockButton();
      uiAdvance(0.1);
    } else if (verb == "send") {
      return send(arg(1) == "sell");
    } else if (verb == "edit" || verb == "cancel") {
      return fromTodaysOrders(verb == "edit", static_cast<std::size_t>(index(1)));
    } else if (verb == "tedit" || verb == "tdelete") {
      return fromConditionalList(verb == "tedit", static_cast<std::size_t>(index(1)));
    } else {
      return "unknown step";
    }
    return std::nullopt;
  }

  static int rowOf(const JQAppData::Stocks& stocks, const std::string& code) {
    for (std::size_t i = 0; i < stocks.size(); ++i)
      if (stocks[i] && stocks[i]->code() == code) return static_cast<int>(i);
    return 0;
  }

  void tapRowOfList(int row) {
    if (ticket_->symbolsView().isHidden()) return;
    auto& table = ticket_->symbolsTableView();
    if (row >= table.numberOfRowsInSection(0)) row = 0;
    const uikit::Rect r = table.rectForRowAtIndexPath({0, row});
    uikit::TouchDispatcher::instance().tap(table.convertPointToView({r.midX(), r.midY()}, nullptr));
    uiAdvance(0.3);
  }

  // One move of the market: every price and order book is pushed, and the
  // prices each stock has had are kept.
  void tick() {
    market_->step();
    // The pushes of the order's own stock, at least, are in before the next step.
    auto stock = ticket_ && ticket_->order() ? ticket_->order()->stock() : nullptr;
    uint64_t id = 0;
    for (const auto& i : kModelUniverse)
      if (stock && i.code == stock->code()) id = i.ID;
    if (id) main_->runUntil([&] { return stock->price() == market_->priceOf(id); }, std::chrono::milliseconds(500));
    uiAdvance(0.1);
    notePrices();
  }
  void notePrices() {
    for (const auto& i : kModelUniverse) {
      auto& seen = pricesSeen_[i.code];
      const std::string text = jwPriceDisplayString(JQAppData::shareInstance()->stockByCode(i.code)->price());
      if (std::find(seen.begin(), seen.end(), text) == seen.end()) seen.push_back(text);
    }
  }

  // A level of the order book, touched where its title or its price is; the
  // levels' tab is open on whichever field takes the focus.
  void level(bool bid, std::size_t i, bool title) {
    auto* h = hk();
    if (!h) return;
    focus(JWTicketFieldPrice);
    if (!ticket_->textFieldWithTag(JWTicketFieldPrice)->isEditing()) focus(JWTicketFieldQuantity);
    h->keyboard()->selectIndex(0, false);
    uiAdvance(0.1);
    auto* book = h->keyboard()->spritePage() ? h->keyboard()->spritePage()->spriteView() : nullptr;
    if (!book) return;
    const auto& items = bid ? book->buyItems() : book->askItems();
    if (i >= items.size() || !items[i]) return;
    // The book comes with the market's next move once the page shows it.
    if (!items[i]->sprite()) tick();
    if (!items[i]->sprite() || !items[i]->window()) return;
    const auto& item = *items[i];
    const uikit::Point at{title ? 5.0 : 45.0, item.bounds().height() / 2};
    uikit::TouchDispatcher::instance().tap(item.convertPointToView(at, nullptr));
    uiAdvance(0.1);
  }

  // ---- the invariants of every step

  // The largest quantities of the order's own stock, worked out from the
  // account and the stock, not from the order's code.
  std::pair<uint64_t, uint64_t> expectedMaxima() const {
    auto order = ticket_->order();
    auto stock = order->stock();
    const bool lotKnown = stock || (!hongKong_ && !order->code().empty());
    if (!lotKnown) return {0, 0};
    const std::string code = stock ? stock->code() : order->code();
    const int64_t unit = stock && stock->unit() ? stock->unit() : (hongKong_ ? 100 : 1);
    auto acct = account();
    const auto* h = dynamic_cast<const JQHOrder*>(order.get());
    const bool working =
        !order->orderID().empty() && order->oldQuantity() > order->successQuantity() && !(h && h->triggerOrder());
    int64_t price = order->price().count();
    if (h && h->orderType() == JQHOrderType::Auction && stock && stock->lastClosePrice())
      price = JQFiveZero::fromThousandths(JQThousandths(stock->lastClosePrice())).timesTruncated(1.3).count();
    uint64_t buy = 0;
    if (price > 0) {
      __int128 power = acct->puchasingPower();
      if (working && !order->isSell() && !order->oldPrice().isZero())
        power += static_cast<__int128>(order->oldQuantity() - order->successQuantity()) * order->oldPrice().count();
      const __int128 lot = static_cast<__int128>(price) * unit;
      const __int128 n = power / lot * unit;
      buy = n > 0 ? static_cast<uint64_t>(std::min<__int128>(n, INT64_MAX)) : 0;
    }
    int64_t held = 0;
    for (const auto& p : acct->positions())
      if (p && p->code() == code) {
        held = p->quantityTradeable();
        break;
      }
    if (working && order->isSell()) held += order->oldQuantity() - order->successQuantity();
    const int64_t sell = held - held % unit;
    return {buy, sell > 0 ? static_cast<uint64_t>(sell) : 0};
  }

  std::optional<std::string> checkStep() const {
    auto order = ticket_->order();
    if (!order) return "no order on the ticket";
    auto stock = order->stock();
    const auto* h = dynamic_cast<const JQHOrder*>(order.get());
    std::ostringstream why;
    const std::string code = ticket_->textFieldWithTag(JWTicketFieldCode)->text();
    if (stock && !order->directionLock()) {
      std::string shown = code;
      if (shown.size() > 3 && shown.compare(shown.size() - 3, 3, ".HK") == 0) shown.resize(shown.size() - 3);
      if (shown != stock->code()) why << "the code field shows \"" << code << "\" for " << stock->code() << "; ";
      const std::string name = hongKong_ ? stock->name() + ":" : stock->name();
      if (ticket_->stockNameLabel().text() != name)
        why << "the name line shows \"" << ticket_->stockNameLabel().text() << "\" for " << stock->code() << "; ";
    }
    if (order->code() != (stock ? stock->code() : order->code())) why << "the order's code is not its stock's; ";
    // The price line is the order's stock's own: its price now, or for an
    // auction order (whose line stays while the price moves) one it had.
    if (stock && !(hk() && hk()->form().shouldUseClickRefreshPrice())) {
      const std::string line = ticket_->currentPriceLabel().text();
      const bool still = h && h->orderType() == JQHOrderType::Auction;
      const auto seen = pricesSeen_.find(stock->code());
      const bool itsOwn = line == jwPriceDisplayString(stock->price()) ||
                          (still && seen != pricesSeen_.end() &&
                           std::find(seen->second.begin(), seen->second.end(), line) != seen->second.end());
      if (!itsOwn)
        why << "the price line shows \"" << line << "\" for " << stock->code() << " at "
            << jwPriceDisplayString(stock->price()) << "; ";
    }
    const auto [buy, sell] = expectedMaxima();
    if (ticket_->maxBuyButton().titleForState(uikit::ControlStateNormal) != jwKMBString(buy))
      why << "最大可买 shows " << ticket_->maxBuyButton().titleForState(uikit::ControlStateNormal) << " where "
          << jwKMBString(buy) << " is the maximum; ";
    if (ticket_->maxSellButton().titleForState(uikit::ControlStateNormal) != jwKMBString(sell))
      why << "最大可卖 shows " << ticket_->maxSellButton().titleForState(uikit::ControlStateNormal) << " where "
          << jwKMBString(sell) << " is the maximum; ";
    // The fields are what the order carries.
    const std::string priceText = ticket_->textFieldWithTag(JWTicketFieldPrice)->text();
    if (!order->carriesPrice()) {
      if (!order->price().isZero() || !priceText.empty())
        why << "an order without a price of its own holds " << order->price() << " shown as \"" << priceText << "\"; ";
    } else if (JQFiveZero::parse(priceText).value_or(JQFiveZero()) != order->price()) {
      why << "the price field shows \"" << priceText << "\" for " << order->price() << "; ";
    }
    const std::string quantityText = ticket_->textFieldWithTag(JWTicketFieldQuantity)->text();
    if (quantityText != (order->quantity() == 0 ? std::string() : jwString(order->quantity())))
      why << "the quantity field shows \"" << quantityText << "\" for " << order->quantity() << "; ";
    if (h && h->triggerOrder()) {
      const std::string trigger = ticket_->textFieldWithTag(JWTradeFieldTriggerPrice)->text();
      if (JQFiveZero::parse(trigger).value_or(JQFiveZero()) != h->triggerPrice())
        why << "the trigger field shows \"" << trigger << "\" for " << h->triggerPrice() << "; ";
    }
    if (why.str().empty()) return std::nullopt;
    return why.str();
  }

  // ---- 确定: the confirmation against what the broker receives and keeps

  struct Wire {
    uint16_t command = 0;
    std::string code;
    std::optional<bool> sell;
    std::optional<int> type;
    int64_t price = 0;  // five-zero
    int64_t quantity = 0;
    int64_t triggerPrice = 0;
    uint64_t expiry = 0;
    std::string orderID;
  };

  std::size_t brokerRequestCount() const {
    if (hongKong_) {
      const auto r = hk_->requests();
      return static_cast<std::size_t>(std::count_if(r.begin(), r.end(), [](const auto& q) {
        return q.command == 2211 || q.command == 2241 || q.command == 2212 || q.command == 2242 || q.command == 2213 ||
               q.command == 2243;
      }));
    }
    const auto r = us_->requests();
    return static_cast<std::size_t>(std::count_if(
        r.begin(), r.end(), [](const auto& q) { return q.command == 2535 || q.command == 2536 || q.command == 2537; }));
  }

  // The last order request the broker received, as it read it.
  std::optional<Wire> lastWire() const {
    Wire wire;
    if (hongKong_) {
      const auto all = hk_->requests();
      auto it =
          std::find_if(all.rbegin(), all.rend(), [](const auto& q) { return q.command >= 2211 && q.command <= 2243; });
      if (it == all.rend()) return std::nullopt;
      const auto& b = it->body;
      std::size_t at = 0;
      auto be = [&](int n) {
        uint64_t v = 0;
        for (int i = 0; i < n && at < b.size(); ++i) v = (v << 8) | b[at++];
        return v;
      };
      wire.command = it->command;
      be(4);  // security token
      be(8);  // user
      const bool trigger = it->command == 2241 || it->command == 2242 || it->command == 2243;
      if (it->command == 2213 || it->command == 2243) {
        wire.orderID = std::to_string(be(8));
        wire.type = static_cast<int>(be(1));  // the action
        return wire;
      }
      if (it->command == 2211 || it->command == 2241) {
        wire.sell = be(1) == 1;
        wire.type = static_cast<int>(be(1));
      } else {
        wire.orderID = std::to_string(be(8));
      }
      if (trigger) {
        be(1);
        wire.triggerPrice = static_cast<int64_t>(be(4)) * 100;
        wire.expiry = be(8);
      }
      if (it->command == 2211 || it->command == 2241) {
        const auto length = be(1);
        wire.code.assign(b.begin() + static_cast<std::ptrdiff_t>(at),
                         b.begin() + static_cast<std::ptrdiff_t>(std::min(b.size(), at + length)));
        at += length;
      }
      wire.quantity = static_cast<int64_t>(be(8));
      wire.price = static_cast<int64_t>(be(4)) * 100;
      return wire;
    }
    const auto all = us_->requests();
    auto it =
        std::find_if(all.rbegin(), all.rend(), [](const auto& q) { return q.command >= 2535 && q.command <= 2537; });
    if (it == all.rend() || !it->body) return std::nullopt;
    const auto& j = *it->body;
    wire.command = it->command;
    wire.orderID = j.value("OrderId", std::string());
    if (it->command == 2536) return wire;
    wire.code = j.value("Symbol", std::string());
    wire.sell = j.value("Side", 0) != 1;
    wire.type = j.value("OrderType", 0);
    wire.price = j.value("Price", int64_t{0});
    wire.quantity = j.value("OrderQty", int64_t{0});
    return wire;
  }

  // The alert on top, dismissed; its title.
  std::string dismissAlert() {
    auto alert = JWAlertView::currentAlertView();
    if (!alert) return {};
    const std::string title = alert->title();
    if (!alert->buttons().empty()) tap(*alert->buttons()[0]);
    uiAdvance(0.6);
    return title;
  }

  std::optional<std::string> send(bool sell) {
    ticket_->view()->endEditing(true);
    uiAdvance(0.3);
    auto& button = sell ? ticket_->sellButton() : ticket_->buyButton();
    if (!button.isEnabled()) return std::nullopt;
    const auto order = ticket_->order();
    const auto* h = dynamic_cast<const JQHOrder*>(order.get());
    const std::string triggerShown = h ? ticket_->textFieldWithTag(JWTradeFieldTriggerPrice)->text() : "";
    const std::string expiryShown = h ? ticket_->textFieldWithTag(JWTradeFieldExpiry)->text() : "";
    const std::size_t before = brokerRequestCount();
    answers_.clear();
    tap(button);
    uiAdvance(0.6);
    auto alert = JWAlertView::currentAlertView();
    if (!alert) return "no confirmation and no refusal after a tap on an enabled button";
    if (alert->title() != "订单明细") {
      // The ticket's own refusal: nothing may have gone.
      const std::string title = dismissAlert();
      ++tally_.refusedByTicket;
      if (brokerRequestCount() != before) return "\"" + title + "\" refused an order that went anyway";
      return std::nullopt;
    }
    // The rows as the user reads them.
    const auto confirmation = std::dynamic_pointer_cast<JWAlertViewOrder>(alert);
    if (!confirmation) return "\"订单明细\" is no order confirmation";
    const auto confirmed = confirmation->order();
    const std::string direction = confirmation->directionLabel()->text();
    const std::string symbol = confirmation->symbolLabel()->text();
    const std::string priceRow = confirmation->priceLabel()->text();
    const std::string quantityRow = confirmation->quantityLabel()->text();
    const std::string totalRow = confirmation->totalValueLabel()->text();
    tap(*alert->buttons()[1]);
    uiAdvance(0.3);
    ++tally_.confirmed;
    if (!waitFor([&] { return brokerRequestCount() > before || JWAlertView::currentAlertView(); }))
      return "confirmed, but nothing reached the broker and nothing was said";
    if (brokerRequestCount() == before) {
      const std::string title = dismissAlert();
      return title == "委托未发送" ? std::nullopt : std::optional<std::string>("nothing sent after \"" + title + "\"");
    }
    const auto wire = lastWire();
    if (!wire) return "no order request at the broker";
    std::ostringstream why;
    const bool hkWire = hongKong_;
    // Code and side.
    std::string code = symbol;
    if (code.size() > 3 && code.compare(code.size() - 3, 3, ".HK") == 0) code.resize(code.size() - 3);
    if (!wire->orderID.empty()) {
      if (wire->orderID != confirmed->orderID())
        why << "a modification of " << confirmed->orderID() << " went as " << wire->orderID << "; ";
    } else {
      if (wire->code != code) why << "代码 " << symbol << " went as " << wire->code << "; ";
      if (wire->sell && *wire->sell != (direction == "卖出")) why << "方向 " << direction << " went the other way; ";
    }
    // Price or none, quantity and total.
    const bool priced = confirmed->carriesPrice();
    if (priced) {
      const auto shown = JQFiveZero::parse(priceRow);
      if (!shown || shown->count() != wire->price) why << "价格 " << priceRow << " went as " << wire->price << "; ";
      if (totalRow != jworderconfirm::totalText(wire->quantity, wire->price))
        why << "总价 " << totalRow << " is not quantity × price; ";
    } else {
      if (wire->price != 0) why << "an order without a price went at " << wire->price << "; ";
      if (priceRow != (hkWire ? "竞价" : "市价") || totalRow != "--")
        why << "an order without a price was confirmed at " << priceRow << " for " << totalRow << "; ";
    }
    if (quantityRow != std::to_string(wire->quantity))
      why << "数量 " << quantityRow << " went as " << wire->quantity << "; ";
    if (wire->type && wire->orderID.empty()) {
      const int type = h ? (h->triggerOrder() ? 0 : static_cast<int>(h->orderType()))
                         : static_cast<int>(std::static_pointer_cast<JQUOrder>(confirmed)->type());
      if (*wire->type != type) why << "type " << type << " went as " << *wire->type << "; ";
    }
    if (h && h->triggerOrder()) {
      if (JQFiveZero::parse(triggerShown).value_or(JQFiveZero()).count() != wire->triggerPrice)
        why << "触发价 " << triggerShown << " went as " << wire->triggerPrice << "; ";
      JQHKTDateFormatter formatter;
      formatter.setDateFormat("yyyy/MM/dd");
      if (formatter.stringFromDate(static_cast<int64_t>(wire->expiry)) != expiryShown)
        why << "到期日 " << expiryShown << " went as " << wire->expiry << "; ";
    }
    // The broker's answer, and what then stands where the user looks.
    if (!waitFor([&] { return !answers_.empty(); })) why << "no answer to the order; ";
    uiAdvance(0.2);
    if (!answers_.empty()) {
      const auto& info = answers_.back().second;
      const bool accepted = info.getInt64(kJQResponseResultCode).value_or(-1) == 0;
      ++(accepted ? tally_.accepted : tally_.refusedByBroker);
      if (accepted && wire->orderID.empty()) {
        auto placed = info.getObject<JQOrder>(kJQKeyOrder);
        if (!placed) {
          why << "an accepted order came back without itself; ";
        } else if (!(h && h->triggerOrder())) {
          if (auto gap = checkTodaysRow(placed->orderID(), code, direction, *wire)) why << *gap;
        }
      }
    }
    while (JWAlertView::currentAlertView()) dismissAlert();
    if (why.str().empty()) return std::nullopt;
    return why.str();
  }

  // Today's orders: the row of the order, as the list makes it.
  std::optional<std::string> checkTodaysRow(const std::string& orderID, const std::string& code,
                                            const std::string& direction, const Wire& wire) {
    auto acct = account();
    if (!waitFor([&] {
          const auto orders = acct->orders();
          return std::any_of(orders.begin(), orders.end(), [&](const auto& o) { return o && o->orderID() == orderID; });
        }))
      return "order " + orderID + " never came into today's orders; ";
    list_->filterOrdersWithType(0);
    const auto& rows = list_->todayOrders();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i]->orderID() != orderID) continue;
      auto cell = std::dynamic_pointer_cast<JWOrderCell>(
          list_->cellForRowAtIndexPath(*list_->tableView(), {0, static_cast<int>(i)}));
      if (!cell) return "no row for order " + orderID + "; ";
      std::ostringstream why;
      std::string rowCode = cell->codeLabel()->text();
      if (rowCode.size() > 3 && rowCode.compare(rowCode.size() - 3, 3, ".HK") == 0) rowCode.resize(rowCode.size() - 3);
      if (rowCode != code) why << "today's row shows " << cell->codeLabel()->text() << " for " << code << "; ";
      if (cell->directionLabel()->text() != direction)
        why << "today's row shows " << cell->directionLabel()->text() << "; ";
      const auto rowPrice = JQFiveZero::parse(cell->priceLabel()->text());
      if (rows[i]->carriesPrice() && (!rowPrice || rowPrice->count() != wire.price))
        why << "today's row shows price " << cell->priceLabel()->text() << " for " << wire.price << "; ";
      std::string quantity = cell->quantityLabel()->text();
      quantity.erase(std::remove(quantity.begin(), quantity.end(), ','), quantity.end());
      if (wire.quantity < 999'999 && quantity != std::to_string(wire.quantity))
        why << "today's row shows quantity " << cell->quantityLabel()->text() << " for " << wire.quantity << "; ";
      return why.str().empty() ? std::nullopt : std::optional<std::string>(why.str());
    }
    return "order " + orderID + " has no row in today's orders; ";
  }

  // 改单 and 撤单 from today's orders: the row's own buttons.
  std::optional<std::string> fromTodaysOrders(bool edit, std::size_t row) {
    list_->filterOrdersWithType(0);
    const auto rows = list_->todayOrders();
    if (row >= rows.size()) return std::nullopt;
    auto cell = std::dynamic_pointer_cast<JWOrderCell>(
        list_->cellForRowAtIndexPath(*list_->tableView(), {0, static_cast<int>(row)}));
    if (!cell) return "no row to act on";
    const auto order = cell->order();
    if (edit) {
      if (!order->editable()) return std::nullopt;
      cell->onEdit();
      ++tally_.fromLists;
      uiAdvance(0.3);
      auto now = ticket_->order();
      if (!now || now->orderID() != order->orderID() || !now->directionLock())
        return "改单 of " + order->orderID() + " did not reach the ticket";
      return std::nullopt;
    }
    if (!(order->editable() || order->removable())) return std::nullopt;
    return cancelWith([&] { cell->onCancel(); }, order->orderID());
  }

  std::optional<std::string> fromConditionalList(bool edit, std::size_t row) {
    if (!triggers_) return std::nullopt;
    triggers_->rebuildMatched();
    const auto all = triggers_->matchedTriggers();
    if (row >= all.size()) return std::nullopt;
    auto cell = std::dynamic_pointer_cast<JWTriggerCell>(
        triggers_->cellForRowAtIndexPath(*triggers_->tableView(), {0, static_cast<int>(row)}));
    if (!cell) return "no conditional row to act on";
    const auto order = all[row];
    if (edit) {
      if (order->triggerState() != 0) return std::nullopt;
      cell->onEditButton();
      ++tally_.fromLists;
      uiAdvance(0.3);
      auto now = ticket_->order();
      if (!now || now->orderID() != order->orderID()) return "the conditional order's edit did not reach the ticket";
      return std::nullopt;
    }
    return cancelWith([&] { cell->onDeleteButton(); }, order->orderID());
  }

  // A cancel or delete: its confirmation names the order the request carries.
  std::optional<std::string> cancelWith(const std::function<void()>& press, const std::string& orderID) {
    const std::size_t before = brokerRequestCount();
    ++tally_.fromLists;
    press();
    uiAdvance(0.6);
    auto alert = JWAlertView::currentAlertView();
    if (!alert) return "a cancel asked for no confirmation";
    const auto confirmation = std::dynamic_pointer_cast<JWAlertViewOrder>(alert);
    const auto shown = confirmation ? confirmation->order() : nullptr;
    if (!shown || shown->orderID() != orderID) return "the cancel's confirmation shows another order";
    tap(*alert->buttons()[1]);
    uiAdvance(0.3);
    if (!waitFor([&] { return brokerRequestCount() > before; })) return "a confirmed cancel never reached the broker";
    const auto wire = lastWire();
    if (!wire || wire->orderID != orderID) return "the cancel of " + orderID + " went for another order";
    uiAdvance(0.3);
    while (JWAlertView::currentAlertView()) dismissAlert();
    return std::nullopt;
  }

  // ---- sequences

  std::optional<Failure> run(const std::vector<std::string>& steps, bool hongKong) {
    open(hongKong);
    if (!ticket_) return Failure{0, "no ticket"};
    static const bool trace = std::getenv("QUELMO_TICKET_TRACE") != nullptr;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const auto began = std::chrono::steady_clock::now();
      if (auto wrong = act(steps[i])) return Failure{i, *wrong};
      if (trace)
        std::fprintf(stderr, "ticket step took %.0f ms\n",
                     std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
      if (trace) {
        auto o = ticket_->order();
        std::fprintf(stderr, "ticket step: %-28s -> %s %s price %s qty %lld%s%s\n", steps[i].c_str(),
                     o->stock() ? o->stock()->code().c_str() : ("(" + o->code() + ")").c_str(),
                     o->typeText().value_or("").c_str(), ticket_->textFieldWithTag(JWTicketFieldPrice)->text().c_str(),
                     static_cast<long long>(o->quantity()), ticket_->buyButton().isEnabled() ? " sendable" : "",
                     o->directionLock() ? " locked" : "");
      }
      if (auto wrong = checkStep()) return Failure{i, *wrong};
    }
    return std::nullopt;
  }

  // The shortest sequence found that still fails: steps taken out one at a
  // time while the failure stays, within a bound of replays.
  std::vector<std::string> shrink(std::vector<std::string> steps, bool hongKong, Failure& failure) {
    steps.resize(failure.step + 1);
    int replays = 0;
    for (bool smaller = true; smaller && replays < 40;) {
      smaller = false;
      for (std::size_t i = steps.size(); i-- > 0 && replays < 40;) {
        auto fewer = steps;
        fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
        ++replays;
        if (auto again = run(fewer, hongKong)) {
          fewer.resize(again->step + 1);
          steps = std::move(fewer);
          failure = *again;
          smaller = true;
        }
      }
    }
    return steps;
  }

  void runSeeds(bool hongKong) {
    // One sequence of one's own, steps split by ";".
    if (const char* own = std::getenv(hongKong ? "QUELMO_TICKET_HK_STEPS" : "QUELMO_TICKET_US_STEPS")) {
      std::vector<std::string> steps;
      std::istringstream in(own);
      for (std::string step; std::getline(in, step, ';');) steps.push_back(step);
      if (auto failure = run(steps, hongKong))
        ADD_FAILURE() << "step " << failure->step << " (" << steps[failure->step] << "): " << failure->what;
      return;
    }
    const char* count = std::getenv("QUELMO_TICKET_SEEDS");
    const char* first = std::getenv("QUELMO_TICKET_FIRST_SEED");
    const uint64_t seeds = count ? std::strtoull(count, nullptr, 10) : kDefaultSeeds;
    const uint64_t start = first ? std::strtoull(first, nullptr, 10) : 1;
    const auto began = std::chrono::steady_clock::now();
    std::size_t steps = 0;
    for (uint64_t seed = start; seed < start + seeds; ++seed) {
      const auto sequence = generate(seed, hongKong);
      steps += sequence.size();
      if (auto failure = run(sequence, hongKong)) {
        auto shortest = shrink(sequence, hongKong, *failure);
        ADD_FAILURE() << (hongKong ? "Hong Kong" : "US") << " seed " << seed << " fails at step " << failure->step
                      << " (" << shortest[failure->step] << "): " << failure->what
                      << "\nshortest sequence, to keep as a table case:\n"
                      << joined(shortest);
        return;
      }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf(
        "%s: %llu seeds, %zu steps in %.1f s; %d orders confirmed: %d accepted, %d refused by the broker; "
        "%d refused by the ticket; %d changes and cancels from the lists\n",
        hongKong ? "Hong Kong" : "US", static_cast<unsigned long long>(seeds), steps, seconds, tally_.confirmed,
        tally_.accepted, tally_.refusedByBroker, tally_.refusedByTicket, tally_.fromLists);
    std::fflush(stdout);
  }

  // The default run stays within a few seconds a market under the
  // sanitizers; the variable runs as many as wanted.
#if defined(__SANITIZE_THREAD__)
  static constexpr uint64_t kDefaultSeeds = 2;
#else
  static constexpr uint64_t kDefaultSeeds = 40;
#endif

  std::map<std::string, std::vector<std::string>> pricesSeen_;
  std::optional<tickettest::ShownTips> tips_{std::in_place};
  std::optional<uikit::HostWidget> host_;
  std::shared_ptr<JQUserData> user_;
  bool hongKong_ = true;
  std::shared_ptr<JWTicketController> ticket_;
  std::shared_ptr<ModelRoot> root_;
  std::shared_ptr<JWOrderController> list_;
  std::shared_ptr<JWTriggersController> triggers_;
  std::vector<platform::ObserverToken> responses_;
  std::vector<platform::ObserverToken> quoteTokens_;
  std::vector<std::pair<std::string, platform::Dictionary>> answers_;
  // What the sequences came to, for the summary line.
  struct Tally {
    int confirmed = 0, accepted = 0, refusedByBroker = 0, refusedByTicket = 0, fromLists = 0;
  } tally_;
};

// Sequences that failed once, kept: each names the fault it found.
struct KeptCase {
  const char* fault;
  bool hongKong;
  std::vector<std::string> steps;
};

const std::vector<KeptCase>& keptCases() {
  static const std::vector<KeptCase> cases = {
      {"an auction order takes a level's price and is confirmed at it",
       true,
       {"code desktop 02800", "type 2", "level ask 0 price", "send buy"}},
      {"the maximum to sell is that of the stock chosen before",
       true,
       {"search 0000 00005", "send buy", "search 0070 00700", "search 0000 00005", "max sell", "send sell"}},
      {"the maximum to sell is that of the stock chosen before (US)",
       false,
       {"search AAP AAPL", "send buy", "search MSF MSFT", "search AAP AAPL", "max sell", "send sell"}},
      {"an auction order's price line keeps the stock before",
       true,
       {"type 2", "search 0070 00700", "search 0000 00005", "send buy"}},
      {"a market order's steps move a hidden price, which the confirmation prices",
       false,
       {"search AAP AAPL", "type 0", "pstep up", "send buy"}},
  };
  return cases;
}

TEST_F(TicketModelTest, KeptSequencesHoldTheInvariants) {
  for (const auto& c : keptCases()) {
    SCOPED_TRACE(c.fault);
    if (auto failure = run(c.steps, c.hongKong))
      ADD_FAILURE() << "step " << failure->step << " (" << c.steps[failure->step] << "): " << failure->what;
  }
}

TEST_F(TicketModelTest, HongKongSequencesHoldTheInvariants) { runSeeds(true); }

TEST_F(TicketModelTest, UsSequencesHoldTheInvariants) { runSeeds(false); }

}  // namespace
}  // namespace sessiontest
