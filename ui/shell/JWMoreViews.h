#pragma once

// The drawn pieces the "more", settings and about screens share: the row
// cell, whose separator hides while the row is touched, and the section
// header and footer (320 × 13 footers under each section).

#include <memory>

#include "ui/kit/JWTableViewCell.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Label.h"

class JWMoreTableViewCell : public JWAnoleTableViewCellNoSeparator {
 public:
  static constexpr double kHeight = 44;
  JWMoreTableViewCell();

  uikit::ImageView* sepImageView() const { return sep_.get(); }
  // The row's title at its left.
  uikit::Label* titleLabel() const { return title_.get(); }
  void setHighlighted(bool highlighted, bool animated = false) override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<uikit::ImageView> sep_;
  std::shared_ptr<uikit::Label> title_;
};

class JWMoreHeaderView : public uikit::View {
 public:
  explicit JWMoreHeaderView(const uikit::Rect& frame);
  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;
};

class JWMoreFooterView : public uikit::View {
 public:
  static constexpr double kHeight = 13;
  explicit JWMoreFooterView(const uikit::Rect& frame = {0, 0, 320, kHeight});
  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;
};
