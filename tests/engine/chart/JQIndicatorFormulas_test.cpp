// The twelve formulas against the double-precision reference, and the marker
// positions, clamps and zero tests each formula defines.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "engine/chart/JQIndicatorItemBOLL.h"
#include "engine/chart/JQIndicatorItemSAR.h"
#include "engine/chart/JQIndicatorSettingController.h"
#include "engine/chart/JQKlineIndicatorCalculator.h"
#include "tests/engine/chart/IndicatorReference.h"

namespace {

using namespace indicator_reference;

constexpr double kMarker = kJQIndicatorNoValueDouble;

// The formula of the type with the given setting, normalised as the dispatcher does.
std::optional<JQIndicatorItems> run(const JQChartItems& items, const JQIndicatorSetting& setting) {
  auto result = JQKlineIndicatorCalculator::itemClassOfIndicatorType(setting.type())->calculateWithItems(
      items, &setting, nullptr);
  if (result) JQIndicatorItem::normalizeIndicatorItems(*result, items);
  return result;
}

std::shared_ptr<JQIndicatorSetting> defaults(int type) { return JQIndicatorSettingController::defaultSettingOfType(type); }

std::shared_ptr<JQIndicatorSetting> withUnits(int type, std::vector<int> units) {
  auto s = defaults(type);
  s->setAryUnit(std::move(units));
  if (type == JQIndicatorTypeMA || type == JQIndicatorTypeEMA || type == JQIndicatorTypeVOL || type == JQIndicatorTypeRSI)
    s->setAryState(std::vector<int>(s->aryUnit().size(), 1));
  return s;
}

Result referenceOf(const std::vector<Bar>& bars, const JQIndicatorSetting& s) {
  const auto& u = s.aryUnit();
  switch (s.type()) {
    case JQIndicatorTypeVOL: return vol(bars, u);
    case JQIndicatorTypeMACD: return macd(bars, u[0], u[1], u[2]);
    case JQIndicatorTypeKDJ: return kdj(bars, u[0], u[1], u[2]);
    case JQIndicatorTypeARBR: return arbr(bars, u[0]);
    case JQIndicatorTypeCR: return cr(bars, u[0], {u[1], u[2], u[3]});
    case JQIndicatorTypeDMA: return dma(bars, u[0], u[1], u[2]);
    case JQIndicatorTypeEMV: return emv(bars, u[0], u[1]);
    case JQIndicatorTypeRSI: return rsi(bars, u);
    case JQIndicatorTypeMA: return ma(bars, u);
    case JQIndicatorTypeBOLL: return boll(bars, u[0], u[1]);
    case JQIndicatorTypeEMA: return ema(bars, u);
    case JQIndicatorTypeSAR: return sar(bars, u[0], u[1], u[2]);
  }
  return std::nullopt;
}

// Stated tolerance. The engine keeps single-precision running sums (about 7
// significant digits) over up to 10,000 bars, so it may differ from the
// reference by
//   kRelative × (|reference| + the line's mean magnitude)
//   + kPriceRelative × the highest price in currency units,
// the second term for the cancellation in differences of price averages
// (MACD, DMA), where the sums' drift is relative to the prices, not to the
// small difference: about √(updates) half-ulps of a price, 6e-6 of it after
// 10,000 bars, taken with a margin of three. The ratios (AR, BR, CR and its averages) divide by window
// sums that can be a few thousandths, where the sums' drift weighs more:
// kRatioRelative for them. A formula fault is off by far more; markers must
// sit at exactly the same places, and no value may be infinite or NaN.
constexpr double kRelative = 2e-4;
constexpr double kRatioRelative = 5e-3;
constexpr double kPriceRelative = 2e-5;

void expectAgrees(const std::optional<JQIndicatorItems>& engine, const Result& reference, const std::string& what,
                  double priceLevel = 0, bool ratio = false) {
  ASSERT_EQ(engine.has_value(), reference.has_value()) << what;
  if (!reference) return;
  const double relative = ratio ? kRatioRelative : kRelative;
  ASSERT_EQ(engine->size(), reference->size()) << what;
  const size_t lines = reference->empty() ? 0 : reference->front().size();
  std::vector<double> scale(lines, 0);
  std::vector<size_t> counted(lines, 0);
  for (const auto& entry : *reference)
    for (size_t i = 0; i < lines && i < entry.size(); ++i)
      if (entry[i]) {
        scale[i] += std::fabs(*entry[i]);
        ++counted[i];
      }
  for (size_t i = 0; i < lines; ++i) scale[i] = counted[i] ? scale[i] / double(counted[i]) : 0;
  int failures = 0;
  for (size_t k = 0; k < reference->size() && failures < 5; ++k) {
    const auto& values = (*engine)[k]->aryValue();
    const auto& expected = (*reference)[k];
    ASSERT_GE(values.size(), expected.size()) << what << " entry " << k;
    for (size_t i = 0; i < expected.size(); ++i) {
      const double v = values[i];
      if (!expected[i]) {
        if (v != kMarker) {
          ADD_FAILURE() << what << " entry " << k << " line " << i << ": expected the marker, got " << v;
          ++failures;
        }
        continue;
      }
      const double tolerance = relative * (std::fabs(*expected[i]) + scale[i]) + kPriceRelative * priceLevel;
      if (!std::isfinite(v) || std::fabs(v - *expected[i]) > tolerance) {
        ADD_FAILURE() << what << " entry " << k << " line " << i << ": " << v << " vs reference " << *expected[i];
        ++failures;
      }
    }
  }
}

// A random walk of bars with a flat stretch at the start and flat stretches
// after moving bars (some without volume), scattered zero-volume bars, no-trade
// items (type 2) in the middle and future items (type 3) at the end.
std::vector<Bar> randomWalk(size_t count, unsigned seed, uint32_t start = 10000, uint32_t maxStep = 60) {
  std::mt19937 rng(seed);
  auto uniform = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng); };
  std::vector<Bar> bars;
  uint32_t close = start;
  const size_t futures = 5;
  const size_t moving = count - futures;
  for (size_t j = 0; j < moving; ++j) {
    Bar b;
    const size_t phase = j % 700;
    const bool flat = j < 40 || (phase >= 300 && phase < 345) || (phase >= 600 && phase < 640);
    if (flat) {
      b.open = b.high = b.low = b.close = close;
      b.volume = (phase >= 600 || j < 20) ? 0 : uniform(1000, 200000);
    } else {
      const uint32_t step = uniform(0, 2 * maxStep);
      const int64_t next = int64_t{close} + int64_t{step} - maxStep;
      b.open = close + uniform(0, 10) - std::min<uint32_t>(close - 1, 5);
      b.close = uint32_t(std::max<int64_t>(next, maxStep + 100));
      b.high = std::max(b.open, b.close) + uniform(0, 30);
      b.low = std::min(b.open, b.close) - std::min(std::min(b.open, b.close) - 1, uniform(0, 30));
      b.volume = uniform(0, 19) == 0 ? 0 : uniform(1000, 200000);
    }
    close = b.close;
    if (j > 100 && (j % 250 == 7 || j % 250 == 8 || j % 333 == 50)) {
      // No trade: the price is carried over.
      b = Bar{};
      b.itemType = 2;
      b.open = b.high = b.low = b.close = close;
    }
    bars.push_back(b);
  }
  for (size_t j = 0; j < futures; ++j) {
    Bar b;
    b.itemType = 3;
    bars.push_back(b);
  }
  return bars;
}

double priceLevelOf(const std::vector<Bar>& bars) {
  double level = 0;
  for (const auto& b : bars) level = std::max({level, b.h(), b.p()});
  return level;
}

bool isRatio(int type) { return type == JQIndicatorTypeARBR || type == JQIndicatorTypeCR; }

// Runs the engine and the reference over the bars and compares them.
void expectAgreesOver(const std::vector<Bar>& bars, const JQIndicatorSetting& setting, const std::string& what) {
  expectAgrees(run(makeItems(bars), setting), referenceOf(bars, setting), what, priceLevelOf(bars),
               isRatio(setting.type()));
}

class ReferenceAgreement : public ::testing::TestWithParam<int> {};

TEST_P(ReferenceAgreement, RandomWalksOfOneAndTenThousandBars) {
  const int type = GetParam();
  for (size_t count : {size_t{1000}, size_t{10000}}) {
    for (unsigned seed : {1u, 2u}) {
      const auto bars = randomWalk(count, seed * 7919 + unsigned(count));
      const auto setting = defaults(type);
      expectAgreesOver(bars, *setting,
                   "type " + std::to_string(type) + " over " + std::to_string(count) + " bars, seed " +
                       std::to_string(seed));
    }
  }
}

TEST_P(ReferenceAgreement, OtherParametersAndShortInputs) {
  const int type = GetParam();
  // Other periods, including 1 where the formula allows it.
  const std::map<int, std::vector<int>> units = {
      {JQIndicatorTypeVOL, {1, 3, 7}},     {JQIndicatorTypeMACD, {1, 5, 2}}, {JQIndicatorTypeKDJ, {1, 1, 5}},
      {JQIndicatorTypeARBR, {1}},          {JQIndicatorTypeCR, {5, 1, 3, 8}}, {JQIndicatorTypeDMA, {12, 4, 1}},
      {JQIndicatorTypeEMV, {2, 1}},        {JQIndicatorTypeRSI, {1, 2}},     {JQIndicatorTypeMA, {1, 2, 3}},
      {JQIndicatorTypeBOLL, {7, 5}},       {JQIndicatorTypeEMA, {1, 100}},   {JQIndicatorTypeSAR, {2, 5, 3}},
  };
  const auto setting = withUnits(type, units.at(type));
  for (size_t count : {size_t{6}, size_t{30}, size_t{1000}}) {
    auto bars = randomWalk(std::max<size_t>(count, 6), 99 + unsigned(count));
    expectAgreesOver(bars, *setting,
                 "type " + std::to_string(type) + " other parameters over " + std::to_string(count));
  }
}

TEST_P(ReferenceAgreement, ConstantAndStrictlyRisingSeries) {
  const int type = GetParam();
  std::vector<Bar> constant(80), rising(80);
  for (size_t j = 0; j < 80; ++j) {
    constant[j] = Bar{Kind::Bar, 0, 12340, 12340, 12340, 12340, 5000};
    const uint32_t c = 10000 + uint32_t(j) * 15;
    rising[j] = Bar{Kind::Bar, 0, c - 10, c + 5, c - 12, c, 1000 + j * 10};
  }
  const auto setting = defaults(type);
  expectAgreesOver(constant, *setting, "constant");
  expectAgreesOver(rising, *setting, "rising");
}

INSTANTIATE_TEST_SUITE_P(AllTwelve, ReferenceAgreement, ::testing::Range(1, 13));

// Prices above one million currency units: KDJ must not start its running low
// at a fixed ceiling, and ARBR/CR must give neither infinities nor residue.
TEST(HighPrices, KDJAndRatiosStayExact) {
  auto bars = randomWalk(600, 5, 2'000'000'000u, 40'000);
  for (auto& b : bars)
    if (b.itemType == 2) b.close = b.open = b.high = b.low = 2'000'000'000u;
  for (int type : {JQIndicatorTypeKDJ, JQIndicatorTypeRSI}) {
    const auto setting = defaults(type);
    expectAgreesOver(bars, *setting, "high prices type " + std::to_string(type));
  }
  for (int type : {JQIndicatorTypeARBR, JQIndicatorTypeCR}) {
    const auto setting = defaults(type);
    const auto result = run(makeItems(bars), *setting);
    const auto reference = referenceOf(bars, *setting);
    ASSERT_TRUE(result && reference);
    for (size_t k = 0; k < result->size(); ++k)
      for (size_t i = 0; i < (*reference)[k].size(); ++i) {
        const double v = (*result)[k]->aryValue()[i];
        EXPECT_TRUE(std::isfinite(v)) << type << " entry " << k;
        // Exact zeros of the reference (flat windows) are exact in the engine.
        if ((*reference)[k][i] == 0.0) {
          EXPECT_EQ(v, 0.0) << type << " entry " << k << " line " << i;
        }
        if (!(*reference)[k][i] && i == 0) {
          EXPECT_EQ(v, kMarker) << type << " entry " << k;
        }
      }
  }
}

// --- marker positions and edge cases ---

JQChartItems risingBars(size_t count, uint32_t start = 10000) {
  std::vector<Bar> bars;
  for (size_t j = 0; j < count; ++j) {
    const uint32_t c = start + uint32_t(j % 7) * 13 + uint32_t(j) * 3;
    bars.push_back(Bar{Kind::Bar, 0, c - 4, c + 9, c - 11, c, 1000 + j});
  }
  return makeItems(bars);
}

// Indexes of the entries whose value `line` is the marker.
std::vector<size_t> markersOf(const JQIndicatorItems& result, size_t line) {
  std::vector<size_t> out;
  for (size_t k = 0; k < result.size(); ++k)
    if (result[k]->aryValue().at(line) == kMarker) out.push_back(k);
  return out;
}
std::vector<size_t> upTo(size_t last) {  // 0 ... last − 1
  std::vector<size_t> v(last);
  for (size_t k = 0; k < last; ++k) v[k] = k;
  return v;
}

TEST(MarkerPositions, AsEachFormulaDefines) {
  {
    const auto r = run(risingBars(30), *defaults(JQIndicatorTypeMA));
    ASSERT_TRUE(r);
    EXPECT_EQ(markersOf(*r, 0), upTo(4));
    EXPECT_EQ(markersOf(*r, 2), upTo(19));
    EXPECT_EQ(markersOf(*r, 3), upTo(30));
  }
  {
    const auto r = run(risingBars(12), *defaults(JQIndicatorTypeVOL));
    ASSERT_TRUE(r);
    EXPECT_EQ(markersOf(*r, 0), upTo(4));
    EXPECT_EQ(markersOf(*r, 1), upTo(9));
    EXPECT_EQ(markersOf(*r, 2), upTo(12));
  }
  EXPECT_FALSE(run(risingBars(19), *defaults(JQIndicatorTypeBOLL)));
  {
    const auto r = run(risingBars(20), *defaults(JQIndicatorTypeBOLL));
    ASSERT_TRUE(r);
    EXPECT_EQ(markersOf(*r, 0), upTo(19));
    EXPECT_EQ(markersOf(*r, 2), upTo(19));
  }
  EXPECT_FALSE(run(risingBars(25), *defaults(JQIndicatorTypeARBR)));
  {
    const auto r = run(risingBars(26), *defaults(JQIndicatorTypeARBR));
    ASSERT_TRUE(r);
    EXPECT_EQ(markersOf(*r, 0), upTo(26));
    EXPECT_EQ(markersOf(*r, 1), upTo(26));
    const auto longer = run(risingBars(27), *defaults(JQIndicatorTypeARBR));
    ASSERT_TRUE(longer);
    EXPECT_EQ(markersOf(*longer, 0), upTo(26));
  }
  EXPECT_FALSE(run(risingBars(26), *defaults(JQIndicatorTypeCR)));
  {
    const auto r = run(risingBars(60), *defaults(JQIndicatorTypeCR));
    ASSERT_TRUE(r);
    EXPECT_EQ(markersOf(*r, 0), upTo(26));
    EXPECT_EQ(markersOf(*r, 1), upTo(33));
    EXPECT_EQ(markersOf(*r, 2), upTo(40));
    EXPECT_EQ(markersOf(*r, 3), upTo(54));
  }
  {
    const auto r = run(risingBars(70), *defaults(JQIndicatorTypeDMA));
    ASSERT_TRUE(r);
    EXPECT_EQ(markersOf(*r, 0), upTo(49));
    EXPECT_EQ(markersOf(*r, 1), upTo(58));
    // The longer period first gives the same start.
    const auto swapped = run(risingBars(70), *withUnits(JQIndicatorTypeDMA, {50, 10, 10}));
    ASSERT_TRUE(swapped);
    EXPECT_EQ(markersOf(*swapped, 0), upTo(49));
    EXPECT_EQ(markersOf(*swapped, 1), upTo(58));
    const auto few = run(risingBars(30), *defaults(JQIndicatorTypeDMA));
    ASSERT_TRUE(few);
    EXPECT_EQ(markersOf(*few, 0), upTo(30));
  }
  EXPECT_FALSE(run(risingBars(33), *defaults(JQIndicatorTypeEMV)));
  {
    const auto r = run(risingBars(34), *defaults(JQIndicatorTypeEMV));
    ASSERT_TRUE(r);
    EXPECT_EQ(markersOf(*r, 0), upTo(26));
    EXPECT_EQ(markersOf(*r, 1), upTo(34));
    const auto longer = run(risingBars(35), *defaults(JQIndicatorTypeEMV));
    ASSERT_TRUE(longer);
    EXPECT_EQ(markersOf(*longer, 1), upTo(34));
  }
  {
    const auto r = run(risingBars(8), *defaults(JQIndicatorTypeRSI));
    ASSERT_TRUE(r);
    EXPECT_EQ(markersOf(*r, 0), upTo(1));
    const auto k = run(risingBars(8), *defaults(JQIndicatorTypeKDJ));
    ASSERT_TRUE(k);
    EXPECT_EQ(valuesOf((*k)[0]), (std::vector<double>{50, 50, 50}));
  }
}

TEST(SAR, WarmUpFirstValueAndShortInput) {
  const auto items = risingBars(12);
  const auto r = run(items, *defaults(JQIndicatorTypeSAR));
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 12u);
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(valuesOf((*r)[k]), (std::vector<double>{kMarker, 0})) << k;
  // A rising start: state 1 and the lowest low of bars 0 to 3.
  uint32_t low = UINT32_MAX;
  for (size_t k = 0; k < 4; ++k) low = std::min(low, static_cast<const JQKLineItem&>(*items[k]).lowestPrice());
  EXPECT_EQ(valuesOf((*r)[4]), (std::vector<double>{low / 1000.0, 1}));
  // Fewer bars than the period: the warm-up alone, longer than the input.
  const auto shortResult = run(risingBars(2), *defaults(JQIndicatorTypeSAR));
  ASSERT_TRUE(shortResult);
  EXPECT_EQ(shortResult->size(), 4u);
}

TEST(SAR, ACloseCrossingTheSarRestartsOnThatBar) {
  std::vector<Bar> bars;
  for (uint32_t j = 0; j < 10; ++j) bars.push_back(Bar{Kind::Bar, 0, 10000 + j * 100, 10050 + j * 100, 9990 + j * 100, 10040 + j * 100, 1});
  bars.push_back(Bar{Kind::Bar, 0, 11000, 11010, 8000, 8100, 1});  // falls through the SAR
  const auto r = run(makeItems(bars), *defaults(JQIndicatorTypeSAR));
  ASSERT_TRUE(r);
  const auto& last = r->back()->aryValue();
  EXPECT_EQ(last[1], 1);
  // The falling trend's window extreme: the highest high of the four bars before.
  EXPECT_DOUBLE_EQ(last[0], 10950 / 1000.0);
  expectAgrees(r, referenceOf(bars, *defaults(JQIndicatorTypeSAR)), "crossing");
}

TEST(BOLL, WidthAndPeriodClamps) {
  const auto items = risingBars(120);
  struct Case {
    int period, width, usedPeriod, usedWidth;
  };
  for (const Case c : {Case{20, 20, 20, 20}, Case{20, 0, 20, 1}, Case{20, 150, 20, 100}, Case{3, 20, 5, 20},
                       Case{300, 20, 100, 20}}) {
    const auto r = run(items, *withUnits(JQIndicatorTypeBOLL, {c.period, c.width}));
    const auto expected = run(items, *withUnits(JQIndicatorTypeBOLL, {c.usedPeriod, c.usedWidth}));
    ASSERT_TRUE(r && expected);
    for (size_t k = 0; k < r->size(); ++k) EXPECT_EQ(valuesOf((*r)[k]), valuesOf((*expected)[k])) << k;
  }
  // The lower band never goes below zero.
  std::vector<Bar> wild;
  for (uint32_t j = 0; j < 30; ++j) wild.push_back(Bar{Kind::Bar, 0, 0, 0, 0, j % 2 ? 100000u : 10u, 0});
  const auto r = run(makeItems(wild), *withUnits(JQIndicatorTypeBOLL, {20, 100}));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->back()->aryValue()[2], 0.0);
  EXPECT_EQ(JQIndicatorItemBOLL().description(), "()");
}

TEST(EMA, SeedIsTheFirstInputItemPlaceholderOrNot) {
  auto items = risingBars(5);
  const auto r = run(items, *defaults(JQIndicatorTypeEMA));
  ASSERT_TRUE(r);
  for (double v : (*r)[0]->aryValue()) EXPECT_EQ(v, static_cast<float>(items[0]->price() / 1000.0));
  auto placeholder = std::make_shared<JQSnapshotItem>();
  placeholder->setItemType(JQChartDataItemTypeNoReal);
  items.insert(items.begin(), placeholder);  // price 0
  const auto seeded = run(items, *defaults(JQIndicatorTypeEMA));
  ASSERT_TRUE(seeded);
  EXPECT_EQ(valuesOf((*seeded)[0]), std::vector<double>(4, kMarker));
  // From a seed of 0 the first bar's EMA5 is a third of its price.
  EXPECT_NEAR((*seeded)[1]->aryValue()[0], items[1]->price() / 1000.0 / 3, 1e-4);
}

TEST(Placeholders, MiddlePlaceholderEntriesAndAdjacentAverages) {
  auto items = risingBars(12);
  auto noReal = std::make_shared<JQKLineItem>();
  noReal->setItemType(JQChartDataItemTypeNoReal);
  noReal->setPrice(1);
  items.insert(items.begin() + 6, noReal);
  const auto r = run(items, *defaults(JQIndicatorTypeMA));
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 13u);
  EXPECT_EQ(valuesOf((*r)[6]), std::vector<double>(4, kMarker));
  // MA5 on the item after it averages the five real bars around it.
  double sum = 0;
  for (size_t k : {3, 4, 5, 7, 8}) sum += items[k]->price() / 1000.0;
  EXPECT_NEAR((*r)[8]->aryValue()[0], sum / 5, 1e-4);
  // MACD computes the middle placeholder from its own price.
  const auto m = run(items, *defaults(JQIndicatorTypeMACD));
  ASSERT_TRUE(m);
  EXPECT_NE((*m)[6]->aryValue()[0], kMarker);
}

TEST(BarRule, OnlyExactKLineItemsCountAsBars) {
  std::vector<Bar> bars;
  for (uint32_t j = 0; j < 40; ++j) {
    const uint32_t c = 10000 + (j * 37) % 200;
    bars.push_back(Bar{Kind::Bar, 0, c - 20, c + 30, c - 40, c, 5000 + j});
  }
  auto items = makeItems(bars);
  // A bar updated with a push's values stays a bar.
  JQSubscribedKLineItem pushed;
  pushed.setPrice(10111);
  pushed.setOpenPrice(10050);
  pushed.setHighestPrice(10200);
  pushed.setLowestPrice(10001);
  pushed.setVolume(777777);
  auto& updated = static_cast<JQKLineItem&>(*items[30]);
  updated.setPrice(pushed.price());
  updated.setOpenPrice(pushed.openPrice());
  updated.setHighestPrice(pushed.highestPrice());
  updated.setLowestPrice(pushed.lowestPrice());
  updated.setVolume(pushed.volume());
  bars[30] = Bar{Kind::Bar, 0, 10050, 10200, 10001, 10111, 777777};
  const auto volume = run(items, *defaults(JQIndicatorTypeVOL));
  expectAgrees(volume, vol(bars, {5, 10, 20}), "updated bar VOL");
  EXPECT_GT((*volume)[30]->aryValue()[0], 777777 / 5.0);
  expectAgrees(run(items, *defaults(JQIndicatorTypeCR)), cr(bars, 26, {5, 10, 20}), "updated bar CR", 0, true);

  // The pushed item itself is not a bar: zero volume, and no CR at all.
  bars[30].kind = Kind::Pushed;
  items = makeItems(bars);
  expectAgrees(run(items, *defaults(JQIndicatorTypeVOL)), vol(bars, {5, 10, 20}), "pushed VOL");
  EXPECT_NEAR((*run(items, *defaults(JQIndicatorTypeVOL)))[30]->aryValue()[0],
              (5026 + 5027 + 5028 + 5029) / 5.0, 1e-3);
  EXPECT_FALSE(run(items, *defaults(JQIndicatorTypeCR)));
  for (int type : {JQIndicatorTypeARBR, JQIndicatorTypeEMV, JQIndicatorTypeSAR, JQIndicatorTypeKDJ})
    expectAgreesOver(bars, *defaults(type), "pushed type " + std::to_string(type));

  // A bare placeholder anywhere: CR gives nothing, the others mark it.
  bars[30] = Bar{Kind::Placeholder, 2, 0, 0, 0, 10000, 0};
  items = makeItems(bars);
  EXPECT_FALSE(run(items, *defaults(JQIndicatorTypeCR)));
  for (int type = 1; type <= 12; ++type) {
    if (type == JQIndicatorTypeCR) continue;
    expectAgreesOver(bars, *defaults(type), "placeholder type " + std::to_string(type));
  }
}

// After moving bars, a flat window of N bars: CR is exactly 0 and ARBR shows
// markers, not values driven by the running sums' residue.
TEST(FlatWindows, GiveExactZerosAndMarkers) {
  // Wide bars at about 100 units: window sums in the hundreds, whose float
  // rounding is coarser than the terms', so the running sums keep residue.
  std::vector<Bar> bars;
  std::mt19937 rng(3);
  uint32_t c = 100000;
  for (int j = 0; j < 300; ++j) {
    c = c + uint32_t(rng() % 4001) - 2000;
    const uint32_t up = 1 + uint32_t(rng() % 20000), down = 1 + uint32_t(rng() % 20000);
    const uint32_t open = c - down + uint32_t(rng() % (up + down));
    bars.push_back(Bar{Kind::Bar, 0, open, c + up, c - down, c, 1000});
  }
  for (int j = 0; j < 40; ++j) bars.push_back(Bar{Kind::Bar, 0, c, c, c, c, 1000});
  const auto crResult = run(makeItems(bars), *defaults(JQIndicatorTypeCR));
  const auto arbrResult = run(makeItems(bars), *defaults(JQIndicatorTypeARBR));
  ASSERT_TRUE(crResult && arbrResult);
  for (size_t k = 300 + 26; k < bars.size(); ++k) {
    EXPECT_EQ((*crResult)[k]->aryValue()[0], 0.0) << k;
    EXPECT_EQ(valuesOf((*arbrResult)[k]), (std::vector<double>{kMarker, kMarker})) << k;
  }
  // The averages of a run of zeros are exactly 0 too.
  EXPECT_EQ(crResult->back()->aryValue()[1], 0.0);
  // No zero-volume residue either.
  for (auto& b : bars) b.volume = 0;
  for (size_t k = 0; k < 300; ++k) bars[k].volume = 987654321;
  const auto volume = run(makeItems(bars), *defaults(JQIndicatorTypeVOL));
  ASSERT_TRUE(volume);
  EXPECT_EQ(valuesOf(volume->back()), (std::vector<double>{0, 0, 0}));
}

TEST(Oscillators, ConstantAndRisingValues) {
  std::vector<Bar> flat(30, Bar{Kind::Bar, 0, 5000, 5000, 5000, 5000, 0});
  const auto macd = run(makeItems(flat), *defaults(JQIndicatorTypeMACD));
  ASSERT_TRUE(macd);
  for (const auto& e : *macd) EXPECT_EQ(valuesOf(e), (std::vector<double>{0, 0, 0}));
  const auto rsi = run(makeItems(flat), *defaults(JQIndicatorTypeRSI));
  ASSERT_TRUE(rsi);
  for (size_t k = 1; k < rsi->size(); ++k) EXPECT_EQ(valuesOf((*rsi)[k]), (std::vector<double>{0, 0, 0}));
  const auto kdj = run(makeItems(flat), *defaults(JQIndicatorTypeKDJ));
  ASSERT_TRUE(kdj);
  for (const auto& e : *kdj)
    for (double v : e->aryValue()) EXPECT_TRUE(v >= 0 && v <= 100);
  const auto rising = run(risingBars(30), *withUnits(JQIndicatorTypeRSI, {6}));
  ASSERT_TRUE(rising);
  std::vector<Bar> up;
  for (uint32_t j = 0; j < 30; ++j) up.push_back(Bar{Kind::Bar, 0, 0, 0, 0, 1000 + j * 10, 0});
  const auto r = run(makeItems(up), *defaults(JQIndicatorTypeRSI));
  ASSERT_TRUE(r);
  for (size_t k = 1; k < r->size(); ++k)
    for (double v : (*r)[k]->aryValue()) EXPECT_FLOAT_EQ(v, 100.0);
  // KDJ: an input without real items still yields its first entry.
  std::vector<Bar> noneReal(3, Bar{Kind::Bar, 2, 1, 1, 1, 1, 0});
  const auto lone = run(makeItems(noneReal), *defaults(JQIndicatorTypeKDJ));
  ASSERT_TRUE(lone);
  EXPECT_EQ(lone->size(), 4u);
}

TEST(Guards, UnfitSettingsAndInputsGiveNoResult) {
  const auto items = risingBars(80);
  struct Case {
    int type;
    std::vector<int> units;
  };
  const Case cases[] = {
      {JQIndicatorTypeMA, {0, 5}},    {JQIndicatorTypeVOL, {-3}},     {JQIndicatorTypeMACD, {12, 26}},
      {JQIndicatorTypeKDJ, {9, 0, 3}}, {JQIndicatorTypeARBR, {0}},     {JQIndicatorTypeCR, {26, 5, 10}},
      {JQIndicatorTypeDMA, {10, 0, 10}}, {JQIndicatorTypeEMV, {1, 9}}, {JQIndicatorTypeRSI, {6, 0}},
      {JQIndicatorTypeBOLL, {20}},     {JQIndicatorTypeEMA, {}},       {JQIndicatorTypeSAR, {0, 2, 20}},
  };
  for (const auto& c : cases) {
    auto setting = defaults(c.type);
    setting->setAryUnit(c.units);
    setting->setAryState(std::vector<int>(std::max<size_t>(c.units.size(), 1), 1));
    EXPECT_FALSE(run(items, *setting)) << c.type;
  }
  // MA, EMA and VOL with more flags than periods.
  for (int type : {JQIndicatorTypeMA, JQIndicatorTypeEMA, JQIndicatorTypeVOL}) {
    auto setting = defaults(type);
    setting->aryState().push_back(1);
    EXPECT_FALSE(run(items, *setting)) << type;
  }
  // A setting of another type, an empty input, a null item.
  EXPECT_FALSE(JQIndicatorItemSAR::calculateWithItems(items, defaults(JQIndicatorTypeMA).get(), nullptr));
  EXPECT_FALSE(JQIndicatorItemSAR::calculateWithItems({}, defaults(JQIndicatorTypeSAR).get(), nullptr));
  EXPECT_FALSE(JQIndicatorItemSAR::calculateWithItems(items, nullptr, nullptr));
  auto withNull = items;
  withNull[3] = nullptr;
  for (int type = 1; type <= 12; ++type) EXPECT_FALSE(run(withNull, *defaults(type))) << type;
  EXPECT_FALSE(JQIndicatorItem::calculateWithItems(items, defaults(JQIndicatorTypeMA).get(), nullptr));
}

}  // namespace
