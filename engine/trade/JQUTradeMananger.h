#pragma once

// The US trade manager: trades for the logged-in user's US sub-account over
// the trade connection with JSON bodies (u32 length, then compact JSON text;
// requests are preceded by the session token the handler writes). It asks
// for the account's basic information, cash figures and statistics, pages
// through today's positions, executions and orders, merges the server's
// pushes, places, modifies and cancels orders, and asks for the history.
//
// Threads: request methods may be called on any thread; what a request reads
// of an order is read on the calling thread. Decoders run on the trade
// queue; every change of the sub-account and its models runs in a block on
// the main queue, and every notification is posted on the main queue after
// the block it announces, with the US sub-account as object.
//
// A reply that cannot be read (cut short, not JSON, "Result" not a number)
// is a failure that changes nothing: the order-action decoders still post,
// with result kUnreadableReplyResult and no error text; the others post
// nothing. "Result" counts as success only when it is absent or exactly 0.

#include "engine/core/JQBaseMananger.h"
#include "engine/core/JQTradeManagerInterfaces.h"
#include "engine/trade/JQUPageLoad.h"
#include "platform/ObserverToken.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class JQBaseHandler;
class JQAppData;
class JQStockMananger;
class JQSubAccount;
class util_byteios_net;

class JQUTradeMananger : public JQBaseMananger,
                         public JQUTradeManangerInterface,
                         public std::enable_shared_from_this<JQUTradeMananger> {
 public:
  using HandlerProvider = std::function<std::shared_ptr<JQBaseHandler>()>;

  // The result code posted for an order action whose reply cannot be read.
  static constexpr int64_t kUnreadableReplyResult = -1;
  // "PageFlag" after the last page (the server's -1).
  static constexpr uint32_t kLastPage = 0xFFFFFFFF;
  // Nesting deeper than this makes a reply unreadable.
  static constexpr int kMaxJSONDepth = 64;

  // The manager of the engine whose application data is `data`: observes
  // the stock-list refresh; `provider` gives the trade handler; `stocks`,
  // when given, keeps the recently ordered stocks.
  static std::shared_ptr<JQUTradeMananger> create(std::shared_ptr<JQAppData> data, HandlerProvider provider,
                                                  std::weak_ptr<JQStockMananger> stocks = {});
  JQUTradeMananger(std::shared_ptr<JQAppData> data, HandlerProvider provider,
                   std::weak_ptr<JQStockMananger> stocks = {});
  ~JQUTradeMananger() override;

  // The logged-in user's US sub-account; nullptr when nobody is logged in.
  std::shared_ptr<JQSubAccount> usAccount() const;

  // ---- requests
  void switchUser() override;
  void requestBasicInfo() override;
  void requestCashInfo() override;
  void requestStatistics() override;
  void requestOrders() override;
  void requestTrades() override;
  void requestPositions() override;
  // One page of a load; page 0 starts a new load (a load given with it is dropped).
  void requestPositionsPage(uint32_t page, std::shared_ptr<JQUPageLoad> tempArray);
  void requestTradesPage(uint32_t page, std::shared_ptr<JQUPageLoad> tempArray);
  void requestOrdersPage(uint32_t page, std::shared_ptr<JQUPageLoad> tempArray);

  // A JQUOrder: places it, or modifies it when it has an orderID. A market
  // order (type 1) gets price 0 on the order itself.
  void orderMake(const std::shared_ptr<JQOrder>& order) override;
  std::optional<std::string> orderRefusal(const JQOrder& order) const override;
  void orderEdit(const std::shared_ptr<JQOrder>& order);
  // Only cancel (0) exists here; nullptr cancels every open order.
  void orderSetting(const std::shared_ptr<JQOrder>& order, JQOrderSettingAction actionType) override;
  void requestHistoryDatesInYear(uint16_t year, platform::Value context) override;
  // Orders for type 0, executions otherwise; from the first day's 00:00:00
  // to the last day's 23:59:59, New York time.
  void historyType(int32_t type, double fromDate, double toDate, int32_t page, platform::Value context) override;

  void writeDictionary(const nlohmann::json& dictionary, uint16_t command, platform::Value userData = {});

  // ---- decoders (trade queue)
  void switchUserDecode(jw_packer& packer) override;
  void basicInfoRequestDecode(jw_packer& packer) override;
  void basicInfoPushDecode(jw_packer& packer) override { basicInfoRequestDecode(packer); }
  void cashInfoRequestDecode(jw_packer& packer) override;
  void cashInfoPushDecode(jw_packer& packer) override { cashInfoRequestDecode(packer); }
  void statisticsRequestDecode(jw_packer& packer) override;
  void statisticsPushDecode(jw_packer& packer) override { statisticsRequestDecode(packer); }
  void positionsRequestDecode(jw_packer& packer, const platform::Value& userData) override;
  void positionPushDecode(jw_packer& packer) override;
  void tradesRequestDecode(jw_packer& packer, const platform::Value& userData) override;
  void tradesPushDecode(jw_packer& packer) override;
  void ordersRequestDecode(jw_packer& packer, const platform::Value& userData) override;
  void ordersPushDecode(jw_packer& packer) override;
  void orderMakeDecode(jw_packer& packer) override;
  void orderSettingDecode(jw_packer& packer) override;
  void orderEditDecode(jw_packer& packer) override;
  void historyDatesRequestDecode(jw_packer& packer, const platform::Value& userData) override;
  void historyRequestDecode(jw_packer& packer, const platform::Value& userData) override;

  // The JSON object of a reply body; nullopt when the length overruns the
  // body, the text is not JSON, nests too deep or is not an object.
  static std::optional<nlohmann::json> jsonDicionaryFromPacker(util_byteios_net& reader);

  // Main queue: positions without a stock get the stock of their code.
  void onStockListUpdated();

 private:
  void requestPage(JQUPageLoad::Kind kind, uint32_t page, std::shared_ptr<JQUPageLoad> load);
  void writePage(JQUPageLoad::Kind kind, uint32_t page, std::shared_ptr<JQUPageLoad> load);
  void pageDecode(JQUPageLoad::Kind kind, jw_packer& packer, const platform::Value& userData);
  void finishLoad(const JQUPageLoad& load);
  void pushDecode(JQUPageLoad::Kind kind, jw_packer& packer);
  void orderResultDecode(jw_packer& packer, bool setting);

  // Main queue: what the push merges keep between pushes.
  struct PushLists;

  const std::shared_ptr<JQAppData> data_;
  HandlerProvider provider_;
  const std::weak_ptr<JQStockMananger> stocks_;
  platform::ObserverToken stockListToken_;
  std::shared_ptr<PushLists> pushLists_;
};
