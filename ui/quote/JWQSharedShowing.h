#pragma once

// What the quote screen asks of the share panel and of the open-platform
// manager, both of which come with the sharing screens. The panel tells its
// opener of its cancel button, and of every share it has started (the
// opener closes it either way). The manager keeps a picture of a view to
// share and refreshes which platforms the user has bound. The sharing
// screens (ui/shell) register the panel under kIdentifier and the manager
// with setProvider; without them the share button opens nothing and nothing
// is captured.

#include <functional>
#include <memory>

#include "ui/uikit/Geometry.h"
#include "ui/uikit/ViewController.h"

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

  // A new panel: the registered one, or null when none is.
  static std::shared_ptr<uikit::ViewController> makeSharedController();
};

class JWQOpenPlatformsSharing {
 public:
  virtual ~JWQOpenPlatformsSharing() = default;
  // Keeps a picture of `view` at `size` pixels (and a thumbnail) to share.
  virtual void creatImageForSharedWithView(const uikit::View& view, uikit::Size size) = 0;
  // Refreshes, over the network, which platforms the user has bound.
  virtual void getWhetherBindingOpenPlatforms() = 0;

  using Provider = std::function<std::shared_ptr<JWQOpenPlatformsSharing>()>;
  static void setProvider(Provider provider);
  // The registered manager, or none.
  static std::shared_ptr<JWQOpenPlatformsSharing> sharedInstance();
};
