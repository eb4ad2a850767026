// Both order tickets driven by seeded sequences of what a user does, against
// the development broker: keys of the keypad, the desktop keyboard and an
// input method, a stock chosen by its code, from the search list, from the
// recent list or from a position's sell, every order type of the market,
// order-book levels touched by title and by price, the steps, the presets,
// the maxima, the drop-down list opened and closed, orders changed and
// cancelled from today's orders and the conditional list, and the trade
// password asked for, given wrong and right, and cancelled. Hong Kong
// sequences end with conditional orders: placed with a trigger typed some
// steps of the spread table from the quote and an expiry stepped on in the
// picker, changed and deleted from the conditional list, while the market
// trades short of a trigger and across it.
//
// Each seed starts from nothing: a broker, market and accounts of its own,
// a new login, no quote of any stock, the input view's first pages and a
// new ticket. The clock is the test's, and between two steps the sessions
// go quiet (every request answered, every push taken in), so a seed gives
// the same steps, answers and verdict on any machine, alone or among others.
// The market moves only at "tick" (a level step moves it once, to bring the
// book it taps); the broker matches its conditional orders against it only
// at "trade", "near" and "cross" (the last two set the price the market
// trades at next: a step short of a trigger, or at it or a step past it).
//
// What every step must leave, worked out from what the broker sent and
// received: the order's price is one of its own stock's (its quote since the
// stock was chosen, a level of its book, what the user typed or stepped
// since, or what the order was handed with); the stock line, the maxima and
// the fields describe the order's own stock, quoted at the price the broker
// last sent it. After every "确定" each row of
// the confirmation is what the broker receives (code, side, type, price or
// none, quantity, 总价 = quantity × price, trigger price, expiry); once
// accepted, today's orders show it, a change included; a refused change
// leaves the order as it stood, and a refused order comes back to the
// ticket. While the password is not known every send, cancel or delete
// waits for it: a wrong one runs nothing, a cancelled prompt drops its
// action, the right one runs each waiting action once. An order confirmed
// with the trigger line shown reaches the broker as a conditional order
// (2241, a change 2242) with the trigger price and the expiry's last second
// the ticket showed; the conditional list shows it waiting until the broker
// has matched a price that reached its trigger from the side the price stood
// on when it was placed (or last changed), then fired, its order in today's
// orders once; every order of the day is one the user placed or one a
// conditional order placed when it fired; a change or a delete from the
// conditional list goes for the order of the row.
//
// A step that cannot act where it comes (no row to change or cancel, no
// prompt to answer, no position to sell, no price to step) is replaced by one
// that can, drawn from the seed; the summary counts, by kind, the steps
// replaced and those that still did nothing. A failing seed prints the
// command that replays it and the shortest sequence found to fail (the steps
// as they ran), to be kept below as a table case.
// QUELMO_TICKET_SEEDS=<n> runs n seeds a market (QUELMO_TICKET_FIRST_SEED=<s>
// starts elsewhere); QUELMO_TICKET_TRACE=1 prints every step;
// QUELMO_TICKET_HK_STEPS="step;step;..." (or _US_) runs one sequence.

#include "tests/ui/trade/TradeScreensBrokerFixture.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "devbroker/FrameConnection.h"
#include "engine/core/JQAdditions.h"
#include "engine/core/JQDateFormatter.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQPosition.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "engine/quote/JQQuoteHandler.h"
#include "engine/trade/JQTradeNotifications.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "tests/ui/trade/TicketTestSupport.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWKeyBoard.h"
#include "ui/kit/JWPickerView.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/quote/JWMiniQuoteView.h"
#include "ui/quote/JWSpriteItem.h"
#include "ui/quote/JWSpriteView.h"
#include "ui/trade/JWAlertViewOrder.h"
#include "ui/trade/JWAlertViewPassword.h"
#include "ui/trade/JWMarketKeyboards.h"
#include "ui/trade/JWOrderCell.h"
#include "ui/trade/JWOrderController.h"
#include "ui/trade/JWPositionController.h"
#include "ui/trade/JWTradeController.h"
#include "ui/trade/JWTradePasswordPrompt.h"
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
constexpr uint64_t kModelUser = 880001;
constexpr const char* kModelTradePassword = "246810";
// 2021-01-04 10:00 in Hong Kong: the broker's time when a sequence starts.
constexpr int64_t kModelBrokerStart = 1609725600;
// A quote command no part of the program sends: the broker answers it at
// once, so its answer comes after everything the broker sent before.
constexpr uint16_t kQuotePing = 6999;
// The price kinds of a quote subscription (summary, index summary,
// snapshot, warrant): a push of any of them carries the stock's price.
constexpr uint64_t kPriceKinds = 0x1 | 0x4 | 0x8 | 0x10;
constexpr uint64_t kBookKind = 0x20;

// ---- the test's own reading and writing of the numbers the user sees

// A decimal as shown ("1,234.5", "12."), in units of 0.00001.
std::optional<int64_t> modelFiveZero(const std::string& text) {
  if (text.empty()) return std::nullopt;
  __int128 whole = 0, fraction = 0;
  int decimals = 0;
  bool point = false, digits = false;
  for (char c : text) {
    if (c == ',' && !point) continue;
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    digits = true;
    if (point) {
      if (++decimals > 5) return std::nullopt;
      fraction = fraction * 10 + (c - '0');
    } else {
      whole = whole * 10 + (c - '0');
      if (whole > INT64_MAX / 100000) return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  for (int d = decimals; d < 5; ++d) fraction *= 10;
  return static_cast<int64_t>(whole * 100000 + fraction);
}

// A value in units of 0.00001 with 0 to 5 decimals, no grouping.
std::string modelFiveZeroText(__int128 value) {
  const bool negative = value < 0;
  if (negative) value = -value;
  std::string whole;
  for (__int128 w = value / 100000; w > 0 || whole.empty(); w /= 10)
    whole.insert(whole.begin(), char('0' + int(w % 10)));
  std::string fraction;
  for (__int128 f = value % 100000, i = 0; i < 5; ++i, f /= 10)
    fraction.insert(fraction.begin(), char('0' + int(f % 10)));
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return (negative ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

// A whole number with "," between groups of three digits.
std::string modelGrouped(int64_t n) {
  std::string digits = std::to_string(n);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}

// The last second of a day shown as "yyyy/MM/dd", in Hong Kong time.
std::optional<uint64_t> modelEndOfHongKongDay(const std::string& shown) {
  int y = 0;
  unsigned m = 0, d = 0;
  char slash1 = 0, slash2 = 0;
  std::istringstream in(shown);
  if (!(in >> y >> slash1 >> m >> slash2 >> d) || slash1 != '/' || slash2 != '/') return std::nullopt;
  const std::chrono::year_month_day day{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
  if (!day.ok()) return std::nullopt;
  const int64_t days = std::chrono::sys_days(day).time_since_epoch().count();
  return static_cast<uint64_t>(days * 86400 + 86399 - 8 * 3600);
}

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

std::string replayText(const std::vector<std::string>& steps) {
  std::string out;
  for (const auto& s : steps) out += (out.empty() ? "" : ";") + s;
  return out;
}

std::string modelExecutable() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("trade_ui_concurrent_tests") : path.string();
}

// Conditional orders, after the rest of a Hong Kong sequence and drawn from
// a stream of their own, so the steps before them stay as they were. Any
// prompt is answered and a change left; the conditional type chosen; one or
// two orders placed with a trigger some steps of the spread table above or
// below the quote (an expiry stepped on, the price stepped or a level
// tapped, now and then); then, in any order, the market trading, trading a
// step short of a trigger, trading at it or past it, a waiting order
// changed and one deleted from the conditional list. "csend" gives the
// password when it is asked for; "near n" and "cross n" take the waiting
// orders in turn (with none, the market just trades), "cedit n" the rows
// that can be changed and "cdelete n" the rows.
std::vector<std::string> conditionalSteps(uint64_t seed) {
  std::mt19937_64 random(seed * 2246822519u + 5);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint64_t>(n)); };
  auto road = [&] {
    static const char* roads[] = {"keypad", "desktop", "ime"};
    return std::string(roads[pick(3)]);
  };
  auto trigger = [&] { return "trigger " + road() + " " + (pick(2) ? "+" : "-") + std::to_string(1 + pick(3)); };
  std::vector<std::string> steps = {"ready", "type 1"};
  auto place = [&] {
    const std::string code = kHKCodes[pick(3)];
    steps.push_back("search " + code.substr(0, code.size() - 1) + " " + code);
    steps.push_back("tick");
    steps.push_back(trigger());
    if (pick(3) == 0) steps.push_back("expiry " + std::to_string(1 + pick(3)));
    switch (pick(5)) {
      case 0: steps.push_back("pstep down"); break;
      case 1: steps.push_back("level bid " + std::to_string(pick(2)) + " price"); break;
      default: break;
    }
    steps.push_back(pick(5) ? "csend buy" : "csend sell");
  };
  place();
  if (pick(3)) place();
  std::vector<std::vector<std::string>> after = {{"trade"},
                                                 {"near " + std::to_string(pick(2))},
                                                 {"cross " + std::to_string(pick(2)) + (pick(2) ? " at" : " past")}};
  if (pick(3)) {
    std::vector<std::string> change = {"cedit " + std::to_string(pick(2))};
    switch (pick(3)) {
      case 0: change.push_back("pstep down"); break;
      case 1: change.push_back("qstep up"); break;
      default: change.push_back(trigger());
    }
    if (pick(3) == 0) change.push_back("expiry " + std::to_string(1 + pick(2)));
    change.push_back("csend own");
    after.push_back(change);
  }
  if (pick(2)) after.push_back({"cdelete " + std::to_string(pick(2))});
  // Shuffled by the seed's own draws (std::shuffle's order is the library's).
  for (std::size_t i = after.size(); i > 1; --i) std::swap(after[i - 1], after[static_cast<std::size_t>(pick(int(i)))]);
  for (const auto& a : after) steps.insert(steps.end(), a.begin(), a.end());
  return steps;
}

// A seeded user: the password known or not, then episodes of what a user
// does with the ticket: an order set up and sent, with any other action of
// the market mixed in; an order left working below the market; a position
// bought, another stock chosen and back; an auction order with a level of
// the book tapped; an odd lot priced to the field's last decimal; a stock
// chosen again from the recent list while another's price is set; a market
// order's +/- tried; working orders changed (the market moving meanwhile)
// and cancelled; two actions kept at the password prompt at once, the
// password forgotten while they wait; the prompt answered in any way. A step
// that cannot act when its turn comes is replaced while the seed runs (see
// replacement()).
std::vector<std::string> generate(uint64_t seed, bool hongKong) {
  std::mt19937_64 random(seed * 2654435761u + (hongKong ? 1 : 2));
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint64_t>(n)); };
  auto road = [&] {
    static const char* roads[] = {"keypad", "desktop", "ime"};
    return std::string(roads[pick(3)]);
  };
  auto code = [&] { return std::string(hongKong ? kHKCodes[pick(3)] : kUSCodes[pick(2)]); };
  auto search = [&](const std::string& c) { return "search " + c.substr(0, c.size() - 1) + " " + c; };
  auto number = [&](bool price) {
    // Prices off the quotes, some with every decimal the field takes.
    static const char* hkPrices[] = {"379.8", "380", "60.55", "25.1", "1.5", "60.5", "381.2", "25", "60.555", "25.155"};
    static const char* usPrices[] = {"190", "189.99", "410.25", "12.34567", "0.5", "200", "189.995"};
    static const char* quantities[] = {"100", "400", "500", "1000", "150", "2000", "1", "7"};
    if (price) return std::string(hongKong ? hkPrices[pick(10)] : usPrices[pick(7)]);
    return std::string(quantities[pick(8)]);
  };
  auto side = [&] { return std::string(pick(3) ? "buy" : "sell"); };
  auto levelStep = [&] {
    return std::string("level ") + (pick(2) ? "bid " : "ask ") + std::to_string(pick(3)) +
           (pick(2) ? " title" : " price");
  };
  // A stock: mostly searched for, else by its code, from the recent list,
  // from a position's sell, or an order of today's changed or cancelled.
  bool sent = false;
  auto choice = [&]() -> std::string {
    switch (pick(sent ? 9 : 5)) {
      case 0:
      case 1:
      case 2: return search(code());  // part of the code typed, the stock tapped in the list
      case 3: return "code " + road() + " " + code();
      case 4: return "recent " + std::to_string(pick(2));
      case 5:
      case 6: return "edit " + std::to_string(pick(3));
      case 7: return "cancel " + std::to_string(pick(3));
      default: return hongKong ? "sellpos " + std::to_string(pick(2)) : "edit 0";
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
      case 13: return levelStep();
      case 14: return "trigger " + road() + " " + number(true);
      default: return std::string(pick(2) ? "tedit " : "tdelete ") + std::to_string(pick(2));
    }
  };
  // What a user does while the password is asked for: among it, another
  // action that waits too (a send of the same order or of another side, a
  // cancel).
  auto atThePrompt = [&]() -> std::string {
    switch (pick(9)) {
      case 0:
      case 1: return "pw wrong";
      case 2: return "send " + side();
      case 3:
      case 4: return "cancel " + std::to_string(pick(2));
      case 5: return "pw cancel";
      case 6: return "away";
      default: return "pw right";
    }
  };
  std::vector<std::string> steps;
  bool locked = pick(2) == 0;
  steps.push_back(locked ? "start locked" : "start unlocked");
  auto answerPrompt = [&](int most) {
    for (int n = locked ? 1 + pick(most) : 0; n > 0; --n) {
      steps.push_back(atThePrompt());
      if (steps.back() == "pw right") locked = false;
      if (!locked) break;
    }
  };
  auto sendIt = [&](const std::string& how) {
    steps.push_back(how);
    sent = true;
    answerPrompt(3);
  };
  for (int episode = 4 + pick(4); episode > 0; --episode) {
    // Back after an hour away: the password is asked for again.
    if (!locked && sent && pick(5) == 0) {
      steps.push_back("away");
      locked = true;
    }
    int kind = pick(hongKong ? 12 : 9);
    if (!hongKong && kind == 8) kind = 12;
    switch (kind) {
      case 0:
      case 1:
        if (sent) {
          // One of the newest orders of the day changed: its price, its
          // quantity or both.
          steps.push_back("edit " + std::to_string(pick(2)));
          // The market moves while the change is on the ticket: its quotes
          // must still reach the order's stock.
          if (pick(2)) steps.push_back("tick");
          if (pick(3)) steps.push_back(pick(2) ? "price " + road() + " " + number(true) : std::string("pstep down"));
          if (pick(3)) steps.push_back(pick(2) ? "qty " + road() + " " + number(false) : std::string("qstep up"));
          sendIt("send buy");
          break;
        }
        [[fallthrough]];
      case 2: {
        // An order left working: priced below the market (a step or a
        // level of bids), then sent.
        if (pick(4) == 0) steps.push_back("type " + std::to_string(hongKong ? 2 * pick(2) : 1));
        steps.push_back(search(code()));
        steps.push_back("tick");
        if (hongKong && pick(2))
          steps.push_back("level bid " + std::to_string(1 + pick(2)) + (pick(2) ? " title" : " price"));
        else
          steps.insert(steps.end(), 1 + pick(2), "pstep down");
        if (pick(3) == 0) steps.push_back("qty " + road() + " " + number(false));
        sendIt("send buy");
        break;
      }
      case 3: {
        // A position bought at the market, another stock chosen, its
        // maxima looked at, and the position sold. Mostly an order of the
        // other stock is left working and changed from today's orders while
        // the ticket shows the stock held: the maxima follow the order.
        const std::string held = code();
        std::string next = code();
        if (next == held)
          next = hongKong ? (held == kHKCodes[0] ? kHKCodes[1] : kHKCodes[0])
                          : (held == kUSCodes[0] ? kUSCodes[1] : kUSCodes[0]);
        steps.push_back(search(held));
        steps.push_back("tick");
        sendIt("send buy");
        steps.push_back(search(next));
        const bool working = pick(3) != 0;
        if (working || pick(2)) steps.push_back("tick");
        steps.push_back(std::string("max ") + (pick(2) ? "sell" : "buy"));
        if (working) {
          steps.push_back("pstep down");
          sendIt("send buy");
          steps.push_back(search(held));
          steps.push_back("max sell");
          steps.push_back("edit 0");
          steps.push_back("max sell");
          steps.push_back("new");
        }
        steps.push_back(search(held));
        steps.push_back("max sell");
        sendIt(hongKong && pick(3) == 0 ? "sellpos 0" : "send sell");
        break;
      }
      case 4: {
        // Working orders cancelled, or changed and cancelled.
        if (!locked && pick(3) == 0) {
          steps.push_back("away");
          locked = true;
        }
        if (pick(2)) steps.push_back("edit " + std::to_string(pick(2)));
        steps.push_back("cancel " + std::to_string(pick(3)));
        answerPrompt(2);
        break;
      }
      case 5: {
        // Two actions at the prompt at once: an order and another order,
        // the same one again, or a cancel.
        if (!locked) {
          steps.push_back("away");
          locked = true;
        }
        steps.push_back(search(code()));
        steps.push_back("tick");
        if (pick(2)) steps.push_back("pstep down");
        steps.push_back("send " + side());
        switch (pick(3)) {
          case 0: steps.push_back("cancel " + std::to_string(pick(2))); break;
          case 1: steps.push_back("send " + side()); break;
          default:
            if (hongKong && pick(2)) {
              steps.push_back(std::string("tdelete ") + std::to_string(pick(2)));
            } else {
              steps.push_back("cancel 0");
              steps.push_back("send buy");
            }
        }
        if (pick(3) == 0) steps.push_back("pw wrong");
        // The hour away passes while both wait: the program forgets the
        // password again, and nothing that waits goes.
        if (pick(3) == 0) steps.push_back("away");
        steps.push_back(pick(5) ? "pw right" : "pw cancel");
        locked = steps.back() != "pw right";
        break;
      }
      case 8:
      case 9: {
        // Hong Kong: an auction order with a level of the book tapped (the
        // price field closed), or a limit order with one (open).
        const bool auction = pick(3) != 0;
        steps.push_back(auction ? "type 2" : "type " + std::to_string(pick(2) ? 0 : 3));
        steps.push_back(search(code()));
        steps.push_back("tick");
        steps.push_back(levelStep());
        if (pick(2)) steps.push_back(levelStep());
        if (pick(3) == 0) steps.push_back("qty " + road() + " " + number(false));
        sendIt("send " + side());
        if (auction && pick(2)) steps.push_back("type 0");
        break;
      }
      case 10: {
        // Hong Kong: an odd lot at a price with every decimal the field
        // takes, whose total has a part below the cent.
        static const char* prices[] = {"60.555", "25.155", "1.505", "379.805", "0.995"};
        static const char* quantities[] = {"1", "7", "33", "3"};
        steps.push_back("type " + std::to_string(pick(2) ? 0 : 3));
        steps.push_back(search(code()));
        if (pick(2)) steps.push_back("tick");
        steps.push_back("price " + road() + " " + prices[pick(5)]);
        steps.push_back("qty " + road() + " " + quantities[pick(4)]);
        sendIt("send " + side());
        break;
      }
      case 11: {
        // Hong Kong: an order sent at a typed price before its stock's first
        // quote; another stock chosen and priced; then the first one again
        // from the recent list, still without a quote: the price typed for
        // the other stock does not stay.
        const std::string first = code();
        std::string second = code();
        if (second == first) second = first == kHKCodes[0] ? kHKCodes[1] : kHKCodes[0];
        steps.push_back("type " + std::to_string(pick(2) ? 0 : 3));
        steps.push_back(search(first));
        steps.push_back("price " + road() + " " + number(true));
        sendIt("send buy");
        steps.push_back(search(second));
        if (pick(2)) steps.push_back("tick");
        steps.push_back(pick(2) ? "price " + road() + " " + number(true) : std::string("pstep down"));
        steps.push_back("recent 0");
        if (pick(2)) sendIt("send " + side());
        break;
      }
      case 12: {
        // US: a market order whose +/- are tried (it has no price to
        // step), then sent as it is or made a limit order again.
        steps.push_back(search(code()));
        if (pick(4)) steps.push_back("tick");
        steps.push_back("type 0");
        steps.push_back(pick(3) ? "pstep up" : "pstep down");
        if (pick(2)) steps.push_back(pick(2) ? "pstep up" : "pstep down");
        if (pick(2)) {
          steps.push_back("type 1");
          if (pick(2)) steps.push_back("price " + road() + " " + number(true));
        }
        sendIt("send " + side());
        break;
      }
      default: {
        // The type chosen stays for the orders after it.
        if (pick(4) == 0) steps.push_back("type " + std::to_string(pick(hongKong ? 4 : 2)));
        if (pick(6)) {
          steps.push_back(choice());
          // Mostly the market moves on and a stock just chosen has its first
          // quote; else the next steps find it without one.
          if (pick(4)) steps.push_back("tick");
        }
        for (int n = pick(3); n > 0; --n) steps.push_back(other());
        // The price typed, or stepped below the quote so the order works on.
        if (pick(2))
          steps.push_back("price " + road() + " " + number(true));
        else if (pick(4))
          steps.insert(steps.end(), 1 + pick(2), "pstep down");
        if (pick(3) == 0) steps.push_back("qty " + road() + " " + number(false));
        if (pick(5)) sendIt("send " + side());
      }
    }
  }
  // Every other seed, so the default run keeps its cost.
  if (hongKong && seed % 2 == 1) {
    const auto conditional = conditionalSteps(seed);
    steps.insert(steps.end(), conditional.begin(), conditional.end());
  }
  return steps;
}

// The root container as far as the tickets need it: an order to edit goes
// to the ticket and the positions' sell opens it. The password is asked for
// by the program's own prompt.
class ModelRoot : public uikit::ViewController, public JWOrderTradeViewPresenting {
 public:
  explicit ModelRoot(std::shared_ptr<uikit::NavigationController> nav) : nav_(std::move(nav)) {
    auto& center = platform::NotificationCenter::defaultCenter();
    tokens_.push_back(center.addObserver(kJQNotifyOrderMakeRequest, nullptr, [this](const platform::Notification& n) {
      if (auto order = n.userInfo.getObject<JQOrder>("JQOrder")) showTradeViewWithOrder(order);
    }));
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
  std::vector<platform::ObserverToken> tokens_;
};

// What went wrong at a step.
struct Failure {
  std::size_t step = 0;
  std::string what;
};

class TicketModelTest : public TradeScreensBrokerTest {
 protected:
  TicketModelTest() : TradeScreensBrokerTest(kModelUniverse, static_cast<Trading>(kHongKongTrading | kUsTrading)) {}

  // The user trades in both markets and has a trade password.
  devbroker::AccountBook brokerAccounts() const override {
    devbroker::AccountProfile profile;
    profile.tradePassword = kModelTradePassword;
    return devbroker::AccountBook({{"demo", "demo1234", kModelUser, {}, {}}}, {{kModelUser, profile}});
  }

  void SetUp() override {
    TradeScreensBrokerTest::SetUp();
    if (HasFatalFailure()) return;
    host_.emplace(uikit::Size{320, 480}, 1.0);
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : {kJQNotifyOrderMakeResponse, kJQNotifyOrderEditResponse, kJQNotifyOrderSettingResponse}) {
      tokens_.push_back(center.addObserver(name, nullptr, [this, name](const platform::Notification& n) {
        answers_.push_back({name, n.userInfo});
      }));
    }
    // The trade connection's ping comes back as an order-error push.
    tokens_.push_back(
        center.addObserver(kJQNotifyOrderErrorPush, nullptr, [this](const platform::Notification&) { ++tradePongs_; }));
    hearQuotePongs();
  }
  // The quote connection's ping answer, counted on the main queue.
  void hearQuotePongs() {
    service().quoteHandler()->setCommandDecoder(
        kQuotePing, [this](jw_packer&) { platform::mainQueue()->async([this] { ++quotePongs_; }); });
  }
  void TearDown() override {
    closeScreens();
    tokens_.clear();
    host_.reset();
    service().quoteHandler()->setCommandDecoder(kQuotePing, nullptr);
    TradeScreensBrokerTest::TearDown();
    tips_.reset();
  }

  // ---- a world of its own for every sequence

  void startWorld(bool hongKong, bool unlocked) {
    closeScreens();
    // The session ends, and the broker with its market and accounts.
    service().logout();
    settleConnection();
    main_->runUntilIdle();
    // Each sequence runs an engine of its own: nothing the one before
    // kept (stocks and their quotes, the password, queued work) reaches it.
    engine_.reset();
    main_->runUntilIdle();
    broker_->stop();
    us_.reset();
    hk_.reset();
    market_.reset();
    quote_.reset();
    trade_.reset();
    broker_.reset();
    // The input view's pages as on a first launch.
    for (const char* flag : {JWTradeKeyboard::kMemoryFlagKey, JWUTradeKeyboard::kMemoryFlagKey})
      platform::UserDefaults::standardUserDefaults().removeObjectForKey(flag);
    JWTradeKeyboard::forgetPageMemory();
    JWUTradeKeyboard::forgetPageMemory();

    startBroker();
    if (HasFatalFailure()) return;
    startEngine();
    tradePings_ = tradePongs_ = quotePings_ = quotePongs_ = 0;
    hearQuotePongs();
    // The model knows only the prices the broker sends: the stocks lose
    // those the shipped stock list keeps.
    for (const auto& i : kModelUniverse) {
      auto stock = service().appData()->stockByCode(i.code);
      ASSERT_TRUE(stock) << i.code;
      stock->setPrice(0);
      stock->setLastClosePrice(0);
      stock->setClickRefreshCurrentPrice(0);
      stock->setClickRefreshLastClosePrice(0);
    }
    // The broker's clock starts at the same instant for every sequence and
    // moves with the test's: orders placed, filled and listed carry the
    // same times alone or among other sequences.
    auto brokerClock = [clock = clock_, start = clock_->wallNow()] {
      return kModelBrokerStart + std::chrono::duration_cast<std::chrono::seconds>(clock->wallNow() - start).count();
    };
    trade_->setClock(brokerClock);
    quote_ = std::make_unique<devbroker::QuoteSessionService>(*broker_);
    devbroker::MarketOptions marketOptions;
    marketOptions.clock = brokerClock;
    market_ = std::make_unique<devbroker::SyntheticMarket>(*quote_, universe_, 1, marketOptions);
    hk_ = std::make_unique<devbroker::HKTradeService>(*broker_, *trade_, *market_, universe_);
    us_ = std::make_unique<devbroker::USTradeService>(*broker_, *trade_, *market_, universe_);
    answerPings();

    delegate_->logins.clear();
    delegate_->events.clear();
    delegate_->handlerStatuses.clear();
    service().sessionLoginWithUsername("demo", "demo1234");
    ASSERT_TRUE(waitForLogin(0));
    ASSERT_TRUE(
        waitFor([&] { return service().quoteHandler()->isLoginSuccess() && !quote_->loggedInConnections().empty(); }));
    user_ = JQAppData::shareInstance()->user();
    ASSERT_TRUE(user_ && user_->hkAccount() && user_->usAccount());
    settle();
    ASSERT_FALSE(user_->orderPassword()) << "a password of an earlier sequence is still known";
    unlocked_ = unlocked;
    if (unlocked) {
      // The password given at an earlier prompt.
      service().orderHandler()->orderPassowrd(std::string(kModelTradePassword));
      settle();
      ASSERT_TRUE(user_->orderPassword());
    }
    quoteGap_.clear();
    lastPushed_.clear();
    pushedPrices_.clear();
    books_.clear();
    kept_.clear();
    answers_.clear();
    conditionals_.clear();
    placedByUser_.clear();
    epoch_ = {};
    openScreens(hongKong);
    settle();
  }

  // The broker answers the pings of settle(): the quote ping at once, the
  // trade connection's (a tip mark) with its answer and an order-error push.
  void answerPings() {
    broker_->handle(devbroker::PortKind::kQuote, kQuotePing,
                    [](devbroker::FrameConnection& c, const devbroker::Frame& f) { c.reply(f, {0}); });
    broker_->handle(devbroker::PortKind::kTrade, 1152, [](devbroker::FrameConnection& c, const devbroker::Frame& f) {
      c.reply(f, {0, 0, 0, 0, 0, 0, 0, 0, 0});
      // No order, type 1: the client tells of it on the main queue.
      std::vector<uint8_t> push(8, 0);
      push.push_back(1);
      push.insert(push.end(), 8, 0xFF);
      push.insert(push.end(), {0, 0});
      c.send(2221, 0, std::move(push));
    });
  }

  std::size_t brokerReceived() const {
    return trade_->requests().size() + hk_->requests().size() + us_->requests().size() + quote_->requests().size();
  }

  // Both sessions quiet: each is pinged until a ping finds nothing new
  // arrived at the broker since the one before. A ping's answer comes after
  // everything the broker sent before it, and what the client sends while
  // taking that in goes before the next ping.
  void settle() {
    std::size_t before = SIZE_MAX;
    for (int round = 0; round < 40; ++round) {
      settleConnection();
      main_->runUntilIdle();
      const int trade = ++tradePings_, quote = ++quotePings_;
      service().orderHandler()->tipMarkID(0, 0);
      service().quoteHandler()->writeCommand(kQuotePing, false, platform::Value(), nullptr, nullptr);
      if (!waitFor([&] { return tradePongs_ >= trade && quotePongs_ >= quote; })) {
        ADD_FAILURE() << "a ping of the sessions went unanswered";
        return;
      }
      main_->runUntilIdle();
      const std::size_t now = brokerReceived();
      if (now == before) return;
      before = now;
    }
    ADD_FAILURE() << "the sessions never went quiet";
  }

  // A tap on a control whose action goes to the broker: the answer is in
  // before the clock moves on, so what it starts runs at the same frame on
  // any machine.
  void press(const uikit::View& view) {
    uikit::TouchDispatcher::instance().tap(uitest::centreOnScreen(view));
    main_->runUntilIdle();
    settle();
  }
  // The alerts' transitions run their course.
  void alertsSettle() {
    for (int frame = 0; frame < 300 && JWAlertView::isAnimating(); ++frame) uiAdvance(1.0 / 60);
    uiAdvance(0.1);
  }

  // ---- the screens, opened fresh for every sequence

  void openScreens(bool hongKong) {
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
  void closeScreens() {
    for (int i = 0; i < 8 && JWAlertView::currentAlertView(); ++i)
      JWAlertView::currentAlertView()->dismissAnimated(false);
    JWAlertView::clearSharedQueue();
    JWTradePasswordPrompt::shared()->dropKeptOrderAction();
    if (auto* first = uikit::Responder::firstResponder()) first->resignFirstResponder();
    if (window_) window_->setRootViewController(nullptr);
    uiAdvance(0.1);
    ticket_.reset();
    root_.reset();
    list_.reset();
    triggers_.reset();
  }

  JWTradeController* hk() const { return ticket_ ? tickettest::marketOf<JWTradeController>(*ticket_) : nullptr; }
  JWUTradeController* us() const { return ticket_ ? tickettest::marketOf<JWUTradeController>(*ticket_) : nullptr; }
  std::shared_ptr<JQSubAccount> account() const {
    return hongKong_ ? std::shared_ptr<JQSubAccount>(user_->hkAccount()) : user_->usAccount();
  }
  const devbroker::MarketInstrument* instrument(const std::string& code) const {
    for (const auto& i : kModelUniverse)
      if (i.code == code) return &i;
    return nullptr;
  }
  static std::string bareCode(std::string code) {
    if (code.size() > 3 && code.compare(code.size() - 3, 3, ".HK") == 0) code.resize(code.size() - 3);
    return code;
  }
  // The order's own stock: the one chosen, or the code typed.
  std::string orderCode() const {
    auto o = ticket_->order();
    return o->stock() ? o->stock()->code() : bareCode(o->code());
  }

  // ---- input by its road

  void focus(int tag) {
    if (auto* field = ticket_->textFieldWithTag(tag); field && field->isEnabled()) field->becomeFirstResponder();
    uiAdvance(0.05);
  }
  void pressKeys(const std::string& text) {
    for (char c : text) {
      const QString t(QChar::fromLatin1(c));
      const int key = (c >= 'A' && c <= 'Z') ? Qt::Key_A + (c - 'A') : int(QChar::fromLatin1(c).unicode());
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, t);
      QCoreApplication::sendEvent(&*host_, &press);
      uiAdvance(0.02);
    }
  }
  // Whether the field took the focus and the keys went to it.
  bool keyIn(int tag, const std::string& road, const std::string& text) {
    auto* field = ticket_->textFieldWithTag(tag);
    if (!field || !field->isEnabled()) return false;
    focus(tag);
    if (!field->isEditing()) return false;
    ticket_->onKeyBoardTouched("清空", kJWKeyClear);
    if (road == "keypad") {
      for (char c : text) {
        if (c == '.')
          ticket_->onKeyBoardTouched(".", kJWKeyPoint);
        else
          ticket_->onKeyBoardTouched(std::string(1, c), c >= '0' && c <= '9' ? c - '0' : 0);
      }
    } else if (road == "desktop") {
      pressKeys(text);
    } else {
      // An input method's whole phrase, as a paste arrives.
      QInputMethodEvent event(QString(), {});
      event.setCommitString(QString::fromStdString(text));
      QCoreApplication::sendEvent(&*host_, &event);
    }
    uiAdvance(0.05);
    return true;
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

  // ---- the password prompt

  std::shared_ptr<JWAlertView> prompt() const {
    auto alert = JWAlertView::currentAlertView();
    return alert && alert->title() == "请输入交易密码" ? alert : nullptr;
  }
  // A prompt shown or waiting in the alerts' queue that no kept action has
  // yet: the one the last action asked for.
  std::shared_ptr<JWAlertView> newPrompt() const {
    auto queued = JWAlertView::sharedQueue();
    if (auto current = JWAlertView::currentAlertView()) queued.push_back(current);
    for (const auto& alert : queued) {
      if (!alert || alert->title() != "请输入交易密码") continue;
      if (std::none_of(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.prompt == alert; })) return alert;
    }
    return nullptr;
  }

  // What a user does at the prompt.
  std::optional<std::string> atThePrompt(const std::string& what) {
    auto alert = prompt();
    if (!alert) return std::nullopt;
    const std::size_t orders = brokerRequestCount();
    if (what == "cancel") {
      press(*alert->buttons()[0]);
      uiAdvance(0.6);
      alertsSettle();
      // A notice that came while the prompt was up (the ticket's refusal of
      // an order pressed behind it) shows next; the user reads it.
      dismissNotices();
      ++tally_.cancelledPrompts;
      kept_.erase(std::remove_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.prompt == alert; }),
                  kept_.end());
      if (brokerRequestCount() != orders) return "a cancelled prompt's action went to the broker";
      if (kept_.empty() ? prompt() != nullptr : prompt() == nullptr)
        return "after a cancel, " + std::to_string(kept_.size()) + " actions wait but the prompt " +
               (prompt() ? "stays" : "went");
      return std::nullopt;
    }
    const bool right = what == "right";
    const std::size_t asked = trade_->tradePasswordRequests().size();
    pressKeys(right ? kModelTradePassword : "135");
    press(*alert->buttons()[1]);
    uiAdvance(0.6);
    alertsSettle();
    const auto requests = trade_->tradePasswordRequests();
    if (requests.size() != asked + 1) return "the prompt's password never reached the broker";
    if (requests.back().accepted != right)
      return right ? "the right password was refused" : "a wrong password was taken";
    if (!right) {
      ++tally_.wrongPasswords;
      if (brokerRequestCount() != orders) return "a wrong password let an action go to the broker";
      if (prompt() != alert) return "the prompt went after a wrong password";
      const auto field = std::dynamic_pointer_cast<JWAlertViewPassword>(alert);
      if (!field || !field->textField()->text().empty()) return "a wrong password stays in the prompt's field";
      return std::nullopt;
    }
    unlocked_ = true;
    return runKeptActions();
  }

  // The program back after more than an hour in the background forgets the
  // trade password, as its delegate does; nothing waiting for it runs.
  std::optional<std::string> away() {
    const std::size_t orders = brokerRequestCount();
    service().orderHandler()->orderPassowrd(std::nullopt);
    main_->runUntilIdle();
    settle();
    uiAdvance(0.6);
    alertsSettle();
    unlocked_ = false;
    if (user_->orderPassword()) return "the trade password is still known after the program forgot it";
    if (brokerRequestCount() != orders) return "an action went when the program forgot the trade password";
    if (auto alert = JWAlertView::currentAlertView(); alert && alert->title() != "请输入交易密码")
      return "\"" + alert->title() + "\" came up when the program forgot the trade password";
    if (!kept_.empty() && !prompt()) return "the prompt went when the program forgot the trade password";
    return std::nullopt;
  }

  // After the right password: each action that waited runs once. A send
  // shows its order's confirmation (once per order: the same order sent
  // twice goes once), a cancel or delete its own confirmation.
  std::optional<std::string> runKeptActions() {
    std::vector<Kept> expected;
    for (const auto& k : kept_) {
      if (k.send && (k.order != ticket_->order() ||
                     std::any_of(expected.begin(), expected.end(), [&](const Kept& e) { return e.order == k.order; })))
        continue;
      expected.push_back(k);
    }
    kept_.clear();
    std::ostringstream why;
    for (int shown = 0; shown < 8; ++shown) {
      alertsSettle();
      auto alert = JWAlertView::currentAlertView();
      if (!alert) break;
      const auto confirmation = std::dynamic_pointer_cast<JWAlertViewOrder>(alert);
      const auto shownOrder = confirmation ? confirmation->order() : nullptr;
      const auto it = std::find_if(expected.begin(), expected.end(), [&](const Kept& k) {
        return k.send ? alert->title() == "订单明细" && shownOrder == k.order
                      : alert->title() != "订单明细" && shownOrder && shownOrder->orderID() == k.orderID;
      });
      if (it == expected.end()) {
        why << "\"" << alert->title() << "\" is shown for no action that waited (an action ran twice); ";
        break;
      }
      const Kept k = *it;
      expected.erase(it);
      if (auto wrong = k.send ? confirmAndCheck(alert, k.given, k.sell) : confirmCancel(alert, k.orderID))
        why << *wrong;
      settle();
    }
    for (const auto& k : expected)
      why << "an action kept at the gate (" << (k.send ? std::string("a send") : "a cancel of " + k.orderID)
          << ") never ran; ";
    while (JWAlertView::currentAlertView()) dismissAlert();
    if (why.str().empty()) return std::nullopt;
    return why.str();
  }

  // ---- one step; a text when the step itself went wrong

  std::optional<std::string> act(const std::string& step) {
    const auto w = words(step);
    if (w.empty()) return std::nullopt;
    const std::string& verb = w[0];
    auto arg = [&](std::size_t i) { return i < w.size() ? w[i] : std::string(); };
    auto index = [&](std::size_t i) { return std::atoi(arg(i).c_str()); };
    if (verb == "start") return std::nullopt;
    if (verb == "pw") return atThePrompt(arg(1));
    if (verb == "away") return away();
    if (verb == "send") return send(arg(1) == "sell");
    if (verb == "ready") return ready();
    if (verb == "csend") return sendAnswered(arg(1));
    // The market trades whatever the screen shows.
    if (verb == "trade") return marketTrades(std::nullopt, false, false);
    if (verb == "near" || verb == "cross")
      return marketTrades(static_cast<std::size_t>(index(1)), verb == "cross", arg(2) == "past");
    if (verb == "cancel" || verb == "tdelete") {
      if (verb == "cancel") return fromTodaysOrders(false, static_cast<std::size_t>(index(1)));
      return fromConditionalList(false, static_cast<std::size_t>(index(1)));
    }
    if (verb == "cdelete") {
      if (const auto row = conditionalRowRound(static_cast<std::size_t>(index(1)), false))
        return fromConditionalList(false, *row);
      return std::nullopt;
    }
    // Behind the prompt the screen takes no touch.
    if (prompt()) return std::nullopt;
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
      const JQFiveZero before = ticket_->order()->price();
      if (keyIn(JWTicketFieldPrice, arg(1), arg(2))) return userPrice(arg(2), before);
    } else if (verb == "qty") {
      keyIn(JWTicketFieldQuantity, arg(1), arg(2));
    } else if (verb == "trigger") {
      if (const auto text = triggerText(arg(2))) keyIn(JWTradeFieldTriggerPrice, arg(1), *text);
    } else if (verb == "expiry") {
      return stepExpiry(index(1));
    } else if (verb == "pstep") {
      ticket_->view()->endEditing(true);
      uiAdvance(0.3);
      const JQFiveZero before = ticket_->order()->price();
      tapIfShown(arg(1) == "up" ? ticket_->priceAddButton() : ticket_->priceCutButton());
      return steppedPrice(arg(1) == "up", before);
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
        ticket_->commonQuantSettingViewDidSelectedQuantiy(*h->keyboard()->presetPage(), std::stoull(arg(1)));
      else
        ticket_->commonQuantSettingViewDidSelectedQuantiy(*us()->keyboard()->presetPage(), std::stoull(arg(1)));
      uiAdvance(0.05);
    } else if (verb == "list") {
      // The history button opens the recent stocks and closes any list.
      if ((arg(1) == "open") == ticket_->symbolsView().isHidden()) tap(ticket_->historyButton());
      uiAdvance(0.1);
    } else if (verb == "level") {
      return level(arg(1) == "bid", static_cast<std::size_t>(index(2)), arg(3) == "title");
    } else if (verb == "sellpos") {
      const auto positions = user_->hkAccount()->positions();
      const auto n = static_cast<std::size_t>(index(1));
      if (n < positions.size()) {
        JWPositionController screen;
        screen.sellPosition(positions[n]);
        uiAdvance(0.3);
        handedOver_ = handedPosition(*positions[n]);
      }
    } else if (verb == "tick") {
      tick();
    } else if (verb == "new") {
      ticket_->handleCloseOrderLockButton();
      uiAdvance(0.1);
    } else if (verb == "edit") {
      return fromTodaysOrders(true, static_cast<std::size_t>(index(1)));
    } else if (verb == "tedit") {
      return fromConditionalList(true, static_cast<std::size_t>(index(1)));
    } else if (verb == "cedit") {
      if (const auto row = conditionalRowRound(static_cast<std::size_t>(index(1)), true))
        return fromConditionalList(true, *row);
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

  // ---- the market, as the broker moves and pushes it

  // One move of the market. Subscriptions still waiting go out first (the
  // engine sends them once a second); then every subscribed price and book
  // is pushed, and the test notes what each stock was sent.
  void tick() {
    uiAdvance(1.05);
    settle();
    market_->step();
    const auto connections = quote_->loggedInConnections();
    const auto subscribed =
        connections.empty() ? std::map<uint64_t, uint64_t>{} : quote_->subscriptions(connections.back());
    // The stock the ticket shows has its quotes asked for.
    if (const auto stock = ticket_ ? ticket_->order()->stock() : nullptr)
      if (const auto* i = instrument(stock->code());
          i && !(subscribed.count(i->ID) && subscribed.at(i->ID) & kPriceKinds))
        quoteGap_ = "the ticket shows " + stock->code() + ", whose quotes the broker was not asked for; ";
    for (const auto& i : kModelUniverse) {
      const auto it = subscribed.find(i.ID);
      if (it == subscribed.end()) continue;
      const uint32_t price = market_->priceOf(i.ID);
      if (it->second & kPriceKinds) {
        lastPushed_[i.code] = price;
        pushedPrices_[i.code].insert(price);
        if (epoch_.order && epoch_.code == i.code) epoch_.allowed.insert(int64_t{price} * 100);
      }
      if (it->second & kBookKind) books_[i.code] = bookOf(i, price);
    }
    settle();
    uiAdvance(0.1);
  }

  // The book the broker builds around a price: asks a step of the spread
  // table apart above it, bids from it downwards.
  struct Book {
    std::vector<uint32_t> asks, bids;
  };
  static Book bookOf(const devbroker::MarketInstrument& i, uint32_t price) {
    Book book;
    uint32_t ask = price, bid = price;
    for (int l = 0; l < 10; ++l) {
      ask += devbroker::SyntheticMarket::tickSize(i, ask);
      book.asks.push_back(ask);
      if (bid > 0) {
        book.bids.push_back(bid);
        const uint32_t down = devbroker::SyntheticMarket::tickSize(i, bid > 1 ? bid - 1 : bid);
        bid = bid > down ? bid - down : 0;
      }
    }
    return book;
  }

  // A level of the order book, touched where its title or its price is; the
  // levels' tab is open on whichever field takes the focus. A book not shown
  // yet comes with the market's next move.
  std::optional<std::string> level(bool bid, std::size_t i, bool title) {
    auto* h = hk();
    if (!h) return std::nullopt;
    focus(JWTicketFieldPrice);
    if (!ticket_->textFieldWithTag(JWTicketFieldPrice)->isEditing()) focus(JWTicketFieldQuantity);
    h->keyboard()->selectIndex(0, false);
    uiAdvance(0.1);
    auto* book = h->keyboard()->spritePage() ? h->keyboard()->spritePage()->spriteView() : nullptr;
    if (!book) return std::nullopt;
    auto items = bid ? book->buyItems() : book->askItems();
    if (i >= items.size() || !items[i]) return std::nullopt;
    // A row with nothing in it waits for the book.
    if (!items[i]->sprite() || items[i]->sprite()->price() == 0) {
      tick();
      items = bid ? book->buyItems() : book->askItems();
    }
    const auto stock = ticket_->order()->stock();
    if (!stock) return std::nullopt;
    if (i >= items.size() || !items[i] || !items[i]->sprite() || !items[i]->window())
      return "the book of " + stock->code() + " was not shown after the market moved";
    const auto farBook = books_.find(stock->code());
    if (farBook == books_.end()) return "the ticket shows a book the broker never sent for " + stock->code();
    const auto& prices = bid ? farBook->second.bids : farBook->second.asks;
    if (i >= prices.size()) return std::nullopt;
    const int64_t levelPrice = int64_t{prices[i]} * 100;
    if (int64_t{items[i]->sprite()->price()} * 100 != levelPrice)
      return "the book's row shows " + modelFiveZeroText(int64_t{items[i]->sprite()->price()} * 100) +
             " where the broker sent " + modelFiveZeroText(levelPrice);
    const JQFiveZero before = ticket_->order()->price();
    const auto& item = *items[i];
    const uikit::Point at{title ? 5.0 : 45.0, item.bounds().height() / 2};
    uikit::TouchDispatcher::instance().tap(item.convertPointToView(at, nullptr));
    uiAdvance(0.1);
    const auto order = ticket_->order();
    if (order->carriesPrice()) {
      ++tally_.levelTapsOpen;
      if (order->price().count() != levelPrice)
        return "a tapped level at " + modelFiveZeroText(levelPrice) + " set the price to " +
               modelFiveZeroText(order->price().count());
      epoch_.allowed.insert(levelPrice);
    } else {
      ++tally_.levelTapsClosed;
      if (order->price() != before) return "a level tapped for an order without a price gave it one";
    }
    return std::nullopt;
  }

  // ---- the price's origin

  // What the ticket may show as the order's price: since its stock was
  // chosen (or the order handed over), what the user set, its own quotes,
  // or what the order came with.
  struct Epoch {
    std::shared_ptr<JQOrder> order;
    std::string code;  // the chosen stock's; empty for none
    std::set<int64_t> allowed;
  };

  // A price typed: the field shows what was typed, as far as the field's
  // rules let it through, and the order has that price.
  std::optional<std::string> userPrice(const std::string& typed, JQFiveZero before) {
    const std::string shown = ticket_->textFieldWithTag(JWTicketFieldPrice)->text();
    const auto order = ticket_->order();
    if (!order->carriesPrice()) {
      if (order->price() != before) return "typing into a closed price field changed the price";
      return std::nullopt;
    }
    if (typed.compare(0, shown.size(), shown) != 0)
      return "typed \"" + typed + "\", the price field shows \"" + shown + "\"";
    const int64_t value = modelFiveZero(shown).value_or(0);
    if (order->price().count() != value)
      return "the price field shows \"" + shown + "\" for " + modelFiveZeroText(order->price().count());
    epoch_.allowed.insert(value);
    return std::nullopt;
  }

  // A step of the price: up raises it, down lowers it or leaves it at the
  // bottom; an order without a price has none to step.
  std::optional<std::string> steppedPrice(bool up, JQFiveZero before) {
    const auto order = ticket_->order();
    const JQFiveZero after = order->price();
    if (after == before) return std::nullopt;
    if (!order->carriesPrice()) return "a step moved the hidden price of an order without a price";
    if (up ? after < before : after > before)
      return std::string("price ") + (up ? "up" : "down") + " moved " + modelFiveZeroText(before.count()) + " to " +
             modelFiveZeroText(after.count());
    if (!hongKong_ && (after - before).count() != (up ? 1 : -1))
      return "a US price step moved the price by " + modelFiveZeroText((after - before).count());
    epoch_.allowed.insert(after.count());
    return std::nullopt;
  }

  // The price a position's sell opens at: the broker's price of the
  // position (else one of the stock's quotes, which the epoch allows).
  std::optional<int64_t> handedPosition(const JQPosition& position) const {
    const auto far = hk_->account(kModelUser);
    if (far)
      for (const auto& p : far->positions())
        if (p.code == position.code() && p.price > 0) return int64_t{p.price} * 100;
    return std::nullopt;
  }

  // The price's origin after a step: a new epoch when the ticket holds
  // another order or the order another stock (a code typed without choosing
  // a stock names none: what the user typed stays theirs); then its price
  // must be one the epoch allows.
  std::optional<std::string> checkPriceOrigin() {
    const auto order = ticket_->order();
    const std::string stock = order->stock() ? order->stock()->code() : std::string();
    if (order != epoch_.order || stock != epoch_.code) {
      const bool newOrder = order != epoch_.order;
      epoch_ = {order, stock, {}};
      if (newOrder && handedOver_) epoch_.allowed.insert(*handedOver_);
      // A stock whose quotes came already brings one of them.
      if (!stock.empty())
        for (uint32_t p : pushedPrices_[stock]) epoch_.allowed.insert(int64_t{p} * 100);
    }
    handedOver_.reset();
    const int64_t price = order->price().count();
    if (price == 0 || epoch_.allowed.count(price)) return std::nullopt;
    std::ostringstream why;
    why << "the order for " << (orderCode().empty() ? "no stock" : orderCode()) << " holds the price "
        << modelFiveZeroText(price) << ", none of its own (";
    for (int64_t a : epoch_.allowed) why << modelFiveZeroText(a) << " ";
    why << "); ";
    return why.str();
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
      price = int64_t{stock->lastClosePrice()} * 100 * 13 / 10;
    // A market order goes without a price: nothing is counted from one.
    if (!h && !order->carriesPrice()) price = 0;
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

  std::optional<std::string> checkStep() {
    auto order = ticket_->order();
    if (!order) return "no order on the ticket";
    auto stock = order->stock();
    const auto* h = dynamic_cast<const JQHOrder*>(order.get());
    std::ostringstream why;
    const std::string code = ticket_->textFieldWithTag(JWTicketFieldCode)->text();
    if (stock && !order->directionLock()) {
      if (bareCode(code) != stock->code())
        why << "the code field shows \"" << code << "\" for " << stock->code() << "; ";
      const std::string name = hongKong_ ? stock->name() + ":" : stock->name();
      if (ticket_->stockNameLabel().text() != name)
        why << "the name line shows \"" << ticket_->stockNameLabel().text() << "\" for " << stock->code() << "; ";
    }
    if (order->code() != (stock ? stock->code() : order->code())) why << "the order's code is not its stock's; ";
    // The price line is the order's stock's own: its price, one the broker
    // sent it, or for an auction order (whose line stays while the price
    // moves) one it had.
    if (stock && !(hk() && hk()->form().shouldUseClickRefreshPrice())) {
      const auto& had = pushedPrices_[stock->code()];
      if (stock->price() != 0 && !had.count(stock->price()))
        why << stock->code() << " is quoted at " << modelFiveZeroText(int64_t{stock->price()} * 100)
            << ", a price the broker never sent it; ";
      // Every push reaches the stock the ticket holds, not a copy that
      // stopped at an earlier price.
      else if (const auto last = lastPushed_.find(stock->code());
               last != lastPushed_.end() && stock->price() != last->second)
        why << stock->code() << " is quoted at " << modelFiveZeroText(int64_t{stock->price()} * 100)
            << " where the broker last sent " << modelFiveZeroText(int64_t{last->second} * 100) << "; ";
      const std::string line = ticket_->currentPriceLabel().text();
      const bool still = h && h->orderType() == JQHOrderType::Auction;
      const bool itsOwn = line == jwPriceDisplayString(JQThousandths(stock->price())) ||
                          (still && std::any_of(had.begin(), had.end(), [&](uint32_t p) {
                             return line == jwPriceDisplayString(JQThousandths(p));
                           }));
      if (!itsOwn)
        why << "the price line shows \"" << line << "\" for " << stock->code() << " at "
            << modelFiveZeroText(int64_t{stock->price()} * 100) << "; ";
    }
    const auto [buy, sell] = expectedMaxima();
    if (ticketForm().maxBuy() != buy ||
        ticket_->maxBuyButton().titleForState(uikit::ControlStateNormal) != jwKMBString(buy))
      why << "最大可买 shows " << ticket_->maxBuyButton().titleForState(uikit::ControlStateNormal) << " where " << buy
          << " is the maximum; ";
    if (ticketForm().maxSell() != sell ||
        ticket_->maxSellButton().titleForState(uikit::ControlStateNormal) != jwKMBString(sell))
      why << "最大可卖 shows " << ticket_->maxSellButton().titleForState(uikit::ControlStateNormal) << " where " << sell
          << " is the maximum; ";
    // The fields are what the order carries; an auction order holds no price.
    const std::string priceText = ticket_->textFieldWithTag(JWTicketFieldPrice)->text();
    if (h && !order->carriesPrice() && (!order->price().isZero() || !priceText.empty()))
      why << "an auction order holds " << modelFiveZeroText(order->price().count()) << " shown as \"" << priceText
          << "\"; ";
    else if (modelFiveZero(priceText).value_or(0) != order->price().count())
      why << "the price field shows \"" << priceText << "\" for " << modelFiveZeroText(order->price().count()) << "; ";
    const std::string quantityText = ticket_->textFieldWithTag(JWTicketFieldQuantity)->text();
    if (quantityText != (order->quantity() == 0 ? std::string() : modelGrouped(order->quantity())))
      why << "the quantity field shows \"" << quantityText << "\" for " << order->quantity() << "; ";
    if (h && h->triggerOrder()) {
      const std::string trigger = ticket_->textFieldWithTag(JWTradeFieldTriggerPrice)->text();
      if (modelFiveZero(trigger).value_or(0) != h->triggerPrice().count())
        why << "the trigger field shows \"" << trigger << "\" for " << modelFiveZeroText(h->triggerPrice().count())
            << "; ";
    }
    if (auto wrong = checkPriceOrigin()) why << *wrong;
    if (auto wrong = checkConditionals()) why << *wrong;
    why << quoteGap_;
    quoteGap_.clear();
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
    const auto r = hk_->requests();
    const auto u = us_->requests();
    return static_cast<std::size_t>(
        std::count_if(r.begin(), r.end(), [](const auto& q) { return q.command >= 2211 && q.command <= 2243; }) +
        std::count_if(u.begin(), u.end(),
                      [](const auto& q) { return q.command == 2535 || q.command == 2536 || q.command == 2537; }));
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

  // A working order as the broker keeps it: price (five-zero) and quantity.
  std::optional<std::pair<int64_t, int64_t>> brokerOrder(const std::string& orderID) const {
    if (hongKong_) {
      const auto far = hk_->account(kModelUser);
      if (!far) return std::nullopt;
      for (const auto& o : far->orders())
        if (std::to_string(o.orderID) == orderID)
          return std::pair{int64_t{o.price} * 100, static_cast<int64_t>(o.quantity)};
      for (const auto& t : far->triggers())
        if (std::to_string(t.orderID) == orderID)
          return std::pair{int64_t{t.price} * 100, static_cast<int64_t>(t.quantity)};
      return std::nullopt;
    }
    return us_->withAccount(kModelUser,
                            [&](devbroker::USPaperAccount& a) -> std::optional<std::pair<int64_t, int64_t>> {
                              for (const auto& o : a.orders())
                                if (o.orderID == orderID) return std::pair{o.price, o.quantity};
                              return std::nullopt;
                            });
  }

  // A Hong Kong order the user deleted from today's orders.
  bool deletedAtBroker(const std::string& orderID) const {
    if (!hongKong_) return false;
    const auto far = hk_->account(kModelUser);
    if (!far) return false;
    for (const auto& o : far->orders())
      if (std::to_string(o.orderID) == orderID) return o.status == 3;
    return false;
  }

  // The alert on top, dismissed; its title.
  std::string dismissAlert() {
    auto alert = JWAlertView::currentAlertView();
    if (!alert) return {};
    const std::string title = alert->title();
    if (!alert->buttons().empty()) tap(*alert->buttons()[0]);
    uiAdvance(0.6);
    alertsSettle();
    return title;
  }

  std::optional<std::string> send(bool sell) {
    auto& button = sell ? ticket_->sellButton() : ticket_->buyButton();
    if (prompt()) {
      // A press that reaches the ticket while the password is asked for: the
      // order waits too.
      if (!button.isEnabled()) return std::nullopt;
      const std::size_t before = brokerRequestCount();
      button.sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
      uiAdvance(0.6);
      settle();
      if (brokerRequestCount() != before) return "an order went while the password was asked for";
      // The order waits with the side pressed last.
      for (auto& k : kept_)
        if (k.send && k.order == ticket_->order()) k.sell = sell;
      if (auto asked = newPrompt())
        kept_.push_back({true, ticket_->order(), {}, ticket_->order()->price().count(), asked, sell});
      return std::nullopt;
    }
    ticket_->view()->endEditing(true);
    uiAdvance(0.3);
    if (!button.isEnabled()) return std::nullopt;
    const std::size_t before = brokerRequestCount();
    const auto order = ticket_->order();
    press(button);
    uiAdvance(0.6);
    alertsSettle();
    auto alert = JWAlertView::currentAlertView();
    if (!alert) return "no confirmation, no refusal and no prompt after a tap on an enabled button";
    if (alert->title() == "请输入交易密码") {
      if (unlocked_) return "the password was asked for again";
      ++tally_.prompts;
      if (brokerRequestCount() != before) return "an order went before the password was given";
      kept_.push_back({true, order, {}, order->price().count(), alert, sell});
      return std::nullopt;
    }
    if (alert->title() != "订单明细") {
      // The ticket's own refusal: nothing may have gone.
      const std::string title = dismissAlert();
      ++tally_.refusedByTicket;
      if (brokerRequestCount() != before) return "\"" + title + "\" refused an order that went anyway";
      return std::nullopt;
    }
    if (!unlocked_) return "an order was confirmed without the password";
    return confirmAndCheck(alert, order->price().count(), sell);
  }

  // The rows of an order's confirmation as the user reads them, 确定, and
  // what the broker received, answered and keeps.
  std::optional<std::string> confirmAndCheck(const std::shared_ptr<JWAlertView>& alert, int64_t shownPrice,
                                             bool pressedSell) {
    const auto confirmation = std::dynamic_pointer_cast<JWAlertViewOrder>(alert);
    if (!confirmation) return "\"订单明细\" is no order confirmation";
    const auto confirmed = confirmation->order();
    const auto* h = dynamic_cast<const JQHOrder*>(confirmed.get());
    const std::string triggerShown = h ? ticket_->textFieldWithTag(JWTradeFieldTriggerPrice)->text() : "";
    const std::string expiryShown = h ? ticket_->textFieldWithTag(JWTradeFieldExpiry)->text() : "";
    const bool conditionalShown = hk() && !hk()->triggerView().isHidden();
    const std::string direction = confirmation->directionLabel()->text();
    const std::string symbol = confirmation->symbolLabel()->text();
    const std::string priceRow = confirmation->priceLabel()->text();
    const std::string quantityRow = confirmation->quantityLabel()->text();
    const std::string totalRow = confirmation->totalValueLabel()->text();
    const bool edit = !confirmed->orderID().empty();
    std::ostringstream why;
    if ((direction == "卖出") != pressedSell)
      why << (pressedSell ? "卖出" : "买入") << " was pressed, 方向 shows " << direction << "; ";
    // A working order's price and quantity as the broker keeps them, before the change.
    bool standingKnown = false;
    std::pair<int64_t, int64_t> standing{0, 0};
    if (edit)
      if (const auto kept = brokerOrder(confirmed->orderID())) {
        standingKnown = true;
        standing = *kept;
      }
    const std::size_t before = brokerRequestCount();
    answers_.clear();
    press(*alert->buttons()[1]);
    uiAdvance(0.3);
    settle();
    ++tally_.confirmed;
    if (brokerRequestCount() == before) {
      auto notSent = JWAlertView::currentAlertView();
      if (!notSent) return "confirmed, but nothing reached the broker and nothing was said";
      const std::string title = dismissAlert();
      return title == "委托未发送" ? std::nullopt : std::optional<std::string>("nothing sent after \"" + title + "\"");
    }
    if (brokerRequestCount() != before + 1)
      return "one confirmation sent " + std::to_string(brokerRequestCount() - before) + " requests";
    const auto wire = lastWire();
    if (!wire) return "no order request at the broker";
    noteOrderRequest(*wire);
    const std::string code = bareCode(symbol);
    if (edit) {
      if (wire->orderID != confirmed->orderID())
        why << "a modification of " << confirmed->orderID() << " went as " << wire->orderID << "; ";
    } else {
      if (wire->code != code) why << "代码 " << symbol << " went as " << wire->code << "; ";
      if (wire->sell && *wire->sell != (direction == "卖出")) why << "方向 " << direction << " went the other way; ";
    }
    // Price or none, quantity, and the total worked out from the request.
    if (confirmed->carriesPrice()) {
      const auto shown = modelFiveZero(priceRow);
      if (!shown || *shown != wire->price) why << "价格 " << priceRow << " went as " << wire->price << "; ";
      if (shownPrice != wire->price)
        why << "the ticket showed " << modelFiveZeroText(shownPrice) << " and the order went at "
            << modelFiveZeroText(wire->price) << "; ";
      const std::string total = modelFiveZeroText(static_cast<__int128>(wire->quantity) * wire->price);
      if (totalRow != total) why << "总价 " << totalRow << " where the request makes " << total << "; ";
    } else {
      if (wire->price != 0) why << "an order without a price went at " << wire->price << "; ";
      if (priceRow != (hongKong_ ? "竞价" : "市价") || totalRow != "--")
        why << "an order without a price was confirmed at " << priceRow << " for " << totalRow << "; ";
    }
    if (quantityRow != std::to_string(wire->quantity))
      why << "数量 " << quantityRow << " went as " << wire->quantity << "; ";
    if (wire->type && !edit) {
      const int type = h ? (h->triggerOrder() ? 0 : static_cast<int>(h->orderType()))
                         : static_cast<int>(std::static_pointer_cast<JQUOrder>(confirmed)->type());
      if (*wire->type != type) why << "type " << type << " went as " << *wire->type << "; ";
    }
    // With the trigger line shown the order goes as a conditional order,
    // with the trigger price shown and the last second of the day shown.
    const bool conditionalWire = wire->command == 2241 || wire->command == 2242;
    if (conditionalShown && !conditionalWire)
      why << "a conditional order (触发价 " << triggerShown << ", 到期日 " << expiryShown << ") went as command "
          << wire->command << "; ";
    else if (!conditionalShown && conditionalWire)
      why << "an order shown without a trigger went as command " << wire->command << "; ";
    if (conditionalShown || (h && h->triggerOrder())) {
      if (modelFiveZero(triggerShown).value_or(0) != wire->triggerPrice)
        why << "触发价 " << triggerShown << " went as " << wire->triggerPrice << "; ";
      JQHKTDateFormatter formatter;
      formatter.setDateFormat("yyyy/MM/dd");
      if (formatter.stringFromDate(static_cast<int64_t>(wire->expiry)) != expiryShown)
        why << "到期日 " << expiryShown << " went as " << wire->expiry << "; ";
      else if (modelEndOfHongKongDay(expiryShown) != wire->expiry)
        why << "到期日 " << expiryShown << " went as " << wire->expiry << ", not the day's last second; ";
    }
    // The broker's answer, and what then stands where the user looks.
    if (answers_.empty()) {
      why << "no answer to the order; ";
    } else {
      const auto& info = answers_.back().second;
      const bool accepted = info.getInt64(kJQResponseResultCode).value_or(-1) == 0;
      ++(accepted ? tally_.accepted : tally_.refusedByBroker);
      const bool trigger = h && h->triggerOrder();
      if (accepted && !edit) {
        auto placed = info.getObject<JQOrder>(kJQKeyOrder);
        if (!placed) {
          why << "an accepted order came back without itself; ";
        } else if (!trigger) {
          if (auto gap = checkTodaysRow(placed->orderID(), code, direction, wire->price, wire->quantity)) why << *gap;
        }
      } else if (accepted && !trigger) {
        // A change: the broker keeps it, and today's orders show it.
        const auto kept = brokerOrder(wire->orderID);
        if (!kept || kept->second != wire->quantity || (confirmed->carriesPrice() && kept->first != wire->price))
          why << "the broker does not keep the change of " << wire->orderID << "; ";
        if (auto gap = checkTodaysRow(wire->orderID, code, direction, wire->price, wire->quantity)) why << *gap;
      } else if (!accepted && edit) {
        // A refused change: the order stands as it stood, and the change
        // comes back to the ticket for correction.
        const auto now = brokerOrder(wire->orderID);
        if (standingKnown && (!now || *now != standing))
          why << "a refused change of " << wire->orderID << " changed it; ";
        // An order deleted from the list meanwhile has no row to stand in.
        if (standingKnown && !trigger && !deletedAtBroker(wire->orderID))
          if (auto gap = checkTodaysRow(wire->orderID, code, direction, standing.first, standing.second)) why << *gap;
        const auto back = ticket_->order();
        if (back->orderID() != wire->orderID || back->quantity() != wire->quantity ||
            back->price().count() != shownPrice) {
          why << "a refused change of " << wire->orderID << " did not come back to the ticket; ";
        } else {
          ++tally_.restored;
          handedOver_ = shownPrice;
        }
      } else if (!accepted) {
        // A refused order comes back to the ticket as it went.
        const auto back = ticket_->order();
        if (!back->orderID().empty() || bareCode(back->code()) != code || back->quantity() != wire->quantity ||
            back->isSell() != (direction == "卖出") || back->price().count() != shownPrice) {
          why << "a refused order did not come back to the ticket (it holds " << orderCode() << " "
              << modelFiveZeroText(back->price().count()) << " x " << back->quantity() << "); ";
        } else {
          ++tally_.restored;
          handedOver_ = shownPrice;
        }
      }
    }
    dismissNotices();
    if (why.str().empty()) return std::nullopt;
    return why.str();
  }

  // Today's orders: the row of the order, as the list makes it.
  std::optional<std::string> checkTodaysRow(const std::string& orderID, const std::string& code,
                                            const std::string& direction, int64_t price, int64_t quantity) {
    list_->filterOrdersWithType(0);
    const auto& rows = list_->todayOrders();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i]->orderID() != orderID) continue;
      auto cell = std::dynamic_pointer_cast<JWOrderCell>(
          list_->cellForRowAtIndexPath(*list_->tableView(), {0, static_cast<int>(i)}));
      if (!cell) return "no row for order " + orderID + "; ";
      std::ostringstream why;
      if (bareCode(cell->codeLabel()->text()) != code)
        why << "today's row shows " << cell->codeLabel()->text() << " for " << code << "; ";
      if (cell->directionLabel()->text() != direction)
        why << "today's row shows " << cell->directionLabel()->text() << "; ";
      const auto rowPrice = modelFiveZero(cell->priceLabel()->text());
      if (rows[i]->carriesPrice() && (!rowPrice || *rowPrice != price))
        why << "today's row shows price " << cell->priceLabel()->text() << " for " << modelFiveZeroText(price) << "; ";
      std::string shown = cell->quantityLabel()->text();
      shown.erase(std::remove(shown.begin(), shown.end(), ','), shown.end());
      if (quantity < 999'999 && shown != std::to_string(quantity))
        why << "today's row shows quantity " << cell->quantityLabel()->text() << " for " << quantity << "; ";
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
      const auto far = brokerOrder(order->orderID());
      cell->onEdit();
      ++tally_.fromLists;
      uiAdvance(0.3);
      auto now = ticket_->order();
      if (!now || now->orderID() != order->orderID() || !now->directionLock())
        return "改单 of " + order->orderID() + " did not reach the ticket";
      if (far && now->carriesPrice() && now->price().count() != far->first)
        return "改单 of " + order->orderID() + " opened at " + modelFiveZeroText(now->price().count()) +
               "; the broker keeps " + modelFiveZeroText(far->first);
      handedOver_ = now->price().count();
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
      if (prompt() || order->triggerState() != 0) return std::nullopt;
      cell->onEditButton();
      ++tally_.fromLists;
      uiAdvance(0.3);
      auto now = ticket_->order();
      if (!now || now->orderID() != order->orderID()) return "the conditional order's edit did not reach the ticket";
      handedOver_ = now->price().count();
      return std::nullopt;
    }
    return cancelWith([&] { cell->onDeleteButton(); }, order->orderID());
  }

  // A cancel or delete: behind the prompt when the password is not known,
  // else its confirmation, which names the order the request carries.
  std::optional<std::string> cancelWith(const std::function<void()>& press, const std::string& orderID) {
    const std::size_t before = brokerRequestCount();
    const bool waiting = prompt() != nullptr;
    ++tally_.fromLists;
    press();
    uiAdvance(0.6);
    settle();
    if (brokerRequestCount() != before) return "a cancel went before it was confirmed";
    if (waiting || prompt()) {
      if (unlocked_) return "the password was asked for again";
      auto asked = newPrompt();
      if (!asked)
        return waiting ? std::nullopt : std::optional<std::string>("a cancel behind the prompt asked for nothing");
      ++tally_.prompts;
      kept_.push_back({false, nullptr, orderID, 0, asked});
      return std::nullopt;
    }
    auto alert = JWAlertView::currentAlertView();
    if (!alert) return "a cancel asked for no confirmation";
    if (!unlocked_) return "a cancel was confirmed without the password";
    return confirmCancel(alert, orderID);
  }

  // The notices an answer brings, up to the prompt or the confirmation of
  // another action that waited for the password: those are the user's to answer.
  void dismissNotices() {
    for (auto alert = JWAlertView::currentAlertView();
         alert && !prompt() && !std::dynamic_pointer_cast<JWAlertViewOrder>(alert);
         alert = JWAlertView::currentAlertView())
      dismissAlert();
  }

  std::optional<std::string> confirmCancel(const std::shared_ptr<JWAlertView>& alert, const std::string& orderID) {
    const auto confirmation = std::dynamic_pointer_cast<JWAlertViewOrder>(alert);
    const auto shown = confirmation ? confirmation->order() : nullptr;
    if (!shown || shown->orderID() != orderID) return "the cancel's confirmation shows another order";
    const std::size_t before = brokerRequestCount();
    press(*alert->buttons()[1]);
    uiAdvance(0.3);
    settle();
    if (brokerRequestCount() != before + 1)
      return "a confirmed cancel sent " + std::to_string(brokerRequestCount() - before) + " requests";
    const auto wire = lastWire();
    if (!wire || wire->orderID != orderID) return "the cancel of " + orderID + " went for another order";
    noteDelete(orderID);
    uiAdvance(0.3);
    dismissNotices();
    return std::nullopt;
  }

  // ---- conditional orders

  // A conditional order as the broker took it (placed, or last changed) and
  // what its matching should have made of it.
  struct Conditional {
    uint64_t id = 0;
    std::string code;
    bool sell = false;
    uint32_t trigger = 0, price = 0;  // thousandths
    uint64_t quantity = 0;
    uint64_t expiry = 0;
    uint32_t from = 0;   // the market's price when it was placed or changed
    int state = 0;       // 0 waiting, 1 fired (2 if its order was refused), 3 expired, 4 deleted
    int seen = -1;       // the state its row was last checked in
    std::string placed;  // the order it placed when it fired
  };

  // The trigger to type: a price as written, or "+n" / "-n" steps of the
  // stock's spread table from the price the broker last sent it.
  std::optional<std::string> triggerText(const std::string& given) const {
    if (given.empty() || (given[0] != '+' && given[0] != '-')) return given;
    const auto stock = ticket_->order()->stock();
    const auto* i = stock ? instrument(stock->code()) : nullptr;
    const auto last = i ? lastPushed_.find(i->code) : lastPushed_.end();
    if (!i || last == lastPushed_.end()) return std::nullopt;
    uint32_t price = last->second;
    for (int n = std::atoi(given.c_str() + 1); n > 0; --n) {
      if (given[0] == '+') {
        price += devbroker::SyntheticMarket::tickSize(*i, price);
      } else {
        const uint32_t down = devbroker::SyntheticMarket::tickSize(*i, price - 1);
        if (price <= down) break;
        price -= down;
      }
    }
    return modelFiveZeroText(int64_t{price} * 100);
  }

  // The expiry stepped on `days` days: the day column's next row tapped as
  // often, in the picker the expiry field brings. The field then shows the
  // day that many days after the one it showed (the last offered at most).
  std::optional<std::string> stepExpiry(int days) {
    auto* h = hk();
    auto* field = ticket_->textFieldWithTag(JWTradeFieldExpiry);
    if (!h || !field || !field->isEnabled() || h->triggerView().isHidden()) return std::nullopt;
    focus(JWTradeFieldExpiry);
    uiAdvance(0.5);
    const auto picker = h->keyboard()->datePickerView();
    if (!field->isEditing() || !picker || picker->subColumns().size() != 3)
      return "the expiry field brought no date picker";
    const auto before = modelEndOfHongKongDay(field->text());
    auto& day = *picker->subColumns()[2];
    const unsigned from = day.selectedRow(), rows = day.rowsCount();
    for (int n = 0; n < days; ++n) {
      const uikit::Point below{day.bounds().width() / 2, 3.5 * JWPickerViewColumn::kRowHeight};
      uikit::TouchDispatcher::instance().tap(day.convertPointToView(below, nullptr));
      uiAdvance(0.4);
    }
    const auto after = modelEndOfHongKongDay(field->text());
    ticket_->view()->endEditing(true);
    uiAdvance(0.3);
    const unsigned moved = std::min(from + static_cast<unsigned>(days), rows ? rows - 1 : 0) - from;
    if (!before || !after || *after != *before + uint64_t{moved} * 86400)
      return "the expiry stepped on " + std::to_string(moved) + " days shows \"" + field->text() + "\"";
    const auto order = std::dynamic_pointer_cast<JQHOrder>(ticket_->order());
    if (!order || !order->triggerExpired() || static_cast<uint64_t>(*order->triggerExpired()) != *after)
      return "the expiry field shows " + field->text() + ", a day the order does not end with";
    return std::nullopt;
  }

  // Any prompt answered with the password, and a change on the ticket left.
  std::optional<std::string> ready() {
    if (prompt())
      if (auto wrong = atThePrompt("right")) return wrong;
    for (int i = 0; i < 8 && JWAlertView::currentAlertView(); ++i) dismissAlert();
    if (ticket_->order()->directionLock()) {
      ticket_->handleCloseOrderLockButton();
      uiAdvance(0.1);
    }
    return std::nullopt;
  }

  // A send ("own": the side a change may go on), the password given when
  // it is asked for.
  std::optional<std::string> sendAnswered(const std::string& side) {
    if (prompt()) return std::nullopt;
    const bool sell = side == "sell" || (side == "own" && !ticket_->buyButton().isEnabled());
    if (auto wrong = send(sell)) return wrong;
    if (prompt()) return atThePrompt("right");
    return std::nullopt;
  }

  // The price the market stands at.
  uint32_t priceNow(const std::string& code) const {
    const auto* i = instrument(code);
    return i ? market_->priceOf(i->ID) : 0;
  }

  // A waiting conditional order: the n-th of them in the order they were
  // placed, counted round.
  const Conditional* waiting(std::size_t n) const {
    const auto count = static_cast<std::size_t>(
        std::count_if(conditionals_.begin(), conditionals_.end(), [](const Conditional& c) { return c.state == 0; }));
    if (count == 0) return nullptr;
    n %= count;
    for (const auto& c : conditionals_)
      if (c.state == 0 && n-- == 0) return &c;
    return nullptr;
  }

  // The market trades once and the broker matches; for a waiting order, it
  // trades that order's stock a step short of its trigger, at it, or a step
  // past it.
  std::optional<std::string> marketTrades(std::optional<std::size_t> which, bool across, bool past) {
    if (!hongKong_) return std::nullopt;
    const Conditional* c = which ? waiting(*which) : nullptr;
    if (const auto* i = c ? instrument(c->code) : nullptr) {
      const bool rising = c->trigger >= c->from;
      const uint32_t up = devbroker::SyntheticMarket::tickSize(*i, c->trigger);
      const uint32_t down = std::min(c->trigger - 1, devbroker::SyntheticMarket::tickSize(*i, c->trigger - 1));
      uint32_t to = c->trigger;
      if (!across)
        to = rising ? c->trigger - down : c->trigger + up;
      else if (past)
        to = rising ? c->trigger + up : c->trigger - down;
      market_->setNextPrice(i->ID, to);
      ++(across ? tally_.crossed : tally_.near);
    }
    tick();
    const auto at = static_cast<uint64_t>(market_->now());
    hk_->matchNow();
    settle();
    uiAdvance(0.1);
    brokerMatched(at);
    return std::nullopt;
  }

  // What the broker's matching at `now` makes of the waiting conditional
  // orders: one past its expiry expires; one whose stock now stands at or
  // beyond its trigger, seen from where the price stood when it was placed,
  // fires.
  void brokerMatched(uint64_t now) {
    for (auto& c : conditionals_) {
      if (c.state != 0) continue;
      if (c.expiry != 0 && now > c.expiry) {
        c.state = 3;
        continue;
      }
      const uint32_t price = priceNow(c.code);
      if (price == 0) continue;
      if (c.trigger >= c.from ? price >= c.trigger : price <= c.trigger) c.state = 1;
    }
  }

  // The broker's answer to the order request a confirmation sent: a placed
  // order is the user's; a conditional order placed or changed is followed.
  void noteOrderRequest(const Wire& wire) {
    if (!hongKong_) return;
    const auto log = hk_->orderLog();
    if (log.empty() || log.back().command != wire.command || log.back().result != 0) return;
    const uint64_t id = log.back().orderID;
    const auto* i = instrument(wire.code);
    if (wire.command == 2211) {
      placedByUser_.insert(std::to_string(id));
    } else if (wire.command == 2241 && i) {
      ++tally_.conditionalsPlaced;
      Conditional c;
      c.id = id;
      c.code = wire.code;
      c.sell = wire.sell.value_or(false);
      c.trigger = static_cast<uint32_t>(wire.triggerPrice / 100);
      c.price = static_cast<uint32_t>(wire.price / 100);
      c.quantity = static_cast<uint64_t>(wire.quantity);
      c.expiry = wire.expiry;
      c.from = priceNow(wire.code);
      conditionals_.push_back(std::move(c));
    } else if (wire.command == 2242) {
      for (auto& c : conditionals_) {
        if (c.id != id) continue;
        ++tally_.conditionalsChanged;
        c.trigger = static_cast<uint32_t>(wire.triggerPrice / 100);
        c.price = static_cast<uint32_t>(wire.price / 100);
        c.quantity = static_cast<uint64_t>(wire.quantity);
        c.expiry = wire.expiry;
        // Reached from where the price stands now; the change matches the account.
        c.from = priceNow(c.code);
        c.seen = -1;
      }
      brokerMatched(log.back().time);
    }
  }
  void noteDelete(const std::string& orderID) {
    if (!hongKong_) return;
    const auto log = hk_->orderLog();
    if (log.empty() || log.back().command != 2243 || log.back().result != 0) return;
    for (auto& c : conditionals_)
      if (std::to_string(c.id) == orderID && c.state != 4) {
        c.state = 4;
        ++tally_.conditionalsDeleted;
      }
  }

  // The conditional orders and today's orders as the client holds them,
  // against what the broker received and what its matching makes of it.
  std::optional<std::string> checkConditionals() {
    if (!hongKong_ || !user_ || !user_->hkAccount()) return std::nullopt;
    const auto account = user_->hkAccount();
    const auto held = account->triggers();
    const auto orders = account->orders();
    std::set<std::string> explained = placedByUser_;
    std::ostringstream why;
    static const char* const states[] = {"等待触发", "触发成功", "触发失败", "已过期", "已删除"};
    for (const auto& c : conditionals_)
      if (!c.placed.empty()) explained.insert(c.placed);
    for (auto& c : conditionals_) {
      const std::string id = std::to_string(c.id);
      std::shared_ptr<JQHOrder> mine;
      for (const auto& t : held)
        if (t && t->orderID() == id) mine = t;
      if (c.state == 4) {
        if (mine) why << "the deleted conditional order " << id << " is still listed; ";
        continue;
      }
      if (!mine) {
        why << "conditional order " << id << " is not in the conditional list; ";
        continue;
      }
      if (mine->triggerPrice().count() != int64_t{c.trigger} * 100 || mine->price().count() != int64_t{c.price} * 100 ||
          mine->quantity() != static_cast<int64_t>(c.quantity))
        why << "conditional order " << id << " holds " << modelFiveZeroText(mine->triggerPrice().count()) << " / "
            << modelFiveZeroText(mine->price().count()) << " x " << mine->quantity() << " where the broker took "
            << modelFiveZeroText(int64_t{c.trigger} * 100) << " / " << modelFiveZeroText(int64_t{c.price} * 100)
            << " x " << c.quantity << "; ";
      const int state = mine->triggerState();
      const bool fired = state == 1 || state == 2;
      if (c.state == 1 ? !fired : state != c.state)
        why << "conditional order " << id << " (" << c.code << " at " << modelFiveZeroText(int64_t{c.trigger} * 100)
            << ", placed at " << modelFiveZeroText(int64_t{c.from} * 100) << ", now "
            << modelFiveZeroText(int64_t{priceNow(c.code)} * 100) << ") is "
            << (state >= 0 && state <= 4 ? states[state] : "?") << " where it should be "
            << (c.state == 1 ? "fired" : states[c.state]) << "; ";
      if (state == 1 && c.placed.empty()) {
        // Its order, once: the one the conditional order names, as it was set.
        c.placed = std::to_string(mine->triggerOrderID());
        explained.insert(c.placed);
        if (auto gap = checkTodaysRow(c.placed, c.code, c.sell ? "卖出" : "买入", int64_t{c.price} * 100,
                                      static_cast<int64_t>(c.quantity)))
          why << "the order the conditional order " << id << " placed: " << *gap;
      }
      // The list's row says what the order came to.
      if (state != c.seen) {
        if (auto gap = checkConditionalRow(*mine, c)) why << *gap;
        c.seen = state;
        if (state == 1) ++tally_.conditionalsFired;
      }
    }
    for (const auto& o : orders)
      if (o && !explained.count(o->orderID()))
        why << "order " << o->orderID() << " (" << o->code() << " " << modelFiveZeroText(o->price().count()) << " x "
            << o->quantity() << ") was placed neither by the user nor by a conditional order that fired; ";
    if (why.str().empty()) return std::nullopt;
    return why.str();
  }

  // The conditional list's row of an order: its stock, trigger, price,
  // quantity and state.
  std::optional<std::string> checkConditionalRow(const JQHOrder& order, const Conditional& c) {
    if (!triggers_) return std::nullopt;
    triggers_->rebuildMatched();
    const auto rows = triggers_->matchedTriggers();
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (!rows[r] || rows[r]->orderID() != order.orderID()) continue;
      auto cell = std::dynamic_pointer_cast<JWTriggerCell>(
          triggers_->cellForRowAtIndexPath(*triggers_->tableView(), {0, static_cast<int>(r)}));
      if (!cell) return "no conditional row for " + order.orderID() + "; ";
      static const char* const shown[] = {"等待触发", "触发成功", "触发失败", "已过期", "已删除"};
      const int state = order.triggerState();
      const std::string status = state >= 0 && state <= 4 ? shown[state] : "";
      if (bareCode(cell->codeLabel()->text()) != c.code ||
          modelFiveZero(cell->triggerPriceLabel()->text()) != int64_t{c.trigger} * 100 ||
          modelFiveZero(cell->priceLabel()->text()) != int64_t{c.price} * 100 ||
          cell->quantityLabel()->text() != std::to_string(c.quantity) || cell->statusLabel()->text() != status)
        return "the conditional row of " + order.orderID() + " shows " + cell->codeLabel()->text() + " " +
               cell->triggerPriceLabel()->text() + " " + cell->priceLabel()->text() + " x " +
               cell->quantityLabel()->text() + " " + cell->statusLabel()->text() + "; ";
      return std::nullopt;
    }
    return "conditional order " + order.orderID() + " has no row in the conditional list; ";
  }

  // ---- sequences

  // What a step changed, to tell the steps that did nothing.
  std::string fingerprint() const {
    auto o = ticket_->order();
    std::ostringstream f;
    f << o.get() << '|' << ticket_->textFieldWithTag(JWTicketFieldCode)->text() << '|'
      << ticket_->textFieldWithTag(JWTicketFieldPrice)->text() << '|'
      << ticket_->textFieldWithTag(JWTicketFieldQuantity)->text() << '|' << o->typeText().value_or("") << '|'
      << ticket_->symbolsView().isHidden() << '|' << brokerRequestCount() << '|' << market_->steps() << '|'
      << (JWAlertView::currentAlertView() ? JWAlertView::currentAlertView()->title() : "") << '|' << kept_.size() << '|'
      << trade_->tradePasswordRequests().size() << '|' << o->side();
    if (dynamic_cast<const JQHOrder*>(o.get()))
      f << '|' << ticket_->textFieldWithTag(JWTradeFieldTriggerPrice)->text() << '|'
        << ticket_->textFieldWithTag(JWTradeFieldExpiry)->text();
    for (const auto& c : conditionals_) f << '|' << c.state;
    return f.str();
  }

  // A row of today's orders that can be changed (or cancelled).
  bool todaysRow(std::size_t row, bool edit) const {
    list_->filterOrdersWithType(0);
    const auto& rows = list_->todayOrders();
    return row < rows.size() && rows[row] && (rows[row]->editable() || (!edit && rows[row]->removable()));
  }
  // The n-th row of the conditional list, counted round: of the rows that
  // can be changed, or of all.
  std::optional<std::size_t> conditionalRowRound(std::size_t n, bool edit) const {
    if (!triggers_) return std::nullopt;
    triggers_->rebuildMatched();
    const auto all = triggers_->matchedTriggers();
    std::vector<std::size_t> rows;
    for (std::size_t r = 0; r < all.size(); ++r)
      if (all[r] && (!edit || all[r]->triggerState() == 0)) rows.push_back(r);
    if (rows.empty()) return std::nullopt;
    return rows[n % rows.size()];
  }
  bool conditionalRow(std::size_t row, bool edit) const {
    if (!triggers_) return false;
    triggers_->rebuildMatched();
    const auto all = triggers_->matchedTriggers();
    return row < all.size() && (!edit || all[row]->triggerState() == 0);
  }

  // Whether a step can do anything in the state it finds: behind the
  // password prompt only the prompt, the sends and the lists' cancels reach
  // anything; a change, cancel or sell needs its row; a level, a step or a
  // maximum needs the stock, price or quantity it acts on.
  bool canAct(const std::string& step) const {
    const auto w = words(step);
    if (w.empty()) return false;
    const std::string& verb = w[0];
    auto n = [&](std::size_t i) { return i < w.size() ? static_cast<std::size_t>(std::atoi(w[i].c_str())) : 0; };
    const auto order = ticket_->order();
    const bool asked = prompt() != nullptr;
    if (verb == "start" || verb == "tick" || verb == "ready" || verb == "trade") return true;
    if (verb == "near" || verb == "cross") return true;
    if (verb == "cdelete") return conditionalRowRound(n(1), false).has_value();
    if (verb == "pw") return asked;
    // The program forgets the password after an hour, the prompt up or not.
    if (verb == "away") return true;
    if (verb == "send")
      return (w.size() > 1 && w[1] == "sell" ? ticket_->sellButton() : ticket_->buyButton()).isEnabled();
    if (verb == "cancel") return todaysRow(n(1), false);
    if (verb == "tdelete") return conditionalRow(n(1), false);
    if (asked) return false;
    if (verb == "csend")
      return w.size() > 1 && w[1] == "own"
                 ? ticket_->buyButton().isEnabled() || ticket_->sellButton().isEnabled()
                 : (w.size() > 1 && w[1] == "sell" ? ticket_->sellButton() : ticket_->buyButton()).isEnabled();
    if (verb == "expiry")
      return hk() && !hk()->triggerView().isHidden() && ticket_->textFieldWithTag(JWTradeFieldExpiry)->isEnabled();
    if (verb == "edit") return todaysRow(n(1), true);
    if (verb == "tedit") return conditionalRow(n(1), true);
    if (verb == "cedit") return conditionalRowRound(n(1), true).has_value();
    if (verb == "sellpos") return hongKong_ && n(1) < user_->hkAccount()->positions().size();
    if (verb == "level") return hk() && order->stock();
    if (verb == "pstep")
      // Shown, the +/- take a tap even on an order that goes without a price.
      return !ticket_->priceAddButton().isHidden() &&
             (w.size() > 1 && w[1] == "up" ? true : order->price().isPositive());
    if (verb == "qstep")
      return !ticket_->quantAddButton().isHidden() && (order->stock() || (w.size() > 1 && w[1] == "up"));
    if (verb == "max") return (w.size() > 1 && w[1] == "buy" ? ticketForm().maxBuy() : ticketForm().maxSell()) != 0;
    if (verb == "type") return ticket_->orderTypeButton().isEnabled();
    if (verb == "price" || verb == "qty" || verb == "trigger") {
      const int tag = verb == "price" ? int{JWTicketFieldPrice}
                      : verb == "qty" ? int{JWTicketFieldQuantity}
                                      : int{JWTradeFieldTriggerPrice};
      const auto* field = ticket_->textFieldWithTag(tag);
      // A trigger some steps from the quote needs the quote.
      if (verb == "trigger" && w.size() > 2 && !triggerText(w[2])) return false;
      return field && field->isEnabled() && (verb != "price" || order->carriesPrice());
    }
    return true;
  }

  // A step that acts in the state the ticket is in, drawn with the seed's
  // own numbers: at the prompt an answer, another send or a cancel; else a
  // working order changed or cancelled, a position sold, a level tapped, the
  // price stepped, an order sent, a stock chosen, or the market moving on.
  std::string replacement(std::mt19937_64& random) const {
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::vector<std::string> can;
    if (prompt()) {
      can = {"pw right", "pw wrong", "pw cancel", "send buy", "send sell", "cancel 0", "cancel 1", "cancel 2"};
    } else {
      for (int r = 0; r < 3; ++r)
        for (const char* what : {"edit ", "cancel "}) can.push_back(what + std::to_string(r));
      for (int r = 0; r < 2; ++r) can.push_back("sellpos " + std::to_string(r));
      can.push_back(std::string("level ") + (pick(2) ? "bid " : "ask ") + std::to_string(pick(3)) +
                    (pick(2) ? " price" : " title"));
      for (const char* s : {"pstep down", "send buy", "send sell", "max sell", "max buy"}) can.push_back(s);
      const std::string c = hongKong_ ? kHKCodes[pick(3)] : kUSCodes[pick(2)];
      can.push_back("search " + c.substr(0, c.size() - 1) + " " + c);
    }
    can.erase(std::remove_if(can.begin(), can.end(), [&](const std::string& c) { return !canAct(c); }), can.end());
    return can.empty() ? std::string("tick") : can[pick(can.size())];
  }

  // Runs the steps. With `replacing`, a step that cannot act in the state it
  // finds is replaced by one that can (the sweep's seeds); `ran` receives the
  // steps as they ran, which replay the same way without it.
  std::optional<Failure> run(const std::vector<std::string>& given, bool hongKong, std::mt19937_64* replacing = nullptr,
                             std::vector<std::string>* ran = nullptr) {
    std::vector<std::string> steps = given;
    if (ran) ran->clear();
    const bool locked = !steps.empty() && steps[0] == "start locked";
    startWorld(hongKong, !locked);
    if (HasFatalFailure() || !ticket_) return Failure{0, "no world to run in"};
    static const bool trace = std::getenv("QUELMO_TICKET_TRACE") != nullptr;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      if (replacing && i > 0 && !canAct(steps[i])) {
        ++tally_.replaced[words(steps[i]).empty() ? "" : words(steps[i])[0]];
        steps[i] = replacement(*replacing);
      }
      if (ran) ran->push_back(steps[i]);
      const std::string verb = words(steps[i]).empty() ? "" : words(steps[i])[0];
      const std::string before = fingerprint();
      handedOver_.reset();
      if (auto wrong = act(steps[i])) return Failure{i, *wrong};
      settle();
      if (verb != "start") {
        auto& count = tally_.steps[verb];
        ++(fingerprint() == before ? count.second : count.first);
      }
      if (trace) {
        auto o = ticket_->order();
        std::fprintf(stderr, "ticket step: %-28s -> %s %s price %s qty %lld%s%s%s\n", steps[i].c_str(),
                     o->stock() ? o->stock()->code().c_str() : ("(" + o->code() + ")").c_str(),
                     o->typeText().value_or("").c_str(), ticket_->textFieldWithTag(JWTicketFieldPrice)->text().c_str(),
                     static_cast<long long>(o->quantity()), ticket_->buyButton().isEnabled() ? " sendable" : "",
                     o->directionLock() ? " locked" : "", prompt() ? " (password asked)" : "");
      }
      if (auto wrong = checkStep()) return Failure{i, *wrong};
    }
    return std::nullopt;
  }

  // The shortest sequence found that still fails: steps taken out one at a
  // time while the failure stays, within a bound of replays. The first step
  // (whether the password is known) stays.
  std::vector<std::string> shrink(std::vector<std::string> steps, bool hongKong, Failure& failure) {
    steps.resize(failure.step + 1);
    const Tally tally = tally_;
    int replays = 0;
    for (bool smaller = true; smaller && replays < 40;) {
      smaller = false;
      for (std::size_t i = steps.size(); i-- > 1 && replays < 40;) {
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
    tally_ = tally;
    return steps;
  }

  void runSeeds(bool hongKong) {
    const char* market = hongKong ? "Hong Kong" : "US";
    const std::string filter = std::string("--gtest_filter=TicketModelTest.") +
                               (hongKong ? "HongKongSequencesHoldTheInvariants" : "UsSequencesHoldTheInvariants");
    const std::string stepsVariable = hongKong ? "QUELMO_TICKET_HK_STEPS" : "QUELMO_TICKET_US_STEPS";
    // One sequence of one's own, steps split by ";".
    if (const char* own = std::getenv(stepsVariable.c_str())) {
      std::vector<std::string> steps;
      std::istringstream in(own);
      for (std::string step; std::getline(in, step, ';');) steps.push_back(step);
      if (auto failure = run(steps, hongKong))
        ADD_FAILURE() << "step " << failure->step << " (" << steps[failure->step] << "): " << failure->what;
      printTally(market, 1, steps.size());
      return;
    }
    const char* count = std::getenv("QUELMO_TICKET_SEEDS");
    const char* first = std::getenv("QUELMO_TICKET_FIRST_SEED");
    const uint64_t seeds = count ? std::strtoull(count, nullptr, 10) : kDefaultSeeds;
    const uint64_t start = first ? std::strtoull(first, nullptr, 10) : 1;
    const auto began = std::chrono::steady_clock::now();
    std::size_t steps = 0;
    for (uint64_t seed = start; seed < start + seeds; ++seed) {
      std::mt19937_64 replacing(seed * 40503u + (hongKong ? 3 : 4));
      std::vector<std::string> sequence;
      auto failure = run(generate(seed, hongKong), hongKong, &replacing, &sequence);
      steps += sequence.size();
      if (std::getenv("QUELMO_TICKET_TRACE"))
        std::fprintf(stderr, "ticket seed %llu: %d confirmed, %d accepted, %d from the lists, %zu requests\n",
                     static_cast<unsigned long long>(seed), tally_.confirmed, tally_.accepted, tally_.fromLists,
                     brokerRequestCount());
      if (failure) {
        const std::size_t at = failure->step;
        const std::string what = failure->what;
        if (at >= sequence.size()) {
          // The world itself did not start: no step to replay.
          ADD_FAILURE() << market << " seed " << seed << ": " << what;
          return;
        }
        auto shortest = shrink(sequence, hongKong, *failure);
        ADD_FAILURE() << market << " seed " << seed << " fails at step " << at << " (" << sequence[at] << "): " << what
                      << "\nreplay: QUELMO_TICKET_FIRST_SEED=" << seed << " QUELMO_TICKET_SEEDS=1 " << modelExecutable()
                      << " " << filter << "\nshortest sequence, to keep as a table case (step " << failure->step << ": "
                      << failure->what << "):\n"
                      << joined(shortest) << "replay it: " << stepsVariable << "='" << replayText(shortest) << "' "
                      << modelExecutable() << " " << filter;
        return;
      }
    }
    printTally(market, seeds, steps);
    std::printf("%s: %.1f s\n", market,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    std::fflush(stdout);
  }

  void printTally(const char* market, uint64_t seeds, std::size_t steps) const {
    std::printf(
        "%s: %llu seeds, %zu steps; %d orders confirmed: %d accepted, %d refused by the broker (%d back on the "
        "ticket); %d refused by the ticket; %d changes and cancels from the lists; password: %d prompts, %d wrong, "
        "%d cancelled; level taps: %d with the price open, %d closed\n",
        market, static_cast<unsigned long long>(seeds), steps, tally_.confirmed, tally_.accepted,
        tally_.refusedByBroker, tally_.restored, tally_.refusedByTicket, tally_.fromLists, tally_.prompts,
        tally_.wrongPasswords, tally_.cancelledPrompts, tally_.levelTapsOpen, tally_.levelTapsClosed);
    if (tally_.conditionalsPlaced)
      std::printf(
          "%s: conditional orders: %d placed, %d changed, %d deleted, %d fired; the market traded %d times a step "
          "short of a trigger and %d times at or past one\n",
          market, tally_.conditionalsPlaced, tally_.conditionalsChanged, tally_.conditionalsDeleted,
          tally_.conditionalsFired, tally_.near, tally_.crossed);
    std::string idle;
    for (const auto& [verb, count] : tally_.steps)
      idle += " " + verb + " " + std::to_string(count.second) + "/" + std::to_string(count.first + count.second);
    std::printf("%s: steps that did nothing, of each kind:%s\n", market, idle.c_str());
    std::string replaced;
    for (const auto& [verb, count] : tally_.replaced) replaced += " " + verb + " " + std::to_string(count);
    std::printf("%s: steps that could not act and were replaced:%s\n", market, replaced.c_str());
    std::fflush(stdout);
  }

  // The default run stays within about a minute of CPU a market under the
  // sanitizers; the variable runs as many as wanted.
#if defined(__SANITIZE_THREAD__)
  static constexpr uint64_t kDefaultSeeds = 2;
#else
  static constexpr uint64_t kDefaultSeeds = 40;
#endif

  // An action waiting for the password: a send of an order, or a cancel or
  // delete of the order with the ID.
  struct Kept {
    bool send = false;
    std::shared_ptr<JQOrder> order;
    std::string orderID;
    int64_t given = 0;                    // the price the ticket showed for the send
    std::shared_ptr<JWAlertView> prompt;  // the prompt that asked for it
    bool sell = false;                    // the side pressed last
  };

  std::optional<tickettest::ShownTips> tips_{std::in_place};
  std::optional<uikit::HostWidget> host_;
  std::shared_ptr<JQUserData> user_;
  bool hongKong_ = true;
  bool unlocked_ = true;
  std::shared_ptr<JWTicketController> ticket_;
  std::shared_ptr<ModelRoot> root_;
  std::shared_ptr<JWOrderController> list_;
  std::shared_ptr<JWTriggersController> triggers_;
  std::vector<platform::ObserverToken> tokens_;
  std::vector<std::pair<std::string, platform::Dictionary>> answers_;
  int tradePings_ = 0, tradePongs_ = 0, quotePings_ = 0, quotePongs_ = 0;
  // What the broker sent each stock: its last price, every price, its book.
  std::map<std::string, uint32_t> lastPushed_;
  std::map<std::string, std::set<uint32_t>> pushedPrices_;
  std::map<std::string, Book> books_;
  Epoch epoch_;
  // The price of an order the step handed to the ticket.
  std::optional<int64_t> handedOver_;
  // What the last move of the market found amiss with the ticket's stock.
  std::string quoteGap_;
  std::vector<Kept> kept_;
  // The conditional orders the broker took, and the orders the user placed.
  std::vector<Conditional> conditionals_;
  std::set<std::string> placedByUser_;
  // What the sequences came to, for the summary lines.
  struct Tally {
    int confirmed = 0, accepted = 0, refusedByBroker = 0, restored = 0, refusedByTicket = 0, fromLists = 0;
    int prompts = 0, wrongPasswords = 0, cancelledPrompts = 0, levelTapsOpen = 0, levelTapsClosed = 0;
    int conditionalsPlaced = 0, conditionalsChanged = 0, conditionalsDeleted = 0, conditionalsFired = 0;
    int near = 0, crossed = 0;
    std::map<std::string, std::pair<int, int>> steps;  // acted, did nothing
    std::map<std::string, int> replaced;               // could not act, replaced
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
       {"start unlocked", "code desktop 02800", "type 2", "level ask 0 price", "send buy"}},
      {"the maximum to sell is that of the stock chosen before",
       true,
       {"start unlocked", "search 0000 00005", "tick", "send buy", "search 0070 00700", "search 0000 00005", "max sell",
        "send sell"}},
      {"the maximum to sell is that of the stock chosen before (US)",
       false,
       {"start unlocked", "search AAP AAPL", "tick", "send buy", "search MSF MSFT", "search AAP AAPL", "max sell",
        "send sell"}},
      {"an auction order's price line keeps the stock before",
       true,
       {"start unlocked", "type 2", "search 0070 00700", "tick", "search 0000 00005", "tick", "send buy"}},
      {"a market order's steps move a hidden price, which the confirmation prices",
       false,
       {"start unlocked", "search AAP AAPL", "tick", "type 0", "pstep up", "send buy"}},
      {"another stock keeps the price of the stock before while it has no quote yet (US)",
       false,
       {"start unlocked", "search MSF MSFT", "tick", "search AAP AAPL", "send buy"}},
      {"an order the broker refuses does not come back to the ticket",
       true,
       {"start unlocked", "search 0000 00005", "tick", "qty keypad 150", "send buy"}},
      {"the same order pressed again at the password prompt is confirmed twice, the second going nowhere",
       true,
       {"start locked", "search 0280 02800", "tick", "send buy", "send buy", "send sell", "pw right"}},
      {"the same order pressed again at the password prompt, among cancels, is confirmed twice (US)",
       false,
       {"start locked", "search AAP AAPL", "tick", "send buy", "cancel 0", "send sell", "cancel 1", "edit 0",
        "send buy", "cancel 0", "pw right"}},
      {"a level tapped before its book came takes the price away",
       true,
       {"start unlocked", "search 0000 00005", "tick", "qty ime 150", "level bid 1 price"}},
      {"a change accepted, then a change refused",
       true,
       {"start unlocked", "search 0070 00700", "tick", "price keypad 379.8", "send buy", "edit 0", "price keypad 379.6",
        "send buy", "edit 0", "price keypad 381.1", "send buy"}},
      {"the program forgetting the trade password releases nothing waiting at the prompt",
       true,
       {"start locked", "search 0070 00700", "tick", "send buy", "away", "pw right"}},
      {"a send and a cancel both waiting for the password both run after it",
       true,
       {"start unlocked", "search 0070 00700", "tick", "price keypad 379.8", "send buy", "away", "search 0070 00700",
        "tick", "price keypad 379.6", "send buy", "cancel 0", "pw right"}},
      {"a second 改单 of a stock on the ticket leaves its book and price without quotes",
       true,
       {"start unlocked", "search 0280 02800", "tick", "pstep down", "send buy", "edit 0", "search 0280 02800", "tick",
        "edit 0", "tick", "level bid 0 price"}},
      {"a change refused after its order was cancelled and deleted from the list",
       true,
       {"start locked", "search 0280 02800", "tick", "pstep down", "send buy", "pw right", "edit 0", "cancel 0",
        "cancel 0", "send buy"}},
      {"an order the ticket cannot send, pressed while two cancels wait for the password",
       true,
       {"start locked", "search 0280 02800", "tick", "send buy", "pw right", "search 0280 02800", "pstep down",
        "send buy", "price keypad 60.5", "qty keypad 1000", "away", "cancel 0", "cancel 0", "pw wrong", "send buy",
        "pw cancel"}},
      {"a stock chosen from the recent list keeps the price typed before it",
       true,
       {"start locked", "search 0000 00005", "price desktop 60.5", "send buy", "pw right", "price desktop 380",
        "recent 0"}},
      {"a change's ticket holds a copy of the stock, and the stock chosen after it misses the quotes the copy took",
       true,
       {"start unlocked", "search 0000 00005", "price ime 25", "send buy", "edit 0", "pw right", "search 0000 00005",
        "tick", "recent 0", "search 0000 00005"}},
      {"a change's ticket holds a copy of the stock, and the stock chosen after it misses the quotes the copy took "
       "(US)",
       false,
       {"start locked", "search MSF MSFT", "tick", "type 1", "pw cancel", "tick", "send buy", "pw right",
        "search MSF MSFT", "send buy", "edit 1", "tick", "send buy", "search MSF MSFT"}},
      {"the password given wrong, cancelled, asked again and given right",
       false,
       {"start locked", "search AAP AAPL", "tick", "send buy", "pw wrong", "pw cancel", "send sell", "pw wrong",
        "pw right"}},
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
