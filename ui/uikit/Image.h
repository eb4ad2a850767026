#pragma once

// An immutable picture with a scale (pixels per point) and, when made
// stretchable, fixed left and top caps: drawn larger, only the one pixel
// column after the left cap and the one pixel row after the top cap stretch.
// Images by name come from the catalogue the application fills with its own
// painted artwork.

#include <functional>
#include <memory>
#include <string>

#include "ui/uikit/Color.h"
#include "ui/uikit/Geometry.h"

class QImage;

namespace uikit {

class Image {
 public:
  Image() = default;  // no picture
  // Takes a copy of `pixels` (shared, never written again).
  Image(const QImage& pixels, double scale);

  bool isNull() const { return !pixels_; }
  explicit operator bool() const { return !isNull(); }
  // In points: pixels over scale.
  Size size() const;
  double scale() const { return scale_; }
  int pixelWidth() const;
  int pixelHeight() const;
  const QImage* qimage() const { return pixels_.get(); }

  double leftCapWidth() const { return leftCap_; }
  double topCapHeight() const { return topCap_; }
  Image stretchableImage(double leftCapWidth, double topCapHeight) const;

  // The colour of one pixel (pixel coordinates); clear outside the picture.
  Color pixelColor(int x, int y) const;
  bool writePng(const std::string& path) const;

  // Images by name. Painted artwork is registered once, drawn on first use
  // and kept; an unknown name gives a null image with a logged warning.
  using Painter = std::function<Image()>;
  static void registerNamed(const std::string& name, Painter painter);
  static Image named(const std::string& name);

 private:
  std::shared_ptr<const QImage> pixels_;
  double scale_ = 1;
  double leftCap_ = 0;
  double topCap_ = 0;
};

}  // namespace uikit
