#pragma once

// Screens by class name, in place of storyboards: each screen class registers
// a maker under its name, and "<name>_nav" gives the navigation controller
// that holds it when one was registered. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ui/uikit/ViewController.h"

namespace uikit {

class ScreenRegistry {
 public:
  using Maker = std::function<std::shared_ptr<ViewController>()>;

  static void registerScreen(const std::string& identifier, Maker maker);
  // A new screen, or nullptr (logged) for an unknown identifier.
  static std::shared_ptr<ViewController> instantiateViewControllerWithIdentifier(const std::string& identifier);
  static bool contains(const std::string& identifier);

  // The makers registered now; `restore` puts such a set back whole, so
  // what was registered since is gone.
  using Makers = std::map<std::string, Maker>;
  static Makers registered();
  static void restore(Makers makers);
};

}  // namespace uikit
