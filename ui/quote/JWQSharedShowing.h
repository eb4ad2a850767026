#pragma once

// What the quote screen asks of the share panel and of the open-platform
// manager, both of which come with the sharing screens. The panel tells its
// opener of its cancel button, and of every share it has started (the
// opener closes it either way). The manager keeps a picture of a view to
// share and refreshes which platforms the user has bound. The sharing
// screens (ui/shell) register the panel under kIdentifier, handing each
// panel they make the manager; without them the share button opens nothing
// and nothing is captured.

#include <memory>
#include <utility>

#include "ui/uikit/Geometry.h"
#include "ui/uikit/ViewController.h"

class JWQOpenPlatformsSharing;

class JWQSharedPanelDelegate {
 public:
  virtual void sharedControllerDidTouchedCancelButton(uikit::ViewController& panel) = 0;

 protected:
  ~JWQSharedPanelDelegate() = default;
};

class JWQSharedShowing {
 public:
  static constexpr const char* kIdentifier = "JWSharedController";

  virtual ~JWQSharedShowing() = default;
  virtual void setQuoteDelegate(std::weak_ptr<JWQSharedPanelDelegate> delegate) = 0;

  // The manager the panel shares through, handed over by whoever makes the
  // panel; none leaves nothing captured.
  void setOpenPlatforms(std::shared_ptr<JWQOpenPlatformsSharing> platforms) { openPlatforms_ = std::move(platforms); }
  const std::shared_ptr<JWQOpenPlatformsSharing>& openPlatforms() const { return openPlatforms_; }

  // A new panel: the registered one, or null when none is.
  static std::shared_ptr<uikit::ViewController> makeSharedController();

 private:
  std::shared_ptr<JWQOpenPlatformsSharing> openPlatforms_;
};

class JWQOpenPlatformsSharing {
 public:
  virtual ~JWQOpenPlatformsSharing() = default;
  // Keeps a picture of `view` at `size` pixels (and a thumbnail) to share.
  virtual void creatImageForSharedWithView(const uikit::View& view, uikit::Size size) = 0;
  // Refreshes, over the network, which platforms the user has bound.
  virtual void getWhetherBindingOpenPlatforms() = 0;
};
