#pragma once

// The Hong Kong trade manager: trades for one Hong Kong sub-account (the
// user's, or the simulated one) over the trade connection. It writes the
// Hong Kong trade commands through its session handler, decodes the replies
// and pushes on the handler's queue, and applies the results to the
// sub-account on the main queue, announcing each change with a notification
// posted after it.
//
// Threads: the requests and order actions are called on the main queue (the
// after-login requests also on the trade queue); the fields a request needs
// are read on the calling thread, so the trade queue never reads a model the
// main queue changes. Decoders run on the trade queue, build new objects
// there and touch no sub-account state; every change runs in a block on the
// main queue. Positions are linked to their stocks (which starts their price
// observation) only in that block.

#include "engine/core/JQBaseMananger.h"
#include "engine/core/JQTradeManagerInterfaces.h"
#include "platform/ObserverToken.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class JQBaseHandler;
class JQHOrder;
class JQOrder;
class JQStock;
class JQAppData;
class JQStockMananger;
class JQTrade;

class JQHTradeMananger : public JQBaseMananger,
                         public JQHTradeManangerInterface,
                         public std::enable_shared_from_this<JQHTradeMananger> {
 public:
  // The handler for an account: the simulation handler (none in this system)
  // for a simulated account, else the trade handler.
  using HandlerProvider = std::function<std::shared_ptr<JQBaseHandler>(bool simulated)>;

  // The next-page cursor of the last page.
  static constexpr uint32_t kLastPage = 0xFFFFFFFFu;
  // One paged load stops (and changes nothing) beyond these.
  static constexpr uint32_t kMaxPages = 1000;
  static constexpr size_t kMaxRecords = 100000;
  // The placement refusal that is not announced.
  static constexpr uint16_t kSilentErrorCode = 102;

  // The manager of the engine whose application data is `data`; `stocks`,
  // when given, is the watch list a newly held stock joins.
  static std::shared_ptr<JQHTradeMananger> create(std::shared_ptr<JQAppData> data, HandlerProvider provider,
                                                  std::weak_ptr<JQStockMananger> stocks = {});
  ~JQHTradeMananger() override;

  void setSubAccount(std::shared_ptr<JQSubAccount> account) override;
  std::shared_ptr<JQSubAccount> subAccount() const override;
  bool simulated() const;

  // Passes the request to the handler, 10000 added for the simulated
  // account; nothing is sent without a handler.
  void writeCommand(JQTradeCommand command, bool securityToken, platform::Value userData,
                    std::function<void(util_byteios_net&)> packerBlock);

  void switchUser() override;
  void requestAccountInfo() override;
  void requestOrders() override;
  void requestTrades() override;
  void requestTriggerOrders() override;

  // Order actions (main queue).
  void orderMake(const std::shared_ptr<JQOrder>& order) override;
  std::optional<std::string> orderRefusal(const JQOrder& order) const override;
  void orderEdit(const std::shared_ptr<JQHOrder>& order);
  void orderSetting(const std::shared_ptr<JQOrder>& order, JQOrderSettingAction actionType) override;
  // History (any queue).
  void requestHistoryDatesInYear(uint16_t year, platform::Value context) override;
  void historyType(int32_t type, double fromDate, double toDate, int32_t page, platform::Value context) override;

  // Decoders (trade queue).
  void switchUserDecode(jw_packer& packer) override;
  void accountInfoRequestDecode(jw_packer& packer) override;
  void accountInfoPushDecode(jw_packer& packer) override;
  void tradesRequestDecode(jw_packer& packer, const platform::Value& userData) override;
  void tradesPushDecode(jw_packer& packer) override;
  void ordersRequestDecode(jw_packer& packer, const platform::Value& userData) override;
  void orderPushDecode(jw_packer& packer) override;
  void triggerOrdersRequestDecode(jw_packer& packer, const platform::Value& userData) override;
  void triggerOrderPushDecode(jw_packer& packer) override;
  void orderMakeDecode(jw_packer& packer) override;
  void orderEditDecode(jw_packer& packer, const platform::Value& userData) override;
  void orderSettingDecode(jw_packer& packer, const platform::Value& userData) override;
  void historyDatesRequestDecode(jw_packer& packer, const platform::Value& userData) override;
  void historyRequestDecode(jw_packer& packer, const platform::Value& userData) override;

  // Main queue: positions without a stock take the stock of their code.
  void onStockListUpdated();

  // The end (23:59:59, Hong Kong time) of the day a conditional order's
  // deadline falls on, counted from 08:00 (so a deadline up to 07:59:59
  // ends the day before).
  static int64_t expiryForDeadline(double deadline);
  // 00:00:00 of the first day and 23:59:59 of the last, Hong Kong time.
  static std::pair<int64_t, int64_t> historyBounds(double fromDate, double toDate);

 private:
  struct Target {
    std::shared_ptr<JQSubAccount> account;
    std::shared_ptr<JQBaseHandler> handler;
    bool simulated = false;
  };
  template <class T>
  struct PagedList;

  JQHTradeMananger(std::shared_ptr<JQAppData> data, HandlerProvider provider, std::weak_ptr<JQStockMananger> stocks);
  Target target() const;
  void accountInfoInnerDecode(jw_packer& packer, bool isPush);
  template <class T>
  void requestPage(JQTradeCommand command, uint32_t page, std::shared_ptr<PagedList<T>> list);
  template <class T, class Decode, class Skip, class Apply>
  void pageDecode(const char* what, JQTradeCommand command, jw_packer& packer, const platform::Value& userData,
                  Decode decode, Skip skip, Apply apply);

  // Main queue: what the push merges keep between pushes.
  struct PushLists;

  const std::shared_ptr<JQAppData> data_;
  HandlerProvider provider_;
  const std::weak_ptr<JQStockMananger> stocks_;
  mutable std::mutex mutex_;
  Target target_;
  platform::ObserverToken stockListToken_;
  std::shared_ptr<PushLists> pushLists_;
};
