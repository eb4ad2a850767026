// An avatar answer of 122 KB: a PNG of 5600 x 5600 pixels. Decoded as it
// comes (BM_AvatarDecodedWhole, what the menu did) it costs 120 MB of pixels
// and their decoding time; through the bound (BM_AvatarRefusedByItsHeader)
// only its header is read. BM_AvatarScaledToItsSide decodes an 800 x 800
// picture within the bound and scales it to the stored 100 x 100. The
// counter "resident_MB" is the growth of the process's resident memory
// while the picture is held.

#include <benchmark/benchmark.h>

#include "ui/bench/BenchApp.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "ui/uikit/BoundedImage.h"

namespace {

double residentMegabytes() {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (!file) return 0;
  long long size = 0, resident = 0;
  const int read = std::fscanf(file, "%lld %lld", &size, &resident);
  std::fclose(file);
  return read == 2 ? double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
}

// A one-colour PNG: it compresses to a few hundred bytes a row.
const std::string& pngOfSide(int side) {
  static std::map<int, std::string> made;
  auto it = made.find(side);
  if (it != made.end()) return it->second;
  QImage image(side, side, QImage::Format_RGB888);
  image.fill(QColor(10, 200, 10));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG", 0);
  return made.emplace(side, bytes.toStdString()).first->second;
}

constexpr long long kMostPixels = 1024 * 1024;
constexpr int kStoredSide = 100;

void BM_AvatarDecodedWhole(benchmark::State& state) {
  uibench::app();
  const std::string& png = pngOfSide(5600);
  double grown = 0;
  for (auto _ : state) {
    const double before = residentMegabytes();
    QImage picture;
    picture.loadFromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()));
    grown = residentMegabytes() - before;
    benchmark::DoNotOptimize(picture.bits());
  }
  state.counters["answer_KB"] = double(png.size()) / 1024;
  state.counters["resident_MB"] = grown;
}
BENCHMARK(BM_AvatarDecodedWhole)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AvatarRefusedByItsHeader(benchmark::State& state) {
  uibench::app();
  const std::string& png = pngOfSide(5600);
  double grown = 0;
  for (auto _ : state) {
    const double before = residentMegabytes();
    auto picture = uikit::decodeImageWithin(png, kMostPixels, kStoredSide);
    grown = residentMegabytes() - before;
    if (picture) state.SkipWithError("a picture beyond the bound was decoded");
  }
  state.counters["resident_MB"] = grown;
}
BENCHMARK(BM_AvatarRefusedByItsHeader)->Unit(benchmark::kMicrosecond);

void BM_AvatarScaledToItsSide(benchmark::State& state) {
  uibench::app();
  const std::string& png = pngOfSide(800);
  double grown = 0;
  for (auto _ : state) {
    const double before = residentMegabytes();
    auto picture = uikit::decodeImageWithin(png, kMostPixels, kStoredSide);
    grown = residentMegabytes() - before;
    if (!picture || picture->width() != kStoredSide) state.SkipWithError("not scaled to its side");
  }
  state.counters["resident_MB"] = grown;
}
BENCHMARK(BM_AvatarScaledToItsSide)->Unit(benchmark::kMillisecond);

}  // namespace
