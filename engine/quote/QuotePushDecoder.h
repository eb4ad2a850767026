#pragma once

// Decoding of one 6202 push frame into the list of changes it makes, in the
// order of its cells. Decoding runs on the quote queue and touches no stock
// state but the values the engine's queues may read (code, lastClosePrice);
// the changes are applied later, all together, in one main-queue block.
//
// A cell is decoded from a reader bounded by its declared length over the
// frame's own bytes (nothing is copied); a cell whose reader fails anywhere
// changes nothing, and a cell whose declared length runs past the frame ends
// the frame there.
//
// A push carries hundreds of cells several times a second, so the changes
// are plain records in one list whose storage is handed back by apply() for
// the next frame, and the levels or ticks of one cell share one block.

#include "engine/core/JQAppData.h"
#include "engine/wire/util_byteios_net.h"
#include "platform/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class JQIssuerBroker;
class JQSprite;
class JQStock;
class JQStockSimple;
class JQStockExtremum;
class JQTicker;
class JQWarrantSimple;

inline constexpr const char* kJQNotifyBrokerOrderDataChange = "kJQNotifyBrokerOrderDataChange";

class QuotePushDecoder {
 public:
  using StockLookup = std::function<std::shared_ptr<JQStock>(uint64_t ID)>;

  // One change a frame makes, applied on the main queue.
  struct Change {
    struct Summary {
      uint32_t lastClose, price;
    };
    struct IndexSummary {
      uint32_t lastClose, price;
      uint16_t rising, falling, unchanged;
    };
    struct Snapshot {  // quote and plate snapshots
      std::shared_ptr<JQStockSimple> simple;
    };
    struct WarrantSnapshot {
      std::shared_ptr<JQWarrantSimple> simple;
    };
    struct Extremum {
      std::shared_ptr<JQStockExtremum> extremum;
    };
    struct BookSide {
      bool isAsk;
      std::vector<std::shared_ptr<JQSprite>> levels;
    };
    struct BrokerQueueSide {
      bool isBid;
      std::vector<std::shared_ptr<JQIssuerBroker>> slots;
    };
    struct Ticks {
      std::vector<std::shared_ptr<JQTicker>> ticks;
    };
    struct Tick {
      std::shared_ptr<JQTicker> tick;
    };
    struct ChartItems {
      std::string key;
      std::vector<std::shared_ptr<platform::Object>> items;
    };
    struct Suspension {
      bool suspended;
    };
    struct BrokerOrdersSide {
      bool isAsk;
      uint32_t broker;
      platform::List orders;
      const void* notificationObject;
    };
    using What = std::variant<Summary, IndexSummary, Snapshot, WarrantSnapshot, Extremum, BookSide, BrokerQueueSide,
                              Ticks, Tick, ChartItems, Suspension, BrokerOrdersSide>;

    std::shared_ptr<JQStock> stock;  // none for broker orders
    What what;
  };
  using Changes = std::vector<Change>;

  struct Result {
    Changes changes;              // in wire order
    uint32_t cells = 0;           // cells read (including skipped ones)
    uint32_t droppedCells = 0;    // cut short, or of an unknown stock
    bool truncated = false;       // the frame ended early
  };

  // `lookup` finds the subscribed stock of an ID (nullptr when none);
  // `issuers` names broker numbers; `notificationObject` is the object of
  // the broker-order notification.
  static Result decode(util_byteios_net& frame, const StockLookup& lookup,
                       std::shared_ptr<const JQAppData::IdIssuers> issuers, const void* notificationObject);
  // Main queue: runs every change in order.
  static void apply(Changes& changes);
  // Takes a list that is done with back for a later frame's changes.
  static void recycle(Changes&& changes);

  // The record decoders shared with one-shot requests. Each returns nullptr
  // when the reader fails while reading the record.
  static std::shared_ptr<JQStockSimple> decodeSecuritySimple(util_byteios_net& reader);
  static std::shared_ptr<JQStockExtremum> decodeSecurityExtremum(util_byteios_net& reader);
  static std::shared_ptr<JQStockSimple> decodePlateSimple(util_byteios_net& reader);
  static std::shared_ptr<JQWarrantSimple> decodeWarrantsSimple(util_byteios_net& reader, const JQStock* stock);
  // The push form has no spare byte after the key; the history form has one.
  static std::shared_ptr<JQTicker> decodeTicker(util_byteios_net& reader, bool push);
};
