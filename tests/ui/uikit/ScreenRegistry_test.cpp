#include "ui/uikit/ScreenRegistry.h"

#include <gtest/gtest.h>

#include "tests/ui/support/UiTest.h"
#include "ui/uikit/NavigationController.h"

using namespace uikit;

namespace {

struct NewsScreen : ViewController {};

TEST(ScreenRegistryTest, MakesAFreshScreenPerRequestByName) {
  ScreenRegistry::registerScreen("NewsScreen", [] { return std::make_shared<NewsScreen>(); });
  ScreenRegistry::registerScreen("NewsScreen_nav", [] {
    return std::make_shared<NavigationController>(ScreenRegistry::instantiateViewControllerWithIdentifier("NewsScreen"));
  });
  auto a = ScreenRegistry::instantiateViewControllerWithIdentifier("NewsScreen");
  auto b = ScreenRegistry::instantiateViewControllerWithIdentifier("NewsScreen");
  ASSERT_NE(dynamic_cast<NewsScreen*>(a.get()), nullptr);
  EXPECT_NE(a, b);
  auto nav = std::dynamic_pointer_cast<NavigationController>(
      ScreenRegistry::instantiateViewControllerWithIdentifier("NewsScreen_nav"));
  ASSERT_NE(nav, nullptr);
  EXPECT_NE(dynamic_cast<NewsScreen*>(nav->topViewController()), nullptr);
  EXPECT_EQ(ScreenRegistry::instantiateViewControllerWithIdentifier("Missing"), nullptr);
}

}  // namespace
