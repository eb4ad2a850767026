#pragma once

// A screen: it owns a view made on first use, hears its life cycle (did
// load, will and did appear and disappear), carries a navigation item, holds
// child controllers and presents another screen modally over itself.
// Controllers are owned by std::shared_ptr. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/uikit/Responder.h"
#include "ui/uikit/View.h"

namespace uikit {

class NavigationController;

// Interface orientations and their masks, numbered as the toolkit numbers them.
enum InterfaceOrientation : int {
  InterfaceOrientationPortrait = 1,
  InterfaceOrientationPortraitUpsideDown = 2,
  InterfaceOrientationLandscapeRight = 3,
  InterfaceOrientationLandscapeLeft = 4,
};
enum InterfaceOrientationMask : int {
  InterfaceOrientationMaskPortrait = 1 << InterfaceOrientationPortrait,
  InterfaceOrientationMaskPortraitUpsideDown = 1 << InterfaceOrientationPortraitUpsideDown,
  InterfaceOrientationMaskLandscapeRight = 1 << InterfaceOrientationLandscapeRight,
  InterfaceOrientationMaskLandscapeLeft = 1 << InterfaceOrientationLandscapeLeft,
  InterfaceOrientationMaskAllButUpsideDown = (1 << 1) | (1 << 3) | (1 << 4),
};

struct BarButtonItem {
  std::shared_ptr<View> customView;
  std::string title;
};

struct NavigationItem {
  std::string title;
  std::shared_ptr<View> titleView;
  std::shared_ptr<BarButtonItem> leftBarButtonItem;
  std::shared_ptr<BarButtonItem> rightBarButtonItem;
  bool hidesBackButton = false;
};

class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
 public:
  ViewController();
  ~ViewController() override;

  // Loads the view on first use (loadView, then viewDidLoad).
  const std::shared_ptr<View>& view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(std::shared_ptr<View> view);

  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}

  const std::string& title() const { return title_; }
  // Also the navigation item's title.
  virtual void setTitle(const std::string& title);
  NavigationItem& navigationItem() { return navigationItem_; }

  ViewController* parentViewController() const { return parent_; }
  // The nearest navigation controller among this controller and its parents.
  NavigationController* navigationController() const;
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
  void addChildViewController(const std::shared_ptr<ViewController>& child);
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(ViewController* /*parent*/) {}
  virtual void didMoveToParentViewController(ViewController* /*parent*/) {}

  // Modal presentation over the whole window, sliding up when animated.
  void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                             std::function<void()> completion = {});
  // Dismisses what this controller presented (or, when it presents nothing,
  // itself from its presenter).
  void dismissViewController(bool animated, std::function<void()> completion = {});
  ViewController* presentedViewController() const { return presented_.get(); }
  ViewController* presentingViewController() const { return presenting_; }

  virtual bool shouldAutorotate() const { return true; }
  virtual int supportedInterfaceOrientations() const { return InterfaceOrientationMaskAllButUpsideDown; }
  virtual int preferredInterfaceOrientationForPresentation() const { return InterfaceOrientationPortrait; }
  virtual bool shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == InterfaceOrientationPortrait;
  }

  // Containers bracket a change of what is on screen with these: will/did
  // appear or disappear go to this controller (each once per change).
  void beginAppearanceTransition(bool appearing, bool animated = false);
  void endAppearanceTransition();
  bool isVisible() const { return appearance_ == Appearance::Visible; }

  Responder* nextResponder() const override;

 private:
  enum class Appearance { Hidden, Appearing, Visible, Disappearing };

  std::shared_ptr<View> view_;
  std::string title_;
  NavigationItem navigationItem_;
  ViewController* parent_ = nullptr;
  std::vector<std::shared_ptr<ViewController>> children_;
  std::shared_ptr<ViewController> presented_;
  ViewController* presenting_ = nullptr;
  Appearance appearance_ = Appearance::Hidden;
  bool transitionAnimated_ = false;
};

}  // namespace uikit
