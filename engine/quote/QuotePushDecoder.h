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

#include "engine/core/JQAppData.h"
#include "engine/core/util_byteios_net.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class JQStock;
class JQStockSimple;
class JQStockExtremum;
class JQTicker;
class JQWarrantSimple;

inline constexpr const char* kJQNotifyBrokerOrderDataChange = "kJQNotifyBrokerOrderDataChange";

class QuotePushDecoder {
 public:
  using StockLookup = std::function<std::shared_ptr<JQStock>(uint64_t ID)>;
  using Change = std::function<void()>;

  struct Result {
    std::vector<Change> changes;  // in wire order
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
  static void apply(std::vector<Change>& changes);

  // The record decoders shared with one-shot requests. Each returns nullptr
  // when the reader fails while reading the record.
  static std::shared_ptr<JQStockSimple> decodeSecuritySimple(util_byteios_net& reader);
  static std::shared_ptr<JQStockExtremum> decodeSecurityExtremum(util_byteios_net& reader);
  static std::shared_ptr<JQStockSimple> decodePlateSimple(util_byteios_net& reader);
  static std::shared_ptr<JQWarrantSimple> decodeWarrantsSimple(util_byteios_net& reader, const JQStock* stock);
  // The push form has no spare byte after the key; the history form has one.
  static std::shared_ptr<JQTicker> decodeTicker(util_byteios_net& reader, bool push);
};
