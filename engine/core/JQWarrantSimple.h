#pragma once

// The quote snapshot of a warrant or callable bull/bear contract, with the
// figures derived from the underlying's price when it is published.

#include "engine/core/JQStockSimple.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class JQAppStore;
class JQStock;

class JQWarrantSimple : public JQStockSimple {
 public:
  // The warrant's own figures by name, as JQStockSimple names the others.
  static constexpr const char* kMaturityDateKey = "maturityDate";
  static constexpr const char* kStreetRatioKey = "streetRatio";
  static constexpr const char* kPremiumKey = "premium";
  static constexpr const char* kPriceStrikeKey = "priceStrike";
  static constexpr const char* kStrikeCostKey = "strikeCost";
  static constexpr const char* kPriceRecoveryKey = "priceRecovery";
  static constexpr const char* kImpliedVolatilityKey = "impliedVolatility";
  static constexpr const char* kConversionRatioKey = "conversionRatio";

  // Fills the derived figures from the price of the underlying of `stock`
  // (its underlineID in the store of the stock's model source, or in the one
  // given; 0 when there is none).
  void calculateValues(const std::shared_ptr<JQStock>& stock);
  void calculateValues(const std::shared_ptr<JQStock>& stock, JQAppStore& store);
  // The same with the underlying's price given.
  void calculateValuesWithUnderlyingPrice(uint32_t underlyingPrice);

  int type() const { return type_; }
  void setType(int v) { type_ = v; }
  uint64_t referStockID() const { return referStockID_; }
  void setReferStockID(uint64_t v) { referStockID_ = v; }
  const std::string& englishName() const { return englishName_; }
  void setEnglishName(std::string v) { englishName_ = std::move(v); }
  const std::string& simplifiedName() const { return simplifiedName_; }
  void setSimplifiedName(std::string v) { simplifiedName_ = std::move(v); }
  const std::string& traditionalName() const { return traditionalName_; }
  void setTraditionalName(std::string v) { traditionalName_ = std::move(v); }
  const std::string& issuerName() const { return issuerName_; }
  void setIssuerName(std::string v) { issuerName_ = std::move(v); }
  uint64_t issueSize() const { return issueSize_; }
  void setIssueSize(uint64_t v) { issueSize_ = v; }
  uint32_t priceStrike() const { return priceStrike_; }
  void setPriceStrike(uint32_t v) { priceStrike_ = v; }
  uint32_t priceRecovery() const { return priceRecovery_; }
  void setPriceRecovery(uint32_t v) { priceRecovery_ = v; }
  // Unix seconds; absent when the push gave none.
  std::optional<double> maturityDate() const { return maturityDate_; }
  void setMaturityDate(std::optional<double> v) { maturityDate_ = v; }
  uint32_t conversionRatio() const { return conversionRatio_; }
  void setConversionRatio(uint32_t v) { conversionRatio_ = v; }
  float streetRatio() const { return streetRatio_; }
  void setStreetRatio(float v) { streetRatio_ = v; }
  int premium() const { return premium_; }
  void setPremium(int v) { premium_ = v; }
  int delta() const { return delta_; }
  void setDelta(int v) { delta_ = v; }
  uint32_t impliedVolatility() const { return impliedVolatility_; }
  void setImpliedVolatility(uint32_t v) { impliedVolatility_ = v; }
  uint32_t strikeCost() const { return strikeCost_; }
  void setStrikeCost(uint32_t v) { strikeCost_ = v; }
  uint32_t conversionPrice() const { return conversionPrice_; }
  void setConversionPrice(uint32_t v) { conversionPrice_ = v; }
  int gearing() const { return gearing_; }
  void setGearing(int v) { gearing_ = v; }
  int realGearing() const { return realGearing_; }
  void setRealGearing(int v) { realGearing_ = v; }
  int priceRelated() const { return priceRelated_; }
  void setPriceRelated(int v) { priceRelated_ = v; }
  int priceRecoveryRatio() const { return priceRecoveryRatio_; }
  void setPriceRecoveryRatio(int v) { priceRecoveryRatio_ = v; }

 private:
  int type_ = 0;
  uint64_t referStockID_ = 0;
  std::string englishName_;
  std::string simplifiedName_;
  std::string traditionalName_;
  std::string issuerName_;
  uint64_t issueSize_ = 0;
  uint32_t priceStrike_ = 0;
  uint32_t priceRecovery_ = 0;
  std::optional<double> maturityDate_;
  uint32_t conversionRatio_ = 0;
  float streetRatio_ = 0;
  int premium_ = 0;
  int delta_ = 0;
  uint32_t impliedVolatility_ = 0;
  uint32_t strikeCost_ = 0;
  uint32_t conversionPrice_ = 0;
  int gearing_ = 0;
  int realGearing_ = 0;
  int priceRelated_ = 0;
  int priceRecoveryRatio_ = 0;
};
