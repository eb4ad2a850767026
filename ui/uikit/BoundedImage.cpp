/*
 * Decodes a picture held in memory only once its header shows an acceptable pixel count, then
 * shrinks it to fit a square.
 */
#include "ui/uikit/BoundedImage.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace uikit {

std::optional<QImage> decodeImageWithin(std::string_view data, long long mostPixels, int fitSide) {
  if (data.empty() || mostPixels <= 0 || fitSide <= 0) return std::nullopt;
  // Shares the caller's bytes without a copy, so `data` must stay valid until the read ends.
  QByteArray bytes = QByteArray::fromRawData(data.data(), qsizetype(data.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();  // from the header alone
  // Multiplied in 64 bits, as the product of two int sides can overflow int.
  if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > mostPixels) return std::nullopt;
  // Four bytes a pixel at most; the reader refuses to allocate more.
  reader.setAllocationLimit(int((mostPixels * 4) >> 20) + 1);
  QImage picture;
  if (!reader.read(&picture) || picture.isNull()) return std::nullopt;
  if (picture.width() > fitSide || picture.height() > fitSide)
    picture = picture.scaled(fitSide, fitSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return picture;
}

}  // namespace uikit
