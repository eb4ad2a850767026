#pragma once

// A stack of screens under a navigation bar. Pushing slides the new screen in
// from the right; popping slides the top one out. The stack changes at once;
// the views follow over the slide. Main thread only.

#include <memory>
#include <vector>

#include "ui/uikit/NavigationBar.h"
#include "ui/uikit/ViewController.h"

namespace uikit {

class NavigationController : public ViewController {
 public:
  static constexpr double kTransitionDuration = 0.35;

  NavigationController();
  explicit NavigationController(std::shared_ptr<ViewController> root);

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  ViewController* topViewController() const { return stack_.empty() ? nullptr : stack_.back().get(); }
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);

  virtual void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
  // The screen taken off the stack, or nullptr when only the root is left.
  virtual std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
  virtual std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
  virtual std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* controller,
                                                                            bool animated);

  // The back action of every navigation controller: an animated pop.
  virtual void handleBackButton() { popViewControllerAnimated(true); }

  NavigationBar* navigationBar();
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);

  // The area the screens fill, below the bar.
  Rect contentFrame();

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // Rotation is the top screen's to answer.
  bool shouldAutorotate() const override;
  int supportedInterfaceOrientations() const override;
  int preferredInterfaceOrientationForPresentation() const override;

 protected:
  // After every change of the stack: a push, a pop, a new set of screens.
  virtual void stackDidChange() {}

 private:
  class ContainerView;
  // Shows `to` in place of `from`, sliding from the right (forward) or left.
  void transition(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                  bool forward, bool animated);

  std::vector<std::shared_ptr<ViewController>> stack_;
  std::shared_ptr<NavigationBar> bar_;
  bool barHidden_ = false;
};

}  // namespace uikit
