#include "engine/core/JQBaseModel.h"

#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQStock.h"

#include <cstdlib>

JQBaseModel::JQBaseModel() = default;
JQBaseModel::~JQBaseModel() = default;

void JQBaseModel::initWithDictionary(const nlohmann::json& dictionary) {
  auto text = [&](const char* key) -> std::string {
    auto it = dictionary.find(key);
    return (it != dictionary.end() && it->is_string()) ? it->get<std::string>() : std::string();
  };
  if (!dictionary.is_object()) return;
  setSymbol(text("Symbol"));
  setCode(symbol());
  setName(text("StockName"));
  setStock(JQAppData::shareInstance()->stockByCode(code()));
}

void JQBaseModel::setStock(std::shared_ptr<JQStock> stock) {
  setValue(stock_, std::move(stock), "stock");
  if (stock_) {
    setName(stock_->name());
    setSymbol(stock_->symbol());
    setCode(stock_->code());
  }
}

std::shared_ptr<JQBaseModel> JQBaseModel::makeEmpty() const { return std::make_shared<JQBaseModel>(); }

void JQBaseModel::copyValuesInto(JQBaseModel& target) const {
  target.setCode(code_);
  target.setSymbol(symbol_);
  target.setName(name_);
  target.setStock(stock_ ? stock_->copy() : nullptr);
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
  if (numeric < 1) return jwFiveZeroMiniTwoFractionString(price_);
  return jwFiveZeroThreeFractionString(price_);
}
