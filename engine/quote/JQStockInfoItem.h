#pragma once

// One entry of a stock's information lists (bulletin, news or report), and
// the news item whose article links are built from the news host rather
// than taken from the reply. Items are filled in by their maker and then
// only read, so they are shared across threads without a lock.

#include "engine/core/JQStock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class JQStockInfoItem {
 public:
  // JQStockInfoItemType
  static constexpr uint16_t kTypeBulletin = 1;
  static constexpr uint16_t kTypeNews = 2;
  static constexpr uint16_t kTypeReport16 = 16;
  static constexpr uint16_t kTypeReport32 = 32;
  static constexpr uint16_t kTypeReport64 = 64;

  explicit JQStockInfoItem(uint16_t type = 0) : type_(type) {}
  virtual ~JQStockInfoItem() = default;

  static std::shared_ptr<JQStockInfoItem> infoItemWithType(uint16_t type);

  uint16_t type() const { return type_; }
  void setType(uint16_t v) { type_ = v; }
  uint32_t infoID() const { return infoID_; }
  void setInfoID(uint32_t v) { infoID_ = v; }
  // Unix seconds.
  uint32_t time() const { return time_; }
  void setTime(uint32_t v) { time_ = v; }
  // The same instant as a date (Unix seconds).
  double date() const { return date_; }
  void setDate(double v) { date_ = v; }
  const std::string& title() const { return title_; }
  void setTitle(std::string v) { title_ = std::move(v); }
  // The article link given by the quote server.
  virtual std::string strURL() const { return strURL_; }
  void setStrURL(std::string v) { strURL_ = std::move(v); }
  // 0 Hong Kong, 1 US.
  JQStockMarketType stockMarketType() const { return stockMarketType_; }
  void setStockMarketType(JQStockMarketType v) { stockMarketType_ = v; }

 private:
  uint16_t type_ = 0;
  uint32_t infoID_ = 0;
  uint32_t time_ = 0;
  double date_ = 0;
  std::string title_;
  std::string strURL_;
  JQStockMarketType stockMarketType_ = JQStockMarketTypeHK;
};

class JQStockInfoNewsItem : public JQStockInfoItem {
 public:
  explicit JQStockInfoNewsItem(uint16_t type = 0) : JQStockInfoItem(type) {}

  static std::shared_ptr<JQStockInfoNewsItem> infoItemWithType(uint16_t type);

  // The symbols ("00700.hk") of the stocks the article concerns.
  const std::vector<std::string>& arySymbol() const { return arySymbol_; }
  void setArySymbol(std::vector<std::string> v) { arySymbol_ = std::move(v); }

  // The article page of the item's market with its ID and the class-wide
  // skin and client types.
  std::string strURL() const override;
  std::string strURLWithRelatedStockHidden() const;
  std::string strURLWithPreviousFlag(bool previousFlag, bool nextFlag, bool hideRelatedStock) const;

 private:
  std::vector<std::string> arySymbol_;
};
