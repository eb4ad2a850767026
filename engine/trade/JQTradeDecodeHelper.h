#pragma once

// The Hong Kong trade records: one order, conditional order or execution read
// from a reply's cursor into a new model object. A record cut short gives
// nullptr and leaves the cursor failed, so every later record of that reply
// gives nullptr too. Runs on the trade queue; the objects go to the main
// queue before they enter a sub-account.

#include "engine/core/JQDecodeHelper.h"
#include "engine/wire/util_byteios_net.h"

#include <memory>

class JQAppData;
class JQHOrder;
class JQTrade;

// Each record takes its stock and its error text from `data`.
class JQTradeDecodeHelper : public JQDecodeHelper {
 public:
  static std::shared_ptr<JQHOrder> decodeOrder(util_byteios_net& packer, JQAppData& data);
  static std::shared_ptr<JQHOrder> decodeTriggerOrder(util_byteios_net& packer, JQAppData& data);
  static std::shared_ptr<JQTrade> tradeDecode(util_byteios_net& packer, JQAppData& data);
};
