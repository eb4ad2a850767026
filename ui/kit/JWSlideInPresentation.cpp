/*
 * Animates a view's frame for both directions with the same duration and curve. slideIn places the
 * view before it moves; slideOut only moves it, so taking it out of its superview is left to
 * whenDone.
 */
#include "ui/kit/JWSlideInPresentation.h"

#include "ui/uikit/Animator.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ViewController.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace jwslide {

Rect dismissedFrame() {
  const bool tall = Screen::isTall();
  // On a tall screen this is {0, 568, 320, 548}: the top edge lies exactly at the screen's bottom.
  return {0, tall ? 568.0 : 480.0, 320, tall ? 548.0 : 460.0};
}

void slideIn(const std::shared_ptr<View>& view, const Rect& beginFrame, const Rect& toFrame,
             std::function<void()> whenDone) {
  view->setFrame(beginFrame);
  Window* window = Window::applicationWindow();
  const auto& root = window ? window->rootViewController() : nullptr;
  // Without a window or root controller the view is not added, yet the animation is still started.
  if (root) root->view()->addSubview(view);
  Animator::animate(kDuration, 0, {AnimationCurve::EaseInOut, true}, [view, toFrame] { view->setFrame(toFrame); },
                    [whenDone](bool) {
                      if (whenDone) whenDone();
                    });
}

void slideOut(const std::shared_ptr<View>& view, std::function<void()> whenDone) {
  Animator::animate(kDuration, 0, {AnimationCurve::EaseInOut, true}, [view] { view->setFrame(dismissedFrame()); },
                    [whenDone](bool) {
                      if (whenDone) whenDone();
                    });
}

}  // namespace jwslide
