/*
 * Makes list entries and builds a news item's article links from its market's news host, its ID
 * and the class-wide skin and client types. These are read at each call, so a link is not stored
 * in the item.
 */
#include "engine/quote/JQStockInfoItem.h"

#include "engine/quote/JQStockInfo.h"

#include <fmt/format.h>

std::shared_ptr<JQStockInfoItem> JQStockInfoItem::infoItemWithType(uint16_t type) {
  return std::make_shared<JQStockInfoItem>(type);
}

std::shared_ptr<JQStockInfoNewsItem> JQStockInfoNewsItem::infoItemWithType(uint16_t type) {
  return std::make_shared<JQStockInfoNewsItem>(type);
}

// IDs are u32 on the wire but travel as signed decimals in the article query.
static int32_t queryID(uint32_t infoID) { return static_cast<int32_t>(infoID); }

// An ID of 4294967295 appears in the query as -1.
std::string JQStockInfoNewsItem::strURL() const {
  return fmt::format("{}?id={}&skin={}&from={}", JQStockInfo::viewNewsURLPrefixWithMarketType(stockMarketType()),
                     queryID(infoID()), JQStockInfo::skinType(), JQStockInfo::clientType());
}

// Appending with "&" relies on strURL() already containing a "?" query.
std::string JQStockInfoNewsItem::strURLWithRelatedStockHidden() const { return strURL() + "&flag=1"; }

// hide1 and hide2 are inverted flags: previousFlag true with nextFlag false gives hide1=0 and
// hide2=1.
std::string JQStockInfoNewsItem::strURLWithPreviousFlag(bool previousFlag, bool nextFlag, bool hideRelatedStock) const {
  return fmt::format("{}?id={}&skin={}&from={}&flag=1&nextflag={}&hide1={}&hide2={}",
                     JQStockInfo::viewNewsURLPrefixWithMarketType(stockMarketType()), queryID(infoID()),
                     JQStockInfo::skinType(), JQStockInfo::clientType(), hideRelatedStock ? 1 : 0,
                     previousFlag ? 0 : 1, nextFlag ? 0 : 1);
}
