/*
 * Slides a navigation controller's view in and out through jwslide, which calls back when a slide
 * ends. The slide-in holds the controller weakly and the slide-out holds it strongly, so only a
 * departing controller is kept alive by its own animation.
 */
#include "ui/kit/JWBaseNavController.h"

#include "ui/kit/JWSlideInPresentation.h"
#include "ui/uikit/Palette.h"

using namespace uikit;

std::shared_ptr<JWBaseNavController> JWBaseNavController::initWithCoder(std::shared_ptr<ViewController> root) {
  auto nav = std::make_shared<JWBaseNavController>(std::move(root));
  nav->view()->setBackgroundColor(palette::kScreenBackground);
  return nav;
}

void JWBaseNavController::bePresentedAsModalViewControllerBeginFrame(const Rect& beginFrame, const Rect& toFrame) {
  // A controller released during the slide-in simply gets no presentAnimationDidStop.
  std::weak_ptr<ViewController> weak = weak_from_this();
  jwslide::slideIn(view(), beginFrame, toFrame, [weak] {
    if (auto self = std::static_pointer_cast<JWBaseNavController>(weak.lock())) self->presentAnimationDidStop(true);
  });
}

void JWBaseNavController::dismissedSelf() {
  // The closure's strong reference guarantees that dismissAnimationDidStop still runs, which is
  // what takes the view off its parent.
  auto self = std::static_pointer_cast<JWBaseNavController>(shared_from_this());
  jwslide::slideOut(view(), [self] { self->dismissAnimationDidStop(true); });
}

void JWBaseNavController::dismissAnimationDidStop(bool) {
  // Unless it was slid in again meanwhile.
  if (view()->frame() == jwslide::dismissedFrame()) view()->removeFromSuperview();
}

void JWBaseNavController::handleBackButton() {
  view()->endEditing(true);
  popViewControllerAnimated(true);
}
