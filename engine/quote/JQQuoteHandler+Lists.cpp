// Sorted and warrant lists (6203): the reply carries stock IDs only; the
// stocks the application data knows go to the caller, addressed by the
// context it gave with the request.

#include "engine/core/JQAppData.h"
#include "engine/core/JQCommands.h"
#include "engine/core/JQStock.h"
#include "engine/quote/JQQuoteHandler.h"
#include "engine/quote/JQSortedListContext.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

namespace {

// The context kept under a request's serial: the caller's object, or a
// marker that there was none.
class SortedListRequest : public platform::Object {
 public:
  explicit SortedListRequest(std::shared_ptr<platform::Object> context) : context(std::move(context)) {}
  std::shared_ptr<platform::Object> context;
};

constexpr uint16_t kRowCount = 10000;

}  // namespace

void JQQuoteHandler::getSortedListDataForStock(const std::shared_ptr<JQStock>& stock, int filter, int sort, bool asc,
                                               std::shared_ptr<platform::Object> context) {
  if (stock) appData()->cacheStock(stock, false);
  const uint64_t stockID = stock ? stock->ID() : 0;
  const uint8_t listType =
      stock ? (stock->stockType() == 7 ? 2 : 1) : JQSortedListContext::listTypeForContext(context.get());
  // Every request keeps an entry, so a reply without a caller's context
  // still finds (and removes) its own.
  platform::Value userData(std::make_shared<SortedListRequest>(std::move(context)));
  writeCommand(
      JQQuoteCommandSortedListData, false, std::move(userData),
      [=](util_byteios_net& w) {
        w.write_be(stockID)
            .write_be(listType)
            .write_be(static_cast<uint8_t>(filter & 0xFF))
            .write_be(static_cast<uint8_t>(asc ? 1 : 2))
            .write_be(static_cast<uint16_t>(sort))
            .write_be(uint16_t{0})
            .write_be(kRowCount);
      },
      nullptr);
}

void JQQuoteHandler::getSortedListDataForStockDecode(jw_packer& packer) {
  std::shared_ptr<platform::Object> context;
  const uint32_t serial = packer.incoming_head().serial;
  if (auto it = commands().find(serial); it != commands().end()) {
    if (auto request = it->second.asObject<SortedListRequest>()) context = request->context;
    commands().erase(it);
  }
  auto& r = packer.reader();
  uint64_t stockID = 0;
  uint8_t result = 0xFF;
  r.read_be(stockID).read_be(result);
  if (!r.ok() || result != 0) {
    LOG_WARN("getSortedListDataForStockDecode stock {} result {}", stockID, r.ok() ? result : -1);
    return;
  }
  uint16_t begin = 0, count = 0;
  if (!r.read_be(begin).read_be(count).ok()) {
    LOG_WARN("getSortedListDataForStockDecode stock {}: reply cut short", stockID);
    return;
  }
  JQAppData* data = appData().get();
  platform::List stocks;
  stocks.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    uint64_t ID = 0;
    if (!r.read_be(ID).ok()) {
      // A list cut short is not the server's list: nothing is posted.
      LOG_WARN("getSortedListDataForStockDecode stock {}: {} of {} IDs", stockID, i, count);
      return;
    }
    if (auto stock = data->stockByID(ID)) stocks.emplace_back(stock);
  }
  platform::Dictionary userInfo;
  userInfo.set("Stocks", platform::Value(std::move(stocks)));
  userInfo.set("Begin", platform::Value(begin));
  if (auto underlying = data->stockByID(stockID)) userInfo.set("Underlying", platform::Value(underlying));
  // The context rides along so the object pointer stays valid for observers.
  performBlockInMainThread([context, userInfo = std::move(userInfo)] {
    platform::NotificationCenter::defaultCenter().post(kJQNotifyShortHandlerFinish, context.get(), userInfo);
  });
}
