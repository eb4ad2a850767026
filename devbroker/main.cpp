// devbroker [--host 127.0.0.1] [--trade-port N] [--quote-port N] [--short-port N]
//           [--http-port N] [--accounts FILE] [--universe FILE] [--push-ms N]


#include "devbroker/ChartDataService.h"
#include "devbroker/DevBrokerServer.h"
#include "devbroker/HKTradeService.h"
#include "devbroker/IpoService.h"
#include "devbroker/NewsService.h"
#include "devbroker/PriceNoticeService.h"
#include "devbroker/QuoteRequestService.h"
#include "devbroker/QuoteSessionService.h"
#include "devbroker/ShortDataService.h"
#include "devbroker/ShortDataUniverse.h"
#include "devbroker/SyntheticMarket.h"
#include "devbroker/TimeTableService.h"
#include "devbroker/TradeSessionService.h"
#include "devbroker/USTradeService.h"
#include "devbroker/WatchListService.h"
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: devbroker [--host 127.0.0.1] [--trade-port N] [--quote-port N] [--short-port N] "
               "[--http-port N] [--accounts FILE] [--universe FILE] [--push-ms N]\n");
}

bool parsePort(const char* text, uint16_t& out) {
  char* end = nullptr;
  errno = 0;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v > 65535) return false;
  out = static_cast<uint16_t>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  devbroker::DevBrokerOptions options;
  std::filesystem::path accountsFile = "devbroker/fixtures/accounts.json";
  bool accountsGiven = false;
  std::filesystem::path universeFile = "resources/universe.json";
  uint16_t pushMilliseconds = 1000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) {
      usage();
      return 2;
    }
    const char* value = argv[++i];
    bool ok = true;
    if (arg == "--host") options.host = value;
    else if (arg == "--trade-port") ok = parsePort(value, options.tradePort);
    else if (arg == "--quote-port") ok = parsePort(value, options.quotePort);
    else if (arg == "--short-port") ok = parsePort(value, options.shortPort);
    else if (arg == "--http-port") ok = parsePort(value, options.httpPort);
    else if (arg == "--accounts") accountsFile = value, accountsGiven = true;
    else if (arg == "--universe") universeFile = value;
    else if (arg == "--push-ms") ok = parsePort(value, pushMilliseconds) && pushMilliseconds > 0;
    else ok = false;
    if (!ok) {
      usage();
      return 2;
    }
  }

  std::string error;
  if (auto book = devbroker::AccountBook::loadFile(accountsFile, &error)) {
    options.accounts = std::move(*book);
  } else if (accountsGiven) {
    std::fprintf(stderr, "devbroker: cannot read accounts %s: %s\n", accountsFile.c_str(), error.c_str());
    return 1;
  } else {
    std::fprintf(stderr, "devbroker: no accounts file (%s); every login will fail\n", error.c_str());
  }

  // Block the stop signals before any thread starts, then wait for one here.
  // A shell that started us in the background may have ignored SIGINT, and
  // an ignored signal never reaches sigwait.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  // The test environment's short data server listens on its own loopback
  // address with the same port (hosts are told apart, never ports).
  devbroker::DevBrokerOptions testOptions;
  testOptions.host = "127.0.0.2";
  testOptions.shortPort = options.shortPort;
  testOptions.enableHttp = false;

  devbroker::DevBrokerServer server(std::move(options));
  devbroker::TradeSessionService tradeSession(server);
  devbroker::QuoteSessionService quoteSession(server);
  auto universe = devbroker::SyntheticMarket::loadUniverse(universeFile, &error);
  if (universe.empty()) std::fprintf(stderr, "devbroker: no market (%s); quotes will not move\n", error.c_str());
  devbroker::SyntheticMarket market(quoteSession, universe);
  devbroker::QuoteRequestService quoteRequests(server, quoteSession);
  devbroker::WatchListService watchList(server, quoteSession);
  devbroker::PriceNoticeService priceNotices(server, quoteSession);
  devbroker::TimeTableService timeTables(server);
  devbroker::ChartDataService charts(server);
  charts.setInstruments(universe);
  charts.setMarket(&market);
  devbroker::HKTradeService hkTrade(server, tradeSession, market, universe);
  devbroker::USTradeService usTrade(server, tradeSession, market, universe);
  devbroker::NewsService news(server);
  devbroker::IpoService ipo(server);

  auto shortUniverse = devbroker::ShortDataUniverse::loadFile(universeFile, &error);
  if (!shortUniverse) {
    std::fprintf(stderr, "devbroker: no securities for the short data server (%s)\n", error.c_str());
    shortUniverse = devbroker::ShortDataUniverse{};
  }
  devbroker::ShortDataService shortData(server, std::move(*shortUniverse));
  devbroker::DevBrokerServer testServer(std::move(testOptions));
  devbroker::ShortDataService testShortData(testServer, shortData);

  if (!server.start(&error)) {
    std::fprintf(stderr, "devbroker: %s\n", error.c_str());
    return 1;
  }
  // Without the second loopback address only the test environment suffers.
  std::string testError;
  const bool testStarted = testServer.start(&testError);
  if (!testStarted) std::fprintf(stderr, "devbroker: no test-environment short data server: %s\n", testError.c_str());

  market.start(std::chrono::milliseconds(pushMilliseconds));
  hkTrade.start(std::chrono::milliseconds(pushMilliseconds));
  usTrade.start(std::chrono::milliseconds(pushMilliseconds));
  // Refreshes find a few changed securities every few minutes.
  shortData.startChanging(std::chrono::minutes(5), 20);
  std::cout << server.listeningLine() << std::endl;

  int signal = 0;
  sigwait(&stopSignals, &signal);
  shortData.stopChanging();
  usTrade.stop();
  hkTrade.stop();
  market.stop();
  if (testStarted) testServer.stop();
  server.stop();
  return 0;
}
