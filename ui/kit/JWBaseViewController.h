#pragma once

// The base of the ordinary screens: portrait only, one white bold shadowed
// title label, and a slide-in over the root screen in place of a modal
// presentation.

#include <string>

#include "ui/uikit/Geometry.h"
#include "ui/uikit/ViewController.h"

class JWBaseViewController : public uikit::ViewController {
 public:
  JWBaseViewController() = default;

  bool shouldAutorotate() const override { return false; }
  int supportedInterfaceOrientations() const override { return uikit::InterfaceOrientationMaskPortrait; }
  int preferredInterfaceOrientationForPresentation() const override { return uikit::InterfaceOrientationPortrait; }
  bool shouldAutorotateToInterfaceOrientation(int orientation) const override {
    return orientation == uikit::InterfaceOrientationPortrait ||
           orientation == uikit::InterfaceOrientationPortraitUpsideDown;
  }

  // The first call makes the title label; later calls change only the
  // navigation item's title.
  void setTitle(const std::string& title) override;

  void bePresentedAsModalViewControllerBeginFrame(const uikit::Rect& beginFrame, const uikit::Rect& toFrame);
  void dismissedSelf();
  virtual void presentAnimationDidStop(bool finished);
  virtual void dismissAnimationDidStop(bool finished);
};
