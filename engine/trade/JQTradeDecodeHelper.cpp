/*
 * Turns the bytes of one Hong Kong order, conditional order or trade into a new model object. Each
 * decoder reads its fields in wire order into locals, and builds the object only after the packer
 * reports that the reads succeeded, so a record that breaks off gives null rather than a
 * half-filled model. The reads must keep their order and widths, because each one starts where the
 * last ended. The application data supplies the stock for a code and the text for an error code.
 */
#include "engine/trade/JQTradeDecodeHelper.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQTrade.h"
#include "platform/Log.h"

#include <fmt/format.h>

#include <optional>
#include <string>

namespace {

// A str8 text; bytes that are not UTF-8 give an empty text (the record is
// kept, as the other fields are sound).
std::string readText(util_byteios_net& packer, const char* field) {
  // A missing result only blanks this field; whether the record itself ran short is left to the
  // caller's ok() check.
  auto text = JQDecodeHelper::decodeString(packer);
  if (!text) {
    LOG_WARN("trade record: {} is not UTF-8, left empty", field);
    return {};
  }
  return std::move(*text);
}

// Prices travel in thousandths; the models keep five decimals.
JQFiveZero fiveZeroPrice(uint32_t thousandths) { return JQFiveZero::fromThousandths(JQThousandths(thousandths)); }

// A double holds whole seconds exactly up to 2^53, so no precision is lost on realistic times.
double dateFromSeconds(uint64_t seconds) { return static_cast<double>(seconds); }

// Only 1 means sell; 0 and any other value become a buy.
int32_t sideFromSellFlag(uint8_t flag) { return flag == 1 ? JQOrderSideSell : JQOrderSideBuy; }

}  // namespace

// Reads a plain order in stages, checking the packer after each one, and returns null at the first
// failure. An unknown stock or a nonzero error code does not reject the record.
std::shared_ptr<JQHOrder> JQTradeDecodeHelper::decodeOrder(util_byteios_net& packer, JQAppData& data) {
  uint64_t orderID = 0;
  uint8_t sellFlag = 0;
  uint8_t orderType = 0;
  packer.read_be(orderID).read_be(sellFlag).read_be(orderType);
  if (!packer.ok()) return nullptr;
  std::string code = readText(packer, "code");
  if (!packer.ok()) return nullptr;
  std::string name = readText(packer, "name");
  if (!packer.ok()) return nullptr;
  uint32_t price = 0;
  uint64_t quantity = 0;
  uint64_t filled = 0;
  packer.read_be(price).read_be(quantity).read_be(filled);
  if (!packer.ok()) return nullptr;
  uint8_t enabled = 0;
  uint8_t status = 0;
  uint64_t created = 0;
  // Never used afterwards, but it must be read: its 8 bytes lie between the creation time and the
  // error code.
  uint64_t reserved = 0;
  uint16_t errorCode = 0;
  packer.read_be(enabled).read_be(status).read_be(created).read_be(reserved).read_be(errorCode);
  if (!packer.ok()) return nullptr;

  auto order = std::make_shared<JQHOrder>();
  order->setTriggerOrder(false);
  order->setOrderType(static_cast<JQHOrderType>(orderType));
  order->setCode(std::move(code));
  order->setName(std::move(name));
  // The code was moved into the order above, so the lookup has to read it back from there; the
  // local no longer holds it.
  order->setStock(data.stockByCode(order->code()));
  order->setCreatedDate(dateFromSeconds(created));
  order->setOrderID(fmt::format("{}", orderID));
  order->setSide(sideFromSellFlag(sellFlag));
  order->setPrice(fiveZeroPrice(price));
  // The old price and quantity start equal to the current ones, so a freshly decoded order shows
  // no difference between them.
  order->setOldPrice(fiveZeroPrice(price));
  // Quantities are counts the model keeps signed; the bits carry over.
  order->setQuantity(static_cast<int64_t>(quantity));
  order->setOldQuantity(static_cast<int64_t>(quantity));
  order->setSuccessQuantity(static_cast<int64_t>(filled));
  order->setStatus(status);
  order->setEnabled(enabled != 0);
  // Zero means no error, and the order's last error then stays as constructed.
  if (errorCode != 0) order->setLastError(data.errorMessageForCode(errorCode));
  return order;
}

// Reads a conditional order, whose layout differs from a plain one: 40 bytes of fixed fields,
// trigger data included, come before the code and name.
std::shared_ptr<JQHOrder> JQTradeDecodeHelper::decodeTriggerOrder(util_byteios_net& packer, JQAppData& data) {
  uint64_t orderID = 0;
  uint8_t sellFlag = 0;
  uint8_t orderType = 0;
  uint8_t triggerType = 0;
  uint32_t triggerPrice = 0;
  uint64_t expiry = 0;
  uint8_t triggerState = 0;
  uint64_t createdOrderID = 0;
  uint64_t triggerTime = 0;
  packer.read_be(orderID)
      .read_be(sellFlag)
      .read_be(orderType)
      .read_be(triggerType)
      .read_be(triggerPrice)
      .read_be(expiry)
      .read_be(triggerState)
      .read_be(createdOrderID)
      .read_be(triggerTime);
  std::string code = readText(packer, "code");
  // First check in this decoder, so it also covers the fixed fields above and relies on the packer
  // remembering an earlier failed read.
  if (!packer.ok()) return nullptr;
  std::string name = readText(packer, "name");
  if (!packer.ok()) return nullptr;
  uint32_t price = 0;
  uint64_t quantity = 0;
  uint16_t errorCode = 0;
  packer.read_be(price).read_be(quantity).read_be(errorCode);
  if (!packer.ok()) return nullptr;

  auto order = std::make_shared<JQHOrder>();
  order->setOrderType(static_cast<JQHOrderType>(orderType));
  // A conditional order is type 5 whatever the type byte says.
  order->setTriggerOrder(true);
  order->setTriggerType(triggerType);
  order->setTriggerPrice(fiveZeroPrice(triggerPrice));
  order->setTriggerExpired(dateFromSeconds(expiry));
  order->setTriggerState(triggerState);
  order->setTriggerOrderID(createdOrderID);
  // A zero time leaves the trigger date unset instead of storing second 0 as a real date.
  if (triggerTime != 0) order->setTriggerDate(dateFromSeconds(triggerTime));
  order->setCode(std::move(code));
  order->setName(std::move(name));
  order->setStock(data.stockByCode(order->code()));
  order->setOrderID(fmt::format("{}", orderID));
  order->setSide(sideFromSellFlag(sellFlag));
  order->setPrice(fiveZeroPrice(price));
  order->setQuantity(static_cast<int64_t>(quantity));
  order->setOldPrice(fiveZeroPrice(price));
  order->setOldQuantity(static_cast<int64_t>(quantity));
  if (errorCode != 0) order->setLastError(data.errorMessageForCode(errorCode));
  return order;
}

// Reads one trade; the two reserved numbers are read only to step over the 16 bytes between the
// order ID and the trade ID.
std::shared_ptr<JQTrade> JQTradeDecodeHelper::tradeDecode(util_byteios_net& packer, JQAppData& data) {
  uint64_t orderID = 0;
  uint64_t reserved1 = 0;
  uint64_t reserved2 = 0;
  uint64_t tradeID = 0;
  uint8_t sellFlag = 0;
  packer.read_be(orderID).read_be(reserved1).read_be(reserved2).read_be(tradeID).read_be(sellFlag);
  std::string code = readText(packer, "code");
  if (!packer.ok()) return nullptr;
  std::string name = readText(packer, "name");
  if (!packer.ok()) return nullptr;
  uint32_t price = 0;
  uint64_t quantity = 0;
  uint64_t time = 0;
  uint32_t brokerID = 0;
  packer.read_be(price).read_be(quantity).read_be(time).read_be(brokerID);
  std::string brokerName = readText(packer, "broker name");
  // Covers the price, quantity, time and broker ID as well as the broker name, since nothing is
  // checked between them.
  if (!packer.ok()) return nullptr;

  auto trade = std::make_shared<JQTrade>();
  trade->setCode(std::move(code));
  trade->setName(std::move(name));
  trade->setStock(data.stockByCode(trade->code()));
  trade->setDate(dateFromSeconds(time));
  trade->setTradeID(fmt::format("{}", tradeID));
  // Formatted as decimal text exactly like the ID in decodeOrder, so the two strings match for the
  // same order number.
  trade->setOrderID(fmt::format("{}", orderID));
  trade->setIsSell(sellFlag != 0);
  trade->setPrice(fiveZeroPrice(price));
  trade->setQuantity(static_cast<int64_t>(quantity));
  trade->setBrokerID(fmt::format("{}", brokerID));
  trade->setBrokerName(std::move(brokerName));
  return trade;
}
