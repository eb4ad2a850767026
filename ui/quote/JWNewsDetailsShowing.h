#pragma once

// What the news list asks of the article screen: show one item under a
// title. The article screen (JWNewsDetailsController) registers itself with
// the screen registry under kIdentifier.

#include <memory>
#include <string>

#include "ui/uikit/ViewController.h"

class JQStockInfoItem;

class JWNewsDetailsShowing {
 public:
  static constexpr const char* kIdentifier = "JWNewsDetailsController";

  virtual ~JWNewsDetailsShowing() = default;
  // The screen's title is "<conTitle>-资讯".
  virtual void setNewsItem(std::shared_ptr<JQStockInfoItem> item, const std::string& conTitle) = 0;

  // A new article screen: the registered one, else a JWNewsDetailsController.
  static std::shared_ptr<uikit::ViewController> makeNewsDetailsController();
};
