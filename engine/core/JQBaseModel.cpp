/*
 * Keeps a trade record's texts, price and quantity together with the stock object it refers to. A
 * JSON record supplies the texts first, then the stock found under that code replaces them through
 * setStock, and the subclass reads its own keys last. Copying goes through the same setters, and
 * the key lookups hand the current values to observers.
 */
#include "engine/core/JQBaseModel.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppStore.h"
#include "engine/core/JQStock.h"

#include <cstdlib>

JQBaseModel::JQBaseModel() = default;
JQBaseModel::~JQBaseModel() = default;

void JQBaseModel::initWithDictionary(const nlohmann::json& dictionary, JQAppStore& store) {
  auto text = [&](const char* key) -> std::string {
    auto it = dictionary.find(key);
    return (it != dictionary.end() && it->is_string()) ? it->get<std::string>() : std::string();
  };
  if (!dictionary.is_object()) return;
  setSymbol(text("Symbol"));
  setCode(symbol());
  setName(text("StockName"));
  // When the store returns null, the record's own texts stay and a stock set earlier is cleared.
  setStock(store.stockByCode(code()));
  readDictionary(dictionary);
}

void JQBaseModel::setStock(std::shared_ptr<JQStock> stock) {
  // Name, symbol and code first: an observer of "stock" reads the model as a
  // whole (a maximum to sell looks the position up by code), so it must not
  // see the new stock beside the old code.
  if (stock) {
    setName(stock->name());
    setSymbol(stock->symbol());
    setCode(stock->code());
  }
  // Compared by pointer: setting the same object again refreshes the texts above but announces no
  // change of "stock".
  if (stock_.get() != stock) {
    willChangeValueForKey(kStockKey);
    stock_.set(stock);
    didChangeValueForKey(kStockKey, platform::Value(stock));
  }
}

bool JQBaseModel::keyHoldsObservable(std::string_view key) const { return key == kStockKey; }

std::shared_ptr<platform::Observable> JQBaseModel::observableForKey(std::string_view key) const {
  if (key == kStockKey) return stock_.get();
  return nullptr;
}

std::optional<platform::Value> JQBaseModel::valueForKey(std::string_view key) const {
  using platform::toValue;
  if (key == kStockKey) return toValue(stock_.get());
  if (key == "code") return toValue(code_);
  if (key == "symbol") return toValue(symbol_);
  if (key == "name") return toValue(name_);
  if (key == kPriceKey) return toValue(price_);
  if (key == kQuantityKey) return toValue(quantity_);
  return std::nullopt;
}

std::shared_ptr<JQBaseModel> JQBaseModel::makeEmpty() const { return std::make_shared<JQBaseModel>(); }

void JQBaseModel::copyValuesInto(JQBaseModel& target) const {
  target.setCode(code_);
  target.setSymbol(symbol_);
  target.setName(name_);
  const auto stock = stock_.get();
  // With a stock, setStock replaces the three texts just copied by those of the copied stock; they
  // survive only when it is null.
  target.setStock(stock ? stock->copy() : nullptr);
  target.setPrice(price_);
  target.setQuantity(quantity_);
}

std::shared_ptr<JQBaseModel> JQBaseModel::copy() const {
  auto target = makeEmpty();
  copyValuesInto(*target);
  return target;
}

std::string JQBaseModel::priceString() const {
  // Codes that are not numbers (US symbols) read as 0.
  const long long numeric = std::atoll(code_.c_str());
  // "00700" parses to 700 and takes three decimals; "ABC" parses to 0 and takes the grouped form.
  if (numeric < 1) return jwFiveZeroMiniTwoFractionString(price_);
  return jwFiveZeroThreeFractionString(price_);
}
