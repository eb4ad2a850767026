#pragma once

// A screen that shows the page at an address handed to it after it is made:
// the in-app web page (ui/shell), which screens of any layer make by its
// name (kIdentifier) through the screen registry and then point at their
// address before they push it.

#include <string>

class JWURLScreen {
 public:
  static constexpr const char* kIdentifier = "JWWebViewController";

  virtual ~JWURLScreen() = default;
  // Called once, before the screen's view loads.
  virtual void initWithURLString(const std::string& urlString) = 0;
};
