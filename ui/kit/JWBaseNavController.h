#pragma once

// The navigation base: pan-to-go-back, no rotation at all, the same slide-in
// as the screen base, and a back action that closes the keyboard first.

#include <memory>

#include "ui/kit/JWPanNavController.h"

class JWBaseNavController : public JWPanNavController {
 public:
  JWBaseNavController() = default;
  explicit JWBaseNavController(std::shared_ptr<uikit::ViewController> root) : JWPanNavController(std::move(root)) {}
  // The storyboard path: as the platform's, then the dark screen background.
  static std::shared_ptr<JWBaseNavController> initWithCoder(std::shared_ptr<uikit::ViewController> root);

  bool shouldAutorotate() const override { return false; }
  int supportedInterfaceOrientations() const override { return uikit::InterfaceOrientationMaskPortrait; }
  bool shouldAutorotateToInterfaceOrientation(int) const override { return false; }

  void bePresentedAsModalViewControllerBeginFrame(const uikit::Rect& beginFrame, const uikit::Rect& toFrame);
  // Slides the view out; the controller keeps itself until the slide ends,
  // so whoever let go of it right after still sees it leave.
  void dismissedSelf();
  virtual void presentAnimationDidStop(bool) {}
  // Takes the slid-out view off the root screen, as the screen base does,
  // unless it was slid in again meanwhile.
  virtual void dismissAnimationDidStop(bool);

  void handleBackButton() override;
};
