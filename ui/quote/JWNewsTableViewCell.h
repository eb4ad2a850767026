#pragma once

// One headline of the news list: the title, shortened to fit one line, and
// its time in Hong Kong time (24-hour). Fonts, colours and the time
// formatter are shared by every row. Main thread only.

#include <memory>
#include <string>

#include "ui/kit/JWTableViewCell.h"

class JQStockInfoNewsItem;

class JWNewsTableViewCell : public JWAnoleTableViewCell {
 public:
  explicit JWNewsTableViewCell(std::string reuseIdentifier = "NewsCell");

  const std::shared_ptr<JQStockInfoNewsItem>& newsItem() const { return newsItem_; }
  void setNewsItem(std::shared_ptr<JQStockInfoNewsItem> item);

  // What the row draws.
  std::string titleText() const;
  std::string timeText() const;

  // A headline cut to 36 width units (a CJK ideograph counts 2, anything
  // else 1), with "..." where it was cut.
  static std::string shortenedTitle(const std::string& title);
  // "yyyy-MM-dd HH:mm" in Hong Kong time.
  static std::string timeTextForDate(double unixSeconds);

  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;

 private:
  std::shared_ptr<JQStockInfoNewsItem> newsItem_;
};
