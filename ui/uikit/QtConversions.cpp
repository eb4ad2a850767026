#include "ui/uikit/QtConversions.h"

#include <QImage>
#include <QStringList>

namespace uikit {

QFont toQFont(const Font& font) {
  QFont f;
  f.setFamilies(QStringList{QString::fromStdString(font.family), QStringLiteral("Noto Sans CJK SC")});
  f.setPointSizeF(font.pointSize > 0 ? font.pointSize : 1);
  f.setBold(font.bold);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

void setPointDpi(QImage& image) {
  // At 72 dots per inch a font point is one logical pixel, as on the phone.
  constexpr int kDotsPerMeter72Dpi = 2835;
  image.setDotsPerMeterX(kDotsPerMeter72Dpi);
  image.setDotsPerMeterY(kDotsPerMeter72Dpi);
}

QPaintDevice* measureDevice() {
  static QImage* device = [] {
    auto* image = new QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
    setPointDpi(*image);
    return image;
  }();
  return device;
}

}  // namespace uikit
