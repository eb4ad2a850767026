/*
 * Gives a screen its lazily made view, its place in a tree of child controllers, its appearance
 * callbacks and modal presentation. Presenting and dismissing use the same begin/end appearance
 * pair as containers do: begin runs before the slide and end runs from the animation's finish
 * callback. Ownership runs downwards through children_ and presented_, while parent_ and
 * presenting_ are raw back pointers that must be cleared when the owner goes.
 */
#include "ui/uikit/ViewController.h"

#include <algorithm>

#include "platform/Log.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/Window.h"

namespace uikit {

namespace {
constexpr double kModalDuration = 0.3;
}

ViewController::ViewController() = default;

// The view, the children and the presented screen are shared and may outlive this object, so their
// raw pointers back to it are cleared here. The view's is cleared only while it still names this
// controller, since another may have taken the view over.
ViewController::~ViewController() {
  if (view_ && view_->viewController() == this) view_->setViewController(nullptr);
  for (auto& child : children_) child->parent_ = nullptr;
  if (presented_) presented_->presenting_ = nullptr;
}

const std::shared_ptr<View>& ViewController::view() {
  if (!view_) {
    // An override of loadView must call setView before it calls view(): until then view_ is null
    // and loading would start over. If it sets nothing, a plain screen-sized view steps in.
    loadView();
    if (!view_) setView(std::make_shared<View>(Screen::bounds()));
    viewDidLoad();
  }
  return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
  if (view_ && view_->viewController() == this) view_->setViewController(nullptr);
  view_ = std::move(view);
  if (view_) view_->setViewController(this);
}

void ViewController::loadView() {
  auto v = std::make_shared<View>(Screen::bounds());
  v->setBackgroundColor(Color::whiteColor());
  setView(v);
}

void ViewController::setTitle(const std::string& title) {
  title_ = title;
  navigationItem_.title = title;
  if (auto* nav = navigationController(); nav && nav->topViewController() == this && nav->isViewLoaded()) {
    nav->navigationBar()->refresh();
  }
  requestRedraw();
}

NavigationController* ViewController::navigationController() const {
  // The walk skips this controller itself, so a navigation controller gets the one enclosing it,
  // or nullptr.
  for (const ViewController* c = this; c; c = c->parent_) {
    if (auto* nav = dynamic_cast<NavigationController*>(const_cast<ViewController*>(c)); nav && c != this) return nav;
  }
  return nullptr;
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
  if (!child || child.get() == this || child->parent_ == this) return;
  // Taking an ancestor as a child would close a ring of owning pointers and make walks along
  // parent_ endless. If A holds B, B adding A meets A on the first step up and is refused.
  for (const ViewController* up = parent_; up; up = up->parent_) {
    if (up == child.get()) {
      LOG_ERROR("a screen cannot contain its own parent");
      return;
    }
  }
  child->removeFromParentViewController();
  child->willMoveToParentViewController(this);
  children_.push_back(child);
  child->parent_ = this;
}

void ViewController::removeFromParentViewController() {
  if (!parent_) return;
  // The parent's list may hold the last owning pointer, so without this one the erase could
  // destroy the object before didMoveToParentViewController runs. The controller must already be
  // owned by a shared_ptr, or shared_from_this throws.
  auto keep = shared_from_this();
  ViewController* parent = parent_;
  parent_ = nullptr;
  std::erase_if(parent->children_, [&](auto& c) { return c.get() == this; });
  didMoveToParentViewController(nullptr);
}

// Repeated calls in the same direction are ignored. A reversal midway is allowed: begin(true) then
// begin(false) moves Appearing to Disappearing, and the following end sends viewDidDisappear
// without any viewDidAppear.
void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  transitionAnimated_ = animated;
  if (appearing && (appearance_ == Appearance::Hidden || appearance_ == Appearance::Disappearing)) {
    appearance_ = Appearance::Appearing;
    // Loads the view if needed, so viewDidLoad comes before the first viewWillAppear.
    view();
    viewWillAppear(animated);
  } else if (!appearing && (appearance_ == Appearance::Visible || appearance_ == Appearance::Appearing)) {
    appearance_ = Appearance::Disappearing;
    viewWillDisappear(animated);
  }
}

// The state left by the last begin decides which callback is sent, so an end without a begin does
// nothing.
void ViewController::endAppearanceTransition() {
  if (appearance_ == Appearance::Appearing) {
    appearance_ = Appearance::Visible;
    viewDidAppear(transitionAnimated_);
  } else if (appearance_ == Appearance::Disappearing) {
    appearance_ = Appearance::Hidden;
    viewDidDisappear(transitionAnimated_);
  }
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
  if (!controller || presented_ || controller->presenting_) return;  // one at a time, as the platform allows
  Window* window = isViewLoaded() ? view_->window() : nullptr;
  if (!window) window = Window::keyWindow();
  // Without a window nothing has been changed yet, and the completion is not called.
  if (!window) return;
  presented_ = controller;
  controller->presenting_ = this;
  auto view = controller->view();
  // Where the window lays its root: below the status bar while it shows.
  const Rect full = Screen::applicationFrame();
  // An animated screen starts one full height lower: a frame at y 20 with height 460 starts at y
  // 480 and slides back to 20.
  view->setFrame(animated ? full.offsetBy(0, full.height()) : full);
  controller->beginAppearanceTransition(true, animated);
  beginAppearanceTransition(false, animated);
  window->addSubview(view);
  // The finish callback holds both controllers weakly, so a running slide does not keep them
  // alive, and one that has gone is skipped.
  auto self = weak_from_this();
  std::weak_ptr<ViewController> presented = controller;
  auto finish = [self, presented, completion](bool) {
    if (auto p = presented.lock()) p->endAppearanceTransition();
    if (auto s = self.lock()) s->endAppearanceTransition();
    if (completion) completion();
  };
  Animator::animate(animated ? kModalDuration : 0, [view, full] { view->setFrame(full); }, finish);
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
  // A screen that presents nothing passes the call to its presenter, so it can dismiss itself.
  // With neither, the call ends without running the completion.
  if (!presented_) {
    if (presenting_) presenting_->dismissViewController(animated, std::move(completion));
    return;
  }
  auto controller = presented_;
  auto view = controller->view();
  const Rect away = view->frame().offsetBy(0, view->frame().height());
  controller->beginAppearanceTransition(false, animated);
  beginAppearanceTransition(true, animated);
  auto self = weak_from_this();
  Animator::animate(animated ? kModalDuration : 0, [view, away] { view->setFrame(away); },
                    [self, controller, view, completion](bool) {
                      view->removeFromSuperview();
                      controller->endAppearanceTransition();
                      if (auto s = self.lock()) {
                        s->endAppearanceTransition();
                        if (s->presented_ == controller) s->presented_.reset();
                      }
                      controller->presenting_ = nullptr;
                      if (completion) completion();
                    });
}

Responder* ViewController::nextResponder() const {
  if (view_ && view_->superview()) return view_->superview();
  return nullptr;
}

}  // namespace uikit
