#pragma once

// Shows an image scaled to fill its bounds (stretchable images stretch
// between their caps), or the highlighted image while highlighted.

#include "ui/uikit/Image.h"
#include "ui/uikit/View.h"

namespace uikit {

enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center, TopLeft };

class ImageView : public View {
 public:
  ImageView();
  explicit ImageView(const Rect& frame);
  explicit ImageView(Image image);

  const Image& image() const { return image_; }
  void setImage(const Image& image);
  const Image& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(const Image& image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  ContentMode contentMode() const { return mode_; }
  void setContentMode(ContentMode mode);

  Size sizeThatFits(Size size) const override;
  void drawRect(GraphicsContext& context, const Rect& rect) override;

 private:
  Image image_;
  Image highlightedImage_;
  bool highlighted_ = false;
  ContentMode mode_ = ContentMode::ScaleToFill;
};

// Where an image of `size` goes in `bounds` for a content mode.
Rect imageRectForContentMode(ContentMode mode, Size size, const Rect& bounds);

}  // namespace uikit
