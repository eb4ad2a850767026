#pragma once

// The US trade manager against the development broker on loopback: the trade
// service logs in, the broker's US paper account answers and pushes, and the
// synthetic market gives the prices (it never moves here: nothing steps it).

#include "tests/support/SessionFixture.h"

#include "devbroker/QuoteSessionService.h"
#include "devbroker/SyntheticMarket.h"
#include "devbroker/USTradeService.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "engine/quote/JQStockMananger.h"
#include "engine/trade/JQTradeNotifications.h"
#include "engine/trade/JQUTradeMananger.h"

#include <map>
#include <string>
#include <vector>

namespace ustradetest {

inline constexpr uint64_t kUserID = 880001;
inline constexpr uint64_t kAAPL = 10000000001;
inline constexpr uint64_t kMSFT = 10000000002;

struct Posted {
  std::string name;
  const void* object;
  platform::Dictionary info;
};

class USTradeFixture : public sessiontest::SessionFixture {
 protected:
  std::shared_ptr<JQEngineParts> engineParts() override {
    auto parts = testengine::SessionParts::bare();
    parts->usTradeManager = true;
    parts->stockMananger = true;
    return parts;
  }

  void SetUp() override {
    SessionFixture::SetUp();
    if (HasFatalFailure()) return;
    const std::vector<devbroker::MarketInstrument> universe = {{kAAPL, "AAPL", 1, 11, 0, 190000},
                                                               {kMSFT, "MSFT", 1, 11, 0, 370000}};
    openMarket(universe, kUsTrading);
    for (const char* name : {kJQNotifyOrderMakeResponse, kJQNotifyOrderEditResponse, kJQNotifyOrderSettingResponse,
                             kJQNotifyDateHistoryResponsed, kJQNotifyOrderHistoryResponsed,
                             kJQNotifyTradeHistoryResponsed}) {
      tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this](const platform::Notification& n) { posted_.push_back({n.name, n.object, n.userInfo}); }));
    }
  }

  void TearDown() override {
    tokens_.clear();
    SessionFixture::TearDown();
  }

  std::shared_ptr<JQUTradeMananger> manager() const {
    return std::dynamic_pointer_cast<JQUTradeMananger>(service().usTradeMananger());
  }

  // Logs in and waits until every start-up reply has been applied.
  void login() {
    service().sessionLoginWithUsername("demo", "demo1234");
    account_ = JQAppData::shareInstance()->user()->usAccount();
    onLoggedIn();
    ASSERT_TRUE(waitForLogin(0));
    ASSERT_TRUE(waitFor([&] { return usCommands().size() >= 7; }));
    settle();
  }
  // Runs between the login call and its reply (the user and accounts exist).
  virtual void onLoggedIn() {}

  // Waits until every reply and push the broker sent so far has been applied:
  // one more request goes behind them and its answer is awaited.
  void settle() {
    const std::string marker = "settle-" + std::to_string(++settles_);
    manager()->requestHistoryDatesInYear(1999, platform::Value(marker));
    ASSERT_TRUE(waitFor([&] {
      for (const auto& p : posted_) {
        const auto* context = p.info.getString(kJQKeyContext);
        if (p.name == kJQNotifyDateHistoryResponsed && context && *context == marker) return true;
      }
      return false;
    }));
    std::erase_if(posted_, [](const Posted& p) {
      const auto* context = p.info.getString(kJQKeyContext);
      return context && context->starts_with("settle-");
    });
    main_->runUntilIdle();
  }

  std::vector<uint16_t> usCommands() const {
    std::vector<uint16_t> out;
    for (const auto& r : us_->requests()) out.push_back(r.command);
    return out;
  }

  std::vector<devbroker::USTradeRequest> requestsOf(uint16_t command) const {
    std::vector<devbroker::USTradeRequest> out;
    for (const auto& r : us_->requests())
      if (r.command == command) out.push_back(r);
    return out;
  }

  std::vector<Posted> postedNamed(const std::string& name) const {
    std::vector<Posted> out;
    for (const auto& p : posted_)
      if (p.name == name) out.push_back(p);
    return out;
  }

  // A broker-side order, placed directly in the paper account.
  std::string placeAtBroker(const std::string& symbol, int64_t quantity, int64_t price) {
    return us_->withAccount(kUserID, [&](devbroker::USPaperAccount& a) {
      return a.place(2, 1, symbol, quantity, price, 1000).orderID;
    });
  }

  static std::shared_ptr<JQUOrder> newOrder(const std::string& code, int type, int side, int64_t quantity,
                                            int64_t price) {
    auto order = std::make_shared<JQUOrder>();
    order->setStock(JQAppData::shareInstance()->stockByCode(code));
    order->setType(static_cast<JQUOrderType>(type));
    order->setSide(side);
    order->setQuantity(quantity);
    order->setPrice(JQFiveZero(price));
    return order;
  }

  // The market price of a stock, five-zero.
  int64_t priceOf(uint64_t ID) const { return static_cast<int64_t>(market_->priceOf(ID)) * 100; }

  std::shared_ptr<JQSubAccount> account_;
  std::vector<Posted> posted_;
  std::vector<platform::ObserverToken> tokens_;
  int settles_ = 0;
};

}  // namespace ustradetest
