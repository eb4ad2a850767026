/*
 * Maps the toolkit's font names onto installed families and measures text with Qt's font metrics.
 * sizeOfText is the entry point: it answers from a per-thread cache and calls measure on a miss.
 * The cache key holds everything the result is computed from, so a new parameter of measure must
 * also join Measured and its hash.
 */
#include "ui/uikit/Font.h"

#include <QFontMetricsF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "ui/uikit/QtConversions.h"

namespace uikit {

namespace {
constexpr const char* kSystemFamily = "Noto Sans CJK SC";
constexpr const char* kHelveticaFamily = "DejaVu Sans";
constexpr const char* kHeitiTraditionalFamily = "Noto Sans CJK TC";

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
}  // namespace

Font Font::systemFont(double size) { return {kSystemFamily, size, false}; }
Font Font::boldSystemFont(double size) { return {kSystemFamily, size, true}; }

Font Font::fontWithName(const std::string& name, double size) {
  // Only the regular and bold weights are kept: "-Medium" draws regular.
  const bool bold = name.find("Bold") != std::string::npos;
  // The family is chosen by prefix and the weight separately: "Helvetica-Bold" gives the Helvetica
  // family in bold, while "STHeitiTC-Medium" gives the traditional Chinese one in regular.
  if (startsWith(name, "Helvetica") || startsWith(name, "Arial")) return {kHelveticaFamily, size, bold};
  if (startsWith(name, "STHeitiTC")) return {kHeitiTraditionalFamily, size, bold};
  return bold ? boldSystemFont(size) : systemFont(size);
}

double Font::lineHeight() const { return QFontMetricsF(toQFont(*this), measureDevice()).height(); }

namespace {
// Measured texts: labels measure theirs at every draw, and most texts on a
// screen are drawn again unchanged. Per thread, and forgotten in a block
// when it grows past a few screens of texts.
struct Measured {
  std::string text;
  Font font;
  double maxWidth;
  int lines;
  friend bool operator==(const Measured&, const Measured&) = default;
};
struct MeasuredHash {
  std::size_t operator()(const Measured& m) const {
    std::size_t h = std::hash<std::string>()(m.text);
    // Each step depends on the hash so far, so the order of the fields matters and equal values in
    // different fields do not simply cancel out.
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>()(m.font.family));
    mix(std::hash<double>()(m.font.pointSize));
    mix(std::hash<bool>()(m.font.bold));
    mix(std::hash<double>()(m.maxWidth));
    mix(std::hash<int>()(m.lines));
    return h;
  }
};
constexpr std::size_t kMostMeasured = 2048;
}  // namespace

Size Font::sizeOfText(const std::string& text, double maxWidth, int numberOfLines) const {
  thread_local std::unordered_map<Measured, Size, MeasuredHash> measured;
  Measured key{text, *this, maxWidth, numberOfLines};
  if (const auto it = measured.find(key); it != measured.end()) return it->second;
  // Emptied before the insertion, so the map holds at most 2048 entries.
  if (measured.size() >= kMostMeasured) measured.clear();
  const Size size = measure(text, maxWidth, numberOfLines);
  measured.emplace(std::move(key), size);
  return size;
}

Size Font::measure(const std::string& text, double maxWidth, int numberOfLines) const {
  const QFontMetricsF metrics(toQFont(*this), measureDevice());
  const QString s = QString::fromStdString(text);
  // No wrapping here: lines break just at newlines, and the widest one gives the width. With
  // numberOfLines 0 the counter never matches, so "a\nbb" measures two lines high. Empty text
  // still gets the height of one line.
  if (numberOfLines == 1 || maxWidth <= 0) {
    double width = 0;
    int lines = 0;
    for (const auto& line : s.split('\n')) {
      width = std::max(width, metrics.horizontalAdvance(line));
      if (++lines == numberOfLines) break;
    }
    if (maxWidth > 0) width = std::min(width, maxWidth);
    return {std::ceil(width), std::ceil(metrics.height() * std::max(lines, 1))};
  }
  // The huge height leaves the wrapped text unbounded downwards; the line limit is applied to the
  // result afterwards.
  const QRectF r = metrics.boundingRect(QRectF(0, 0, maxWidth, 1e6), Qt::TextWordWrap, s);
  double height = r.height();
  if (numberOfLines > 0) height = std::min(height, metrics.height() * numberOfLines);
  // Rounded up to whole points, so a height of 41.2 becomes 42 and the text is not cut short.
  return {std::ceil(std::min(r.width(), maxWidth)), std::ceil(height)};
}

}  // namespace uikit
