/*
 * Exercises a process-wide table from names to maker functions: a request by name runs that name's
 * maker, and the whole set can be copied out and put back. The table outlives a single test, so
 * each test copies it first and restores that copy at the end.
 */
#include "ui/uikit/ScreenRegistry.h"

#include <gtest/gtest.h>

#include "tests/ui/support/UiTest.h"
#include "ui/uikit/NavigationController.h"

using namespace uikit;

namespace {

struct NewsScreen : ViewController {};

TEST(ScreenRegistryTest, MakesAFreshScreenPerRequestByName) {
  const auto before = ScreenRegistry::registered();
  ScreenRegistry::registerScreen("NewsScreen", [] { return std::make_shared<NewsScreen>(); });
  // This maker asks the registry for "NewsScreen" when it runs, not when it is registered, so a
  // request for the wrapped screen calls back into the registry from inside a maker.
  ScreenRegistry::registerScreen("NewsScreen_nav", [] {
    return std::make_shared<NavigationController>(ScreenRegistry::instantiateViewControllerWithIdentifier("NewsScreen"));
  });
  auto a = ScreenRegistry::instantiateViewControllerWithIdentifier("NewsScreen");
  auto b = ScreenRegistry::instantiateViewControllerWithIdentifier("NewsScreen");
  ASSERT_NE(dynamic_cast<NewsScreen*>(a.get()), nullptr);
  // The pointers compare by address, and both screens are still alive here, so unequal means two
  // separate objects.
  EXPECT_NE(a, b);
  auto nav = std::dynamic_pointer_cast<NavigationController>(
      ScreenRegistry::instantiateViewControllerWithIdentifier("NewsScreen_nav"));
  ASSERT_NE(nav, nullptr);
  EXPECT_NE(dynamic_cast<NewsScreen*>(nav->topViewController()), nullptr);
  EXPECT_EQ(ScreenRegistry::instantiateViewControllerWithIdentifier("Missing"), nullptr);
  ScreenRegistry::restore(before);
}

struct MarketScreen : ViewController {};

TEST(ScreenRegistryTest, ARestoredSetUndoesWhatWasRegisteredSince) {
  const auto before = ScreenRegistry::registered();
  ScreenRegistry::registerScreen("NewsScreen", [] { return std::make_shared<NewsScreen>(); });
  const auto saved = ScreenRegistry::registered();

  ScreenRegistry::registerScreen("NewsScreen", [] { return std::make_shared<MarketScreen>(); });
  ScreenRegistry::registerScreen("MarketScreen", [] { return std::make_shared<MarketScreen>(); });
  EXPECT_NE(dynamic_cast<MarketScreen*>(ScreenRegistry::instantiateViewControllerWithIdentifier("NewsScreen").get()),
            nullptr);

  ScreenRegistry::restore(saved);
  EXPECT_NE(dynamic_cast<NewsScreen*>(ScreenRegistry::instantiateViewControllerWithIdentifier("NewsScreen").get()),
            nullptr)
      << "the maker replaced since is back";
  EXPECT_FALSE(ScreenRegistry::contains("MarketScreen"));
  EXPECT_EQ(ScreenRegistry::instantiateViewControllerWithIdentifier("MarketScreen"), nullptr);

  ScreenRegistry::restore(before);
  // Another part of the program may have registered this name before the test, so the expected
  // answer comes from the copy instead of a fixed false.
  EXPECT_EQ(ScreenRegistry::contains("NewsScreen"), before.count("NewsScreen") > 0);
}

}  // namespace
