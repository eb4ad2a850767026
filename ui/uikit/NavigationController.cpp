/*
 * Runs a stack of screens, the last one on top, under a shared bar. Push, pop and
 * setViewControllers first change the stack and the parent links, then hand the old and the new
 * top to transition, which loads the new view, refreshes the bar, sends the appearance calls and
 * slides the views; stackDidChange comes last. The stack must be changed before transition runs,
 * because the bar and the clean-up after the slide read the new top from it. Until the container's
 * view is loaded only the stack changes, and loadView then places the top screen.
 */
#include "ui/uikit/NavigationController.h"

#include <algorithm>

#include "ui/uikit/Animator.h"
#include "ui/uikit/Screen.h"

namespace uikit {

// Keeps the bar and the top screen's view in place when the size changes.
class NavigationController::ContainerView : public View {
 public:
  explicit ContainerView(NavigationController* owner) : View(Screen::applicationFrame()), owner_(owner) {}
  void layoutSubviews() override {
    if (!owner_) return;
    owner_->navigationBar()->setFrame({0, 0, bounds().width(), NavigationBar::kHeight});
    // The new top's view may be loaded but not inserted yet during a change, so only a view that
    // already sits in this container is placed.
    if (auto* top = owner_->topViewController(); top && top->isViewLoaded() && top->view()->superview() == this) {
      // Mid-slide views are placed by the slide.
      if (top->view()->frame().x() == 0) top->view()->setFrame(owner_->contentFrame());
    }
  }
  NavigationController* owner_;
};

NavigationController::NavigationController() = default;

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
  // A null root leaves the stack empty, a state the other methods allow for.
  if (root) {
    addChildViewController(root);
    stack_.push_back(std::move(root));
  }
}

NavigationBar* NavigationController::navigationBar() {
  // Made on first use, so the bar can be set up before the view loads; loadView puts this same bar
  // into the container.
  if (!bar_) bar_ = std::make_shared<NavigationBar>(this);
  return bar_.get();
}

Rect NavigationController::contentFrame() {
  const Rect b = view()->bounds();
  // A view of 320 by 460 with the bar shown leaves 320 by 416 starting at y 44; with the bar
  // hidden the content gets it all.
  const double top = barHidden_ ? 0 : NavigationBar::kHeight;
  return {0, top, b.width(), b.height() - top};
}

void NavigationController::loadView() {
  auto container = std::make_shared<ContainerView>(this);
  container->setBackgroundColor(Color::black());
  // contentFrame reads the container back through view(), so it has to be set before the top
  // screen is placed.
  setView(container);
  navigationBar();
  bar_->setFrame({0, 0, container->bounds().width(), NavigationBar::kHeight});
  container->addSubview(bar_);
  if (auto* top = topViewController()) {
    auto v = top->view();
    v->setFrame(contentFrame());
    // Kept below the bar, so a screen's view cannot cover it.
    container->insertSubviewBelow(v, bar_.get());
  }
  bar_->refresh();
}

// The animation flag is ignored: the bar and the content frame change at once.
void NavigationController::setNavigationBarHidden(bool hidden, bool) {
  barHidden_ = hidden;
  navigationBar()->setHidden(hidden);
  if (auto* top = topViewController(); top && top->isViewLoaded()) top->view()->setFrame(contentFrame());
}

// The container's own appearance calls are passed on to the top screen alone. The begin call made
// here is closed by the end call in viewDidAppear, and the disappearing pair works the same way.
void NavigationController::viewWillAppear(bool animated) {
  if (auto* top = topViewController()) {
    top->beginAppearanceTransition(true, animated);
    // Screens set their bar items as they are about to appear, too.
    if (bar_) bar_->refresh();
  }
}
void NavigationController::viewDidAppear(bool) {
  if (auto* top = topViewController()) top->endAppearanceTransition();
}
void NavigationController::viewWillDisappear(bool animated) {
  if (auto* top = topViewController()) top->beginAppearanceTransition(false, animated);
}
void NavigationController::viewDidDisappear(bool) {
  if (auto* top = topViewController()) top->endAppearanceTransition();
}

void NavigationController::transition(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to, bool forward, bool animated) {
  if (!isViewLoaded()) return;  // the views are placed when the container loads
  // Loaded first: a screen sets its bar items as its view loads.
  std::shared_ptr<View> toView = to ? to->view() : nullptr;
  // Done even when the top stays the same, because setViewControllers may have changed the screens
  // below it and with them the need for a back button.
  navigationBar()->refresh();
  if (from == to) return;
  // Read once and kept for finish, so the begin and end appearance calls stay paired even if the
  // container leaves the screen during the slide.
  const bool onScreen = isVisible();
  const Rect content = contentFrame();
  const double width = content.width();
  std::shared_ptr<View> fromView = from && from->isViewLoaded() ? from->view() : nullptr;
  if (onScreen) {
    if (from) from->beginAppearanceTransition(false, animated);
    if (to) to->beginAppearanceTransition(true, animated);
    // A screen may set its bar items as it is about to appear (the back
    // button of a pushed page): the bar shows what it set.
    navigationBar()->refresh();
  }
  if (toView) {
    // A slide starts one width away: with a width of 320 a pushed view starts at x 320 and one
    // that comes back at x -320. Without animation the view starts in its final place.
    toView->setFrame(animated ? content.offsetBy(forward ? width : -width, 0) : content);
    // A pushed view goes directly under the bar and so over the leaving view; a view that comes
    // back goes under the one sliding away.
    if (forward || !fromView) {
      view()->insertSubviewBelow(toView, bar_.get());
    } else {
      view()->insertSubviewBelow(toView, fromView.get());
    }
  }
  // finish holds both screens and the leaving view, but the navigation controller only weakly, so
  // a running slide does not keep it alive.
  std::weak_ptr<ViewController> self = weak_from_this();
  auto finish = [self, from, to, fromView, onScreen](bool) {
    auto me = self.lock();
    if (fromView && (!to || fromView != to->view())) {
      // The leaving view goes unless it came back to the top meanwhile.
      auto* nav = static_cast<NavigationController*>(me.get());
      // If B is pushed over A and popped before the slide ends, the push's finish finds A on top
      // again and leaves its view in place; the pop's finish then removes B's. When the navigation
      // controller is gone, the leaving view is removed as well.
      if (!nav || !nav->topViewController() || nav->topViewController() != from.get()) fromView->removeFromSuperview();
    }
    if (onScreen) {
      if (from) from->endAppearanceTransition();
      if (to) to->endAppearanceTransition();
    }
  };
  // The block with the end positions captures locals by reference, so it has to run before
  // transition returns. finish may run later and therefore holds copies.
  Animator::animate(
      animated ? kTransitionDuration : 0,
      [&] {
        if (toView) toView->setFrame(content);
        if (fromView) fromView->setFrame(content.offsetBy(forward ? -width : width, 0));
      },
      finish);
  if (!animated) {
    // Without a slide the screens change at once, as on the phone.
    if (fromView && fromView != toView) fromView->removeFromSuperview();
  }
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
  // A null controller or one already on the stack is ignored, so a screen has a single place in
  // the stack.
  if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) return;
  auto from = stack_.empty() ? nullptr : stack_.back();
  addChildViewController(controller);
  stack_.push_back(controller);
  // Sent before the slide starts, not when it ends.
  controller->didMoveToParentViewController(this);
  transition(from, controller, true, animated);
  stackDidChange();
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
  // This call does not remove the last screen: with one left it returns null and changes nothing.
  if (stack_.size() < 2) return nullptr;
  // Kept here because the stack may have held one of the last references, and both the slide and
  // the caller still need the screen.
  auto popped = stack_.back();
  stack_.pop_back();
  popped->willMoveToParentViewController(nullptr);
  popped->removeFromParentViewController();
  transition(popped, stack_.back(), false, animated);
  stackDidChange();
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const ViewController* target,
                                                                                      bool animated) {
  auto it = std::find_if(stack_.begin(), stack_.end(), [&](auto& c) { return c.get() == target; });
  // A target that is not on the stack, or is on top already, changes nothing and gives an empty
  // list.
  if (it == stack_.end() || it + 1 == stack_.end()) return {};
  // With A, B, C, D on the stack and B as the target, popped is C, D, the stack becomes A, B, and
  // transition slides from D to B.
  std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
  auto from = stack_.back();
  stack_.erase(it + 1, stack_.end());
  for (auto& c : popped) {
    c->willMoveToParentViewController(nullptr);
    c->removeFromParentViewController();
  }
  // Screens between were never on screen during this change.
  for (auto& c : popped) {
    if (c != from && c->isViewLoaded()) c->view()->removeFromSuperview();
  }
  transition(from, stack_.back(), false, animated);
  stackDidChange();
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated) {
  if (stack_.empty()) return {};
  return popToViewController(stack_.front().get(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                              bool animated) {
  // Remembered before the stack is cleared, since transition needs the old top to slide it out.
  auto from = stack_.empty() ? nullptr : stack_.back();
  for (auto& c : stack_) {
    if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) {
      c->removeFromParentViewController();
      // The old top's view is left in place here; transition takes it away after the slide.
      if (c != from && c->isViewLoaded()) c->view()->removeFromSuperview();
    }
  }
  stack_.clear();
  for (auto& c : controllers) {
    // Nulls and repeats are skipped, so the list A, null, B, A gives the stack A, B.
    if (!c || std::find(stack_.begin(), stack_.end(), c) != stack_.end()) continue;
    addChildViewController(c);
    stack_.push_back(c);
  }
  // Counts as a forward change whatever the new order is, so with animation a new top comes in
  // from the right even if it was lower in the old stack.
  transition(from, stack_.empty() ? nullptr : stack_.back(), true, animated);
  stackDidChange();
}

// This and the two methods below ask the top screen, so their answers can change with a push or
// pop; an empty stack falls back to the base class.
bool NavigationController::shouldAutorotate() const {
  return stack_.empty() ? ViewController::shouldAutorotate() : stack_.back()->shouldAutorotate();
}
int NavigationController::supportedInterfaceOrientations() const {
  return stack_.empty() ? ViewController::supportedInterfaceOrientations() : stack_.back()->supportedInterfaceOrientations();
}
int NavigationController::preferredInterfaceOrientationForPresentation() const {
  return stack_.empty() ? ViewController::preferredInterfaceOrientationForPresentation()
                        : stack_.back()->preferredInterfaceOrientationForPresentation();
}

}  // namespace uikit
