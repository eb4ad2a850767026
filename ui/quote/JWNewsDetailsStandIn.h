#pragma once

// Stands in for the article screen until it is built: a plain page with the
// headline, its time and the article's address, under the article title.

#include <memory>
#include <string>

#include "ui/kit/JWBaseViewController.h"
#include "ui/quote/JWNewsDetailsShowing.h"
#include "ui/uikit/Label.h"

class JWNewsDetailsStandIn : public JWBaseViewController, public JWNewsDetailsShowing {
 public:
  // Registers the stand-in unless an article screen is registered already.
  static void registerIfAbsent();

  void setNewsItem(std::shared_ptr<JQStockInfoItem> item, const std::string& conTitle) override;
  const std::shared_ptr<JQStockInfoItem>& newsItem() const { return item_; }

  void viewDidLoad() override;
  uikit::Label* headlineLabel() const { return headline_.get(); }
  uikit::Label* addressLabel() const { return address_.get(); }

 private:
  void fill();

  std::shared_ptr<JQStockInfoItem> item_;
  std::shared_ptr<uikit::Label> headline_;
  std::shared_ptr<uikit::Label> address_;
};
