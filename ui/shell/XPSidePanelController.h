#pragma once

// A container of up to three screens: a centre panel that fills the screen
// and slides aside to show a left or a right panel lying beneath it. The
// centre moves with a horizontal one-finger pan, with the menu button put
// into the centre's navigation bar, and comes back with a tap on it. Every
// show of a panel posts "kNotifySidePanelControllerChangeState" as soon as
// its slide starts (the order tickets close their keyboards on it).
//
// The system uses the single-active style with its defaults (the side panels
// lie full-size under the centre, which slides over them); the other options
// stand ready: the multiple-active style (the side panels take their visible
// widths and the centre narrows beside them), side panels pushed along with
// the centre, side panels resized to their visible widths or unloaded when
// the centre comes back, overpanning limits, and hiding the centre.
// Main thread only.

#include <memory>

#include "ui/kit/JWBaseViewController.h"
#include "ui/kit/SidePanelNotifications.h"
#include "ui/uikit/GestureRecognizer.h"
#include "ui/uikit/Image.h"

namespace uikit {
class PanGestureRecognizer;
}

class XPSidePanelController : public JWBaseViewController, public uikit::GestureRecognizerDelegate {
 public:
  enum State : int { StateNone = 0, StateCenterVisible = 1, StateLeftVisible = 2, StateRightVisible = 3 };
  enum Style : int { StyleSingleActive = 0, StyleMultipleActive = 1 };
  static constexpr int kMenuButtonTag = 67431;

  XPSidePanelController();
  ~XPSidePanelController() override;

  // "menu_menu.png", loaded once.
  static const uikit::Image& defaultImage();

  const std::shared_ptr<uikit::ViewController>& leftPanel() const { return leftPanel_; }
  void setLeftPanel(std::shared_ptr<uikit::ViewController> panel);
  const std::shared_ptr<uikit::ViewController>& centerPanel() const { return centerPanel_; }
  void setCenterPanel(std::shared_ptr<uikit::ViewController> panel);
  const std::shared_ptr<uikit::ViewController>& rightPanel() const { return rightPanel_; }
  void setRightPanel(std::shared_ptr<uikit::ViewController> panel);

  float leftGapPercentage = 0.8f;
  float leftFixedWidth = 0;
  float rightGapPercentage = 0.8f;
  float rightFixedWidth = 0;
  float minimumMovePercentage = 0.15f;
  float maximumAnimationDuration = 0.2f;
  float bounceDuration = 0.1f;
  float bouncePercentage = 0.075f;
  bool bounceOnSidePanelOpen = true;
  bool bounceOnSidePanelClose = false;
  bool bounceOnCenterPanelChange = true;
  bool panningLimitedToTopViewController = true;
  bool recognizesPanGesture = true;
  bool allowLeftSwipe = true;
  bool allowRightSwipe = true;
  // The right panel's view takes the right visible width, at the right edge,
  // instead of lying full-width under the slid-aside centre.
  bool shouldResizeRightPanel = false;
  bool shouldResizeLeftPanel = false;
  int style = StyleSingleActive;
  // The side containers move with the centre.
  bool pushesSidePanels = false;
  // A pan may move the centre past the side's visible width.
  bool allowLeftOverpan = true;
  bool allowRightOverpan = true;
  // A side panel's view leaves its container when the centre comes back.
  bool canUnloadLeftPanel = false;
  bool canUnloadRightPanel = false;
  bool shouldDelegateAutorotateToVisiblePanel = true;

  double leftVisibleWidth();
  double rightVisibleWidth();
  uikit::Rect rightPanelFrame();
  int state() const { return state_; }
  uikit::ViewController* visiblePanel() const { return visiblePanel_.lock().get(); }

  const std::shared_ptr<uikit::View>& leftPanelContainer() const { return leftContainer_; }
  const std::shared_ptr<uikit::View>& rightPanelContainer() const { return rightContainer_; }
  const std::shared_ptr<uikit::View>& centerPanelContainer() const { return centerContainer_; }
  const std::shared_ptr<uikit::View>& tapView() const { return tapView_; }

  void showLeftPanelAnimated(bool animated);
  void showRightPanelAnimated(bool animated);
  void showCenterPanelAnimated(bool animated);
  void showLeftPanel(bool animated);
  void showRightPanel(bool animated) { showRightPanelAnimated(animated); }
  void showCenterPanel(bool animated) { showCenterPanelAnimated(animated); }
  void toggleLeftPanel();
  void toggleRightPanel();

  // Hiding the centre: only while a side panel is open, and only on a change.
  bool centerPanelHidden() const { return centerPanelHidden_; }
  void setCenterPanelHidden(bool hidden) { setCenterPanelHidden(hidden, false, 0); }
  void setCenterPanelHidden(bool hidden, bool animated, double duration);

  bool shouldAutorotateToInterfaceOrientation(int orientation) const override;

  // A bar item with the menu button (tag 67431) that toggles the left panel.
  std::shared_ptr<uikit::BarButtonItem> leftButtonForCenterPanel();
  static void stylePanel(uikit::View& view);
  // A shadow round the container (radius 10), its path the container's bounds.
  static void styleContainer(uikit::View& container);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  bool gestureRecognizerShouldBegin(uikit::GestureRecognizer& recognizer) override;

  // The centre panel's first screen changed (a push or a pop): places the
  // menu button when that screen has no left item. Called by the root.
  void placeButtonForLeftPanel();

 private:
  void showLeft(bool animated, bool bounce);
  void showRight(bool animated, bool bounce);
  // Slides the centre aside to show the left or right panel.
  void showSide(State side, bool animated, bool bounce);
  void showCenter(bool animated, bool bounce);
  void postChange();
  void loadLeftPanel();
  void loadRightPanel();
  // Shows one side's container with its panel's view in it and hides the other.
  void loadPanel(const std::shared_ptr<uikit::ViewController>& panel, uikit::View& container, uikit::View& other);
  void unloadPanels();
  // The side containers by style and pushing; the side panels by resizing.
  void layoutSideContainers();
  void layoutSidePanels();
  // The first scroll view of each container (depth first) scrolls to the top
  // on a tap on the status bar; only the shown panel's.
  void toggleScrollsToTop(bool center, bool left, bool right);
  void adjustCenterFrame();
  void animateCenterPanel(bool shouldBounce, std::function<void()> completion);
  void swapCenter(const std::shared_ptr<uikit::ViewController>& previous,
                  const std::shared_ptr<uikit::ViewController>& next);
  void installPanGesture(uikit::View& view);
  void setTapViewShown(bool shown);
  void handlePan(uikit::GestureRecognizer& recognizer);
  double correctMovement(double movement);
  bool validateThreshold(double movement);
  bool isOnTopLevel() const;

  std::shared_ptr<uikit::ViewController> leftPanel_;
  std::shared_ptr<uikit::ViewController> centerPanel_;
  std::shared_ptr<uikit::ViewController> rightPanel_;
  std::weak_ptr<uikit::ViewController> visiblePanel_;
  int state_ = StateNone;
  std::shared_ptr<uikit::View> leftContainer_;
  std::shared_ptr<uikit::View> rightContainer_;
  std::shared_ptr<uikit::View> centerContainer_;
  std::shared_ptr<uikit::View> tapView_;
  uikit::Rect centerPanelRestingFrame_;
  uikit::Point locationBeforePan_;
  bool centerPanelHidden_ = false;
  // Drops completions of slides that a later one replaced.
  unsigned slideGeneration_ = 0;
};

// The nearest side-panel container among the controller's parents, or nullptr.
XPSidePanelController* sidePanelController(uikit::ViewController* controller);
