/*
 * Keeps one picture per covered screen and slides the whole navigation view over the newest one,
 * either under a drag or for an animated pop. A push takes the picture before the stack changes,
 * and stackDidChange cuts the list back when the stack shrinks. Both slides run prepareBackdrop
 * first, then moveViewWithX for each position, and end in gestureAnimation, which does the real
 * pop without animation. The stack therefore still holds the top screen until the slide's
 * completion runs.
 */
#include "ui/kit/JWPanNavController.h"

#include <algorithm>
#include <string>
#include <typeinfo>

#include <cxxabi.h>
#include <cstdlib>

#include "platform/Log.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Control.h"
#include "ui/uikit/NavigationBar.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/Touch.h"
#include "ui/uikit/Window.h"

using namespace uikit;

JWPanNavController::JWPanNavController() = default;

JWPanNavController::JWPanNavController(std::shared_ptr<ViewController> root) : NavigationController(std::move(root)) {}

JWPanNavController::~JWPanNavController() {
  // The recognizer was given a plain pointer to this object, so it is cleared in case the
  // recognizer outlives the controller. It is null when viewDidLoad did not run.
  if (pan_) pan_->setDelegate(nullptr);
  std::string controllers;
  for (const auto& c : viewControllers()) {
    if (!controllers.empty()) controllers += ", ";
    int status = 0;
    // Binding a reference lets typeid report the controller's dynamic type rather than
    // ViewController.
    const auto& controller = *c;
    const char* name = typeid(controller).name();
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    controllers += status == 0 && readable ? readable : name;
    // __cxa_demangle allocates its result with malloc, so it is released with free; on failure it
    // is null, which free accepts.
    std::free(readable);
  }
  LOG_WARN("\nNav Controller dealloc:\ncontrollers:({})\n", controllers);
}

std::vector<Image>& JWPanNavController::screenShotList() {
  if (!listMade_) {
    screenShotList_.reserve(10);
    listMade_ = true;
  }
  return screenShotList_;
}

void JWPanNavController::viewDidLoad() {
  NavigationController::viewDidLoad();
  // A weak reference, because the view holds the recognizer and the recognizer holds this block: a
  // strong one would make a cycle that keeps the controller alive.
  std::weak_ptr<ViewController> weak = weak_from_this();
  pan_ = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& r) {
    if (auto self = std::static_pointer_cast<JWPanNavController>(weak.lock())) {
      self->handlePanGes(static_cast<PanGestureRecognizer&>(r));
    }
  });
  pan_->setDelegate(this);
  view()->addGestureRecognizer(pan_);
}

void JWPanNavController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
  auto& list = screenShotList();
  const std::size_t before = viewControllers().size();
  // The picture must be taken before the base pushes, while the view still shows the screen about
  // to be covered.
  list.push_back(imageByScreenShot());
  NavigationController::pushViewController(controller, animated);
  // Refused (no screen, or one already on the stack): nothing was covered.
  if (viewControllers().size() == before && !list.empty()) list.pop_back();
}

// A picture for each screen below the top and no more: the pops this class
// does not play (without animation, to a screen, to the root) leave none of
// theirs behind.
void JWPanNavController::stackDidChange() {
  auto& list = screenShotList();
  // With four screens there may be three pictures; after a pop to the root, below is 0 and all
  // three go. The empty case is tested apart because size() - 1 would wrap around to a huge
  // number.
  const std::size_t below = viewControllers().empty() ? 0 : viewControllers().size() - 1;
  if (list.size() > below) list.erase(list.begin() + std::ptrdiff_t(below), list.end());
}

// An animated call returns before anything has left the stack, so a caller must not count on the
// screen below being on top yet. With a single screen it only ends editing.
std::shared_ptr<ViewController> JWPanNavController::popViewControllerAnimated(bool animated) {
  view()->endEditing(true);
  if (animated) {
    popAnimation();
    return nullptr;
  }
  return NavigationController::popViewControllerAnimated(false);
}

Image JWPanNavController::imageByScreenShot() { return view()->snapshotImage(Screen::scale(), view()->isOpaque()); }

// The view's x is held between 0 and 320, and the picture follows at 0.65 of the speed. At x = 0
// the picture stands at -208, at x = 100 at (100 - 320) * 0.65 = -143, and at x = 320 at 0, where
// it fills the place the view has left.
void JWPanNavController::moveViewWithX(double x) {
  x = std::clamp(x, 0.0, kScreenWidth);
  Rect frame = view()->frame();
  frame.origin.x = x;
  view()->setFrame(frame);
  if (lastScreenShotView_) {
    lastScreenShotView_->setFrame({(x - kScreenWidth) * kParallax, 0, kScreenWidth, view()->bounds().height()});
  }
}

void JWPanNavController::gestureAnimation(bool animated) {
  auto& list = screenShotList();
  if (!list.empty()) list.pop_back();
  // The base is called by name: this class's own override would start another slide when animated
  // is true.
  NavigationController::popViewControllerAnimated(animated);
}

bool JWPanNavController::gestureRecognizerShouldReceiveTouch(GestureRecognizer& recognizer, const Touch& touch) {
  if (dynamic_cast<PanGestureRecognizer*>(&recognizer) == nullptr || viewControllers().size() < 2) return false;
  // A press on a control of the bar (its buttons, the search field's clear
  // button) stays that control's, though a desktop mouse slides a little
  // while it clicks: a drag-back from there would close the keyboard and
  // lose the click.
  View* bar = navigationBar();
  // Climbs from the touched view towards the bar and refuses the touch if it meets a control
  // inside the bar. Controls elsewhere on the screen do not stop a drag.
  for (View* v = touch.view(); v && bar && v != bar; v = v->superview()) {
    if (dynamic_cast<Control*>(v) && v->isDescendantOfView(bar)) return false;
  }
  return true;
}

void JWPanNavController::prepareBackdrop() {
  auto navView = view();
  if (!backGroundView_) {
    const Rect f = navView->frame();
    backGroundView_ = std::make_shared<View>(Rect{0, 0, f.width(), f.height()});
    backGroundView_->setBackgroundColor(Color::black());
  }
  // Inserted on each call, so that the backdrop lies directly below the view in whichever parent
  // the view has now.
  if (View* parent = navView->superview()) parent->insertSubviewBelow(backGroundView_, navView.get());
  backGroundView_->setHidden(false);
  if (lastScreenShotView_) lastScreenShotView_->removeFromSuperview();
  const auto& list = screenShotList();
  // Without a picture the image is empty and the black backdrop shows instead.
  lastScreenShotView_ = std::make_shared<ImageView>(list.empty() ? Image() : list.back());
  // The same place moveViewWithX(0) gives, so the picture does not jump when the slide starts.
  lastScreenShotView_->setFrame({-kScreenWidth * kParallax, 0, kScreenWidth, navView->bounds().height()});
  backGroundView_->addSubview(lastScreenShotView_);
}

void JWPanNavController::handlePanGes(PanGestureRecognizer& recognizer) {
  view()->endEditing(true);
  if (viewControllers().size() < 2) return;
  // Measured in the window because the view itself moves with the drag; a position taken in the
  // view would shift with every step.
  const Point location = recognizer.locationInView(Window::keyWindow());
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto self = [weak] { return std::static_pointer_cast<JWPanNavController>(weak.lock()); };
  switch (recognizer.state()) {
    case GestureRecognizer::State::Began:
      isMoving_ = true;
      startPoint_ = location;
      prepareBackdrop();
      moveViewWithX(0);
      break;
    case GestureRecognizer::State::Ended:
      // The distance must exceed 100: a drag from x = 40 released at 140 springs back, one
      // released at 141 pops.
      if (location.x - startPoint_.x > kPopDistance) {
        // The completion runs later, so it takes the controller through a weak reference and does
        // nothing if that is gone. It pops first and then puts the view back at x = 0, so the view
        // returns showing the screen below, not the one just dragged away.
        Animator::animate(kSettleDuration, [this] { moveViewWithX(kScreenWidth); }, [self](bool) {
          auto me = self();
          if (!me) return;
          me->gestureAnimation(false);
          Rect f = me->view()->frame();
          f.origin.x = 0;
          me->view()->setFrame(f);
          me->isMoving_ = false;
        });
      } else {
        Animator::animate(kSettleDuration, [this] { moveViewWithX(0); }, [self](bool) {
          auto me = self();
          if (!me) return;
          me->isMoving_ = false;
          if (me->backGroundView_) me->backGroundView_->setHidden(true);
        });
      }
      break;
    case GestureRecognizer::State::Cancelled:
      Animator::animate(kSettleDuration, [this] { moveViewWithX(0); }, [self](bool) {
        auto me = self();
        if (!me) return;
        me->isMoving_ = false;
        if (me->backGroundView_) me->backGroundView_->setHidden(true);
      });
      break;
    default:
      if (isMoving_) moveViewWithX(location.x - startPoint_.x);
      break;
  }
}

void JWPanNavController::popAnimation() {
  // The last screen has nothing below it to uncover.
  if (viewControllers().size() == 1) return;
  prepareBackdrop();
  std::weak_ptr<ViewController> weak = weak_from_this();
  Animator::animate(kPopDuration, [this] { moveViewWithX(kScreenWidth); }, [weak](bool) {
    auto me = std::static_pointer_cast<JWPanNavController>(weak.lock());
    if (!me) return;
    me->gestureAnimation(false);
    Rect f = me->view()->frame();
    f.origin.x = 0;
    me->view()->setFrame(f);
    me->isMoving_ = false;
    if (me->backGroundView_) me->backGroundView_->setHidden(true);
  });
}
