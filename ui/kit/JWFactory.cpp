/*
 * Builds the back button, trade button and segments that screens share, and renders views and
 * images into new pictures. The button functions register the kit's artwork before they look an
 * image up by name, and their tap handlers find their target when the tap comes. The picture
 * functions draw into an off-screen context and assume a screen 320 points wide.
 */
#include "ui/kit/JWFactory.h"

#include <QImage>

#include <cmath>

#include "ui/kit/JWKitArtwork.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/QPainterContext.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {
// In points: 568 on a tall screen, otherwise 480.
double fullScreenHeight() { return Screen::isTall() ? 568 : 480; }
}  // namespace

std::shared_ptr<BarButtonItem> JWFactory::backButtonAddTo(ViewController* controller) {
  jwartwork::registerKitArtwork();
  auto button = std::make_shared<Button>(Rect{5, 8, 40, 28});
  // The left cap of 20 keeps that part of the picture unstretched; the top cap of 0 sets no
  // vertical cap.
  button->setBackgroundImage(Image::named("topbtn_back.png").stretchableImage(20, 0), ControlStateNormal);
  button->setTitleEdgeInsets({0, 11, 0, 0});
  button->titleLabel()->setFont(Font::boldSystemFont(15));
  button->setTitleColor(palette::kLabelGrey, ControlStateNormal);
  // The navigation controller is looked up now, not at the tap, so a screen must already be in its
  // stack or the button gets no action.
  if (NavigationController* nav = controller ? controller->navigationController() : nullptr) {
    std::weak_ptr<ViewController> weak = nav->weak_from_this();
    button->addTarget(
        [weak](Control&) {
          // The weak reference keeps the button from holding its navigation controller alive; once
          // that is gone, a tap does nothing.
          if (auto target = std::dynamic_pointer_cast<NavigationController>(weak.lock())) target->handleBackButton();
        },
        ControlEventTouchUpInside);
  }
  auto item = std::make_shared<BarButtonItem>();
  item->customView = button;
  return item;
}

std::shared_ptr<JWSegment> JWFactory::creatSegmentWithArray(const std::vector<std::string>& titles, const Rect& frame,
                                                            View* parent) {
  auto segment = std::make_shared<JWSegment>(frame);
  segment->setArray(titles);
  // Without a parent the segment is only returned, and the caller must keep it.
  if (parent) parent->addSubview(segment);
  return segment;
}

std::shared_ptr<Button> JWFactory::creatTradeButton() { return std::make_shared<Button>(); }

std::shared_ptr<Button> JWFactory::setButtonToBeTradeButton(std::shared_ptr<Button> button) {
  // A null button is handed back as it came.
  if (!button) return button;
  jwartwork::registerKitArtwork();
  button->setBackgroundImage(Image::named("topbtn_finish.png").stretchableImage(10, 10), ControlStateNormal);
  button->setTitleEdgeInsets({0, 1, 0, 0});
  button->setTitle(localized("交易"), ControlStateNormal);
  button->titleLabel()->setFont(Font::boldSystemFont(15));
  button->setTitleColor(palette::kEmphasisGrey, ControlStateNormal);
  button->addTarget(
      [](Control& sender) {
        // The window and root are looked up at each tap, so a root replaced later is still found.
        // A root that does not implement JWTradeViewPresenting makes the tap do nothing.
        Window* window = Window::applicationWindow();
        auto root = window ? window->rootViewController() : nullptr;
        if (auto* presenter = dynamic_cast<JWTradeViewPresenting*>(root.get())) {
          presenter->showTradeViewWithOrder(static_cast<Button&>(sender));
        }
      },
      ControlEventTouchUpInside);
  return button;
}

Image JWFactory::getThumbImageWithSize(Size size, const View& view) {
  return QPainterContext::renderImage(size, 1, false, [&](GraphicsContext& c) {
    const Rect b = view.presentationState().bounds;
    // Moves the visible corner to the image's origin: with bounds starting at y 100, content at y
    // 100 is drawn at 0.
    c.translate(-b.x(), -b.y());
    view.renderInContext(c);
  });
}

Image JWFactory::screenShotWithSize(Size size, const View& view) {
  // The whole screen is rendered first and cut afterwards. On a tall screen at scale 2 this gives
  // 640 by 1136 pixels, of which a size of 320 by 568 keeps the top-left quarter.
  const Image full = QPainterContext::renderImage({320, fullScreenHeight()}, Screen::scale(), true, [&](GraphicsContext& c) {
    const Rect b = view.presentationState().bounds;
    c.translate(-b.x(), -b.y());
    view.renderInContext(c);
  });
  const QImage* pixels = full.qimage();
  if (!pixels) return {};
  // A size larger than the rendering is trimmed to it, so the result can be smaller than asked for
  // but has no padding.
  const QRect cut = QRect(0, 0, int(std::lround(size.width)), int(std::lround(size.height))).intersected(pixels->rect());
  return Image(pixels->copy(cut), 1);
}

Image JWFactory::scaleFromImage(const Image& image, Size size) {
  return QPainterContext::renderImage(size, 1, false, [&](GraphicsContext& c) {
    // The size sets only the canvas, not the scaling: on a 480-point screen a size of 160 by 240
    // shows the top-left quarter of the drawn image.
    c.drawImage(image, {0, 0, 320, fullScreenHeight()});
  });
}

std::optional<Color> JWFactory::getColorAtPoint(Point, const View&) { return std::nullopt; }
