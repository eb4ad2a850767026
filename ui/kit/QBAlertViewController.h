#pragma once

// The root controller of an alert's window: its view is the alert itself,
// whose box it has built once the view is loaded. It does not rotate.

#include <memory>

#include "ui/uikit/ViewController.h"

class JWAlertView;

class QBAlertViewController : public uikit::ViewController {
 public:
  explicit QBAlertViewController(std::shared_ptr<JWAlertView> alertView);

  const std::shared_ptr<JWAlertView>& alertView() const { return alertView_; }

  void loadView() override;
  void viewDidLoad() override;
  bool shouldAutorotate() const override { return false; }
  // All four orientations.
  int supportedInterfaceOrientations() const override { return 30; }
  bool shouldAutorotateToInterfaceOrientation(int orientation) const override {
    return orientation == uikit::InterfaceOrientationPortraitUpsideDown;
  }

 private:
  std::shared_ptr<JWAlertView> alertView_;
};
