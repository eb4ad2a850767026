// Cost of the display formatting calls that run for every visible price,
// volume and time on each quote push.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQCalendar.h"
#include "engine/core/JQDateFormatter.h"

namespace {

void BM_jwString(benchmark::State& state) {
  double v = 1234567.891;
  for (auto _ : state) {
    benchmark::DoNotOptimize(jwString(v));
    // The value moves in each pass, so the same number is not formatted over and over; the
    // addition is timed too.
    v += 0.001;
  }
}
BENCHMARK(BM_jwString);

void BM_jwSignedString(benchmark::State& state) {
  double v = -12.3456;
  for (auto _ : state) {
    benchmark::DoNotOptimize(jwSignedString(v));
    // The first 1,235 passes format negative numbers, the later ones positive.
    v += 0.01;
  }
}
BENCHMARK(BM_jwSignedString);

void BM_jwKMBString(benchmark::State& state) {
  int64_t v = 1250;
  for (auto _ : state) {
    benchmark::DoNotOptimize(jwKMBString(v));
    // Spreads the values over many magnitudes: 1250, 3757, 11278 and so on. The remainder keeps v
    // small enough that tripling it cannot overflow.
    v = v * 3 % 1000000000000LL + 7;
  }
}
BENCHMARK(BM_jwKMBString);

void BM_jwChineseString(benchmark::State& state) {
  uint64_t v = 12345;
  for (auto _ : state) {
    benchmark::DoNotOptimize(jwChineseString(v));
    // As above with a factor of 7: 12345 is followed by 86428.
    v = v * 7 % 1000000000000ULL + 13;
  }
}
BENCHMARK(BM_jwChineseString);

void BM_jwPriceDisplayString(benchmark::State& state) {
  uint64_t p = 12345;
  for (auto _ : state) {
    benchmark::DoNotOptimize(jwPriceDisplayString(p));
    // Stays within 0 to 499999. As 997 shares no factor with 500000, every price in that range
    // comes up before one repeats.
    p = (p + 997) % 500000;
  }
}
BENCHMARK(BM_jwPriceDisplayString);

void BM_jwFiveZeroMoneyString(benchmark::State& state) {
  int64_t v = 123456789;
  for (auto _ : state) {
    benchmark::DoNotOptimize(jwFiveZeroMoneyString(v));
    v += 12345;
  }
}
BENCHMARK(BM_jwFiveZeroMoneyString);

void BM_jwFiveZeroNumber(benchmark::State& state) {
  const std::string text = "12345.678915";
  for (auto _ : state) benchmark::DoNotOptimize(jwFiveZeroNumber(text));
}
BENCHMARK(BM_jwFiveZeroNumber);

void BM_md5Digest(benchmark::State& state) {
  // Built before the loop, so only the digest is timed; the length is the benchmark's argument.
  const std::string text(static_cast<size_t>(state.range(0)), 'x');
  for (auto _ : state) benchmark::DoNotOptimize(md5Digest(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_md5Digest)->Arg(32)->Arg(4096);

void BM_base64(benchmark::State& state) {
  const std::string data(static_cast<size_t>(state.range(0)), '\x5a');
  for (auto _ : state)
    benchmark::DoNotOptimize(
        base64StringWithData(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int>(data.size())));
  // Counts the input bytes, not the longer output: 16 bytes become 24 characters of padded Base64.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_base64)->Arg(16)->Arg(4096);

void BM_timeString(benchmark::State& state) {
  int64_t t = 1783171800;
  for (auto _ : state) {
    benchmark::DoNotOptimize(timeString(t));
    t += 60;
  }
}
BENCHMARK(BM_timeString);

void BM_calendarComponents(benchmark::State& state) {
  const JQCalendar& calendar = JQCalendar::defaultUSCalendar();
  int64_t t = 1772953200;
  for (auto _ : state) {
    benchmark::DoNotOptimize(calendar.components(t));
    // An hour a step, so the hour changes in each pass and the date about every 24.
    t += 3600;
  }
}
BENCHMARK(BM_calendarComponents);

void BM_usDateFormatter(benchmark::State& state) {
  // The formatter and its format are set up once, outside the timing.
  JQUSTDateFormatter formatter;
  formatter.setDateFormat("yyyy-MM-dd HH:mm:ss");
  int64_t t = 1772953200;
  for (auto _ : state) {
    benchmark::DoNotOptimize(formatter.stringFromDate(t));
    // 61 seconds a step changes both the minute and the second in each pass.
    t += 61;
  }
}
BENCHMARK(BM_usDateFormatter);

}  // namespace
