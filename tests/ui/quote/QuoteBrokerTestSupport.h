#pragma once

// Helpers of the quote suites that run against the development broker.

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "devbroker/DevBrokerServer.h"
#include "devbroker/QuoteRequestService.h"
#include "devbroker/QuoteSessionService.h"
#include "devbroker/SyntheticMarket.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQBaseHandler.h"
#include "engine/core/JQIssuer.h"
#include "engine/core/JQSubscribeStock.h"
#include "engine/quote/JQQuoteHandler.h"
#include "engine/wire/clt_key_store.h"
#include "platform/SerialQueue.h"

#include <functional>
#include <map>
#include <optional>

namespace quotebroker {

constexpr uint64_t kTencent = 1000000700;

// Counts the quote session's successful logins.
class LoginCounter : public JQHandlerStatusDelegate {
 public:
  void handler(JQBaseHandler&, int status, const platform::ErrorPtr&) override {
    if (status == JQHandlerConnectionStatusLoginSuccess) ++logins;
  }
  std::atomic<int> logins{0};
};

inline std::shared_ptr<JQIssuer> issuer(int id, const std::string& name, std::vector<int> brokers) {
  auto i = std::make_shared<JQIssuer>();
  i->setID(id);
  i->setEnShortName(name);
  i->setScShortName(name);
  i->setTcShortName(name);
  i->setBrokers(std::move(brokers));
  return i;
}

// The development broker's quote session on loopback with a synthetic market
// of 00700 and the Hang Seng index futures, the firms behind its broker
// numbers, and a quote handler logged in to it.
struct QuoteBroker {
  // False when the broker did not start or the handler did not log in;
  // `waitFor` turns the main queue until its predicate holds.
  bool start(const std::function<bool(const std::function<bool()>&)>& waitFor) {
    JQAppData::Issuers firms = {issuer(1, "摩通", {9061, 9062}), issuer(2, "瑞银", {9033}), issuer(3, "法兴", {9051}),
                                issuer(4, "中银", {9101}), issuer(5, "汇丰", {9071})};
    JQAppData::IdIssuers byBroker;
    for (const auto& firm : firms)
      for (int number : firm->brokers()) byBroker[number] = firm;
    JQAppData::shareInstance()->setIssuers(firms, byBroker);

    tradeKey.fill(0x3C);  // as if the trade login had just installed it
    set_trade_session_key(tradeKey.data());
    devbroker::DevBrokerOptions options;
    options.enableHttp = false;
    broker = std::make_unique<devbroker::DevBrokerServer>(std::move(options));
    session = std::make_unique<devbroker::QuoteSessionService>(*broker);
    session->setTradeSessionKey(tradeKey);
    requests = std::make_unique<devbroker::QuoteRequestService>(*broker, *session);
    if (!broker->start()) return false;
    market = std::make_unique<devbroker::SyntheticMarket>(
        *session, std::vector<devbroker::MarketInstrument>{{kTencent, "00700", 1, 1, 1, 378'000},
                                                          {3000800000, "800000", 6, 3, 0, 17'500'000}});

    handler = JQQuoteHandler::createInstalled(platform::SerialQueue::create("cn.quelmo.quote"));
    handler->setShouldLogConnectionStatus(false);
    handler->setStatusDelegate(&logins);
    JQQuoteHandlerServices services;
    services.watchListDownload = [] {};
    services.updateTimeTableTrade = [](uint32_t, const std::optional<std::map<std::string, uint64_t>>&) {};
    services.getTickersForStock = [](const std::shared_ptr<JQStock>&) {};
    services.getClickPriceInfo = [] {};
    handler->setServices(services);
    handler->setServer("127.0.0.1");
    handler->setPort(broker->port(devbroker::PortKind::kQuote));
    handler->connect();
    return waitFor([&] { return logins.logins >= 1; });
  }

  // Ends the session; `pump` turns the main queue once before anything is freed.
  void stop(const std::function<void()>& pump) {
    JQSubscribeStock::setSubscriptionSink(nullptr);
    if (handler) {
      handler->setStatusDelegate(nullptr);
      handler->disconnect();
    }
    if (broker) broker->stop();
    pump();
    market.reset();
    handler.reset();
    requests.reset();
    session.reset();
    broker.reset();
  }

  clt_key tradeKey{};
  std::unique_ptr<devbroker::DevBrokerServer> broker;
  std::unique_ptr<devbroker::QuoteSessionService> session;
  std::unique_ptr<devbroker::QuoteRequestService> requests;
  std::unique_ptr<devbroker::SyntheticMarket> market;
  std::shared_ptr<JQQuoteHandler> handler;
  LoginCounter logins;
};

}  // namespace quotebroker
