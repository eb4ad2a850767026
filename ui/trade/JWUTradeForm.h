#pragma once

// What the US order ticket does with its order, apart from its views: the
// texts of its fields, the keys of its input view, the price and quantity
// steps, the maximum quantities, the first price put into a new order, the
// code search and the road of an order through the trade-password gate to the
// US trade manager. It observes "order.*" and "subAccount.*" on itself, so the
// observations follow a new order or account. Main thread only, except the
// code search, which runs on the global pool and answers on the main queue.
//
// Prices are five-zero fixed point (a price in thousandths times 100); the
// maxima stay whole up to 2^64 - 1.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/JQAppData.h"
#include "platform/Observable.h"

class JQUOrder;
class JQStock;
class JQSubAccount;
class JQTradeManager;
class JQUserData;

// The tags of the US ticket's fields, which its input view reads.
enum JWUTradeFieldTag : int { JWUTradeFieldCode = 0, JWUTradeFieldPrice = 1, JWUTradeFieldQuantity = 2 };

class JWUTradeForm : public platform::Observable {
 public:
  using Stocks = JQAppData::Stocks;
  // What the form reaches outside itself; tests put their own.
  struct Services {
    // The code search; called on a pool thread.
    std::function<std::optional<Stocks>(const std::string& pattern)> search;
    std::function<void(std::function<void()>)> runInBackground;
    // The manager that sends the orders of an account.
    std::function<std::shared_ptr<JQTradeManager>(const std::shared_ptr<JQSubAccount>&)> tradeManager;
    std::function<std::shared_ptr<JQUserData>()> user;
    // Whether an order is confirmed before it goes (kJWFirmOrder).
    std::function<bool()> confirmsOrders;
  };
  static Services defaultServices();

  enum class SendRefusal { None, BelowFilledQuantity };

  explicit JWUTradeForm(Services services = defaultServices());
  ~JWUTradeForm() override;
  JWUTradeForm(const JWUTradeForm&) = delete;
  JWUTradeForm& operator=(const JWUTradeForm&) = delete;

  // Registers the observations; each reaction runs once at once.
  void start();

  const std::shared_ptr<JQUOrder>& order() const { return order_; }
  // nullptr starts a new normal order.
  void setOrder(std::shared_ptr<JQUOrder> order);
  const std::shared_ptr<JQSubAccount>& subAccount() const { return subAccount_; }
  void setSubAccount(std::shared_ptr<JQSubAccount> subAccount);
  // A new order of the type of the present one (normal when it has none).
  void resetOrder();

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
  // The quantity step: the power of ten of the quantity, at least 1.
  int64_t quantityStep() const;
  // The step buttons' title: 1 to 1000 plain, above as 10K, 1M...
  std::string quantityStepTitle() const;

  const Stocks& matchedStocks() const { return matchedStocks_; }
  bool symbolsListShown() const { return symbolsListShown_; }
  void setSymbolsListShown(bool shown) { symbolsListShown_ = shown; }

  // A key of the input view on the field with `tag` (title empty for none).
  void onKeyBoardTouched(int tag, const std::string& title, int index);
  void stepPrice(bool increase);
  void stepQuantity(bool increase);
  void takeMaxBuy();
  void takeMaxSell();
  void selectPresetQuantity(uint64_t quantity);
  void setOrderType(int type);
  // A stock chosen from the drop-down list.
  void chooseStock(const std::shared_ptr<JQStock>& stock);

  // The buy or the sell button. `confirm` shows the confirmation with the
  // action that sends; asked only when orders are confirmed and only while
  // the form exists. The gate's kept action holds the form weakly.
  using Confirmation = std::function<void(const std::shared_ptr<JQUOrder>& order, std::function<void()> send)>;
  SendRefusal send(bool sell, Confirmation confirm);

  void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
  void setOnFocusRequest(std::function<void(int tag)> onFocus) { onFocus_ = std::move(onFocus); }

  bool keyHoldsObservable(std::string_view key) const override;
  std::shared_ptr<platform::Observable> observableForKey(std::string_view key) const override;

 private:
  void observeSelf(const char* keyPath, void (JWUTradeForm::*reaction)());
  void onOrder();
  void onStock();
  void onPrice();
  void onQuantity();
  void onDirectionLock();
  void onLivePrice();
  void onPositions();
  void onOrders();
  void updateTradeForm();
  void changed();
  void userSetsPrice(int64_t price);
  void codeEntry(const std::string& text);
  void searchCode(const std::string& trimmed);
  void applySearch(uint64_t number, const std::string& trimmed, std::optional<Stocks> result);
  void staleSearches() { ++searchNumber_; }

  Services services_;
  std::shared_ptr<JQUOrder> order_;
  std::shared_ptr<JQSubAccount> subAccount_;
  std::string codeText_, priceText_, quantityText_;
  uint64_t maxBuy_ = 0;
  uint64_t maxSell_ = 0;
  std::size_t todayOrderCount_ = 0;
  bool buyEnabled_ = false;
  bool sellEnabled_ = false;
  bool starterPrice_ = false;
  bool started_ = false;
  Stocks matchedStocks_;
  bool symbolsListShown_ = false;
  uint64_t searchNumber_ = 0;
  std::weak_ptr<JQStock> shownStock_;
  // Answers and kept actions hold the form's life weakly.
  std::shared_ptr<JWUTradeForm*> life_;
  std::vector<std::string> observedPaths_;
  std::function<void()> onChange_;
  std::function<void(int)> onFocus_;
};
