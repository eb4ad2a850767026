/*
 * Drives a navigation controller in a real window through pushes, pops and modal presentations,
 * and checks the stack, the order of life cycle calls and the pixels on screen. The fixture puts a
 * red, logging root on screen, and the tests add screens in other colours so that a pixel tells
 * which one shows. Slides run on the test clock, so a test must advance it before it looks at a
 * finished transition, whereas the stack itself changes as soon as a push is made.
 */
#include "ui/uikit/NavigationController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestHome.h"
#include "tests/ui/support/UiTest.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using uitest::Rgb;
using uitest::rgbAt;

namespace {

// A screen that fills itself with one colour and logs its life cycle.
struct TestScreen : ViewController {
  // The log is borrowed and must outlive the screen; null turns logging off, as the modal tests
  // do.
  TestScreen(std::string name, Color colour, std::vector<std::string>* log) : name(std::move(name)), colour(colour), log(log) {}
  void loadView() override {
    auto v = std::make_shared<View>(Rect{0, 0, 320, 416});
    v->setBackgroundColor(colour);
    setView(v);
  }
  void viewDidLoad() override { note("load"); }
  void viewWillAppear(bool) override { note("willAppear"); }
  void viewDidAppear(bool) override { note("didAppear"); }
  void viewWillDisappear(bool) override { note("willDisappear"); }
  void viewDidDisappear(bool) override { note("didDisappear"); }
  void note(const std::string& what) {
    if (log) log->push_back(name + "." + what);
  }
  std::string name;
  Color colour;
  std::vector<std::string>* log;
};

class NavigationTest : public uitest::UiTest {
 protected:
  // Leaves the root loaded and shown, with its three life cycle entries already in the log, which
  // the life cycle test reads before clearing it.
  void SetUp() override {
    UiTest::SetUp();
    window_ = std::make_shared<Window>(uikit::Screen::bounds());
    root_ = std::make_shared<TestScreen>("root", Color::rgb(255, 0, 0), &log_);
    nav_ = std::make_shared<NavigationController>(root_);
    window_->setRootViewController(nav_);
    window_->makeKeyAndVisible();
    pump();
  }
  // Declared first and so destroyed last: the screens hold a raw pointer to it.
  std::vector<std::string> log_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<TestScreen> root_;
  std::shared_ptr<NavigationController> nav_;
};

TEST_F(NavigationTest, PushedStackRendersBarAndTopScreen) {
  auto second = std::make_shared<TestScreen>("second", Color::rgb(0, 0, 255), &log_);
  second->setTitle("第二页");
  nav_->pushViewController(second, true);
  advance(NavigationController::kTransitionDuration / 2);
  // Mid-slide both screens show: the new one from the right.
  Image mid = Window::screenImage(1);
  EXPECT_EQ(rgbAt(mid, 20, 300), (Rgb{255, 0, 0}));
  EXPECT_EQ(rgbAt(mid, 300, 300), (Rgb{0, 0, 255}));
  // Half the slide has already run, so a further whole duration carries it past its end.
  advance(NavigationController::kTransitionDuration);

  const Image image = Window::screenImage(2);
  ASSERT_TRUE(image.writePng((testsupport::freshFolder("nav") / "pushed.png").string()));
  EXPECT_EQ(rgbAt(image, 10, 10), (Rgb{0, 0, 0}));            // status bar
  // At scale 2 pixel (20, 600) is point (10, 300), and (620, 940) below is point (310, 470), near
  // the opposite corner.
  EXPECT_EQ(rgbAt(image, 20, 600), (Rgb{0, 0, 255}));         // the pushed screen below the bar
  EXPECT_EQ(rgbAt(image, 620, 940), (Rgb{0, 0, 255}));
  const Rgb bar = rgbAt(image, 300, 60);                      // the bar, x 150 y 30 points
  // The bar's exact shade is left open; it must merely differ from both screens' colours, which
  // would show if a screen covered it.
  EXPECT_FALSE(bar == (Rgb{0, 0, 255}) || bar == (Rgb{255, 0, 0})) << bar;
  EXPECT_EQ(root_->view()->superview(), nullptr);             // the covered screen left the tree
  EXPECT_EQ(nav_->topViewController(), second.get());
  EXPECT_EQ(second->navigationController(), nav_.get());
}

TEST_F(NavigationTest, LifeCycleAroundPushAndPop) {
  EXPECT_EQ(log_, (std::vector<std::string>{"root.load", "root.willAppear", "root.didAppear"}));
  log_.clear();
  auto second = std::make_shared<TestScreen>("second", Color::rgb(0, 0, 255), &log_);
  nav_->pushViewController(second, true);
  EXPECT_EQ(nav_->viewControllers().size(), 2u);  // the stack changes at once
  advance(0.5);
  // The new screen loads before the old one is told it will go. Both "will" calls come ahead of
  // both "did" calls, and within each pair the leaving screen is told first.
  EXPECT_EQ(log_, (std::vector<std::string>{"second.load", "root.willDisappear", "second.willAppear",
                                            "root.didDisappear", "second.didAppear"}));
  log_.clear();
  auto popped = nav_->popViewControllerAnimated(false);
  EXPECT_EQ(popped, second);
  pump();
  EXPECT_EQ(log_, (std::vector<std::string>{"second.willDisappear", "root.willAppear", "second.didDisappear",
                                            "root.didAppear"}));
  // Popping with one screen left returns null and must not take the root's view out of the
  // controller.
  EXPECT_EQ(nav_->popViewControllerAnimated(true), nullptr);  // the root stays
  EXPECT_EQ(root_->view()->superview(), nav_->view().get());
}

TEST_F(NavigationTest, PopToRootAndRotationFollowTheTop) {
  // Refuses rotation, unlike the plain screens below it, so the controller's answers show whose
  // they are: refused while this is on top, allowed once the root is back.
  struct Fixed : ViewController {
    bool shouldAutorotate() const override { return false; }
    int supportedInterfaceOrientations() const override { return InterfaceOrientationMaskPortrait; }
  };
  nav_->pushViewController(std::make_shared<ViewController>(), false);
  nav_->pushViewController(std::make_shared<Fixed>(), false);
  EXPECT_FALSE(nav_->shouldAutorotate());
  EXPECT_EQ(nav_->supportedInterfaceOrientations(), InterfaceOrientationMaskPortrait);
  auto popped = nav_->popToRootViewControllerAnimated(false);
  // The removed screens are handed back, here the two pushed above the root.
  EXPECT_EQ(popped.size(), 2u);
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
  EXPECT_TRUE(nav_->shouldAutorotate());
}

TEST_F(NavigationTest, ModalPresentationCompletesAfterTheSlide) {
  auto modal = std::make_shared<TestScreen>("modal", Color::rgb(0, 255, 0), nullptr);
  bool presented = false, dismissed = false;
  nav_->presentViewController(modal, true, [&] { presented = true; });
  // The presented screen is known at once, while the completion waits for the slide: not yet run
  // after 0.1 s, run by 0.4 s.
  EXPECT_EQ(nav_->presentedViewController(), modal.get());
  advance(0.1);
  EXPECT_FALSE(presented);
  advance(0.3);
  EXPECT_TRUE(presented);
  EXPECT_EQ(rgbAt(Window::screenImage(1), 100, 200), (Rgb{0, 255, 0}));
  // Called on the modal itself, yet it is the presenter's link that must be cleared and the
  // modal's view taken off the tree.
  modal->dismissViewController(true, [&] { dismissed = true; });
  advance(0.4);
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(nav_->presentedViewController(), nullptr);
  EXPECT_EQ(modal->view()->superview(), nullptr);
}

TEST_F(NavigationTest, PresentedScreenStartsBelowTheStatusBarLikeTheRoot) {
  auto modal = std::make_shared<TestScreen>("modal", Color::rgb(0, 255, 0), nullptr);
  // A band along the screen's top edge, where a navigation bar goes.
  auto band = std::make_shared<View>(Rect{0, 0, 320, 10});
  band->setBackgroundColor(Color::rgb(0, 0, 255));
  // Asking for the view here makes it load before the presentation, so the band is already in
  // place when the screen slides in.
  modal->view()->addSubview(band);
  nav_->presentViewController(modal, true);
  advance(0.5);
  EXPECT_EQ(modal->view()->frame(), nav_->view()->frame());
  const auto image = Window::screenImage(1);
  // With the view starting at y 20, the band covers y 20 to 30: 25 falls inside it and 40 is past
  // it. Had the view started at 0, the band would end at 10 and 25 would be green.
  EXPECT_EQ(rgbAt(image, 100, 25), (Rgb{0, 0, 255}));
  EXPECT_EQ(rgbAt(image, 100, 40), (Rgb{0, 255, 0}));
}

TEST_F(NavigationTest, BackButtonAppearsWithAScreenBelowAndPops) {
  auto second = std::make_shared<ViewController>();
  nav_->pushViewController(second, false);
  pump();
  // The back button sits at the bar's left margin: tap it (bar at y 20 on screen).
  touches().tap({25, 42});
  advance(0.5);
  // The push made two screens, so one left means the tap reached the back button and popped.
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

// A screen that makes its bar button as its view loads, as most screens do.
struct ItemOnLoadScreen : ViewController {
  // The item does not exist until the view loads, so a bar filled from the navigation item before
  // that would miss it.
  void viewDidLoad() override {
    button = std::make_shared<View>(Rect{0, 0, 40, 26});
    auto item = std::make_shared<BarButtonItem>();
    item->customView = button;
    navigationItem().rightBarButtonItem = item;
  }
  std::shared_ptr<View> button;
};

// Runs the push without and with animation, the second screen landing on top of the first. Each
// makes its own button, so one left from the earlier round cannot satisfy the check.
TEST_F(NavigationTest, AScreenPushedShowsTheBarItemsItMakesAsItLoads) {
  for (const bool animated : {false, true}) {
    SCOPED_TRACE(animated);
    auto screen = std::make_shared<ItemOnLoadScreen>();
    nav_->pushViewController(screen, animated);
    advance(0.5);
    ASSERT_NE(screen->button, nullptr);
    EXPECT_EQ(screen->button->window(), window_.get()) << "in the bar on the screen";
  }
}

}  // namespace
