/*
 * Shows one of two images inside a view. The setters store a value and ask for a redraw; drawRect
 * then picks the image and has imageRectForContentMode work out where it goes. The constructors
 * switch touches off, so a view that should take them must switch them on again.
 */
#include "ui/uikit/ImageView.h"

#include <algorithm>

namespace uikit {

ImageView::ImageView() { setUserInteractionEnabled(false); }
ImageView::ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }
// The View base is initialised before image_, so the size is read before the image is moved from.
ImageView::ImageView(Image image) : View(Rect{{0, 0}, image.size()}), image_(std::move(image)) {
  setUserInteractionEnabled(false);
}

void ImageView::setImage(const Image& image) {
  image_ = image;
  setNeedsDisplay();
}
void ImageView::setHighlightedImage(const Image& image) {
  highlightedImage_ = image;
  setNeedsDisplay();
}
void ImageView::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
}
void ImageView::setContentMode(ContentMode mode) {
  mode_ = mode;
  setNeedsDisplay();
}

Size ImageView::sizeThatFits(Size) const { return image_.size(); }

Rect imageRectForContentMode(ContentMode mode, Size size, const Rect& b) {
  switch (mode) {
    case ContentMode::ScaleToFill: return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      // An empty image has no proportions to keep, and the ratios below would divide by zero.
      if (size.width <= 0 || size.height <= 0) return b;
      const double sx = b.width() / size.width, sy = b.height() / size.height;
      // Fit takes the smaller ratio and shows the whole image; fill takes the larger and
      // overflows. A 100 by 50 image in a 200 by 200 box becomes 200 by 100 or 400 by 200,
      // centred.
      const double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      const double w = size.width * s, h = size.height * s;
      return {b.midX() - w / 2, b.midY() - h / 2, w, h};
    }
    case ContentMode::Center: return {b.midX() - size.width / 2, b.midY() - size.height / 2, size.width, size.height};
    case ContentMode::TopLeft: return {b.origin, size};
  }
  return b;
}

void ImageView::drawRect(GraphicsContext& context, const Rect& rect) {
  // A highlighted view without a highlighted image keeps showing the normal one.
  const Image& shown = highlighted_ && !highlightedImage_.isNull() ? highlightedImage_ : image_;
  if (shown.isNull()) return;
  context.drawImage(shown, imageRectForContentMode(mode_, shown.size(), rect));
}

}  // namespace uikit
