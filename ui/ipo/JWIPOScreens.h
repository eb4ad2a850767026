#pragma once

// Makes the IPO screens reachable by class name through the screen
// registry: "JWIPOSSubscribeController", "JWIPOSSubscribeController_nav"
// (the navigation controller whose first screen it is) and
// "JWIPOSHistoryController". Until the in-app web page is built, a stand-in
// answers "JWWebViewController": it keeps and shows the address it was
// handed. Safe to call more than once. Main thread only.

#include <string>

#include "ui/kit/JWBaseViewController.h"
#include "ui/kit/JWURLScreen.h"
#include "ui/uikit/Label.h"

void registerIpoScreens();

// The stand-in of the web page: its title and the address it would load.
class JWWebPageStandIn : public JWBaseViewController, public JWURLScreen {
 public:
  void initWithURLString(const std::string& urlString) override { urlString_ = urlString; }
  const std::string& urlString() const { return urlString_; }
  uikit::Label* addressLabel() const { return address_.get(); }
  void viewDidLoad() override;

 private:
  std::string urlString_;
  std::shared_ptr<uikit::Label> address_;
};
