#pragma once

// A quote handler on the development broker's quote session over loopback:
// the trade session key installed on both sides (as if the trade login had
// just set it), the broker's services a test asks for, an optional synthetic
// market, and a tear-down that stops the handler and the broker before
// anything they call into is freed. A fixture composes one and hands in its
// own way of turning the main queue; the steps are
//   add<Service>(...), start(), openHandler(), logIn(waitFor), ..., stop(pump).
// Main thread only.

#include "devbroker/DevBrokerServer.h"
#include "devbroker/QuoteSessionService.h"
#include "devbroker/SyntheticMarket.h"
#include "engine/core/JQBaseHandler.h"
#include "engine/core/JQAppData.h"
#include "engine/wire/clt_key_store.h"
#include "engine/quote/JQQuoteHandler.h"
#include "platform/SerialQueue.h"
#include "tests/support/CaseData.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sessiontest {

// Counts a handler's successful logins (reported on its queue).
class LoginCounter : public JQHandlerStatusDelegate {
 public:
  void handler(JQBaseHandler&, int status, const platform::ErrorPtr&) override {
    if (status == JQHandlerConnectionStatusLoginSuccess) ++logins;
  }
  std::atomic<int> logins{0};
};

class LoopbackQuoteSession {
 public:
  // Turns the main queue until the predicate holds or a bound passes.
  using WaitFor = std::function<bool(const std::function<bool()>&)>;

  LoopbackQuoteSession() = default;
  ~LoopbackQuoteSession() { stop({}); }
  LoopbackQuoteSession(const LoopbackQuoteSession&) = delete;
  LoopbackQuoteSession& operator=(const LoopbackQuoteSession&) = delete;

  // A service of the broker's, made with the broker (and the quote session,
  // for `addOnSession`) and `args` before `start`, and freed after the
  // broker has stopped (the last made first).
  template <class Service, class... Args>
  Service& add(Args&&... args) {
    open();
    return keep(std::make_shared<Service>(*broker, std::forward<Args>(args)...));
  }
  template <class Service, class... Args>
  Service& addOnSession(Args&&... args) {
    open();
    return keep(std::make_shared<Service>(*broker, *session, std::forward<Args>(args)...));
  }

  // The trade session key on both sides, and the broker (HTTP off) with its
  // quote session service; made by the first `add` or `start`, in the
  // fixture's set-up, after the clock and queues it installs.
  void open() {
    if (broker) return;
    tradeKey.fill(0x3C);
    set_trade_session_key(tradeKey.data());
    devbroker::DevBrokerOptions options;
    options.enableHttp = false;
    broker = std::make_unique<devbroker::DevBrokerServer>(std::move(options));
    session = std::make_unique<devbroker::QuoteSessionService>(*broker);
    session->setTradeSessionKey(tradeKey);
  }

  bool start() {
    open();
    return broker->start();
  }

  // A synthetic market over `universe` on the quote session; before `start`
  // when a service is to be handed it.
  devbroker::SyntheticMarket& openMarket(std::vector<devbroker::MarketInstrument> universe, uint64_t seed = 1,
                                         devbroker::MarketOptions options = {}) {
    open();
    market = std::make_unique<devbroker::SyntheticMarket>(*session, std::move(universe), seed, std::move(options));
    return *market;
  }

  // A handler pointed at the broker's quote port, not yet connected.
  // `installed`: the sink of the application data's stocks (disconnected
  // again at `stop`). `delegate`: hears the connection status; `logins` by default.
  JQQuoteHandler& openHandler(bool installed = true, JQHandlerStatusDelegate* delegate = nullptr) {
    auto queue = platform::SerialQueue::create("cn.quelmo.quote");
    handler = JQQuoteHandler::create(queue, testengine::currentData());
    if (installed) JQAppData::shareInstance()->connectSubscriptionSink(handler);
    installed_ = installed;
    countsLogins_ = delegate == nullptr;
    handler->setShouldLogConnectionStatus(false);
    handler->setStatusDelegate(countsLogins_ ? &logins : delegate);
    handler->setServer("127.0.0.1");
    handler->setPort(broker->port(devbroker::PortKind::kQuote));
    return *handler;
  }

  // The login steps' calls into the application, each doing nothing.
  static JQQuoteHandlerServices quietServices() {
    JQQuoteHandlerServices services;
    services.watchListDownload = [] {};
    services.updateTimeTableTrade = [](uint32_t, const std::optional<std::map<std::string, uint64_t>>&) {};
    services.getTickersForStock = [](const std::shared_ptr<JQStock>&) {};
    services.getClickPriceInfo = [] {};
    return services;
  }

  // Whether the handler and the broker both hold the session as logged in
  // (and, with the default delegate, the login was reported).
  bool loggedIn() const {
    return handler && handler->isLoginSuccess() && !session->loggedInConnections().empty() &&
           (!countsLogins_ || logins.logins >= 1);
  }

  // Connects and waits for `loggedIn`.
  bool logIn(const WaitFor& waitFor) {
    handler->connect();
    return waitFor([&] { return loggedIn(); });
  }

  // The broker's side of the latest logged-in connection, or 0.
  uint64_t connection() const {
    const auto ids = session->loggedInConnections();
    return ids.empty() ? 0 : ids.back();
  }

  // Whether that connection holds a subscription to stock `id`.
  bool subscribed(uint64_t id) const {
    const uint64_t c = connection();
    if (c == 0) return false;
    const auto subscriptions = session->subscriptions(c);
    const auto it = subscriptions.find(id);
    return it != subscriptions.end() && it->second != 0;
  }

  // Ends the session: the handler disconnects and the broker stops, then
  // `pump` (if any) turns the main queue once before anything is freed.
  void stop(const std::function<void()>& pump) {
    if (stopped_) return;
    stopped_ = true;
    if (installed_) JQAppData::shareInstance()->connectSubscriptionSink({});
    if (handler) {
      handler->setStatusDelegate(nullptr);
      handler->disconnect();
    }
    if (broker) broker->stop();
    if (pump) pump();
    market.reset();
    handler.reset();
    while (!services_.empty()) services_.pop_back();
    session.reset();
    broker.reset();
  }

  clt_key tradeKey{};
  std::unique_ptr<devbroker::DevBrokerServer> broker;
  std::unique_ptr<devbroker::QuoteSessionService> session;
  std::unique_ptr<devbroker::SyntheticMarket> market;
  std::shared_ptr<JQQuoteHandler> handler;
  LoginCounter logins;

 private:
  template <class Service>
  Service& keep(std::shared_ptr<Service> service) {
    services_.push_back(service);
    return *service;
  }

  std::vector<std::shared_ptr<void>> services_;
  bool installed_ = false;
  bool countsLogins_ = true;
  bool stopped_ = false;
};

}  // namespace sessiontest
