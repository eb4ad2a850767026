#pragma once

// What an order ticket does with its order, apart from its views, whatever
// the market: the texts of its fields and the one rule per kind of field that
// every key, keystroke, input-method text and paste passes (a refused key is
// told, and the field refuses on until the user takes it back, so the
// characters around it never join into a number nobody typed), the keys of the
// input view, the steps, the maximum quantities, the first price put into a
// new order, the code search with its numbered answers, the drop-down list's
// state, and the road of an order through the trade-password gate to the
// trade manager. Each market's form (JWTradeForm, JWUTradeForm) adds only
// what its market makes different: order types, steps, limits and the wire.
//
// It observes "order.*" and "subAccount.*" on itself, so the observations
// follow a new order or account. Main thread only, except the code search,
// which runs on the global pool and answers on the main queue. Prices are
// five-zero fixed point (a price in thousandths times 100).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/JQAppData.h"
#include "engine/core/JQPriceUnits.h"
#include "platform/NotificationCenter.h"
#include "platform/Observable.h"
#include "platform/ObserverToken.h"
#include "ui/trade/JWTradeFieldRule.h"

class JQOrder;
class JQStock;
class JQSubAccount;
class JQTradeManager;
class JQTradePasswordGate;
class JQUserData;

// The tags of a ticket's fields, which its input view reads to choose a page.
enum JWTicketFieldTag : int { JWTicketFieldCode = 0, JWTicketFieldPrice = 1, JWTicketFieldQuantity = 2 };

class JWTicketForm : public platform::Observable {
 public:
  // The form's own keys: each holds an observable, so paths go on into the
  // order's and the account's keys.
  static constexpr const char* kOrderKey = "order";
  static constexpr const char* kSubAccountKey = "subAccount";

  using Stocks = JQAppData::Stocks;
  // What the form reaches outside itself, handed in so that nothing of the
  // running program is reached behind the form's back.
  struct Services {
    // The code search; called on a pool thread.
    std::function<std::optional<Stocks>(const std::string& pattern)> search;
    // Runs the search off the main thread.
    std::function<void(std::function<void()>)> runInBackground;
    // The manager that sends the orders of an account.
    std::function<std::shared_ptr<JQTradeManager>(const std::shared_ptr<JQSubAccount>&)> tradeManager;
    // The logged-in user.
    std::function<std::shared_ptr<JQUserData>()> user;
    // The trade-password gate every order passes; none: a prompt of the
    // form's own for the user above.
    std::shared_ptr<JQTradePasswordGate> passwordGate;
    // Whether an order is confirmed before it goes (kJWFirmOrder).
    std::function<bool()> confirmsOrders;
    // The end of the current Hong Kong day, as Unix seconds, for a new
    // conditional order's expiry (Hong Kong only).
    std::function<std::optional<double>()> endOfToday;
  };
  // The services of the running program for the market's stocks.
  static Services defaultServices(int marketType);

  // What the screen shows in answer to a send.
  // Unsendable: the trade manager's wire cannot carry the order as it stands
  // (refusalText() tells why); nothing goes to the password gate.
  enum class SendRefusal { None, BelowFilledQuantity, NoTriggerPrice, Unsendable };
  const std::string& refusalText() const { return refusalText_; }

  ~JWTicketForm() override;
  JWTicketForm(const JWTicketForm&) = delete;
  JWTicketForm& operator=(const JWTicketForm&) = delete;

  // Registers the observations; each reaction runs once at once.
  void start();

  const std::shared_ptr<JQOrder>& anyOrder() const { return order_; }
  // An order handed to the ticket; one of the other market is not taken,
  // and a new order starts instead.
  void takeOrder(std::shared_ptr<JQOrder> order);
  const std::shared_ptr<JQSubAccount>& subAccount() const { return subAccount_; }
  // The gate this form's orders pass from now on.
  const std::shared_ptr<JQTradePasswordGate>& passwordGate() const { return services_.passwordGate; }
  void setPasswordGate(std::shared_ptr<JQTradePasswordGate> gate);
  void setSubAccount(std::shared_ptr<JQSubAccount> subAccount);
  // A new order of the type of the present one.
  void resetOrder();

  // Field texts as shown.
  const std::string& codeText() const { return codeText_; }
  const std::string& priceText() const { return priceText_; }
  const std::string& quantityText() const { return quantityText_; }
  std::string maxBuyText() const;
  std::string maxSellText() const;
  uint64_t maxBuy() const { return maxBuy_; }
  uint64_t maxSell() const { return maxSell_; }
  std::size_t todayOrderCount() const { return todayOrderCount_; }
  bool buyEnabled() const { return buyEnabled_; }
  bool sellEnabled() const { return sellEnabled_; }
  bool starterPrice() const { return starterPrice_; }

  // The drop-down list of the code field.
  const Stocks& matchedStocks() const { return matchedStocks_; }
  // Whether the answer of the last code search is still to come.
  bool searchPending() const { return lastSearch_ == searchNumber_ && answeredSearch_ < lastSearch_; }
  bool symbolsListShown() const { return symbolsListShown_; }
  void setSymbolsListShown(bool shown) { symbolsListShown_ = shown; }
  void hideSymbolsList() { symbolsListShown_ = false; }

  // A key of the input view on the field with `tag` (title empty for none).
  void onKeyBoardTouched(int tag, const std::string& title, int index);
  // Characters typed on a desktop keyboard, committed by an input method or
  // pasted, in place of [location, location + length) of the field's text:
  // the field takes the whole result when its rule does, else nothing
  // changes. Whether the field took it.
  bool replaceText(int tag, std::size_t location, std::size_t length, const std::string& replacement);
  // Whether replaceText would take it: text an input method is still
  // composing shows only when it would.
  bool wouldTake(int tag, std::size_t location, std::size_t length, const std::string& replacement);
  // A field holds a refused key (a paste refused whole is only told): it
  // takes no more characters until the user takes the refusal back with a
  // delete (at the caret it leaves what the field shows; a selected text
  // goes, as the refused key would have replaced it) or clears the field,
  // or the field is given another value (a step, a preset, a new stock or
  // order). No order goes meanwhile.
  bool refusing(int tag) const { return refusals_.count(tag) > 0; }
  bool anyRefusing() const { return !refusals_.empty(); }
  // The code field stopped editing: a chosen stock's code shows whole again
  // ("00700.HK"), as it did before the field took the keys.
  void codeFieldDidEndEditing();
  // The step buttons.
  void stepPrice(bool increase);
  void stepQuantity(bool increase);
  // The maximum buttons.
  void takeMaxBuy();
  void takeMaxSell();
  // A preset quantity touched.
  void selectPresetQuantity(uint64_t quantity);
  // A stock chosen from the drop-down list.
  void chooseStock(const std::shared_ptr<JQStock>& stock);

  // The buy or the sell button. `confirm` shows the confirmation with the
  // action that sends; it is asked only when orders are confirmed, and only
  // while the form exists. The gate's kept action holds the form weakly.
  using AnyConfirmation = std::function<void(const std::shared_ptr<JQOrder>& order, std::function<void()> send)>;
  SendRefusal sendAny(bool sell, AnyConfirmation confirm);

  // Told after every reaction, for the screen to redraw.
  void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
  // Told after an order went to the trade manager.
  void setOnSent(std::function<void()> onSent) { onSent_ = std::move(onSent); }
  // Told when an order the user confirmed could not go (the trade connection
  // is down, say); the form keeps the order as it was.
  void setOnNotSent(std::function<void(const std::string& why)> onNotSent) { onNotSent_ = std::move(onNotSent); }
  // Told when an order or a modification the form sent came back refused and
  // is in the form again for correction.
  void setOnRejectedEditRestored(std::function<void()> onRestored) { onRestored_ = std::move(onRestored); }
  // Told when a stock change wants a field to take the focus.
  void setOnFocusRequest(std::function<void(int tag)> onFocus) { onFocus_ = std::move(onFocus); }
  // Told of every refused key, typed or pasted, for the screen to show where.
  void setOnRefused(std::function<void(int tag)> onRefused) { onRefused_ = std::move(onRefused); }

  bool keyHoldsObservable(std::string_view key) const override;
  std::shared_ptr<platform::Observable> observableForKey(std::string_view key) const override;

 protected:
  explicit JWTicketForm(Services services);

  void setAnyOrder(std::shared_ptr<JQOrder> order);

  // --- what a market makes different ---
  // The key path of the order's type.
  virtual std::string typeKeyPath() const = 0;
  // Registers the market's own observations, after the live price's.
  virtual void registerMarketObservations() {}
  // Whether the order is of this form's market.
  virtual bool ownsKindOf(const JQOrder& order) const = 0;
  // A new order following `previous` (none at first).
  virtual std::shared_ptr<JQOrder> makeOrder(const JQOrder* previous) const = 0;
  // Whether the order goes without a price (auction, market).
  virtual bool priceless() const = 0;
  // An order that goes without a price holds none: no hidden price is
  // stepped, confirmed or counted into a maximum.
  virtual void onOrderType();
  // Whether the maximum to buy is counted for the order as it stands.
  virtual bool maxBuyKnown() const { return true; }
  // The field a new stock puts the cursor into.
  virtual int focusForStock() const { return JWTicketFieldPrice; }
  // What else a stock taken away empties.
  virtual void onNoStock() {}
  // Whether the market's lot is the same for every stock, so an order whose
  // code was typed without choosing a stock has its maxima.
  virtual bool lotKnownWithoutStock() const { return false; }
  // Whether the order is complete beyond price and quantity.
  virtual bool completeBeyondPriceAndQuantity() const { return true; }
  // The text of a field the market adds; null for none.
  virtual std::string* extraFieldText(int /*tag*/) { return nullptr; }
  // The rule of each field the form knows.
  virtual tradeform::FieldRule ruleFor(int tag) const = 0;
  // The text of a field the market adds is applied to the order.
  virtual void applyExtraField(int /*tag*/, const std::string& /*typed*/) {}
  // The price step up or down from the present price; 0 for none.
  virtual JQFiveZero priceStep(bool increase) const = 0;
  // The quantity step; 0 for none.
  virtual int64_t quantityStep() const = 0;
  // A search answer chose a stock by itself.
  virtual bool choosesFromAnswer(const std::string& /*trimmed*/) const { return false; }
  // What a market sets on every order it sends.
  virtual void prepareForSend() {}
  // Checks a market makes before the gate; None to go on.
  virtual SendRefusal refusalBeforeGate() { return SendRefusal::None; }

  // For the markets' reactions.
  void observeSelf(const std::string& keyPath, std::function<void()> reaction);
  void onOrder();
  void onStock();
  void onPrice();
  void onQuantity();
  void onDirectionLock();
  void onLivePrice();
  void onRefreshedPrice();
  void onPositions();
  void onOrders();
  void changed();
  void updateTradeForm();
  // The user set the price: no first price replaces it any more.
  void userSetsPrice(JQFiveZero price);
  // The field holds its refused key no more: taken back, or the field was
  // given another value (a step, a preset, a level of the order book).
  void liftRefusal(int tag) { refusals_.erase(tag); }
  // A price being typed ("12.", "1.50") stays while it means `value`.
  static void showPrice(std::string& text, JQFiveZero value);
  // The price a field's text reads as: exactly, or 0 for none.
  static JQFiveZero typedPrice(const std::string& text);
  void setShouldUseClickRefresh(bool use) { shouldUseClickRefreshPrice_ = use; }
  bool usesClickRefresh() const { return shouldUseClickRefreshPrice_; }

  Services services_;

 private:
  void codeEntry(const std::string& text);
  void searchCode(const std::string& trimmed);
  void applySearch(uint64_t searchNumber, const std::string& trimmed, std::optional<Stocks> result);
  // Pending search answers no longer apply.
  void staleSearches() { ++searchNumber_; }
  std::string* fieldText(int tag);
  bool closedField(int tag) const;
  // The field's text goes into the order.
  void applyField(int tag);
  // A key refused on the field: held, and told.
  void refuseKey(int tag);
  // Refusals whose field shows another text by now (the form refilled it)
  // hold no more; whether any went.
  bool dropStaleRefusals();

  // An order or a modification on its way: the values the user sent, put
  // back into a form left untouched when the broker refuses it.
  void keepForRejection(const JQOrder& sent);
  void onEditResponse(const platform::Notification& notification);
  void onMakeResponse(const platform::Notification& notification);
  // A refused order or modification back in the form, as the user sent it.
  void restoreRefused(std::shared_ptr<JQOrder> sent, const platform::Notification& notification);
  // Nothing typed or chosen since the last order went.
  bool untouched() const;

  std::shared_ptr<JQOrder> order_;
  std::shared_ptr<JQSubAccount> subAccount_;
  // The order whose send waits at the trade-password gate, while the gate
  // keeps its action.
  std::weak_ptr<JQOrder> gatedOrder_;
  std::weak_ptr<char> gateMarker_;
  std::shared_ptr<JQOrder> sentEdit_;
  // New orders sent and not answered yet, oldest first. An answer names no
  // order, so only the answer to a lone one is put back.
  std::vector<std::shared_ptr<JQOrder>> sentMakes_;
  platform::ObserverToken editResponseToken_;
  platform::ObserverToken makeResponseToken_;
  std::string codeText_, priceText_, quantityText_;
  std::string refusalText_;
  // Fields that hold a refused key, with the text each showed then.
  std::map<int, std::string> refusals_;
  uint64_t maxBuy_ = 0;
  uint64_t maxSell_ = 0;
  std::size_t todayOrderCount_ = 0;
  bool buyEnabled_ = false;
  bool sellEnabled_ = false;
  bool starterPrice_ = false;
  bool shouldUseClickRefreshPrice_ = false;
  bool started_ = false;
  Stocks matchedStocks_;
  bool symbolsListShown_ = false;
  uint64_t searchNumber_ = 0;
  uint64_t lastSearch_ = 0;
  uint64_t answeredSearch_ = 0;
  std::weak_ptr<JQStock> shownStock_;
  // The order whose stock shownStock_ is.
  std::weak_ptr<JQOrder> shownOrder_;
  // The form's life as seen by work that outlives a call: answers and kept
  // actions hold it weakly.
  std::shared_ptr<JWTicketForm*> life_;
  std::vector<std::string> observedPaths_;
  std::function<void()> onChange_;
  std::function<void(int)> onFocus_;
  std::function<void(int)> onRefused_;
  std::function<void()> onSent_;
  std::function<void(const std::string&)> onNotSent_;
  std::function<void()> onRestored_;
};
