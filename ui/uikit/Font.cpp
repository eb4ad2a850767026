#include "ui/uikit/Font.h"

#include <QFontMetricsF>
#include <QString>

#include <algorithm>
#include <cmath>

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
  if (startsWith(name, "Helvetica") || startsWith(name, "Arial")) return {kHelveticaFamily, size, bold};
  if (startsWith(name, "STHeitiTC")) return {kHeitiTraditionalFamily, size, bold};
  return bold ? boldSystemFont(size) : systemFont(size);
}

double Font::lineHeight() const { return QFontMetricsF(toQFont(*this), measureDevice()).height(); }

Size Font::sizeOfText(const std::string& text, double maxWidth, int numberOfLines) const {
  const QFontMetricsF metrics(toQFont(*this), measureDevice());
  const QString s = QString::fromStdString(text);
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
  const QRectF r = metrics.boundingRect(QRectF(0, 0, maxWidth, 1e6), Qt::TextWordWrap, s);
  double height = r.height();
  if (numberOfLines > 0) height = std::min(height, metrics.height() * numberOfLines);
  return {std::ceil(std::min(r.width(), maxWidth)), std::ceil(height)};
}

}  // namespace uikit
