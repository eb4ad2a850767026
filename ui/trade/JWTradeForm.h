#pragma once

// What the Hong Kong order ticket does with its order, apart from its views:
// the texts of its fields, the keys of its input view, the price and quantity
// steps, the maximum quantities, the first price put into a new order, the
// code search and the road of an order through the trade-password gate to
// the trade manager. It observes "order.*" and "subAccount.*" on itself, so
// the observations follow a new order or account. Main thread only, except
// the code search, which runs on the global pool and answers on the main queue.
//
// Money never leaves 64 bits: prices are five-zero fixed point (a price in
// thousandths times 100), the maxima are whole quantities up to 2^64 - 1.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/JQAppData.h"
#include "platform/Observable.h"

class JQHOrder;
class JQSprite;
class JQStock;
class JQSubAccount;
class JQTradeManager;
class JQUserData;

// The tags of the ticket's fields, which the input view reads to choose its page.
enum JWTradeFieldTag : int { JWTradeFieldCode = 0, JWTradeFieldPrice = 1, JWTradeFieldQuantity = 2,
                             JWTradeFieldTriggerPrice = 3, JWTradeFieldExpiry = 4 };

class JWTradeForm : public platform::Observable {
 public:
  using Stocks = JQAppData::Stocks;
  // What the form reaches outside itself; tests put their own.
  struct Services {
    // The code search; called on a pool thread.
    std::function<std::optional<Stocks>(const std::string& pattern)> search;
    // Runs the search off the main thread.
    std::function<void(std::function<void()>)> runInBackground;
    // The manager that sends the orders of an account.
    std::function<std::shared_ptr<JQTradeManager>(const std::shared_ptr<JQSubAccount>&)> tradeManager;
    // The logged-in user, whose trade-password gate every order passes.
    std::function<std::shared_ptr<JQUserData>()> user;
    // Whether an order is confirmed before it goes (kJWFirmOrder).
    std::function<bool()> confirmsOrders;
    // The end of the current Hong Kong day, as Unix seconds, for a new
    // conditional order's expiry.
    std::function<std::optional<double>()> endOfToday;
  };
  static Services defaultServices();

  // What the screen shows in answer to a send.
  enum class SendRefusal { None, BelowFilledQuantity, NoTriggerPrice };

  explicit JWTradeForm(Services services = defaultServices());
  ~JWTradeForm() override;
  JWTradeForm(const JWTradeForm&) = delete;
  JWTradeForm& operator=(const JWTradeForm&) = delete;

  // Registers the observations; each reaction runs once at once.
  void start();

  const std::shared_ptr<JQHOrder>& order() const { return order_; }
  // nullptr starts a new normal order.
  void setOrder(std::shared_ptr<JQHOrder> order);
  const std::shared_ptr<JQSubAccount>& subAccount() const { return subAccount_; }
  void setSubAccount(std::shared_ptr<JQSubAccount> subAccount);

  // A new order of the type of the present one.
  void resetOrder();

  // Field texts as shown.
  const std::string& codeText() const { return codeText_; }
  const std::string& priceText() const { return priceText_; }
  const std::string& quantityText() const { return quantityText_; }
  const std::string& triggerPriceText() const { return triggerPriceText_; }
  std::string maxBuyText() const;
  std::string maxSellText() const;
  uint64_t maxBuy() const { return maxBuy_; }
  uint64_t maxSell() const { return maxSell_; }
  std::size_t todayOrderCount() const { return todayOrderCount_; }
  bool buyEnabled() const { return buyEnabled_; }
  bool sellEnabled() const { return sellEnabled_; }
  bool starterPrice() const { return starterPrice_; }
  bool shouldUseClickRefreshPrice() const { return shouldUseClickRefreshPrice_; }
  void setShouldUseClickRefreshPrice(bool use);

  // The drop-down list of the code field.
  const Stocks& matchedStocks() const { return matchedStocks_; }
  bool symbolsListShown() const { return symbolsListShown_; }
  void hideSymbolsList() { symbolsListShown_ = false; }

  // A key of the input view on the field with `tag` (title empty for none).
  void onKeyBoardTouched(int tag, const std::string& title, int index);
  // The user focused the code field: a shown ".HK" goes.
  void codeFieldDidBeginEditing();
  // The step buttons.
  void stepPrice(bool increase);
  void stepQuantity(bool increase);
  // The maximum buttons.
  void takeMaxBuy();
  void takeMaxSell();
  // A level of the order book touched: 1 price and volume, 2 price, 3 volume.
  void selectLevel(const JQSprite& level, int selection);
  // A preset quantity touched.
  void selectPresetQuantity(uint64_t quantity);
  // A stock chosen from the drop-down list.
  void chooseStock(const std::shared_ptr<JQStock>& stock);

  // The buy or the sell button. `confirm` shows the confirmation with the
  // action that sends; it is asked only when orders are confirmed, and only
  // while the form exists. The gate's kept action holds the form weakly.
  using Confirmation = std::function<void(const std::shared_ptr<JQHOrder>& order, std::function<void()> send)>;
  SendRefusal send(bool sell, Confirmation confirm);

  // Told after every reaction, for the screen to redraw.
  void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
  // Told after an order went to the trade manager.
  void setOnSent(std::function<void()> onSent) { onSent_ = std::move(onSent); }
  // Told when a stock change wants a field to take the focus.
  void setOnFocusRequest(std::function<void(int tag)> onFocus) { onFocus_ = std::move(onFocus); }

  bool keyHoldsObservable(std::string_view key) const override;
  std::shared_ptr<platform::Observable> observableForKey(std::string_view key) const override;

 private:
  void observeSelf(const char* keyPath, platform::ObservingOptions options, void (JWTradeForm::*reaction)());
  void onOrder();
  void onOrderType();
  void onStock();
  void onPrice();
  void onQuantity();
  void onTriggerPrice();
  void onDirectionLock();
  void onLivePrice();
  void onRefreshedPrice();
  void onPositions();
  void onOrders();
  void updateTradeForm();
  void changed();

  // The user set the price: no first price replaces it any more.
  void userSetsPrice(int64_t price);
  void codeEntry(const std::string& text);
  void searchCode(const std::string& trimmed);
  void applySearch(uint64_t searchNumber, const std::string& trimmed, std::optional<Stocks> result);
  // Pending search answers no longer apply.
  void staleSearches() { ++searchNumber_; }

  Services services_;
  std::shared_ptr<JQHOrder> order_;
  std::shared_ptr<JQSubAccount> subAccount_;
  std::string codeText_, priceText_, quantityText_, triggerPriceText_;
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
  std::weak_ptr<JQStock> shownStock_;
  // The form's life as seen by work that outlives a call: answers and kept
  // actions hold it weakly.
  std::shared_ptr<JWTradeForm*> life_;
  std::vector<std::string> observedPaths_;
  std::function<void()> onChange_;
  std::function<void(int)> onFocus_;
  std::function<void()> onSent_;
};
