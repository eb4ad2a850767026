/*
 * Keeps the defaults, labels, allowed ranges and line colours of twelve indicator types in one
 * table, and answers a settings object's questions from the row its virtual type() selects. A new
 * object of a concrete class copies its four arrays from that row, and the archive code can later
 * replace them whole. Decoding checks only that each array is a list of numbers, so fitsFormula()
 * has to compare the result with the table before a formula uses it. The factories must be
 * registered before a stored object is unarchived.
 */
#include "engine/chart/JQIndicatorSetting.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <array>
#include <climits>
#include <mutex>

#include "engine/core/JQAppData.h"
#include "platform/KeyedArchive.h"

namespace {

// A run of length values starting at location, so {5, 365} covers 5 to 369, not 5 to 365.
struct UnitRange {
  int location;
  int length;
  // Widening to long long keeps the subtraction from overflowing for extreme values. With {1,
  // 365}, 365 gives 364 and passes, while 366 gives 365 and fails.
  bool contains(int v) const { return v >= location && static_cast<long long>(v) - location < length; }
};

// What one indicator type looks like by default and what its formula reads.
struct SettingTraits {
  const char* helpInfoName;
  std::vector<std::string> captions;          // fixed captions; empty when made per line
  std::vector<int> units;                     // default parameters
  std::vector<std::string> unitDescriptions;  // fixed labels; empty when made per parameter
  // Per-period types read front() for every parameter, so their list must not be empty.
  std::vector<UnitRange> ranges;              // fixed ranges; one entry when per parameter
  std::vector<std::array<int, 3>> colors;     // red, green, blue per line
  bool perPeriodLines;                        // one line per parameter (MA, EMA, VOL, RSI)
  // A minimum, not an exact count: fitsFormula() accepts more parameters than this.
  size_t unitsRead;                           // parameters the formula reads (per-period: at least 1)
  // Stays 0 for per-period types, where fitsFormula() takes the line count from the parameters
  // instead.
  size_t valuesEmitted;                       // values per entry (per-period: one per parameter)
};

// The table copies this list when it is first built, so the first lookup must come after this
// file's globals are initialised. Its four entries match the four default periods of MA and EMA.
const std::vector<std::array<int, 3>> kFourColors = {{255, 160, 20}, {12, 174, 230}, {223, 112, 220}, {255, 228, 0}};

// The table is built on the first call and kept, so callers may hold the returned pointer. A row
// is picked by position alone, which ties the row order to JQIndicatorType: type 9 reads index 8,
// the MA row.
const SettingTraits* traitsOfType(int type) {
  static const std::array<SettingTraits, 12> table = {{
      {"IndicatorUserGuideVOL",
       {"MA1", "MA2", "MA3"},
       {5, 10, 20},
       {"日均量1", "日均量2", "日均量3"},
       {{1, 365}, {1, 365}, {1, 365}},
       {{255, 160, 20}, {12, 174, 230}, {223, 112, 220}},
       true,
       1,
       0},
      {"IndicatorUserGuideMACD",
       {"DIF", "DEA", "MACD"},
       {12, 26, 9},
       {"参数(LONG)", "参数(SHORT)", "参数(M)"},
       {{1, 365}, {1, 365}, {1, 365}},
       {{255, 160, 20}, {12, 174, 230}, {86, 86, 86}},
       false,
       3,
       3},
      {"IndicatorUserGuideKDJ",
       {"K", "D", "J"},
       {9, 3, 3},
       {"K 值", "D 值", "J 值"},
       {{1, 100}, {1, 100}, {1, 100}},
       {{255, 160, 20}, {12, 174, 230}, {223, 112, 220}},
       false,
       3,
       3},
      {"IndicatorUserGuideARBR",
       {"AR", "BR"},
       {26},
       {"N日人气意愿"},
       {{1, 100}},
       {{255, 160, 20}, {12, 174, 230}},
       false,
       1,
       2},
      {"IndicatorUserGuideCR",
       {"CR", "MA1", "MA2", "MA3"},
       {26, 5, 10, 20},
       {"N 天数", "M1参数日", "M2参数日", "M3参数日"},
       {{5, 365}, {1, 365}, {1, 365}, {1, 365}},
       {{255, 160, 20}, {12, 174, 230}, {223, 112, 220}, {0, 210, 96}},
       false,
       4,
       4},
      {"IndicatorUserGuideDMA",
       {"DDD", "AMA"},
       {10, 50, 10},
       {"SHORT短期天数", "LONG 短期天数", "M移动平均天数"},
       {{2, 365}, {10, 365}, {1, 365}},
       {{255, 160, 20}, {12, 174, 230}},
       false,
       3,
       2},
      {"IndicatorUserGuideEMV",
       {"EMV", "EMVA"},
       {14, 9},
       {"N", "N1"},
       {{1, 365}, {1, 365}},
       {{255, 160, 20}, {12, 174, 230}},
       false,
       2,
       2},
      {"IndicatorUserGuideRSI",
       {"RSI1", "RSI2", "RSI3"},
       {6, 12, 24},
       {"参数1", "参数2", "参数3"},
       {{1, 365}, {1, 365}, {1, 365}},
       {{255, 160, 20}, {12, 174, 230}, {223, 112, 220}},
       true,
       1,
       0},
      {"IndicatorUserGuideMA", {}, {5, 10, 20, 60}, {}, {{1, 365}}, kFourColors, true, 1, 0},
      {"IndicatorUserGuideBOLL",
       {"MID", "UPPER", "LOWER"},
       {20, 20},
       {"日标准差", "宽度"},
       {{5, 100}, {1, 100}},
       {{255, 72, 201}, {255, 114, 45}, {12, 174, 230}},
       false,
       2,
       3},
      {"IndicatorUserGuideEMA", {}, {5, 10, 20, 60}, {}, {{1, 365}}, kFourColors, true, 1, 0},
      {"IndicatorUserGuideSAR",
       {"BB"},
       {4, 2, 20},
       {"抛物转向周期", "步长", "极限值"},
       {{1, 100}, {1, 100}, {5, 100}},
       {{12, 174, 230}},
       false,
       3,
       1},
  }};
  // Tested before the cast below, because type 0 of the base class would otherwise become a huge
  // index.
  if (type < 1 || type > 12) return nullptr;
  return &table[static_cast<size_t>(type - 1)];
}

// Doubled braces print as literal ones. The second number is the count of values, not the upper
// end.
std::string rangeText(const UnitRange& r) { return fmt::format("{{{}, {}}}", r.location, r.length); }

// The range of parameter i; per-period types share one range for every line.
std::optional<UnitRange> rangeOfParameter(const SettingTraits& traits, size_t i) {
  if (traits.perPeriodLines) return traits.ranges.front();
  if (i < traits.ranges.size()) return traits.ranges[i];
  // A parameter past the fixed list has no limit, so fitsFormula() has nothing to compare it with.
  return std::nullopt;
}

// The parentheses matter: brace initialisation can wrap the list in a further array.
nlohmann::json jsonArray(const std::vector<int>& values) { return nlohmann::json(values); }

// Builds the list aside and moves it to out at the end, so out keeps its old content when any
// element is refused.
bool decodeInts(const platform::KeyedUnarchiver& coder, std::string_view key, std::vector<int>& out) {
  auto value = coder.decodeValueForKey(key);
  if (!value || !value->is_array()) return false;
  std::vector<int> result;
  result.reserve(value->size());
  for (const auto& element : *value) {
    if (element.is_number_integer()) {
      const auto v = element.get<long long>();
      // Compared in the wide type, since narrowing first would hide an overflow.
      if (v < INT_MIN || v > INT_MAX) return false;
      result.push_back(static_cast<int>(v));
    } else if (element.is_number_float()) {
      const double d = element.get<double>();
      // The negated test also refuses NaN, for which both comparisons are false. The cast then
      // drops decimals: 5.9 becomes 5.
      if (!(d >= INT_MIN && d <= INT_MAX)) return false;
      result.push_back(static_cast<int>(d));
    } else {
      return false;
    }
  }
  out = std::move(result);
  return true;
}

bool decodeDoubles(const platform::KeyedUnarchiver& coder, std::string_view key, std::vector<double>& out) {
  auto value = coder.decodeValueForKey(key);
  if (!value || !value->is_array()) return false;
  std::vector<double> result;
  result.reserve(value->size());
  for (const auto& element : *value) {
    // Integers and fractions are both accepted, so a colour part stored as 255 or 255.0 reads the
    // same.
    if (!element.is_number()) return false;
    result.push_back(element.get<double>());
  }
  out = std::move(result);
  return true;
}

template <class T>
void registerSettingClass() {
  // A temporary object supplies the name, so the factory is registered under the same string the
  // class reports through archiveClassName().
  platform::KeyedUnarchiver::registerClass(
      T().archiveClassName(), [](platform::KeyedUnarchiver& coder) -> std::shared_ptr<platform::KeyedCoding> {
        // The stored arrays replace the defaults whole.
        auto setting = std::make_shared<T>();
        // An incomplete archive yields no object at all, rather than one that mixes stored arrays
        // with defaults.
        if (!setting->decodeArrays(coder)) return nullptr;
        return setting;
      });
}

}  // namespace

std::optional<std::string> JQIndicatorSetting::helpInfoName() const {
  const auto* traits = traitsOfType(type());
  if (!traits) return std::nullopt;
  return std::string(traits->helpInfoName);
}

std::optional<std::filesystem::path> JQIndicatorSetting::helpInfoPath() const {
  auto name = helpInfoName();
  if (!name) return std::nullopt;
  if (auto path = JQAppData::resourcePath(*name, "rtf")) return path;
  // Tried only when the plain resource is not found.
  return JQAppData::resourcePath("zh-Hans.lproj/" + *name, "rtf");
}

// Labels are used as they stand: the application ships no localisation table,
// and a missing entry reads as its key.
std::optional<std::vector<std::string>> JQIndicatorSetting::aryStateDescription() const {
  const auto* traits = traitsOfType(type());
  if (!traits) return std::nullopt;
  // Only MA and EMA lack fixed captions. Theirs are counted from the flags, so four flags give "MA
  // 1" to "MA 4" or "EMA1" to "EMA4".
  if (!traits->captions.empty()) return traits->captions;
  std::vector<std::string> captions;
  for (size_t i = 0; i < aryState_.size(); ++i)
    captions.push_back(type() == JQIndicatorTypeMA ? fmt::format("MA {}", i + 1) : fmt::format("EMA{}", i + 1));
  return captions;
}

std::optional<std::vector<std::string>> JQIndicatorSetting::aryUnitDescription() const {
  const auto* traits = traitsOfType(type());
  if (!traits) return std::nullopt;
  if (!traits->unitDescriptions.empty()) return traits->unitDescriptions;
  std::vector<std::string> labels;
  // Counted from the parameters, not from the flags, so the labels follow aryUnit_ when its length
  // changes.
  for (size_t i = 0; i < aryUnit_.size(); ++i)
    labels.push_back(type() == JQIndicatorTypeMA ? fmt::format("日均线 {}", i + 1)
                                                 : fmt::format("P{}平滑移动均值", i + 1));
  return labels;
}

std::optional<std::vector<std::string>> JQIndicatorSetting::aryUnitRange() const {
  const auto* traits = traitsOfType(type());
  if (!traits) return std::nullopt;
  std::vector<std::string> ranges;
  // MA and EMA repeat their single range for each current parameter. The other types list their
  // fixed ranges whatever the size of aryUnit_, so VOL gives three.
  if (type() == JQIndicatorTypeMA || type() == JQIndicatorTypeEMA) {
    for (size_t i = 0; i < aryUnit_.size(); ++i) ranges.push_back(rangeText(traits->ranges.front()));
  } else {
    for (const auto& r : traits->ranges) ranges.push_back(rangeText(r));
  }
  return ranges;
}

std::optional<std::vector<std::string>> JQIndicatorSetting::aryLineWidthRange() const {
  if (aryLineWidth_.empty()) return std::nullopt;
  // Offers widths 1 to 10 for each line. fitsFormula() compares the number of widths, not their
  // values.
  return std::vector<std::string>(aryLineWidth_.size(), rangeText({1, 10}));
}

// The constructors of the twelve classes call this, and type() already resolves to their override
// there. Called from the base constructor it would see type 0 and leave the arrays empty.
void JQIndicatorSetting::resetParamaters() {
  const auto* traits = traitsOfType(type());
  if (!traits) return;
  // The colour list sets the number of lines: three colours for KDJ give three flags, three widths
  // and twelve colour numbers.
  const size_t lines = traits->colors.size();
  aryState_.assign(lines, 1);
  aryUnit_ = traits->units;
  aryLineWidth_.assign(lines, 1);
  aryColor_.clear();
  for (const auto& rgb : traits->colors) {
    // The table holds no alpha, so each line gets 1.0.
    aryColor_.insert(aryColor_.end(), {double(rgb[0]), double(rgb[1]), double(rgb[2]), 1.0});
  }
}

bool JQIndicatorSetting::fitsFormula() const {
  const auto* traits = traitsOfType(type());
  if (!traits) return false;
  if (aryUnit_.size() < traits->unitsRead) return false;
  // MA with periods 5, 10, 20 and 60 needs four flags, four widths and sixteen colour numbers.
  // BOLL has a fixed count instead: it reads two parameters but needs three lines.
  const size_t lines = traits->perPeriodLines ? aryUnit_.size() : traits->valuesEmitted;
  if (aryState_.size() != lines) return false;
  for (size_t i = 0; i < aryUnit_.size(); ++i) {
    const auto range = rangeOfParameter(*traits, i);
    // Every range in the table starts at 1 or higher, so a zero or negative value fails wherever a
    // range applies.
    if (range && !range->contains(aryUnit_[i])) return false;
  }
  return aryLineWidth_.size() == lines && aryColor_.size() == 4 * lines;
}

void JQIndicatorSetting::encodeWithCoder(platform::KeyedArchiver& coder) const {
  // These keys must stay the same as those in decodeArrays(), or existing archives no longer load.
  coder.encodeValue(jsonArray(aryState_), "aryState");
  coder.encodeValue(jsonArray(aryUnit_), "aryUnit");
  coder.encodeValue(jsonArray(aryLineWidth_), "aryLineWidth");
  coder.encodeValue(nlohmann::json(aryColor_), "aryColor");
}

bool JQIndicatorSetting::decodeArrays(const platform::KeyedUnarchiver& coder) {
  // Everything is decoded into locals and moved over only after the fourth array succeeds, so a
  // bad "aryColor" cannot leave new periods beside old colours.
  std::vector<int> state, unit, width;
  std::vector<double> color;
  if (!decodeInts(coder, "aryState", state) || !decodeInts(coder, "aryUnit", unit) ||
      !decodeInts(coder, "aryLineWidth", width) || !decodeDoubles(coder, "aryColor", color))
    return false;
  aryState_ = std::move(state);
  aryUnit_ = std::move(unit);
  aryLineWidth_ = std::move(width);
  aryColor_ = std::move(color);
  return true;
}

void JQIndicatorSetting::registerArchiveClasses() {
  // Each controller calls this when it is built, so later calls must do nothing. A concurrent
  // caller waits until the first registration has finished.
  static std::once_flag once;
  std::call_once(once, [] {
    // An archive of the base class therefore decodes too, but its type 0 never matches the type
    // the controller asked for.
    registerSettingClass<JQIndicatorSetting>();
    registerSettingClass<JQIndicatorSettingVOL>();
    registerSettingClass<JQIndicatorSettingMACD>();
    registerSettingClass<JQIndicatorSettingKDJ>();
    registerSettingClass<JQIndicatorSettingARBR>();
    registerSettingClass<JQIndicatorSettingCR>();
    registerSettingClass<JQIndicatorSettingDMA>();
    registerSettingClass<JQIndicatorSettingEMV>();
    registerSettingClass<JQIndicatorSettingRSI>();
    registerSettingClass<JQIndicatorSettingMA>();
    registerSettingClass<JQIndicatorSettingBOLL>();
    registerSettingClass<JQIndicatorSettingEMA>();
    registerSettingClass<JQIndicatorSettingSAR>();
  });
}
