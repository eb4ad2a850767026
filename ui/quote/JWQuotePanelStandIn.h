#pragma once

// Stands in for a panel the quote screen slides up (the position panel, the
// share panel) until it is built: its title, the stock's name and a close
// button. Closing tells the opener, when it has one (the share panel's
// opener closes it), else slides it down and removes it.

#include <memory>
#include <string>

#include "ui/kit/JWBaseViewController.h"
#include "ui/quote/JWQMiniPositionShowing.h"
#include "ui/quote/JWQSharedShowing.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Label.h"

class JWQuotePanelStandIn : public JWBaseViewController, public JWQMiniPositionShowing, public JWQSharedShowing {
 public:
  // The position panel's stand-in, registered unless a panel is.
  static void registerIfAbsent();

  JWQuotePanelStandIn(std::string title, std::string note);

  void setStock(std::shared_ptr<JQStock> stock) override;
  void setQuoteDelegate(std::weak_ptr<JWQSharedPanelDelegate> delegate) override { delegate_ = std::move(delegate); }
  const std::shared_ptr<JQStock>& stock() const { return stock_; }

  void viewDidLoad() override;
  void close();
  uikit::Label* noteLabel() const { return note_.get(); }
  uikit::Button* closeButton() const { return closeButton_.get(); }

 private:
  void fill();

  std::string title_;
  std::string noteText_;
  std::shared_ptr<JQStock> stock_;
  std::weak_ptr<JWQSharedPanelDelegate> delegate_;
  std::shared_ptr<uikit::Label> note_;
  std::shared_ptr<uikit::Button> closeButton_;
};
