#pragma once

// Helpers of the quote suites that run against the development broker.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "devbroker/QuoteRequestService.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQIssuer.h"
#include "tests/support/LoopbackQuoteSession.h"

namespace quotebroker {

constexpr uint64_t kTencent = 1000000700;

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
// numbers, the broker's one-shot requests, and a quote handler logged in to it.
struct QuoteBroker : sessiontest::LoopbackQuoteSession {
  // False when the broker did not start or the handler did not log in;
  // `waitFor` turns the main queue until its predicate holds.
  bool start(const WaitFor& waitFor) {
    JQAppData::Issuers firms = {issuer(1, "摩通", {9061, 9062}), issuer(2, "瑞银", {9033}), issuer(3, "法兴", {9051}),
                                issuer(4, "中银", {9101}), issuer(5, "汇丰", {9071})};
    JQAppData::IdIssuers byBroker;
    for (const auto& firm : firms)
      for (int number : firm->brokers()) byBroker[number] = firm;
    JQAppData::shareInstance()->setIssuers(firms, byBroker);

    requests = &addOnSession<devbroker::QuoteRequestService>();
    if (!LoopbackQuoteSession::start()) return false;
    openMarket({{kTencent, "00700", 1, 1, 1, 378'000}, {3000800000, "800000", 6, 3, 0, 17'500'000}});
    openHandler().setServices(quietServices());
    return logIn(waitFor);
  }

  devbroker::QuoteRequestService* requests = nullptr;
};

}  // namespace quotebroker
