#pragma once

// What the news list asks of the article screen: show one item under a
// title. The article screen registers itself with the screen registry under
// kIdentifier; until it does, a stand-in that names the article answers.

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

  // A new article screen: the registered one, or the stand-in when none is.
  static std::shared_ptr<uikit::ViewController> makeNewsDetailsController();
};
