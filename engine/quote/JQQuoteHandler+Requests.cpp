// The one-shot quote requests, each answered by one reply: older ticks
// (6126), the click-to-refresh quota (6511) and quote (6512), the warrants of
// a security (6124), trade days (6125), a stock's information list (6501),
// the plate list of a market (6401) and the hardware information (9001).

#include "engine/core/JQAppData.h"
#include "engine/core/JQCommands.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQCalendar.h"
#include "engine/core/JQHandicapData.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQTicker.h"
#include "engine/core/JQUserData.h"
#include "engine/core/NSPathEx.h"
#include "engine/quote/JQQuoteHandler.h"
#include "engine/quote/QuotePushDecoder.h"
#include "engine/quote/JQStockInfo.h"
#include "engine/quote/JQStockInfoItem.h"
#include "platform/Clock.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <filesystem>

namespace {

constexpr uint16_t kTickerPage = 100;

// Keeps one sequence per market under its own key; the key of market 2, for example, ends in
// OfMarket2. getPlateListForMarket and getPlateListDecode must build the same key, or the stored
// sequence is not found again.
std::string plateSequenceKey(uint16_t market) { return fmt::format("{}OfMarket{}", kJQPlateListClientSequence, market); }

std::filesystem::path plateFile(bool us) {
  return std::filesystem::path(NSPathEx::docPath()) / (us ? "us_plate_list_ids.dat" : "hk_plate_list_ids.dat");
}

// Takes the context stored under the reply's serial out of the table.
platform::Value takeContext(std::map<uint32_t, platform::Value>& commands, uint32_t serial) {
  platform::Value context;
  // The entry is erased so the table does not keep answered requests, and a second reply with the
  // same serial finds nothing. An unknown serial yields an empty Value, which the callers must
  // handle.
  if (auto it = commands.find(serial); it != commands.end()) {
    context = std::move(it->second);
    commands.erase(it);
  }
  return context;
}

}  // namespace

// ---- older ticks, 6126

void JQQuoteHandler::getTickersForStock(const std::shared_ptr<JQStock>& stock) {
  if (!stock) return;
  // The key is read here, before the hop to the handler's queue, and travels with the request;
  // getTickersDecode later compares it with the stock's key to recognize a stale page. A key of 0
  // means there is nothing to ask for.
  const uint64_t nextKey = stock->tickerNextKey();
  if (nextKey == 0) return;
  const uint64_t ID = stock->ID();
  std::weak_ptr<JQBaseHandler> weak = weak_from_this();
  dispatchQueue()->async([weak, ID, nextKey] {
    if (auto self = std::static_pointer_cast<JQQuoteHandler>(weak.lock())) self->requestTickers(ID, nextKey);
  });
}

void JQQuoteHandler::requestTickers(uint64_t ID, uint64_t nextKey) {
  // A pull past the top fires on every scroll callback: one page at a time
  // per stock, until its reply comes or it is given up.
  const auto now = platform::clock()->monotonicNow();
  if (auto it = tickerRequestDeadlines_.find(ID); it != tickerRequestDeadlines_.end() && now < it->second) return;
  // Set before the request is written. The reply removes it, and if none comes, the first call at
  // or after the deadline replaces it and asks again.
  tickerRequestDeadlines_[ID] =
      now + std::chrono::duration_cast<platform::Clock::Duration>(platform::Seconds(kTickerRequestTimeout));
  // The reply is matched to this context by serial. It is filed under serialNumber() + 1, the
  // serial the next written request is expected to take, so no other request may be written
  // between filing it and writeRequest.
  platform::Dictionary context;
  context.set("stockID", platform::Value(ID));
  context.set("tickerNextKey", platform::Value(nextKey));
  // Written here, not queued again, so it goes out in the order it was asked.
  commands()[serialNumber() + 1] = platform::Value(std::move(context));
  auto w = util_byteios_net::growable(32);
  // The fields take 8, 4, 8 and 2 bytes, 22 in all, within the initial 32. The vector below copies
  // up to the write position, not the whole buffer.
  w.write_be(ID).write_be(uint32_t{0xFFFFFFFF}).write_be(nextKey).write_be(kTickerPage);
  writeRequest(JQQuoteCommandTickers, std::vector<uint8_t>(w.data(), w.data() + w.write_position()));
}

void JQQuoteHandler::getTickersDecode(jw_packer& packer) {
  const platform::Value context = takeContext(commands(), packer.incoming_head().serial);
  const auto* asked = context.asDictionary();
  const std::optional<uint64_t> askedID = asked ? asked->getUInt64("stockID") : std::nullopt;
  const std::optional<uint64_t> askedKey = asked ? asked->getUInt64("tickerNextKey") : std::nullopt;
  // The context names the stock even when the body is too short to hold its ID, so the next page
  // can be asked for without waiting for the deadline.
  if (askedID) tickerRequestDeadlines_.erase(*askedID);

  auto& r = packer.reader();
  uint64_t ID = 0;
  uint8_t result = 0xFF;
  r.read_be(ID);
  // Any reply for the stock ends its outstanding request, failures included.
  if (r.ok()) tickerRequestDeadlines_.erase(ID);
  r.read_be(result);
  if (!r.ok() || result != 0) {
    LOG_WARN("getTickersDecode stock {} result {}", ID, r.ok() ? result : -1);
    return;
  }
  uint32_t unused1 = 0, unused2 = 0;
  uint64_t nextKey = 0;
  uint16_t count = 0;
  if (!r.read_be(unused1).read_be(unused2).read_be(nextKey).read_be(count).ok() || count == 0) return;
  if (!askedKey || (askedID && *askedID != ID)) {
    // Nothing says which page this is: prepending it could duplicate ticks.
    LOG_WARN("getTickersDecode stock {}: reply to no request of this stock dropped", ID);
    return;
  }
  auto stock = appData()->stockByID(ID);
  const uint32_t lastClose = stock ? stock->lastClosePrice() : 0;
  JQStock::Tickers older;
  older.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    auto tick = QuotePushDecoder::decodeTicker(r, false);
    if (!tick) {
      // A page cut short would leave a gap in the history: drop it whole.
      LOG_WARN("getTickersDecode stock {}: {} of {} ticks", ID, i, count);
      return;
    }
    tick->setChange(priceChange(tick->price(), lastClose));
    // Each tick goes in front of those read before it, so 9, 8, 7 on the wire end up as 7, 8, 9
    // and the page can be put ahead of the current ticks as it is.
    older.insert(older.begin(), std::move(tick));
  }
  if (!stock) return;
  // One block per reply: observers of the ticks see one change.
  performBlockInMainThread([stock, nextKey, askedKey = *askedKey, older = std::move(older)]() mutable {
    // A page asked with a key already used (or reset since) is stale.
    if (stock->tickerNextKey() != askedKey) {
      LOG_WARN("getTickersDecode stock {}: page for key {} dropped, the key is now {}", stock->ID(), askedKey,
               stock->tickerNextKey());
      return;
    }
    // The key moves on in the same block that adds the ticks. If two replies were asked with key
    // 40 and the first sets 25, the second finds 25 and is dropped, so the page is not added
    // twice.
    stock->setTickerNextKey(nextKey);
    if (const auto* current = stock->tickers()) older.insert(older.end(), current->begin(), current->end());
    stock->setTickers(std::move(older));
  });
}

// ---- click-to-refresh quota, 6511

void JQQuoteHandler::getClickPriceInfo() {
  writeCommand(
      JQQuoteCommandClickPriceInfo, false, platform::Value(), [](util_byteios_net& w) { w.write_be(uint32_t{0}); },
      nullptr);
}

void JQQuoteHandler::getClickPriceInfoDecode(jw_packer& packer) {
  auto& r = packer.reader();
  uint8_t result = 0xFF;
  if (!r.read_be(result).ok() || result != 0) {
    LOG_WARN("clt_cmd_quote_click_price_info decode error {}", static_cast<int>(result));
    return;
  }
  uint32_t lastClick = 0;
  uint16_t total = 0, left = 0;
  if (!r.read_be(lastClick).read_be(total).read_be(left).ok()) return;
  if (auto user = appData()->user()) {
    user->setRefreshPriceLastClickTime(lastClick);
    user->setRefreshPriceLeftClickCount(left);
    user->setRefreshPriceTotalClickCount(total);
  }
  // Posted even when there is no user object. The sender is null here, while the reply to 6512
  // posts the same name with the stock as sender, which lets observers tell the two apart.
  postNotificationNameInOperationMainQueue(kJQNotifyQuoteClickRefreshInfoFinish, nullptr, {});
}

// ---- click-to-refresh quote, 6512

void JQQuoteHandler::getClickPriceOfStockID(uint64_t ID) {
  writeCommand(
      JQQuoteCommandClickPriceOfStockID, false, platform::Value(), [=](util_byteios_net& w) { w.write_be(ID); },
      nullptr);
}

void JQQuoteHandler::getClickPriceOfStockIDDecode(jw_packer& packer) {
  auto& r = packer.reader();
  uint8_t result = 0xFF;
  if (!r.read_be(result).ok() || result != 0) {
    LOG_WARN("clt_cmd_quote_click_price_get decode error {}", static_cast<int>(result));
    return;
  }
  uint32_t lastClick = 0, current = 0, lastClose = 0;
  uint16_t total = 0, left = 0;
  uint64_t ID = 0;
  uint8_t sides = 0;
  // Not checked here: after a failed read the reader stays not ok, so the loop is skipped and the
  // check behind it rejects the reply.
  r.read_be(lastClick).read_be(total).read_be(left).read_be(ID).read_be(current).read_be(lastClose).read_be(sides);
  using Levels = JQHandicapData<JQSprite>::Array;
  // Unset means the side was not sent, and the new book is then not given an array for it; a side
  // sent with 0 levels is set as an empty array. A side sent twice keeps its last levels.
  std::optional<Levels> asks, bids;
  for (unsigned s = 0; s < sides && r.ok(); ++s) {
    uint8_t side = 0, levels = 0;
    if (!r.read_be(side).read_be(levels).ok()) break;
    const bool isAsk = side == 1;
    Levels array;
    array.reserve(levels);
    for (unsigned j = 0; j < levels; ++j) {
      uint32_t price = 0;
      uint64_t volume = 0;
      uint16_t orders = 0;
      // Leaves this loop with a partial side, which is discarded with the whole reply by the check
      // after the loops.
      if (!r.read_be(price).read_be(volume).read_be(orders).ok()) break;
      auto sprite = std::make_shared<JQSprite>();
      sprite->setStockID(ID);
      sprite->setIsAsk(isAsk);
      // Levels count from 1. levels is at most 255, so j + 1 reaches 255 at the highest and fits
      // the byte.
      sprite->setIndex(static_cast<uint8_t>(j + 1));
      sprite->setPrice(price);
      sprite->setVolume(volume);
      sprite->setCount(orders);
      array.push_back(std::move(sprite));
    }
    (isAsk ? asks : bids) = std::move(array);
  }
  if (!r.ok()) {
    LOG_WARN("clt_cmd_quote_click_price_get reply for stock {} cut short", ID);
    return;
  }
  auto stock = appData()->stockByID(ID);
  if (!stock) return;
  if (auto user = appData()->user()) {
    user->setRefreshPriceLastClickTime(lastClick);
    user->setRefreshPriceLeftClickCount(left);
    user->setRefreshPriceTotalClickCount(total);
  }
  performBlockInMainThread([stock, current, lastClose, asks = std::move(asks), bids = std::move(bids)]() mutable {
    stock->setClickRefreshLastClosePrice(lastClose);
    stock->setClickRefreshCurrentPrice(current);
    // Holders are replaced whole, never changed in place: readers on other
    // queues may hold the previous one.
    auto book = std::make_shared<JQHandicapData<JQSprite>>();
    if (asks) book->setAskArray(std::move(*asks));
    if (bids) book->setBuyArray(std::move(*bids));
    stock->setClickRefreshSpriteData(std::move(book));
    // Posted last, so observers find the prices and the book of the same reply. The captured
    // shared pointer keeps the raw sender pointer valid meanwhile.
    platform::NotificationCenter::defaultCenter().post(kJQNotifyQuoteClickRefreshInfoFinish, stock.get(), {});
  });
}

// ---- warrants of a security, 6124

void JQQuoteHandler::infoSecurityWarrant(uint64_t ID) {
  writeCommand(
      JQQuoteCommandSecurityWarrants, false, platform::Value(), [=](util_byteios_net& w) { w.write_be(ID); }, nullptr);
}

void JQQuoteHandler::infoSecurityWarrantDecode(jw_packer& packer) {
  auto& r = packer.reader();
  uint8_t result = 0xFF;
  uint32_t count = 0;
  if (!r.read_be(result).read_be(count).ok() || result != 0 || count == 0) return;
  std::vector<uint64_t> ids;
  // Bounded by the body, not by the announced count.
  for (uint32_t i = 0; i < count && r.remaining() >= 8; ++i) {
    // A count of 1000 over 20 remaining bytes reads two IDs and leaves the last 4 bytes alone.
    uint64_t ID = 0;
    r.read_be(ID);
    ids.push_back(ID);
  }
  LOG_VERBOSE("infoSecurityWarrantDecode {} of {} IDs", ids.size(), count);
}

// ---- trade days, 6125

void JQQuoteHandler::getTradeDayList() {
  const auto& calendar = JQCalendar::calendarWithMarketID(1);
  // Year and month come from the calendar of market 1, so the January test below follows that
  // calendar's date.
  const auto now = calendar.components(static_cast<int64_t>(platform::clock()->secondsSince1970()));
  const int year = now.year, month = now.month;
  writeCommand(
      JQQuoteCommandTradeDayList, false, platform::Value(),
      [=](util_byteios_net& w) {
        w.write_be(uint16_t{0});
        // In January the previous year is asked for too: January 2025 sends 2, 2024, 2025, and
        // June 2025 sends 1, 2025. The leading number must equal the count of years that follow.
        if (month == 1) {
          w.write_be(uint16_t{2}).write_be(static_cast<uint32_t>(year - 1)).write_be(static_cast<uint32_t>(year));
        } else {
          w.write_be(uint16_t{1}).write_be(static_cast<uint32_t>(year));
        }
      },
      nullptr);
}

void JQQuoteHandler::getTradeDayListDecode(jw_packer& packer) {
  auto& r = packer.reader();
  uint16_t unused = 0, groups = 0;
  uint8_t result = 0xFF;
  // The short circuit reads the group count only after a result of 0, so a failure reply may end
  // right after its result.
  if (!r.read_be(unused).read_be(result).ok() || result != 0 || !r.read_be(groups).ok()) return;
  std::vector<uint32_t> days;
  for (unsigned g = 0; g < groups && r.ok(); ++g) {
    uint32_t year = 0;
    uint16_t count = 0;
    if (!r.read_be(year).read_be(count).ok()) break;
    for (unsigned i = 0; i < count; ++i) {
      uint32_t day = 0;
      if (!r.read_be(day).ok()) break;
      days.push_back(day);
    }
  }
  LOG_VERBOSE("getTradeDayListDecode {} days", days.size());
}

// ---- information list, 6501

void JQQuoteHandler::getStockInfoListForStockID(uint64_t ID, uint32_t localSequence) {
  // Looked up for the log line alone; the request goes out for an unknown stock as well.
  auto stock = appData()->stockByID(ID);
  LOG_WARN("getStockInfoListForStockID  stock {}  {}", stock ? stock->name() : std::string("(null)"), ID);
  // The ID is kept as context because a failure reply is not read beyond its result, and
  // getStockInfoListDecode then takes the stock from there.
  writeCommand(
      JQQuoteCommandStockInfoList, false, platform::Value(ID),
      [=](util_byteios_net& w) { w.write_be(ID).write_be(localSequence); }, nullptr);
}

void JQQuoteHandler::getStockInfoListDecode(jw_packer& packer) {
  auto& r = packer.reader();
  uint8_t result = 0xFF;
  r.read_be(result);
  LOG_WARN("getStockInfoListDecode  result {}", static_cast<int>(result));
  // Taken before the check of the reader, so a reply too short to hold a result still clears its
  // entry.
  const platform::Value context = takeContext(commands(), packer.incoming_head().serial);
  if (!r.ok()) return;
  JQStockInfoReply reply;
  reply.result = result;
  if (result != 0) {
    reply.stockID = context.asUInt64().value_or(0);
    JQStockInfo::didFetchedStockInfo(reply);
    return;
  }
  uint8_t unused = 0;
  uint16_t count = 0;
  if (!r.read_be(reply.stockID).read_be(reply.serverSequence).read_be(unused).read_be(count).ok()) {
    LOG_WARN("getStockInfoListDecode: reply cut short");
    return;
  }
  auto stock = appData()->stockByID(reply.stockID);
  const JQStockMarketType marketType = stock ? stock->stockMarketType() : JQStockMarketTypeHK;
  for (unsigned i = 0; i < count; ++i) {
    uint32_t infoID = 0, time = 0;
    uint16_t type = 0;
    std::string title, url;
    r.read_be(infoID).read_be(type).read_be(time).read_str8(title).read_str8(url);
    if (!r.ok()) break;  // the rest of the body cannot be read either
    std::shared_ptr<JQStockInfoItem> item;
    std::vector<std::shared_ptr<JQStockInfoItem>>* list = nullptr;
    // type is a set of bits and the first match decides: 0x3 becomes a bulletin, not news, and
    // 0x60 becomes a report of type 32.
    if (type & 0x1) {
      item = JQStockInfoItem::infoItemWithType(JQStockInfoItem::kTypeBulletin);
      list = &reply.bulletins;
    } else if (type & 0x2) {
      item = JQStockInfoNewsItem::infoItemWithType(JQStockInfoItem::kTypeNews);
      list = &reply.news;
    } else if (type & 0x10 || type & 0x20 || type & 0x40) {
      item = JQStockInfoItem::infoItemWithType(type & 0x10 ? 16 : (type & 0x20 ? 32 : 64));
      list = &reply.reports;
    }
    // An entry with none of these bits, such as 0x8, is left out. Its fields are already read, so
    // the next entry starts in the right place.
    if (!item) continue;
    item->setTime(time);
    item->setDate(time);
    item->setInfoID(infoID);
    item->setTitle(std::move(title));
    item->setStrURL(std::move(url));
    item->setStockMarketType(marketType);
    list->push_back(std::move(item));
  }
  // A list cut short is still delivered, with the items read so far.
  JQStockInfo::didFetchedStockInfo(reply);
}

// ---- plate list, 6401

void JQQuoteHandler::getPlateListForMarket(uint16_t market) {
  const auto sequence =
      static_cast<uint32_t>(platform::UserDefaults::standardUserDefaults().integerForKey(plateSequenceKey(market)));
  writeCommand(
      JQQuoteCommandPlateList, false, platform::Value(market),
      [=](util_byteios_net& w) { w.write_be(market).write_be(sequence); }, nullptr);
}

void JQQuoteHandler::getPlateListDecode(jw_packer& packer) {
  auto& r = packer.reader();
  uint8_t result = 0xFF;
  r.read_be(result);
  const platform::Value context = takeContext(commands(), packer.incoming_head().serial);
  const bool us = context.asInteger<int>().value_or(0) == 2;
  if (!r.ok()) return;
  // Result 1 ends without an error and keeps the stored list and sequence as they are.
  if (result == 1) return;
  if (result != 0) {
    LOG_ERROR("getPlateListDecode failed with err:{}", static_cast<int>(result));
    return;
  }
  uint32_t sequence = 0;
  uint16_t count = 0;
  if (!r.read_be(sequence).read_be(count).ok()) return;
  auto ids = std::make_shared<JQAppData::PlateIDs>();
  for (unsigned i = 0; i < count; ++i) {
    uint64_t ID = 0;
    uint16_t unused16 = 0;
    uint32_t unused32 = 0;
    // A record is 14 bytes long; the 6 after the ID are read to reach the next one.
    if (!r.read_be(ID).read_be(unused16).read_be(unused32).ok()) break;
    ids->push_back(ID);
  }
  if (!r.ok()) {
    // Storing a partial list under the new sequence would never fetch the rest.
    LOG_WARN("getPlateListDecode: {} of {} plates, list not stored", ids->size(), count);
    return;
  }
  // An empty list changes nothing: IDs, file and sequence stay, and the next request sends the old
  // sequence again.
  if (ids->empty()) return;
  nlohmann::json root = nlohmann::json::array();
  for (uint64_t ID : *ids) root.push_back(ID);
  auto* data = appData().get();
  if (us) data->setUsPlateIDs(ids);
  else data->setHkPlateIDs(ids);
  if (!platform::KeyedArchive::archiveRootValue(root, plateFile(us), disk()))
    LOG_WARN("getPlateListDecode: {} not written", plateFile(us).string());
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  defaults.setInteger(sequence, plateSequenceKey(us ? 2 : 1));
  defaults.synchronize();
}

// ---- hardware information, 9001

void JQQuoteHandler::uploadHardwareInfoWithDic(const platform::Dictionary& dictionary) {
  auto user = appData()->user();
  const uint64_t userID = user ? user->userID() : 0;
  std::vector<std::pair<uint32_t, uint16_t>> records;
  for (const auto& [key, value] : dictionary) {
    const auto* list = value.asList();
    // Entries of another shape are skipped one by one, so a bad entry does not hold back the rest.
    if (!list || list->size() != 4) {
      LOG_WARN("uploadHardwareInfoWithDic: entry {} is not a list of four; not sent", key);
      continue;
    }
    // Elements 0 and 1 go out as 32 and 16 bits, and one that does not read as an integer goes as
    // 0. The second has to fit 16 bits: 70000 would go out as 4464.
    records.emplace_back(static_cast<uint32_t>((*list)[0].asInt64().value_or(0)),
                         static_cast<uint16_t>((*list)[1].asInt64().value_or(0)));
  }
  writeCommand(
      JQQuoteCommandHardwareInfo, false, platform::Value(),
      [userID, records = std::move(records)](util_byteios_net& w) {
        // The count announces exactly the records that follow.
        w.write_be(uint8_t{1}).write_be(userID).write_be(static_cast<uint32_t>(records.size()));
        for (const auto& [a, b] : records) w.write_be(a).write_be(b);
      },
      nullptr);
}
