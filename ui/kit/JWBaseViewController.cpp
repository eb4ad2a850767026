#include "ui/kit/JWBaseViewController.h"

#include "ui/kit/JWSlideInPresentation.h"
#include "ui/kit/JWTitleLabel.h"

using namespace uikit;

void JWBaseViewController::setTitle(const std::string& title) {
  ViewController::setTitle(title);
  auto& item = navigationItem();
  if (item.titleView) return;  // an earlier label, or the screen's own title view, stays as it is
  auto label = jwtitle::makeTitleLabel(true);
  item.titleView = label;
  label->setText(title);
  label->sizeToFit();
  ViewController::setTitle(title);  // lets a bar already showing this screen pick up the new title view
}

void JWBaseViewController::bePresentedAsModalViewControllerBeginFrame(const Rect& beginFrame, const Rect& toFrame) {
  std::weak_ptr<ViewController> weak = weak_from_this();
  jwslide::slideIn(view(), beginFrame, toFrame, [weak] {
    if (auto self = std::static_pointer_cast<JWBaseViewController>(weak.lock())) self->presentAnimationDidStop(true);
  });
}

void JWBaseViewController::dismissedSelf() {
  std::weak_ptr<ViewController> weak = weak_from_this();
  std::weak_ptr<View> slid = view();
  jwslide::slideOut(view(), [weak, slid] {
    if (auto self = std::static_pointer_cast<JWBaseViewController>(weak.lock())) {
      self->dismissAnimationDidStop(true);
    } else if (auto v = slid.lock(); v && v->frame() == jwslide::dismissedFrame()) {
      v->removeFromSuperview();  // let go of meanwhile: its view still leaves the root screen
    }
  });
}

void JWBaseViewController::presentAnimationDidStop(bool) {}

void JWBaseViewController::dismissAnimationDidStop(bool) { view()->removeFromSuperview(); }
