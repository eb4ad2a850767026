#include "ui/kit/JWBaseNavController.h"

#include "ui/kit/JWSlideInPresentation.h"

using namespace uikit;

std::shared_ptr<JWBaseNavController> JWBaseNavController::initWithCoder(std::shared_ptr<ViewController> root) {
  auto nav = std::make_shared<JWBaseNavController>(std::move(root));
  nav->view()->setBackgroundColor(Color::rgb(30, 33, 39));
  return nav;
}

void JWBaseNavController::bePresentedAsModalViewControllerBeginFrame(const Rect& beginFrame, const Rect& toFrame) {
  std::weak_ptr<ViewController> weak = weak_from_this();
  jwslide::slideIn(view(), beginFrame, toFrame, [weak] {
    if (auto self = std::static_pointer_cast<JWBaseNavController>(weak.lock())) self->presentAnimationDidStop(true);
  });
}

void JWBaseNavController::dismissedSelf() {
  std::weak_ptr<ViewController> weak = weak_from_this();
  std::weak_ptr<View> slid = view();
  jwslide::slideOut(view(), [weak, slid] {
    // Gone from the root screen, unless it was slid in again meanwhile.
    if (auto v = slid.lock(); v && v->frame() == jwslide::dismissedFrame()) v->removeFromSuperview();
    if (auto self = std::static_pointer_cast<JWBaseNavController>(weak.lock())) self->dismissAnimationDidStop(true);
  });
}

void JWBaseNavController::handleBackButton() {
  view()->endEditing(true);
  popViewControllerAnimated(true);
}
