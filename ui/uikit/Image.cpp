/*
 * Pairs read-only pixels with a scale and stretch caps, and keeps a catalogue of images by name.
 * Copies share one pixel buffer, so a stretchable variant duplicates no pixels. A registered
 * painter runs at the first lookup of its name, and later lookups return the kept result.
 */
#include "ui/uikit/Image.h"

#include <QImage>

#include <map>

#include "platform/Log.h"

namespace uikit {

// Null pixels become a null pointer, the one test for emptiness; a scale not above 0 becomes 1, so
// size() can divide by it: 640 pixels at scale 2 measure 320.
Image::Image(const QImage& pixels, double scale)
    : pixels_(pixels.isNull() ? nullptr : std::make_shared<const QImage>(pixels)), scale_(scale > 0 ? scale : 1) {}

Size Image::size() const {
  if (!pixels_) return {};
  return {pixels_->width() / scale_, pixels_->height() / scale_};
}

int Image::pixelWidth() const { return pixels_ ? pixels_->width() : 0; }
int Image::pixelHeight() const { return pixels_ ? pixels_->height() : 0; }

Image Image::stretchableImage(double leftCapWidth, double topCapHeight) const {
  Image copy = *this;
  copy.leftCap_ = leftCapWidth > 0 ? leftCapWidth : 0;
  copy.topCap_ = topCapHeight > 0 ? topCapHeight : 0;
  return copy;
}

Color Image::pixelColor(int x, int y) const {
  if (!pixels_ || x < 0 || y < 0 || x >= pixels_->width() || y >= pixels_->height()) return {};
  const QColor c = pixels_->pixelColor(x, y);
  return {c.redF(), c.greenF(), c.blueF(), c.alphaF()};
}

bool Image::writePng(const std::string& path) const {
  if (!pixels_) return false;
  if (!pixels_->save(QString::fromStdString(path), "PNG")) {
    LOG_ERROR("could not write image {}", path);
    return false;
  }
  return true;
}

namespace {
struct Catalogue {
  std::map<std::string, Image::Painter> painters;
  std::map<std::string, Image> drawn;
};
// Main thread only, like every other part of the toolkit.
Catalogue& catalogue() {
  // Never deleted, so lookups still work while other statics are destroyed at exit.
  static Catalogue* c = new Catalogue;
  return *c;
}
}  // namespace

void Image::registerNamed(const std::string& name, Painter painter) {
  auto& c = catalogue();
  // Without this, named() would go on returning the old painter's image.
  c.drawn.erase(name);
  c.painters[name] = std::move(painter);
}

Image Image::named(const std::string& name) {
  auto& c = catalogue();
  if (auto found = c.drawn.find(name); found != c.drawn.end()) return found->second;
  auto painter = c.painters.find(name);
  if (painter == c.painters.end() || !painter->second) {
    LOG_WARN("no image named '{}'", name);
    return {};
  }
  Image image = painter->second();
  // An empty result is kept too, so the painter is not tried again until the name is registered
  // anew.
  c.drawn[name] = image;
  return image;
}

}  // namespace uikit
