#pragma once

// What one market's order ticket has of its own, beside the ticket screen
// both markets share (JWTicketController):
// - JWTicketRules, plain data: the texts and sizes the market names
//   differently, the user's recent stocks and the account it trades on;
// - JWTicketMarket, what the market does differently: its input view, its
//   type list, its own views on the form and how they follow the order.
// The Hong Kong market is JWTradeController, the US one JWUTradeController
// (JWTicketController::make makes the ticket of either). Main thread only.

#include <memory>
#include <optional>

#include "engine/core/JQAppData.h"
#include "engine/core/JQUserData.h"
#include "ui/uikit/Geometry.h"

class JWTicketController;
class JWTicketKeyboard;
class JWTypeListView;
class JQSubAccount;

namespace uikit {
class TextField;
class View;
}  // namespace uikit

struct JWTicketRules {
  const char* title;
  // "港股-" or "美股-", before the order's type text.
  const char* typeTitlePrefix;
  // Points of the type list that show above the form when it is revealed.
  double typeListHeight;
  // The user's key of the market's recent stocks (JQUserData::kHKHistoryStocksKey).
  const char* historyKey;
  // The user's recent stocks of the market, under historyKey.
  const std::optional<JQAppData::Stocks>& (JQUserData::*historyStocks)() const;
  // The user's account the ticket always trades on once loaded; null: the
  // account it was made with or given.
  const std::shared_ptr<JQSubAccount>& (JQUserData::*ownAccount)() const;
};

class JWTicketMarket {
 public:
  explicit JWTicketMarket(const JWTicketRules& rules) : rules_(rules) {}
  virtual ~JWTicketMarket() = default;
  JWTicketMarket(const JWTicketMarket&) = delete;
  JWTicketMarket& operator=(const JWTicketMarket&) = delete;

  const JWTicketRules& rules() const { return rules_; }

  // The ticket this market belongs to, which owns it; told once, as the
  // ticket is made.
  void attach(JWTicketController& ticket) { ticket_ = &ticket; }
  JWTicketController& ticket() const { return *ticket_; }

  // The input view, its keys and presets told to the ticket.
  virtual std::unique_ptr<JWTicketKeyboard> makeKeyboard(const uikit::Rect& frame) = 0;
  // The type list, on the scroll view above the form.
  virtual std::shared_ptr<JWTypeListView> makeTypeList() = 0;
  // Views of the market's own on the form and on the stock line.
  virtual void buildViews(uikit::View& form) = 0;
  // After the ticket's view loaded and its form started.
  virtual void loaded() {}
  virtual void appeared() = 0;
  // The order's type, whose change lays the form out again.
  virtual int orderType() const = 0;
  virtual void layoutForType() = 0;
  // The market's part of a redraw, after the shared part: its steps, its
  // fields and the price line.
  virtual void refresh() = 0;
  // What a field beginning to edit does besides the shared steps; the form
  // scrolls to `offset` unless the type list is revealed.
  virtual void fieldBeganEditing(uikit::TextField& /*field*/, double& /*offset*/) {}
  // Whether a field may take the focus a change of stock asks for now.
  virtual bool focusAllowed(int /*tag*/) { return true; }

 private:
  JWTicketRules rules_;
  JWTicketController* ticket_ = nullptr;
};
