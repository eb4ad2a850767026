#pragma once

// JWView: horizontal bands of alternating title and detail colours, one per
// entry of its heights, then the detail colour down to the bottom of the
// screen. JWBaseView: a plain base view. Main thread only.

#include <vector>

#include "ui/uikit/View.h"

class JWView : public uikit::View {
 public:
  // Sets no colours; the storyboard path (awakeFromNib) does.
  explicit JWView(const uikit::Rect& frame = {}) : uikit::View(frame) {}
  void awakeFromNib();

  uikit::Color titleColor() const { return titleColor_; }
  void setTitleColor(const uikit::Color& color) { titleColor_ = color; }
  uikit::Color detailColor() const { return detailColor_; }
  void setDetailColor(const uikit::Color& color) { detailColor_ = color; }
  const std::vector<double>& heightsArray() const { return heights_; }
  void setHeightsArray(const std::vector<double>& heights);

  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;

 private:
  uikit::Color titleColor_;
  uikit::Color detailColor_;
  std::vector<double> heights_;
};

class JWBaseView : public uikit::View {
 public:
  explicit JWBaseView(const uikit::Rect& frame = {}) : uikit::View(frame) {}
};
