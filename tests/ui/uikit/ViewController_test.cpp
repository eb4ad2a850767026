/*
 * Checks parent and child bookkeeping between view controllers, and the appearance callbacks, by
 * comparing an exact log of the calls received. The controllers in a test share one log, so the
 * order of calls is tested along with their number. No window is shown here; appearance
 * transitions are begun and ended by hand.
 */
#include "ui/uikit/ViewController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/support/UiTest.h"
#include "ui/uikit/NavigationController.h"

using namespace uikit;

namespace {

// Records each callback as a line in a log owned by the test, which must outlive the controller.
// The overrides do not call the base class.
struct Logged : ViewController {
  explicit Logged(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
  void willMoveToParentViewController(ViewController* p) override { note("willMove", p); }
  void didMoveToParentViewController(ViewController* p) override { note("didMove", p); }
  void viewWillAppear(bool) override { log->push_back(name + " willAppear"); }
  void viewDidAppear(bool) override { log->push_back(name + " didAppear"); }
  void viewWillDisappear(bool) override { log->push_back(name + " willDisappear"); }
  void viewDidDisappear(bool) override { log->push_back(name + " didDisappear"); }
  void note(const char* what, ViewController* p) {
    // The cast gives null both for no parent and for a parent of another type, so p itself is
    // tested again to tell "none" from "?".
    auto* named = dynamic_cast<Logged*>(p);
    log->push_back(name + " " + what + " " + (named ? named->name : p ? "?" : "none"));
  }
  std::string name;
  std::vector<std::string>* log;
};

class ViewControllerTest : public uitest::UiTest {};

TEST_F(ViewControllerTest, ChildContainmentMovesBetweenParentsAndRefusesCycles) {
  std::vector<std::string> log;
  auto a = std::make_shared<Logged>("a", &log);
  auto b = std::make_shared<Logged>("b", &log);
  auto child = std::make_shared<Logged>("child", &log);

  a->addChildViewController(child);
  a->view()->addSubview(child->view());
  // Adding announces only the coming move; the caller reports its completion once the view is in
  // place.
  child->didMoveToParentViewController(a.get());
  EXPECT_EQ(child->parentViewController(), a.get());
  ASSERT_EQ(a->childViewControllers().size(), 1u);
  EXPECT_EQ(child->nextResponder(), a->view().get());  // its view's superview

  // Added elsewhere: it leaves the first parent on the way.
  b->addChildViewController(child);
  EXPECT_TRUE(a->childViewControllers().empty());
  EXPECT_EQ(child->parentViewController(), b.get());
  // Removal is the mirror image: the caller announces the move to no parent first, and
  // removeFromParentViewController reports that it is done.
  child->willMoveToParentViewController(nullptr);
  child->view()->removeFromSuperview();
  child->removeFromParentViewController();
  EXPECT_EQ(child->parentViewController(), nullptr);
  EXPECT_TRUE(b->childViewControllers().empty());

  // The third entry comes from adding the child to b, which first detaches it from a without a
  // willMove to none. There is no "didMove b" because the test never makes that call.
  const std::vector<std::string> expected{"child willMove a",   "child didMove a",   "child didMove none",
                                          "child willMove b",   "child willMove none", "child didMove none"};
  EXPECT_EQ(log, expected);

  // A parent cannot become a child of its own child, nor of a grandchild.
  a->addChildViewController(b);
  b->addChildViewController(child);
  // The chain is now a, b, child. The three attempts that follow add a grandparent, a parent and
  // the controller itself.
  child->addChildViewController(a);
  EXPECT_EQ(a->parentViewController(), nullptr);
  EXPECT_TRUE(child->childViewControllers().empty());
  b->addChildViewController(a);
  EXPECT_EQ(a->parentViewController(), nullptr);
  // The refusal has to come before the step that detaches a child from its old parent, or b would
  // lose a here.
  b->addChildViewController(b);
  EXPECT_EQ(b->parentViewController(), a.get());
}

TEST_F(ViewControllerTest, ChildFindsTheNavigationControllerAndGetsAppearanceOnce) {
  std::vector<std::string> log;
  auto holder = std::make_shared<Logged>("holder", &log);
  auto nav = std::make_shared<NavigationController>(holder);
  auto child = std::make_shared<Logged>("child", &log);
  holder->addChildViewController(child);
  // The child was never pushed; it reaches the navigation controller through its parent, the root
  // controller.
  EXPECT_EQ(child->navigationController(), nav.get());

  // Drops the entries logged while the hierarchy was built, so that only appearance calls are
  // compared.
  log.clear();
  child->beginAppearanceTransition(true);
  child->beginAppearanceTransition(true);  // a repeated call changes nothing
  // One end closes the transition although begin was called twice; the calls are not counted as
  // nested pairs.
  child->endAppearanceTransition();
  EXPECT_TRUE(child->isVisible());
  child->beginAppearanceTransition(false);
  child->endAppearanceTransition();
  // With no transition open, a further end logs nothing and leaves the controller hidden.
  child->endAppearanceTransition();
  EXPECT_FALSE(child->isVisible());
  const std::vector<std::string> expected{"child willAppear", "child didAppear", "child willDisappear",
                                          "child didDisappear"};
  EXPECT_EQ(log, expected);
}

}  // namespace
