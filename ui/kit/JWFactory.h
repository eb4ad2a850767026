#pragma once

// Controls many screens share in one form, and the pictures sharing sends.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/kit/JWSegment.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/ViewController.h"

class JWFactory {
 public:
  JWFactory() = delete;

  // A bar item with the back button, which sends the back action to the
  // screen's navigation controller (no action without one).
  static std::shared_ptr<uikit::BarButtonItem> backButtonAddTo(uikit::ViewController* controller);
  // A segment with `frame` and one segment per title, added to `parent`.
  static std::shared_ptr<JWSegment> creatSegmentWithArray(const std::vector<std::string>& titles,
                                                          const uikit::Rect& frame, uikit::View* parent);
  static std::shared_ptr<uikit::Button> creatTradeButton();
  // Styles `button` as the trade button; its tap asks the application
  // window's root screen to open an order ticket.
  static std::shared_ptr<uikit::Button> setButtonToBeTradeButton(std::shared_ptr<uikit::Button> button);

  // `view` drawn from its top-left corner at scale 1 into an image of `size`.
  static uikit::Image getThumbImageWithSize(uikit::Size size, const uikit::View& view);
  // `view` drawn on a full screen at the screen's scale, cut to `size`
  // counted in pixels, returned at scale 1.
  static uikit::Image screenShotWithSize(uikit::Size size, const uikit::View& view);
  // `image` drawn over a full screen's worth of points into an image of `size` at scale 1.
  static uikit::Image scaleFromImage(const uikit::Image& image, uikit::Size size);
  // Always none.
  static std::optional<uikit::Color> getColorAtPoint(uikit::Point point, const uikit::View& view);
};
