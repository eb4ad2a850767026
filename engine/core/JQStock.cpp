/*
 * Implements the stock object: copying, archiving, its live prices and its display name. Both
 * price setters go through storePrices, which recomputes change and percent and notifies observers
 * around the stores. The display name is chosen on first request and then kept under its own
 * mutex, so the language names have to be filled in before anyone asks for it. Archives hold only
 * reference data, and reading one back goes through the ordinary setters.
 */
#include "engine/core/JQStock.h"

#include "engine/core/JQDeviceFacts.h"
#include "engine/core/JQIssuerBroker.h"
#include "engine/core/JQModelSource.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQStockExtremum.h"
#include "engine/core/JQStockSimple.h"
#include "engine/core/JQSubscribeStock.h"
#include "engine/core/JQTicker.h"
#include "platform/KeyedArchive.h"

#include <fmt/format.h>

namespace {

// Archives of stocks name either class; both read back as stock objects.
const bool kArchiveClassesRegistered = [] {
  // The string is the name looked up in the archive and must match what archiveClassName returns
  // for the class, or stored stocks could not be matched to a factory.
  platform::KeyedUnarchiver::registerClass("JQStock", [](platform::KeyedUnarchiver& coder) {
    auto stock = std::make_shared<JQStock>();
    stock->initWithCoder(coder);
    return std::shared_ptr<platform::KeyedCoding>(stock);
  });
  platform::KeyedUnarchiver::registerClass("JQSubscribeStock", [](platform::KeyedUnarchiver& coder) {
    auto stock = std::make_shared<JQSubscribeStock>();
    stock->initWithCoder(coder);
    return std::shared_ptr<platform::KeyedCoding>(stock);
  });
  return true;
}();

}  // namespace

JQStock::JQStock() { (void)kArchiveClassesRegistered; }

JQStock::~JQStock() = default;

std::shared_ptr<JQStock> JQStock::makeEmpty() const { return std::make_shared<JQStock>(); }

std::shared_ptr<JQStock> JQStock::copy() const {
  // A virtual call, so copying a subclass object through this base method yields the subclass.
  auto c = makeEmpty();
  c->setID(ID_);
  c->setMarketID(marketID_);
  c->setListingTime(listingTime_);
  c->setStockType(stockType_);
  c->setCode(code_);
  // Asking for the name fixes it in the original if it was not chosen yet. The copy gets it as an
  // explicit name, since its own language names stay empty and could not supply one.
  c->setName(name());
  c->setUnit(unit_);
  c->setSpreadKey(spreadKey_);
  c->setLastClosePrice(lastClosePrice());
  c->setPrice(price());
  c->setUnderlineID(underlineID_);
  c->setWarrantType(warrantType_);
  c->setUpdatedTime(updatedTime_);
  c->setModelSource(modelSource_.get());
  return c;
}

std::string JQStock::archiveClassName() const { return "JQStock"; }

void JQStock::encodeWithCoder(platform::KeyedArchiver& coder) const {
  // Unsigned fields are stored as signed values of the same width and cast back on reading, which
  // loses nothing: a listing time of 3000000000 is stored as -1294967296 and returns as
  // 3000000000.
  coder.encodeInt64(static_cast<int64_t>(ID_), "ID");
  coder.encodeInteger(marketID_, "marketID");
  coder.encodeInt32(static_cast<int32_t>(listingTime_), "listingTime");
  coder.encodeInteger(stockType_, "stockType");
  coder.encodeString(englishName_, "en");
  coder.encodeString(simplifiedName_, "zh");
  coder.encodeString(traditionalName_, "hk");
  coder.encodeInt32(static_cast<int32_t>(unit_), "unit");
  coder.encodeString(keyword_, "keyword");
  coder.encodeString(code_, "code");
  coder.encodeInt32(spreadKey_, "spreadKey");
  coder.encodeInt64(static_cast<int64_t>(underlineID_), "underlineID");
  coder.encodeInt32(warrantType_, "warrantType");
  coder.encodeInt32(static_cast<int32_t>(updatedTime_), "updatedTime");
}

void JQStock::initWithCoder(const platform::KeyedUnarchiver& coder) {
  setID(static_cast<uint64_t>(coder.decodeInt64ForKey("ID")));
  // The market type is not archived; this setter derives it again from the market ID.
  setMarketID(static_cast<uint8_t>(coder.decodeIntegerForKey("marketID")));
  setListingTime(static_cast<uint32_t>(coder.decodeInt32ForKey("listingTime")));
  setStockType(static_cast<int>(coder.decodeIntegerForKey("stockType")));
  // Missing strings become empty. The stock must be fresh: if its display name had already been
  // chosen, the names read here would not change it.
  setEnglishName(coder.decodeStringForKey("en").value_or(""));
  setSimplifiedName(coder.decodeStringForKey("zh").value_or(""));
  setTraditionalName(coder.decodeStringForKey("hk").value_or(""));
  setUnit(static_cast<uint32_t>(coder.decodeInt32ForKey("unit")));
  setKeyword(coder.decodeStringForKey("keyword").value_or(""));
  setCode(coder.decodeStringForKey("code").value_or(""));
  setSpreadKey(static_cast<uint16_t>(coder.decodeInt32ForKey("spreadKey") & 0xFFFF));
  setUnderlineID(static_cast<uint64_t>(coder.decodeInt64ForKey("underlineID")));
  setWarrantType(coder.decodeInt32ForKey("warrantType"));
  setUpdatedTime(static_cast<uint32_t>(coder.decodeInt32ForKey("updatedTime")));
}

JQStockMarketType JQStock::stockMarketTypeForMarketID(uint8_t marketID) {
  if (marketID >= 1 && marketID <= 5) return JQStockMarketTypeHK;
  if (marketID >= 10 && marketID <= 40) return JQStockMarketTypeUS;
  return JQStockMarketTypeHK;
}

void JQStock::setMarketID(uint8_t v) {
  setValue(marketID_, v, "marketID");
  // Keeps the market type in step with the ID, so a market type set by hand lasts only until the
  // next call of this setter.
  setStockMarketType(stockMarketTypeForMarketID(v));
}

void JQStock::setLastClosePrice(uint32_t v) {
  if (lastClosePrice() == v) return;
  storePrices(price(), v, kLastClosePriceKey, v);
}

void JQStock::setPrice(uint32_t v) {
  if (price() == v) return;
  storePrices(v, lastClosePrice(), kPriceKey, v);
}

// For a recalculation without a price change: the null key means only change and percent are
// announced, and only if they differ.
void JQStock::updatePercent() { storePrices(price(), lastClosePrice(), nullptr, 0); }

// Every field is stored before any observer hears of it: an observer of
// `price` reads the `change` and `percent` that go with the new price.
void JQStock::storePrices(uint32_t p, uint32_t last, const char* key, uint32_t keyValue) {
  // The difference wraps in 32 bits like the wire values it comes from.
  const auto newChange = static_cast<int32_t>(p - last);
  float newPercent = 0;
  // Percent stays 0 when either price is 0, which avoids dividing by zero and showing a missing
  // price as a total loss. Price 110 over 100 gives change 10 and percent 10; price 0 over 100
  // gives change -100 but percent 0.
  if (last != 0 && p != 0) newPercent = static_cast<float>(newChange) * 100.0f / static_cast<float>(last);
  // Both comparisons must come before the stores, since afterwards the old values are gone and
  // nothing would seem to have moved.
  const bool changeMoves = change() != newChange;
  const bool percentMoves = percent() != newPercent;

  // All announcements of a coming change precede the first store, so an observer reading any of
  // the values at this point still gets the old set.
  if (key) willChangeValueForKey(key);
  if (changeMoves) willChangeValueForKey(kChangeKey);
  if (percentMoves) willChangeValueForKey(kPercentKey);
  // Relaxed stores make each value whole by itself but do not order the four. Code on another
  // thread may briefly see a new price beside an older change.
  price_.store(p, std::memory_order_relaxed);
  lastClosePrice_.store(last, std::memory_order_relaxed);
  change_.store(newChange, std::memory_order_relaxed);
  percent_.store(newPercent, std::memory_order_relaxed);
  if (key) didChangeValueForKey(key, platform::Value(keyValue));
  if (changeMoves) didChangeValueForKey(kChangeKey, platform::Value(newChange));
  if (percentMoves) didChangeValueForKey(kPercentKey, platform::Value(newPercent));
}

std::string JQStock::name() const {
  {
    std::lock_guard lock(nameMutex_);
    // The lock ends with this block, because name(language) below takes the same mutex, which is
    // not recursive.
    if (hasName_) return name_;
  }
  const auto source = modelSource();
  return name(source ? source->appLanguage() : JQAppLanguageSimplifiedChinese);
}

std::string JQStock::name(JQAppLanguage language) const {
  std::lock_guard lock(nameMutex_);
  if (!hasName_) {
    // Language 1 selects the traditional name and all others the simplified one; the English name
    // serves only when the selected one is empty. Once a name is kept, the language argument has
    // no effect.
    const bool traditional = language == 1;
    const std::string& local = traditional ? traditionalName_ : simplifiedName_;
    name_ = local.empty() ? englishName_ : local;
    hasName_ = true;
  }
  return name_;
}

void JQStock::setName(std::string v) {
  {
    std::lock_guard lock(nameMutex_);
    if (hasName_ && name_ == v) return;
  }
  // Before the store, so an observer asking for the old name gets it.
  willChangeValueForKey(kNameKey);
  {
    // Held only for the store. Observers are called outside the lock, as one that asks for name()
    // would otherwise deadlock.
    std::lock_guard lock(nameMutex_);
    name_ = v;
    hasName_ = true;
  }
  didChangeValueForKey(kNameKey, platform::Value(std::move(v)));
}

// Keys not listed, such as "tickers", "extremum" and "issuerData", give no value. Asking for the
// name here can trigger its first choice.
std::optional<platform::Value> JQStock::valueForKey(std::string_view key) const {
  using platform::toValue;
  if (key == kPriceKey) return toValue(price());
  if (key == kLastClosePriceKey) return toValue(lastClosePrice());
  if (key == kChangeKey) return toValue(change());
  if (key == kPercentKey) return toValue(percent());
  if (key == kNameKey) return toValue(name());
  if (key == "watchIndex") return toValue(watchIndex_);
  if (key == "hasPosition") return toValue(hasPosition_);
  if (key == "suspended") return toValue(suspended_);
  if (key == kSimpleKey) return toValue(simple_);
  if (key == kSpriteDataKey) return toValue(spriteData_);
  if (key == kClickRefreshCurrentPriceKey) return toValue(clickRefreshCurrentPrice_);
  if (key == "clickRefreshLastClosePrice") return toValue(clickRefreshLastClosePrice_);
  if (key == kClickRefreshSpriteDataKey) return toValue(clickRefreshSpriteData_);
  return std::nullopt;
}

void JQStock::setSimple(std::shared_ptr<JQStockSimple> v) { setValue(simple_, std::move(v), kSimpleKey); }

void JQStock::setExtremum(std::shared_ptr<JQStockExtremum> v) { setValue(extremum_, std::move(v), kExtremumKey); }

void JQStock::setTickers(std::optional<Tickers> v) {
  // Announced without comparing old and new lists, so setting an equal list still notifies. No
  // value is passed along; observers read the list from the stock.
  willChangeValueForKey(kTickersKey);
  tickers_ = std::move(v);
  didChangeValueForKey(kTickersKey);
}

void JQStock::setSubscribedChartData(const std::string& chartType, ChartItems items) {
  // The path names a single chart type, so the change is announced for that type and not for the
  // whole dictionary. An entry is created the first time its type arrives.
  const std::string key = platform::keyPath(kSubscribedChartDataDicKey, chartType);
  willChangeValueForKey(key);
  subscribedChartDataDic_[chartType] = std::move(items);
  didChangeValueForKey(key);
}

std::string JQStock::symbol() const { return stockMarketType_ == JQStockMarketTypeHK ? code_ + ".HK" : code_; }

std::string JQStock::description() const {
  return stockMarketType_ == JQStockMarketTypeHK ? fmt::format("{}.HK {}", code_, name())
                                                 : fmt::format("{} {}", code_, name());
}

std::string JQStock::warrantTypeString() const {
  static const char* const kTexts[] = {"购", "沽", "牛", "熊"};
  // The types start at 1 and the array at 0, so type 3 reads index 2, "牛". The range check keeps
  // type 0 and unknown types out of the array.
  if (warrantType_ >= 1 && warrantType_ <= 4) return kTexts[warrantType_ - 1];
  return "";
}

// Compares as text, not as numbers: "10" sorts before "9". Stocks with equal codes but different
// IDs compare as 0 although isEqual tells them apart.
int JQStock::compare(const JQStock& other) const { return code_.compare(other.code_); }
