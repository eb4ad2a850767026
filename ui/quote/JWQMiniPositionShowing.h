#pragma once

// What the quote screen asks of its position panel: show the positions in
// one stock. The panel (ui/trade) registers itself with the screen registry
// under kIdentifier; without it the position button opens nothing.

#include <memory>

#include "ui/uikit/ViewController.h"

class JQStock;

class JWQMiniPositionShowing {
 public:
  static constexpr const char* kIdentifier = "JWQMiniPositionController";

  virtual ~JWQMiniPositionShowing() = default;
  virtual void setStock(std::shared_ptr<JQStock> stock) = 0;

  // A new panel: the registered one, or null when none is.
  static std::shared_ptr<uikit::ViewController> makePositionController();
};
