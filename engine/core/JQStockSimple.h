#pragma once

// One quote snapshot of a stock. Built on the quote queue and published to the
// stock on the main queue; not changed after that (the warrant figures of
// JQWarrantSimple are filled once, when the snapshot is published).
// Prices are in thousandths of the currency unit.

#include "platform/Object.h"

#include <cstdint>

class JQStockSimple : public platform::Object {
 public:
  // The figures by name, as key paths reach them through the stock:
  // platform::keyPath(JQStock::kSimpleKey, kVolumeKey). A snapshot is
  // replaced whole, so observers watch the stock's "simple".
  static constexpr const char* kHighestPriceKey = "highestPrice";
  static constexpr const char* kLowestPriceKey = "lowestPrice";
  static constexpr const char* kOpenPriceKey = "openPrice";
  static constexpr const char* kLastClosePriceKey = "lastClosePrice";
  static constexpr const char* kVolumeKey = "volume";
  static constexpr const char* kVolumeRateKey = "volumeRate";
  static constexpr const char* kTurnoverKey = "turnover";
  static constexpr const char* kTurnoverRateKey = "turnoverRate";
  static constexpr const char* kPeRatioKey = "peRatio";
  static constexpr const char* kCapitalKey = "capital";
  static constexpr const char* kAmplitudeKey = "amplitude";
  static constexpr const char* kBuySellRatioKey = "buySellRatio";

  // The decoders set the previous close and the high before the low.
  void setLowestPrice(uint32_t v);
  // The decoders set the volume before the turnover.
  void setTurnover(int64_t v);

  uint32_t currentPrice() const { return currentPrice_; }
  void setCurrentPrice(uint32_t v) { currentPrice_ = v; }
  uint32_t lastClosePrice() const { return lastClosePrice_; }
  void setLastClosePrice(uint32_t v) { lastClosePrice_ = v; }
  uint32_t openPrice() const { return openPrice_; }
  void setOpenPrice(uint32_t v) { openPrice_ = v; }
  uint32_t highestPrice() const { return highestPrice_; }
  void setHighestPrice(uint32_t v) { highestPrice_ = v; }
  uint32_t lowestPrice() const { return lowestPrice_; }
  uint64_t volume() const { return volume_; }
  void setVolume(uint64_t v) { volume_ = v; }
  uint32_t volumeRate() const { return volumeRate_; }
  void setVolumeRate(uint32_t v) { volumeRate_ = v; }
  int64_t turnover() const { return turnover_; }
  int eyRatio() const { return eyRatio_; }
  void setEyRatio(int v) { eyRatio_ = v; }
  uint32_t peRatio() const { return peRatio_; }
  void setPeRatio(uint32_t v) { peRatio_ = v; }
  uint64_t askVolume() const { return askVolume_; }
  void setAskVolume(uint64_t v) { askVolume_ = v; }
  uint64_t buyVolume() const { return buyVolume_; }
  void setBuyVolume(uint64_t v) { buyVolume_ = v; }
  uint32_t askPrice() const { return askPrice_; }
  void setAskPrice(uint32_t v) { askPrice_ = v; }
  uint32_t buyPrice() const { return buyPrice_; }
  void setBuyPrice(uint32_t v) { buyPrice_ = v; }
  int priceChangeRatio() const { return priceChangeRatio_; }
  void setPriceChangeRatio(int v) { priceChangeRatio_ = v; }
  uint64_t capital() const { return capital_; }
  void setCapital(uint64_t v) { capital_ = v; }
  uint32_t turnoverRate() const { return turnoverRate_; }
  void setTurnoverRate(uint32_t v) { turnoverRate_ = v; }
  int buySellRatio() const { return buySellRatio_; }
  void setBuySellRatio(int v) { buySellRatio_ = v; }
  float amplitude() const { return amplitude_; }
  void setAmplitude(float v) { amplitude_ = v; }
  uint32_t averagePrice() const { return averagePrice_; }
  void setAveragePrice(uint32_t v) { averagePrice_ = v; }

 private:
  uint32_t currentPrice_ = 0;
  uint32_t lastClosePrice_ = 0;
  uint32_t openPrice_ = 0;
  uint32_t highestPrice_ = 0;
  uint32_t lowestPrice_ = 0;
  uint64_t volume_ = 0;
  uint32_t volumeRate_ = 0;
  int64_t turnover_ = 0;
  int eyRatio_ = 0;
  uint32_t peRatio_ = 0;
  uint64_t askVolume_ = 0;
  uint64_t buyVolume_ = 0;
  uint32_t askPrice_ = 0;
  uint32_t buyPrice_ = 0;
  int priceChangeRatio_ = 0;
  uint64_t capital_ = 0;
  uint32_t turnoverRate_ = 0;
  int buySellRatio_ = 0;
  float amplitude_ = 0;
  uint32_t averagePrice_ = 0;
};
