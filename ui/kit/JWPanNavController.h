#pragma once

// The navigation controller of the system: the top screen can be dragged to
// the right with a pan anywhere on it, showing a picture of the screen below
// sliding in with a parallax; released far enough it is popped, else it
// springs back. An animated pop plays the same slide.

#include <memory>
#include <vector>

#include "ui/uikit/GestureRecognizer.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/PanGestureRecognizer.h"

class JWPanNavController : public uikit::NavigationController, public uikit::GestureRecognizerDelegate {
 public:
  // The screen width the drag is measured against.
  static constexpr double kScreenWidth = 320;
  static constexpr double kParallax = 0.65;
  // A release further right than this pops.
  static constexpr double kPopDistance = 100;
  static constexpr double kSettleDuration = 0.3;
  static constexpr double kPopDuration = 0.4;

  JWPanNavController();
  explicit JWPanNavController(std::shared_ptr<uikit::ViewController> root);
  ~JWPanNavController() override;

  // One picture per screen below the top, of the screen as its push covered
  // it; newest last. Every pop (to the root too) trims it, and a push the
  // stack refuses adds none.
  std::vector<uikit::Image>& screenShotList();
  uikit::View* backGroundView() const { return backGroundView_.get(); }
  uikit::ImageView* lastScreenShotView() const { return lastScreenShotView_.get(); }
  uikit::Point startPoint() const { return startPoint_; }
  void setStartPoint(uikit::Point p) { startPoint_ = p; }
  bool isMoving() const { return isMoving_; }
  void setIsMoving(bool moving) { isMoving_ = moving; }
  const std::shared_ptr<uikit::PanGestureRecognizer>& popPanGes() const { return popPanGes_; }

  void viewDidLoad() override;
  void pushViewController(const std::shared_ptr<uikit::ViewController>& controller, bool animated) override;
  // Animated: plays the slide and returns nothing; the screen leaves the
  // stack when the slide ends.
  std::shared_ptr<uikit::ViewController> popViewControllerAnimated(bool animated) override;

  uikit::Image imageByScreenShot();
  void moveViewWithX(double x);
  void gestureAnimation(bool animated);
  virtual void handlePanGes(uikit::PanGestureRecognizer& recognizer);

  bool gestureRecognizerShouldReceiveTouch(uikit::GestureRecognizer& recognizer, const uikit::Touch& touch) override;

 protected:
  void prepareBackdrop();
  void popAnimation();
  void stackDidChange() override;

 private:
  std::vector<uikit::Image> screenShotList_;
  bool listMade_ = false;
  std::shared_ptr<uikit::View> backGroundView_;
  std::shared_ptr<uikit::ImageView> lastScreenShotView_;
  uikit::Point startPoint_;
  bool isMoving_ = false;
  std::shared_ptr<uikit::PanGestureRecognizer> popPanGes_;
  std::shared_ptr<uikit::PanGestureRecognizer> pan_;
};
