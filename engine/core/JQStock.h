#pragma once

// The one object per security. The application data hands out exactly one
// instance per stock ID, so a price written into it is seen by every screen,
// trade model and engine part at once, through key-value observation.
//
// Threads: the reference data is filled before the object is handed out and
// is read from any queue. Live values and holders change on the main queue;
// the engine's queues read `lastClosePrice` and `price` from anywhere, so
// those (with `change` and `percent`) are atomics.

#include "engine/core/JQHandicapData.h"
#include "platform/KeyedCoding.h"
#include "platform/LockedValue.h"
#include "platform/Observable.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum JQAppLanguage : int;
class JQStockSimple;
class JQStockExtremum;
class JQTicker;
class JQSprite;
class JQIssuerBroker;
class JQModelSource;

// The market of a stock (a u32 in the models), derived from its market ID:
// 0 Hong Kong, 1 US.
enum JQStockMarketType : uint32_t {
  JQStockMarketTypeHK = 0,
  JQStockMarketTypeUS = 1,
};

class JQStock : public platform::Observable, public platform::KeyedCoding {
 public:
  // The observed keys: the setters report them, the screens and the quote
  // subscription observe them.
  static constexpr const char* kPriceKey = "price";
  static constexpr const char* kSimpleKey = "simple";
  static constexpr const char* kExtremumKey = "extremum";
  static constexpr const char* kTickersKey = "tickers";
  static constexpr const char* kSpriteDataKey = "spriteData";
  static constexpr const char* kIssuerDataKey = "issuerData";
  static constexpr const char* kClickRefreshCurrentPriceKey = "clickRefreshCurrentPrice";
  static constexpr const char* kClickRefreshSpriteDataKey = "clickRefreshSpriteData";
  static constexpr const char* kLastClosePriceKey = "lastClosePrice";
  static constexpr const char* kChangeKey = "change";
  static constexpr const char* kPercentKey = "percent";
  static constexpr const char* kNameKey = "name";
  // Followed by a chart type: "subscribedChartDataDic.<type>".
  static constexpr const char* kSubscribedChartDataDicKey = "subscribedChartDataDic";

  using Tickers = std::vector<std::shared_ptr<JQTicker>>;
  using ChartItems = std::vector<std::shared_ptr<platform::Object>>;

  JQStock();
  JQStock(const JQStock&) = delete;
  JQStock& operator=(const JQStock&) = delete;
  ~JQStock() override;

  // A new object of the receiver's own class with the reference data, the
  // display name and the prices; names, keyword and holders stay empty.
  std::shared_ptr<JQStock> copy() const;

  // Keyed coding: the reference data only.
  std::string archiveClassName() const override;
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  // Fills a fresh stock from an archive (initWithCoder).
  void initWithCoder(const platform::KeyedUnarchiver& coder);

  // 0 Hong Kong for 1 to 5 and any unknown ID, 1 US for 10 to 40.
  static JQStockMarketType stockMarketTypeForMarketID(uint8_t marketID);

  // --- reference data ---
  uint64_t ID() const { return ID_; }
  void setID(uint64_t v) { setValue(ID_, v, "ID"); }
  uint8_t marketID() const { return marketID_; }
  void setMarketID(uint8_t v);
  JQStockMarketType stockMarketType() const { return stockMarketType_; }
  void setStockMarketType(JQStockMarketType v) { setValue(stockMarketType_, v, "stockMarketType"); }
  uint32_t listingTime() const { return listingTime_; }
  void setListingTime(uint32_t v) { setValue(listingTime_, v, "listingTime"); }
  int stockType() const { return stockType_; }
  void setStockType(int v) { setValue(stockType_, v, "stockType"); }
  const std::string& code() const { return code_; }
  void setCode(std::string v) { setValue(code_, std::move(v), "code"); }
  const std::string& englishName() const { return englishName_; }
  void setEnglishName(std::string v) { setValue(englishName_, std::move(v), "englishName"); }
  const std::string& simplifiedName() const { return simplifiedName_; }
  void setSimplifiedName(std::string v) { setValue(simplifiedName_, std::move(v), "simplifiedName"); }
  const std::string& traditionalName() const { return traditionalName_; }
  void setTraditionalName(std::string v) { setValue(traditionalName_, std::move(v), "traditionalName"); }
  const std::string& keyword() const { return keyword_; }
  void setKeyword(std::string v) { setValue(keyword_, std::move(v), "keyword"); }
  uint32_t unit() const { return unit_; }
  void setUnit(uint32_t v) { setValue(unit_, v, "unit"); }
  uint16_t spreadKey() const { return spreadKey_; }
  void setSpreadKey(uint16_t v) { setValue(spreadKey_, v, "spreadKey"); }
  uint32_t updatedTime() const { return updatedTime_; }
  void setUpdatedTime(uint32_t v) { setValue(updatedTime_, v, "updatedTime"); }
  uint64_t underlineID() const { return underlineID_; }
  void setUnderlineID(uint64_t v) { setValue(underlineID_, v, "underlineID"); }
  int warrantType() const { return warrantType_; }
  void setWarrantType(int v) { setValue(warrantType_, v, "warrantType"); }

  // --- live values ---
  uint32_t lastClosePrice() const { return lastClosePrice_.load(std::memory_order_relaxed); }
  void setLastClosePrice(uint32_t v);
  uint32_t price() const { return price_.load(std::memory_order_relaxed); }
  void setPrice(uint32_t v);
  int change() const { return change_.load(std::memory_order_relaxed); }
  float percent() const { return percent_.load(std::memory_order_relaxed); }
  // Keeps `change` and `percent` in step with the two prices.
  void updatePercent();

  // What the stock reads from the engine that made or cached it (handed by
  // the store); none: the defaults. Any thread.
  std::shared_ptr<JQModelSource> modelSource() const { return modelSource_.get().lock(); }
  void setModelSource(std::weak_ptr<JQModelSource> source) { modelSource_.set(std::move(source)); }

  // The display name: chosen from the language of the stock's model source
  // (Simplified Chinese without one), or from `language`, on first use and
  // kept, unless set explicitly.
  std::string name() const;
  std::string name(JQAppLanguage language) const;
  void setName(std::string v);

  int watchIndex() const { return watchIndex_; }
  void setWatchIndex(int v) { setValue(watchIndex_, v, "watchIndex"); }
  bool hasPosition() const { return hasPosition_; }
  void setHasPosition(bool v) { setValue(hasPosition_, v, "hasPosition"); }
  bool suspended() const { return suspended_; }
  void setSuspended(bool v) { setValue(suspended_, v, "suspended"); }
  uint16_t raiseCount() const { return raiseCount_; }
  void setRaiseCount(uint16_t v) { setValue(raiseCount_, v, "raiseCount"); }
  uint16_t fallCount() const { return fallCount_; }
  void setFallCount(uint16_t v) { setValue(fallCount_, v, "fallCount"); }
  uint16_t parityCount() const { return parityCount_; }
  void setParityCount(uint16_t v) { setValue(parityCount_, v, "parityCount"); }

  // --- holders of live quote data (main queue) ---
  // A JQStockSimple, or its JQWarrantSimple subclass for warrants.
  const std::shared_ptr<JQStockSimple>& simple() const { return simple_; }
  void setSimple(std::shared_ptr<JQStockSimple> v);
  const std::shared_ptr<JQStockExtremum>& extremum() const { return extremum_; }
  void setExtremum(std::shared_ptr<JQStockExtremum> v);
  // nullptr while nobody observes the ticks. Changed in place between
  // willChangeValueForKey("tickers") and didChangeValueForKey("tickers"), or
  // replaced whole.
  Tickers* tickers() { return tickers_ ? &*tickers_ : nullptr; }
  const Tickers* tickers() const { return tickers_ ? &*tickers_ : nullptr; }
  void setTickers(std::optional<Tickers> v);
  uint64_t tickerNextKey() const { return tickerNextKey_; }
  void setTickerNextKey(uint64_t v) { setValue(tickerNextKey_, v, "tickerNextKey"); }
  const std::shared_ptr<JQHandicapData<JQSprite>>& spriteData() const { return spriteData_; }
  void setSpriteData(std::shared_ptr<JQHandicapData<JQSprite>> v) {
    setValue(spriteData_, std::move(v), kSpriteDataKey);
  }
  const std::shared_ptr<JQHandicapData<JQIssuerBroker>>& issuerData() const { return issuerData_; }
  void setIssuerData(std::shared_ptr<JQHandicapData<JQIssuerBroker>> v) {
    setValue(issuerData_, std::move(v), kIssuerDataKey);
  }
  // Chart type as decimal text -> the latest pushed items of that type.
  const std::map<std::string, ChartItems>& subscribedChartDataDic() const { return subscribedChartDataDic_; }
  // Replaces one entry; observers of "subscribedChartDataDic.<type>" hear it.
  void setSubscribedChartData(const std::string& chartType, ChartItems items);
  uint32_t clickRefreshCurrentPrice() const { return clickRefreshCurrentPrice_; }
  void setClickRefreshCurrentPrice(uint32_t v) { setValue(clickRefreshCurrentPrice_, v, kClickRefreshCurrentPriceKey); }
  uint32_t clickRefreshLastClosePrice() const { return clickRefreshLastClosePrice_; }
  void setClickRefreshLastClosePrice(uint32_t v) {
    setValue(clickRefreshLastClosePrice_, v, "clickRefreshLastClosePrice");
  }
  const std::shared_ptr<JQHandicapData<JQSprite>>& clickRefreshSpriteData() const { return clickRefreshSpriteData_; }
  void setClickRefreshSpriteData(std::shared_ptr<JQHandicapData<JQSprite>> v) {
    setValue(clickRefreshSpriteData_, std::move(v), kClickRefreshSpriteDataKey);
  }

  // --- derived ---
  // The code with ".HK" for a Hong Kong stock.
  std::string symbol() const;
  std::string description() const;
  // "购", "沽", "牛", "熊" for warrant types 1 to 4, "" otherwise.
  std::string warrantTypeString() const;
  bool isHengShengIndex() const { return code_ == "800000"; }
  bool isTradable() const { return stockType_ != 6; }

  // Same ID.
  bool isEqual(const JQStock& other) const { return ID_ == other.ID_; }
  std::size_t hash() const { return static_cast<std::size_t>(ID_); }
  // Plain comparison of the codes: negative, 0 or positive.
  int compare(const JQStock& other) const;

  // The live values and holders, for the values of change records.
  std::optional<platform::Value> valueForKey(std::string_view key) const override;

  // In-place changes of a holder (the tickers) are bracketed by these.
  using Observable::didChangeValueForKey;
  using Observable::willChangeValueForKey;

 protected:
  // The empty object that copy() fills: one of the receiver's own class.
  virtual std::shared_ptr<JQStock> makeEmpty() const;

 private:
  // Stores both prices with their change and percent, then tells observers
  // of `key` (the price that moved, or none) and of what followed from it.
  void storePrices(uint32_t p, uint32_t last, const char* key, uint32_t keyValue);
  uint64_t ID_ = 0;
  uint8_t marketID_ = 0;
  JQStockMarketType stockMarketType_ = JQStockMarketTypeHK;
  uint32_t listingTime_ = 0;
  int stockType_ = 0;
  std::string code_;
  std::string englishName_;
  std::string simplifiedName_;
  std::string traditionalName_;
  std::string keyword_;
  uint32_t unit_ = 0;
  uint16_t spreadKey_ = 0;
  uint32_t updatedTime_ = 0;
  uint64_t underlineID_ = 0;
  int warrantType_ = 0;

  std::atomic<uint32_t> lastClosePrice_{0};
  std::atomic<uint32_t> price_{0};
  std::atomic<int> change_{0};
  std::atomic<float> percent_{0};

  // The lazily chosen name may be asked for from any queue.
  mutable std::mutex nameMutex_;
  mutable std::string name_;
  platform::LockedValue<std::weak_ptr<JQModelSource>> modelSource_;
  mutable bool hasName_ = false;

  int watchIndex_ = 0;
  bool hasPosition_ = false;
  bool suspended_ = false;
  uint16_t raiseCount_ = 0;
  uint16_t fallCount_ = 0;
  uint16_t parityCount_ = 0;

  std::shared_ptr<JQStockSimple> simple_;
  std::shared_ptr<JQStockExtremum> extremum_;
  std::optional<Tickers> tickers_;
  uint64_t tickerNextKey_ = 0;
  std::shared_ptr<JQHandicapData<JQSprite>> spriteData_;
  std::shared_ptr<JQHandicapData<JQIssuerBroker>> issuerData_;
  std::map<std::string, ChartItems> subscribedChartDataDic_;
  uint32_t clickRefreshCurrentPrice_ = 0;
  uint32_t clickRefreshLastClosePrice_ = 0;
  std::shared_ptr<JQHandicapData<JQSprite>> clickRefreshSpriteData_;
};
