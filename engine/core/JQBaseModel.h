#pragma once

// Base of the trade models (orders, positions, trades): the security they
// refer to, a price in five-zero fixed point (JQFiveZero) and a quantity.
// Changed on the main queue by their managers.

#include "engine/core/JQPriceUnits.h"
#include "platform/LockedValue.h"
#include "platform/Observable.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class JQAppStore;
class JQStock;

// A price's change reaches observers as its count of five-zero units.
inline platform::Value toValue(const JQFiveZero& price) { return platform::Value(price.count()); }
template <>
struct platform::detail::SetterValue<JQFiveZero> : std::true_type {};

class JQBaseModel : public platform::Observable {
 public:
  // The observed keys; "stock" holds the JQStock, so paths go on into its keys.
  static constexpr const char* kStockKey = "stock";
  static constexpr const char* kPriceKey = "price";
  static constexpr const char* kQuantityKey = "quantity";

  JQBaseModel();
  ~JQBaseModel() override;

  // From a JSON reply: "Symbol" and "StockName", then the stock of that code
  // in `store`, then the keys of the receiver's class (readDictionary). A
  // dictionary that is not an object changes nothing.
  void initWithDictionary(const nlohmann::json& dictionary, JQAppStore& store);
  // A new object of the receiver's class with the same values and a copy of the stock.
  std::shared_ptr<JQBaseModel> copy() const;

  const std::string& code() const { return code_; }
  void setCode(std::string v) { setValue(code_, std::move(v), "code"); }
  const std::string& symbol() const { return symbol_; }
  void setSymbol(std::string v) { setValue(symbol_, std::move(v), "symbol"); }
  const std::string& name() const { return name_; }
  void setName(std::string v) { setValue(name_, std::move(v), "name"); }
  // Read from any queue (key paths through "stock" are resolved there).
  std::shared_ptr<JQStock> stock() const { return stock_.get(); }
  // A stock replaces name, symbol and code with its own; nullptr keeps them.
  void setStock(std::shared_ptr<JQStock> stock);
  JQFiveZero price() const { return price_; }
  void setPrice(JQFiveZero v) { setValue(price_, v, kPriceKey); }
  int64_t quantity() const { return quantity_; }
  void setQuantity(int64_t v) { setValue(quantity_, v, kQuantityKey); }

  // Three decimals for a numeric Hong Kong code, grouped with 2 to 5 decimals otherwise.
  virtual std::string priceString() const;

  // --- observation ---
  // "stock" holds an observable object: key paths continue into it
  // ("stock.price" subscribes the stock's quotes).
  bool keyHoldsObservable(std::string_view key) const override;
  std::shared_ptr<platform::Observable> observableForKey(std::string_view key) const override;
  std::optional<platform::Value> valueForKey(std::string_view key) const override;

 protected:
  // The empty object copy() fills; subclasses return their own class and
  // extend copy by overriding copyValuesInto.
  virtual std::shared_ptr<JQBaseModel> makeEmpty() const;
  virtual void copyValuesInto(JQBaseModel& target) const;
  // A subclass's own keys of a JSON record, read after the base's.
  virtual void readDictionary(const nlohmann::json& /*dictionary*/) {}

 private:
  std::string code_;
  std::string symbol_;
  std::string name_;
  platform::LockedValue<std::shared_ptr<JQStock>> stock_;
  JQFiveZero price_;
  int64_t quantity_ = 0;
};
