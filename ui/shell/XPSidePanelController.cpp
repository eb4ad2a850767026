/*
 * Lays a centre panel over a left and a right one and slides the centre sideways to uncover them.
 * state_ says which panel is showing; adjustCenterFrame() turns it into a resting frame, and the
 * show methods move the centre container there, animated or at once. A drag moves the container
 * directly and leaves state_ alone until the finger lifts, then ends in one of the same show
 * methods. Each new slide or drag raises slideGeneration_, and the completion of an overtaken
 * slide sees the difference and stops. Side views are put in their containers when first
 * uncovered.
 */
#include "ui/shell/XPSidePanelController.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/NotificationCenter.h"
#include "ui/shell/JWShellArtwork.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/PanGestureRecognizer.h"
#include "ui/uikit/ScrollView.h"
#include "ui/uikit/TapGestureRecognizer.h"

using namespace uikit;

XPSidePanelController::XPSidePanelController() = default;

XPSidePanelController::~XPSidePanelController() {
  // The containers are null if the view was not loaded.
  for (auto* container : {leftContainer_.get(), rightContainer_.get(), centerContainer_.get()})
    if (container) container->removeFromSuperview();
}

// The artwork must be registered before the first lookup, because the static image is resolved
// once and kept for the life of the program.
const Image& XPSidePanelController::defaultImage() {
  jwartwork::registerShellArtwork();
  static const Image image = Image::named("menu_menu.png");
  return image;
}

// ---- panels

void XPSidePanelController::setLeftPanel(std::shared_ptr<ViewController> panel) {
  // Setting the same panel again changes nothing. The new panel's view is not touched here:
  // loadPanel() puts it in the container when the side is next shown or dragged open.
  if (panel == leftPanel_) return;
  if (leftPanel_) {
    // Containment order: the panel is told before it leaves its parent, and after it has joined
    // the new one.
    leftPanel_->willMoveToParentViewController(nullptr);
    if (leftPanel_->isViewLoaded()) leftPanel_->view()->removeFromSuperview();
    leftPanel_->removeFromParentViewController();
  }
  leftPanel_ = std::move(panel);
  if (leftPanel_) {
    addChildViewController(leftPanel_);
    leftPanel_->didMoveToParentViewController(this);
    placeButtonForLeftPanel();
  }
  // visiblePanel_ must follow state_, as autorotation is delegated to it.
  if (state_ == StateLeftVisible) visiblePanel_ = leftPanel_;
}

void XPSidePanelController::setRightPanel(std::shared_ptr<ViewController> panel) {
  // As for the left panel, but without a menu button, which belongs to the left side alone.
  if (panel == rightPanel_) return;
  if (rightPanel_) {
    rightPanel_->willMoveToParentViewController(nullptr);
    if (rightPanel_->isViewLoaded()) rightPanel_->view()->removeFromSuperview();
    rightPanel_->removeFromParentViewController();
  }
  rightPanel_ = std::move(panel);
  if (rightPanel_) {
    addChildViewController(rightPanel_);
    rightPanel_->didMoveToParentViewController(this);
  }
  if (state_ == StateRightVisible) visiblePanel_ = rightPanel_;
}

// Replaces the centre at once if it is showing; with a side open, the centre slides back first and
// the swap follows. Setting the same panel with a side open just closes the side, as swapCenter()
// ignores an unchanged panel.
void XPSidePanelController::setCenterPanel(std::shared_ptr<ViewController> panel) {
  auto previous = centerPanel_;
  if (panel != previous) {
    centerPanel_ = panel;
    if (state_ == StateCenterVisible) visiblePanel_ = centerPanel_;
  }
  // Before the view exists the panel is just remembered; viewDidLoad() installs it.
  if (!isViewLoaded()) return;
  if (state_ == StateCenterVisible) {
    swapCenter(previous, centerPanel_);
    return;
  }
  // A side panel is open: the centre closes over it with the new panel.
  const int previousState = state_;
  // The state changes before adjustCenterFrame(), which reads it to find the resting frame.
  state_ = StateCenterVisible;
  visiblePanel_ = centerPanel_;
  adjustCenterFrame();
  // With this flag the first step ends at the open side's fixed width and not at 0, and
  // showCenter() then does the closing after the swap. A fixed width of 0 makes the first step end
  // at 0 as usual.
  if (bounceOnCenterPanelChange)
    centerPanelRestingFrame_.origin.x = previousState == StateLeftVisible ? leftFixedWidth : -rightFixedWidth;
  const unsigned generation = ++slideGeneration_;
  const Rect resting = centerPanelRestingFrame_;
  auto container = centerContainer_;
  std::weak_ptr<ViewController> weak = weak_from_this();
  Animator::animate(
      0.2, [container, resting] { container->setFrame(resting); },
      [weak, previous, generation](bool) {
        auto self = std::static_pointer_cast<XPSidePanelController>(weak.lock());
        if (!self || generation != self->slideGeneration_) return;
        self->swapCenter(previous, self->centerPanel_);
        self->showCenter(true, false);
      });
}

// Takes the previous panel out, then puts the next one in; either may be null. centerPanel_ must
// already be the next panel, since placeButtonForLeftPanel() works on that member and not on the
// argument.
void XPSidePanelController::swapCenter(const std::shared_ptr<ViewController>& previous,
                                       const std::shared_ptr<ViewController>& next) {
  if (previous == next) return;
  // Panels get appearance calls from here only while the container is on screen. Otherwise the
  // container's own viewWillAppear() and viewDidAppear() send them, and sending both would report
  // the panel twice.
  const bool onScreen = isVisible();
  if (previous) {
    if (onScreen) previous->beginAppearanceTransition(false, false);
    previous->willMoveToParentViewController(nullptr);
    if (previous->isViewLoaded()) previous->view()->removeFromSuperview();
    previous->removeFromParentViewController();
    if (onScreen) previous->endAppearanceTransition();
  }
  if (!next) return;
  placeButtonForLeftPanel();
  const auto& view = next->view();
  view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  view->setFrame(centerContainer_->bounds());
  stylePanel(*view);
  // Installed whatever recognizesPanGesture says; handlePan() checks the flag for each event, so
  // it can be switched later.
  installPanGesture(*view);
  addChildViewController(next);
  if (onScreen) next->beginAppearanceTransition(true, false);
  centerContainer_->addSubview(view);
  if (onScreen) next->endAppearanceTransition();
  next->didMoveToParentViewController(this);
}

// Called when the left panel is set and when the centre is swapped, so the two may come in either
// order. In a navigation controller the item goes on the root screen, so pushed screens keep their
// back button. A left item that is already there is kept.
void XPSidePanelController::placeButtonForLeftPanel() {
  if (!leftPanel_ || !centerPanel_) return;
  ViewController* screen = centerPanel_.get();
  auto* nav = dynamic_cast<NavigationController*>(screen);
  if (nav) {
    if (nav->viewControllers().empty()) return;
    screen = nav->viewControllers().front().get();
  }
  if (screen->navigationItem().leftBarButtonItem) return;
  screen->navigationItem().leftBarButtonItem = leftButtonForCenterPanel();
  // A bar already on screen shows the new item.
  if (nav && nav->isViewLoaded()) nav->navigationBar()->refresh();
}

std::shared_ptr<BarButtonItem> XPSidePanelController::leftButtonForCenterPanel() {
  auto button = std::make_shared<Button>(Rect{0, 10, 40, 30});
  button->setImage(defaultImage(), ControlStateNormal);
  button->setTag(kMenuButtonTag);
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The button ends up owned by the centre panel, which this controller owns; a strong capture
  // would be a cycle.
  button->addTarget(
      [weak](Control&) {
        if (auto self = std::static_pointer_cast<XPSidePanelController>(weak.lock())) self->toggleLeftPanel();
      },
      ControlEventTouchUpInside);
  auto item = std::make_shared<BarButtonItem>();
  item->customView = button;
  return item;
}

// The panel clips to its rounded corners while its container does not, because a shadow falls
// outside the bounds and clipping would cut it off. That is why the two are separate views.
void XPSidePanelController::stylePanel(View& view) {
  view.setCornerRadius(1.0);
  view.setClipsToBounds(true);
}

void XPSidePanelController::styleContainer(View& container) {
  container.setShadowColor(Color::black());
  container.setShadowOpacity(0.75);
  container.setShadowOffset({0, 0});
  container.setShadowRadius(10);
  container.setClipsToBounds(false);
}

// ---- view

void XPSidePanelController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  view()->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  const Rect bounds = view()->bounds();
  centerContainer_ = std::make_shared<View>(bounds);
  leftContainer_ = std::make_shared<View>(bounds);
  rightContainer_ = std::make_shared<View>(bounds);
  centerPanelRestingFrame_ = centerContainer_->frame();
  // The sides stay hidden until loadPanel() uncovers one.
  leftContainer_->setHidden(true);
  rightContainer_->setHidden(true);
  leftContainer_->setAutoresizingMask(AutoresizingFlexibleRightMargin | AutoresizingFlexibleHeight);
  rightContainer_->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleHeight);
  centerContainer_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  for (const auto& container : {centerContainer_, leftContainer_, rightContainer_}) {
    container->setBackgroundColor(Color::clear());
    view()->addSubview(container);
  }
  state_ = StateCenterVisible;
  visiblePanel_ = centerPanel_;
  // Installs a centre panel that was set before the view was loaded.
  swapCenter(nullptr, centerPanel_);
  // The centre was added first and so lies beneath the sides; it has to be on top to cover them.
  view()->bringSubviewToFront(centerContainer_.get());
}

void XPSidePanelController::viewWillAppear(bool animated) {
  JWBaseViewController::viewWillAppear(animated);
  // This places the sides by the centre's current frame, which the lines below then reset to the
  // resting one.
  layoutSideContainers();
  layoutSidePanels();
  adjustCenterFrame();
  centerContainer_->setFrame(centerPanelRestingFrame_);
  styleContainer(*centerContainer_);
  // Opens an appearance transition that viewDidAppear() ends; the pair for disappearing works the
  // same way. A begin without its end would leave the panel halfway.
  if (centerPanel_) centerPanel_->beginAppearanceTransition(true, animated);
}

// The centre panel appears and disappears with the container.
void XPSidePanelController::viewDidAppear(bool animated) {
  JWBaseViewController::viewDidAppear(animated);
  // Updates the stored resting frame to the present bounds; the container itself is not moved.
  adjustCenterFrame();
  if (centerPanel_) centerPanel_->endAppearanceTransition();
}

void XPSidePanelController::viewWillDisappear(bool animated) {
  JWBaseViewController::viewWillDisappear(animated);
  if (centerPanel_) centerPanel_->beginAppearanceTransition(false, animated);
}

void XPSidePanelController::viewDidDisappear(bool animated) {
  JWBaseViewController::viewDidDisappear(animated);
  if (centerPanel_) centerPanel_->endAppearanceTransition();
}

// The width of the left panel left uncovered, which is also how far the centre moves. A fixed
// width wins over the fraction: with a view 320 wide and a fraction of 0.8, the result is 256 if
// the fixed width is 0. With the centre hidden, a resizable panel gets the full width.
double XPSidePanelController::leftVisibleWidth() {
  const double width = view()->bounds().width();
  if (centerPanelHidden_ && shouldResizeLeftPanel) return width;
  if (leftFixedWidth != 0) return leftFixedWidth;
  return std::floor(width * leftGapPercentage);
}

double XPSidePanelController::rightVisibleWidth() {
  const double width = view()->bounds().width();
  if (centerPanelHidden_ && shouldResizeRightPanel) return width;
  if (rightFixedWidth != 0) return rightFixedWidth;
  return std::floor(width * rightGapPercentage);
}

// A resized panel lies against the right edge of its container: 320 wide with 256 visible gives x
// = 64. When the sides are pushed it starts at 0, because the container itself follows the
// centre's right edge. The minimum keeps the panel from growing wider than its container.
uikit::Rect XPSidePanelController::rightPanelFrame() {
  Rect frame = rightContainer_->bounds();
  if (!shouldResizeRightPanel) return frame;
  const double width = std::min(frame.width(), rightVisibleWidth());
  return {pushesSidePanels ? 0 : frame.width() - width, 0, width, frame.height()};
}

// Computes the resting frame from state_ without moving anything. With a view 320 wide and 256
// visible, the centre rests at x = 256 for the left side and -256 for the right. With several
// panels active it shrinks to 64 wide, at x = 256 or at 0.
void XPSidePanelController::adjustCenterFrame() {
  Rect frame = view()->bounds();
  const double width = frame.width();
  if (state_ == StateLeftVisible) {
    frame.origin.x = leftVisibleWidth();
    if (style == StyleMultipleActive) frame.size.width = width - leftVisibleWidth();
  } else if (state_ == StateRightVisible) {
    frame.origin.x = -rightVisibleWidth();
    if (style == StyleMultipleActive) {
      frame.origin.x = 0;
      frame.size.width = width - rightVisibleWidth();
    }
  } else {
    frame.origin.x = 0;
  }
  centerPanelRestingFrame_ = frame;
}

// Places the sides by the centre's frame as it is now and not by its resting frame, so callers
// move the centre first.
void XPSidePanelController::layoutSideContainers() {
  const Rect bounds = view()->bounds();
  Rect left = bounds, right = bounds;
  const Rect centre = centerContainer_->frame();
  if (style == StyleMultipleActive) {
    left.size.width = leftVisibleWidth();
    left.origin.x = centre.x() - left.width();
    right.size.width = rightVisibleWidth();
    right.origin.x = centre.maxX();
  } else if (pushesSidePanels && !centerPanelHidden_) {
    // The left container keeps the full width and moves with the centre: with 256 visible it is at
    // -256 while the centre is at 0, and at 0 once the centre reaches 256. Without pushing, both
    // sides stay still beneath the centre.
    left.origin.x = centre.x() - leftVisibleWidth();
    right.origin.x = centre.maxX();
  }
  leftContainer_->setFrame(left);
  rightContainer_->setFrame(right);
  styleContainer(*leftContainer_);
  styleContainer(*rightContainer_);
}

void XPSidePanelController::layoutSidePanels() {
  // Checked first because asking for the view would load a panel that has not been shown.
  if (leftPanel_ && leftPanel_->isViewLoaded()) {
    Rect frame = leftContainer_->bounds();
    if (shouldResizeLeftPanel) frame.size.width = leftVisibleWidth();
    leftPanel_->view()->setFrame(frame);
  }
  if (rightPanel_ && rightPanel_->isViewLoaded()) rightPanel_->view()->setFrame(rightPanelFrame());
}

// A tap on the status bar scrolls to the top only if a single scroll view on screen accepts it, so
// the showing panel's is switched on and the others off. The search goes depth first and takes the
// first scroll view in each container.
void XPSidePanelController::toggleScrollsToTop(bool center, bool left, bool right) {
  const std::function<ScrollView*(View&)> firstScrollView = [&](View& v) -> ScrollView* {
    if (auto* scroll = dynamic_cast<ScrollView*>(&v)) return scroll;
    for (const auto& child : v.subviews())
      if (ScrollView* found = firstScrollView(*child)) return found;
    return nullptr;
  };
  const std::pair<View*, bool> containers[] = {
      {centerContainer_.get(), center}, {leftContainer_.get(), left}, {rightContainer_.get(), right}};
  for (const auto& [container, on] : containers)
    if (ScrollView* scroll = container ? firstScrollView(*container) : nullptr) scroll->setScrollsToTop(on);
}

// ---- showing

void XPSidePanelController::postChange() {
  platform::NotificationCenter::defaultCenter().post(kNotifySidePanelControllerChangeState);
}

void XPSidePanelController::loadLeftPanel() {
  loadPanel(leftPanel_, *leftContainer_, *rightContainer_);
  // loadPanel() gives a newly added view the whole container; a resizable panel is narrowed
  // afterwards.
  if (shouldResizeLeftPanel) layoutSidePanels();
}

void XPSidePanelController::loadRightPanel() {
  loadPanel(rightPanel_, *rightContainer_, *leftContainer_);
  if (rightPanel_ && rightPanel_->isViewLoaded()) rightPanel_->view()->setFrame(rightPanelFrame());
}

// Puts the panel's view in its container and hides the other side, even when there is no panel. A
// drag calls this for every movement, so a view already in place is left alone.
void XPSidePanelController::loadPanel(const std::shared_ptr<ViewController>& panel, View& container, View& other) {
  other.setHidden(true);
  if (!panel) return;
  if (container.isHidden()) container.setHidden(false);
  const auto& view = panel->view();
  if (view->superview() != &container) {
    view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    view->setFrame(container.bounds());
    stylePanel(*view);
    container.addSubview(view);
  }
}

// Both containers are hidden, but a view is taken out only where unloading is allowed. The panel
// stays a child controller, and loadPanel() puts its view back the next time.
void XPSidePanelController::unloadPanels() {
  leftContainer_->setHidden(true);
  rightContainer_->setHidden(true);
  if (canUnloadLeftPanel && leftPanel_ && leftPanel_->isViewLoaded()) leftPanel_->view()->removeFromSuperview();
  if (canUnloadRightPanel && rightPanel_ && rightPanel_->isViewLoaded()) rightPanel_->view()->removeFromSuperview();
}

void XPSidePanelController::showLeftPanelAnimated(bool animated) {
  view()->endEditing(true);
  showLeft(animated, false);
}

void XPSidePanelController::showRightPanelAnimated(bool animated) {
  view()->endEditing(true);
  showRight(animated, false);
}

void XPSidePanelController::showCenterPanelAnimated(bool animated) {
  view()->endEditing(true);
  // This must come before showCenter(): it does nothing once state_ says the centre is showing,
  // and the centre would stay hidden.
  if (centerPanelHidden_) setCenterPanelHidden(false, animated, maximumAnimationDuration);
  showCenter(animated, false);
}

void XPSidePanelController::showLeftPanel(bool animated) {
  view()->endEditing(true);
  showLeftPanelAnimated(animated);
}

// With the right side open neither case applies and the call does nothing; the centre has to be
// shown first.
void XPSidePanelController::toggleLeftPanel() {
  if (state_ == StateLeftVisible)
    showCenter(true, false);
  else if (state_ == StateCenterVisible)
    showLeft(true, false);
}

void XPSidePanelController::toggleRightPanel() {
  if (state_ == StateRightVisible)
    showCenter(true, false);
  else if (state_ == StateCenterVisible)
    showRight(true, false);
}

void XPSidePanelController::showLeft(bool animated, bool bounce) { showSide(StateLeftVisible, animated, bounce); }

void XPSidePanelController::showRight(bool animated, bool bounce) { showSide(StateRightVisible, animated, bounce); }

// Shared by both sides: sets the state, puts the panel in place, and then moves the centre off it.
// The panel is loaded before the slide so that there is something to uncover.
void XPSidePanelController::showSide(State side, bool animated, bool bounce) {
  // Forces the view to load, because the containers used below are made in viewDidLoad().
  view();
  state_ = side;
  if (side == StateLeftVisible) {
    visiblePanel_ = leftPanel_;
    loadLeftPanel();
  } else {
    visiblePanel_ = rightPanel_;
    loadRightPanel();
  }
  adjustCenterFrame();
  if (animated) {
    animateCenterPanel(bounce, {});
  } else {
    // Overtakes a slide still under way, whose completion could otherwise unload the panel just
    // shown.
    ++slideGeneration_;
    centerContainer_->setFrame(centerPanelRestingFrame_);
    styleContainer(*centerContainer_);
    if (style == StyleMultipleActive || pushesSidePanels) layoutSideContainers();
  }
  // Only with a single active panel does the centre turn into a tap target that closes the side;
  // with several active it stays usable.
  if (style == StyleSingleActive) setTapViewShown(true);
  toggleScrollsToTop(false, side == StateLeftVisible, side == StateRightVisible);
  // Sent as soon as the state has changed, so with animation the slide may still be running.
  postChange();
}

void XPSidePanelController::showCenter(bool animated, bool bounce) {
  view();
  state_ = StateCenterVisible;
  visiblePanel_ = centerPanel_;
  adjustCenterFrame();
  if (animated) {
    std::weak_ptr<ViewController> weak = weak_from_this();
    // The side panels remain in place until the slide has ended, as they are in sight while the
    // centre covers them. If another slide overtakes this one the step is skipped, and the newer
    // slide decides what stays loaded.
    animateCenterPanel(bounce, [weak] {
      if (auto self = std::static_pointer_cast<XPSidePanelController>(weak.lock())) self->unloadPanels();
    });
  } else {
    ++slideGeneration_;
    centerContainer_->setFrame(centerPanelRestingFrame_);
    styleContainer(*centerContainer_);
    if (style == StyleMultipleActive || pushesSidePanels) layoutSideContainers();
    unloadPanels();
  }
  setTapViewShown(false);
  toggleScrollsToTop(true, false, false);
  postChange();
}

// Slides the centre to its resting frame, with an optional overshoot and return. The completion
// runs at the very end, and not at all if the controller has gone or a newer slide or drag has
// begun.
void XPSidePanelController::animateCenterPanel(bool shouldBounce, std::function<void()> completion) {
  const unsigned generation = ++slideGeneration_;
  const Rect resting = centerPanelRestingFrame_;
  // A centre that grows into its place does not bounce.
  if (resting.width() > centerContainer_->frame().width()) shouldBounce = false;
  const double x = centerContainer_->frame().x();
  // Signed, so the overshoot continues in the direction of travel: moving from 0 to 256 with a
  // fraction of 0.1 gives 25.6, and closing from 256 to 0 gives -25.6.
  const double bounceDistance = (resting.x() - x) * bouncePercentage;
  const double remaining = std::fabs(x - resting.x());
  const double total =
      locationBeforePan_.x != resting.x() ? std::fabs(locationBeforePan_.x - resting.x()) : remaining;
  // Time in proportion to the distance left after a drag. A drag from 0 released at 192 on the way
  // to 256 has 64 of 256 to go and takes a quarter of the maximum. When the last drag began at the
  // resting place, the total is the remaining distance and the full time is used; a total of 0
  // skips the division.
  const double duration = total > 0 ? maximumAnimationDuration * remaining / total : maximumAnimationDuration;
  auto container = centerContainer_;
  std::weak_ptr<ViewController> weak = weak_from_this();
  AnimationOptions linear;
  linear.curve = AnimationCurve::Linear;
  const bool sidesMove = style == StyleMultipleActive || pushesSidePanels;
  Animator::animate(
      duration, 0, linear,
      [this, container, resting, sidesMove] {
        container->setFrame(resting);
        // Moved inside the animation, so the sides travel along with the centre.
        if (sidesMove) layoutSideContainers();
      },
      [weak, generation, shouldBounce, bounceDistance, container, resting, completion](bool) {
        auto self = std::static_pointer_cast<XPSidePanelController>(weak.lock());
        if (!self || generation != self->slideGeneration_) return;
        if (!shouldBounce) {
          if (completion) completion();
          return;
        }
        if (self->state_ == StateCenterVisible) {
          // A closing centre that overshoots uncovers the opposite side. Coming back from -256 the
          // distance is positive, the centre passes 0 to the right, and the left panel has to be
          // there.
          if (bounceDistance > 0)
            self->loadLeftPanel();
          else
            self->loadRightPanel();
        }
        AnimationOptions out;
        out.curve = AnimationCurve::EaseOut;
        Rect overshoot = resting;
        overshoot.origin.x += bounceDistance;
        const double half = self->bounceDuration;
        // The bounce is two steps of bounceDuration, out and back. The generation is checked again
        // after each, since a drag may begin in between.
        Animator::animate(
            half, 0, out, [container, overshoot] { container->setFrame(overshoot); },
            [weak, generation, container, resting, half, completion](bool) {
              auto self = std::static_pointer_cast<XPSidePanelController>(weak.lock());
              if (!self || generation != self->slideGeneration_) return;
              AnimationOptions in;
              in.curve = AnimationCurve::EaseIn;
              Animator::animate(
                  half, 0, in, [container, resting] { container->setFrame(resting); },
                  [weak, generation, completion](bool) {
                    auto self = std::static_pointer_cast<XPSidePanelController>(weak.lock());
                    if (!self || generation != self->slideGeneration_) return;
                    if (completion) completion();
                  });
            });
      });
}

// ---- gestures

void XPSidePanelController::installPanGesture(View& view) {
  // Skips a view that already has this controller's pan recognizer: a panel can return to the
  // centre, and a second recognizer would handle the same drag twice.
  for (const auto& r : view.gestureRecognizers())
    if (r->delegate() == this && dynamic_cast<PanGestureRecognizer*>(r.get())) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto pan = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& recognizer) {
    if (auto self = std::static_pointer_cast<XPSidePanelController>(weak.lock())) self->handlePan(recognizer);
  });
  pan->setMaximumNumberOfTouches(1);
  pan->setDelegate(this);
  view.addGestureRecognizer(pan);
}

// Adds or removes a clear view over the centre. It takes the touches meant for the panel: a tap
// closes the side, and a drag moves the centre as usual. Repeated calls with the same value change
// nothing, so the show methods can call it freely.
void XPSidePanelController::setTapViewShown(bool shown) {
  if (shown == (tapView_ != nullptr)) return;
  if (tapView_) {
    tapView_->removeFromSuperview();
    tapView_.reset();
    return;
  }
  tapView_ = std::make_shared<View>(centerContainer_->bounds());
  tapView_->setBackgroundColor(Color::clear());
  tapView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto tap = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
    if (auto self = std::static_pointer_cast<XPSidePanelController>(weak.lock())) self->showCenter(true, false);
  });
  tapView_->addGestureRecognizer(tap);
  if (recognizesPanGesture) installPanGesture(*tapView_);
  centerContainer_->addSubview(tapView_);
}

// A centre that is not a navigation controller counts as top level; a navigation controller does
// while it holds its root screen alone.
bool XPSidePanelController::isOnTopLevel() const {
  ViewController* screen = centerPanel_.get();
  if (!screen) return false;
  if (auto* nav = dynamic_cast<NavigationController*>(screen)) return nav->viewControllers().size() == 1;
  return true;
}

bool XPSidePanelController::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
  // With a side open, gestures on the cover are exempt from the limits below, so the side can be
  // closed from any depth of the navigation stack.
  if (tapView_ && recognizer.view() == tapView_.get()) return true;
  if (panningLimitedToTopViewController && !isOnTopLevel()) return false;
  auto* pan = dynamic_cast<PanGestureRecognizer*>(&recognizer);
  if (!pan) return false;
  const Point translation = pan->translationInView(centerContainer_.get());
  // The swipe flags name the side uncovered and not the finger's direction: moving left brings in
  // the right panel.
  if (translation.x < 0 && !allowRightSwipe) return false;
  if (translation.x > 0 && !allowLeftSwipe) return false;
  // The drag has to be more sideways than vertical, so a list in the panel still scrolls: 30
  // across and 20 down begins, 20 and 20 does not. Testing for 0 first avoids the division.
  if (translation.x == 0 || std::fabs(translation.y) / std::fabs(translation.x) >= 1.0) return false;
  return (translation.x > 0 && leftPanel_) || (translation.x < 0 && rightPanel_);
}

// Takes the finger's movement and returns how far the centre may go from its resting place. In the
// centre state, resting at 0, a movement of 300 with 256 visible becomes 256, and a movement
// towards a missing panel becomes 0.
double XPSidePanelController::correctMovement(double movement) {
  const double resting = centerPanelRestingFrame_.x();
  const double position = resting + movement;
  switch (state_) {
    case StateCenterVisible:
      if ((position > 0 && !leftPanel_) || (position < 0 && !rightPanel_)) return 0;
      if (!allowLeftOverpan && position > leftVisibleWidth()) return leftVisibleWidth();
      if (!allowRightOverpan && position < -rightVisibleWidth()) return -rightVisibleWidth();
      break;
    case StateRightVisible:
      if (!allowRightOverpan) {
        if (position < -rightVisibleWidth()) return 0;
        if (position > rightContainer_->frame().x()) return rightContainer_->frame().x() - resting;
      }
      break;
    case StateLeftVisible:
      if (!allowLeftOverpan) {
        // Already fully open at its resting place, so a further pull outwards leaves the centre
        // where it is.
        if (position > leftVisibleWidth()) return 0;
        // Limits the drag to the closed position: resting at 256, a movement of -300 becomes -256,
        // which is x = 0.
        if ((style == StyleMultipleActive || pushesSidePanels) && position < 0) return -resting;
        if (position < leftContainer_->frame().x()) return leftContainer_->frame().x() - resting;
      }
      break;
    default:
      break;
  }
  return movement;
}

// Tells whether a drag went far enough to change the state. With a side open it must go towards
// closing; from the centre either direction counts. A view 320 wide and a fraction of 0.15 ask for
// 48 points.
bool XPSidePanelController::validateThreshold(double movement) {
  const double minimum = std::floor(view()->bounds().width() * minimumMovePercentage);
  switch (state_) {
    case StateLeftVisible:
      return movement <= -minimum;
    case StateRightVisible:
      return movement >= minimum;
    default:
      return std::fabs(movement) >= minimum;
  }
}

void XPSidePanelController::handlePan(GestureRecognizer& recognizer) {
  if (!recognizesPanGesture) return;
  auto* pan = dynamic_cast<PanGestureRecognizer*>(&recognizer);
  if (!pan) return;
  const auto state = recognizer.state();
  if (state == GestureRecognizer::State::Began) {
    ++slideGeneration_;  // a slide under way stops where the finger took it
    // Kept for two uses: the distance tested at release, and the duration in animateCenterPanel().
    locationBeforePan_ = centerContainer_->frame().origin;
  }
  // Starts from the resting frame for each event, because the translation is the total since the
  // drag began; adding it to the current frame would count it again.
  Rect frame = centerPanelRestingFrame_;
  frame.origin.x += std::round(correctMovement(pan->translationInView(centerContainer_.get()).x));
  if (style == StyleMultipleActive) frame.size.width = view()->bounds().width() - frame.x();
  centerContainer_->setFrame(frame);
  if (state_ == StateCenterVisible) {
    // The sign of x says which side is being uncovered. Crossing 0 in one drag switches panels,
    // since loading one hides the other.
    if (frame.x() > 0)
      loadLeftPanel();
    else if (frame.x() < 0)
      loadRightPanel();
  }
  if (style == StyleMultipleActive || pushesSidePanels) layoutSideContainers();
  if (state == GestureRecognizer::State::Ended) {
    const double movement = frame.x() - locationBeforePan_.x;
    // Far enough: an open side closes, and a closed one opens in the direction of the drag.
    // Otherwise the centre slides back to where the unchanged state_ puts it.
    if (validateThreshold(movement)) {
      if (state_ == StateLeftVisible || state_ == StateRightVisible)
        showCenter(true, bounceOnSidePanelClose);
      else if (movement > 0)
        showLeft(true, bounceOnSidePanelOpen);
      else
        showRight(true, bounceOnSidePanelOpen);
    } else {
      if (state_ == StateLeftVisible)
        showLeft(true, false);
      else if (state_ == StateRightVisible)
        showRight(true, false);
      else
        showCenter(true, false);
    }
  } else if (state == GestureRecognizer::State::Cancelled) {
    // A cancelled drag goes back whatever its distance.
    if (state_ == StateLeftVisible)
      showLeft(true, false);
    else if (state_ == StateRightVisible)
      showRight(true, false);
    else
      showCenter(true, false);
  }
}

// Slides the centre out of view, or back, while a side is open; with the centre showing the call
// does nothing.
void XPSidePanelController::setCenterPanelHidden(bool hidden, bool animated, double duration) {
  if (hidden == centerPanelHidden_ || state_ == StateCenterVisible) return;
  // Set before the animation, because the width functions read it: the layout below then gives a
  // resizable panel the full width.
  centerPanelHidden_ = hidden;
  if (!animated) duration = 0;
  auto container = centerContainer_;
  std::weak_ptr<ViewController> weak = weak_from_this();
  if (hidden) {
    const double width = container->frame().width();
    Rect frame = container->frame();
    frame.origin.x = state_ == StateLeftVisible ? width : -width;
    Animator::animate(duration, [this, container, frame] {
      container->setFrame(frame);
      layoutSideContainers();
      if (shouldResizeLeftPanel || shouldResizeRightPanel) layoutSidePanels();
    }, [weak](bool) {
      auto self = std::static_pointer_cast<XPSidePanelController>(weak.lock());
      // If the centre was brought back before this slide ended, its view has to stay.
      if (!self || !self->centerPanelHidden_) return;
      self->centerContainer_->setHidden(true);
      if (self->centerPanel_ && self->centerPanel_->isViewLoaded()) self->centerPanel_->view()->removeFromSuperview();
    });
    return;
  }
  if (centerPanel_) {
    const auto& panelView = centerPanel_->view();
    panelView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    panelView->setFrame(container->bounds());
    stylePanel(*panelView);
    // Index 0 puts the panel beneath the cover view, which would otherwise stop receiving the
    // touches.
    if (panelView->superview() != container.get()) container->insertSubview(panelView, 0);
  }
  container->setHidden(false);
  // The show methods run without animation of their own; the frames they set are animated by this
  // block, and the centre returns to its place beside the open side.
  Animator::animate(duration, [this] {
    if (state_ == StateLeftVisible)
      showLeft(false, false);
    else
      showRight(false, false);
    if (shouldResizeLeftPanel || shouldResizeRightPanel) layoutSidePanels();
  });
}

bool XPSidePanelController::shouldAutorotateToInterfaceOrientation(int orientation) const {
  if (!shouldDelegateAutorotateToVisiblePanel) return true;
  const auto visible = visiblePanel_.lock();
  // The panel is held weakly, so one that is gone, or was not set, allows rotation.
  return visible ? visible->shouldAutorotateToInterfaceOrientation(orientation) : true;
}

// Finds the nearest side panel controller among the parents, not counting the controller itself;
// null for a null controller or if there is none.
XPSidePanelController* sidePanelController(ViewController* controller) {
  for (ViewController* p = controller ? controller->parentViewController() : nullptr; p;) {
    if (auto* container = dynamic_cast<XPSidePanelController*>(p)) return container;
    ViewController* next = p->parentViewController();
    // Guards against an endless loop if a controller is its own parent.
    if (next == p) return nullptr;
    p = next;
  }
  return nullptr;
}
