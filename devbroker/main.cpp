// devbroker [--host 127.0.0.1] [--trade-port N] [--quote-port N] [--short-port N]
//           [--http-port N] [--accounts FILE] [--universe FILE] [--push-ms N] [--always-open]
//           [--partial-fills] [--state FILE] [--fresh] [--clock TIME]
// (devbroker --help lists the options with their defaults.)

#include "devbroker/BrokerCommandLine.h"
#include "devbroker/BrokerDataFiles.h"
#include "devbroker/BrokerStateStore.h"
#include "devbroker/ChartDataService.h"
#include "devbroker/DevBrokerServer.h"
#include "devbroker/HKTradeService.h"
#include "devbroker/IpoService.h"
#include "devbroker/AvatarService.h"
#include "devbroker/OpenPlatformService.h"
#include "devbroker/MemberService.h"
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
#include <optional>
#include <string>
#include <system_error>

namespace {

int64_t systemSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The file named on the command line, else the default one found next to
// the program; nullopt (after a message naming the file or the places
// looked at) when there is none.
std::optional<std::filesystem::path> dataFile(const std::optional<std::filesystem::path>& given, const char* relative,
                                              const char* what) {
  if (given) return *given;
  if (auto found = devbroker::findDataFile(relative)) return found;
  std::error_code ec;
  auto working = std::filesystem::current_path(ec);
  std::string places;
  for (const auto& p : devbroker::dataFileCandidates(relative, devbroker::programFolder(), working))
    places += "\n  " + p.string();
  std::fprintf(stderr, "devbroker: no %s file; looked for:%s\n", what, places.c_str());
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  devbroker::BrokerCommandLine commandLine;
  const auto parsed = commandLine.parse(argc, argv);
  if (parsed.kind != platform::CommandLine::Result::kRun) return commandLine.line().finish(parsed);
  const devbroker::BrokerSettings& settings = commandLine.settings();

  const auto accountsFile = dataFile(settings.accountsFile, devbroker::kDefaultAccountsFile, "accounts");
  const auto universeFile = dataFile(settings.universeFile, devbroker::kDefaultUniverseFile, "universe");
  if (!accountsFile || !universeFile) return 1;

  std::string error;
  auto book = devbroker::AccountBook::loadFile(*accountsFile, &error);
  if (!book) {
    std::fprintf(stderr, "devbroker: cannot read the accounts file %s: %s\n", accountsFile->c_str(), error.c_str());
    return 1;
  }
  auto universe = devbroker::SyntheticMarket::loadUniverse(*universeFile, &error);
  std::optional<devbroker::ShortDataUniverse> shortUniverse;
  if (!universe.empty()) shortUniverse = devbroker::ShortDataUniverse::loadFile(*universeFile, &error);
  if (universe.empty() || !shortUniverse) {
    std::fprintf(stderr, "devbroker: cannot read the universe file %s: %s\n", universeFile->c_str(), error.c_str());
    return 1;
  }
  std::fprintf(stderr, "devbroker: %zu accounts from %s\n", book->accounts().size(), accountsFile->c_str());
  std::fprintf(stderr, "devbroker: %zu securities from %s\n", universe.size(), universeFile->c_str());

  // The paper accounts outlive the run in the state file; without one they
  // live in memory only, and the broker still serves.
  const auto stateFile =
      settings.stateFile ? *settings.stateFile : devbroker::programFolder() / devbroker::kDefaultStateFile;
  std::string note;
  auto state = devbroker::BrokerStateStore::open(stateFile, settings.fresh, &note, &error);
  if (!note.empty()) std::fprintf(stderr, "devbroker: %s\n", note.c_str());
  if (state)
    std::fprintf(stderr, "devbroker: paper accounts kept in %s%s\n", stateFile.c_str(),
                 settings.fresh ? " (started fresh from the accounts file)" : "");
  else
    std::fprintf(stderr, "devbroker: %s; the paper accounts live in memory only\n", error.c_str());

  // The broker's clock: the system's, or one that started where --clock says.
  const int64_t offset = settings.clockStart ? *settings.clockStart - systemSeconds() : 0;
  auto clock = [offset] { return systemSeconds() + offset; };
  if (settings.clockStart)
    std::fprintf(stderr, "devbroker: its clock runs %lld s from the system's\n", static_cast<long long>(offset));

  devbroker::DevBrokerOptions options;
  options.host = settings.host;
  options.tradePort = settings.tradePort;
  options.quotePort = settings.quotePort;
  options.shortPort = settings.shortPort;
  options.httpPort = settings.httpPort;
  options.accounts = std::move(*book);
  const uint32_t pushMilliseconds = settings.pushMilliseconds;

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

  devbroker::DevBrokerServer server(std::move(options));
  devbroker::TradeSessionService tradeSession(server);
  tradeSession.setClock(clock);
  devbroker::QuoteSessionService quoteSession(server);
  // A session a later login ended takes its quote session with it.
  tradeSession.setSessionEndedHandler([&quoteSession](uint64_t, uint64_t sessionID, std::chrono::milliseconds grace) {
    quoteSession.endSession(sessionID, grace);
  });
  // The market trades in its sessions and rests outside them, as a real one,
  // unless asked to trade around the clock; either way on its calendar's
  // days, which it announces as they change.
  devbroker::SyntheticMarket market(quoteSession, universe, 1,
                                    devbroker::SyntheticMarket::programOptions(settings.alwaysOpen, clock));
  devbroker::QuoteRequestService quoteRequests(server, quoteSession);
  quoteRequests.setMarket(universe, &market);
  devbroker::WatchListService watchList(server, quoteSession);
  for (const auto& code : watchList.setStartingLists(server.accounts(), universe))
    std::fprintf(stderr, "devbroker: watch-list code %s is not in the universe; skipped\n", code.c_str());
  devbroker::PriceNoticeService priceNotices(server, quoteSession);
  devbroker::TimeTableService timeTables(server);
  timeTables.setNow(clock);
  devbroker::ChartDataService charts(server);
  charts.setInstruments(universe);
  charts.setMarket(&market);
  charts.setNow([clock] { return static_cast<uint32_t>(clock()); });
  devbroker::HKTradeService hkTrade(server, tradeSession, market, universe);
  devbroker::USTradeService usTrade(server, tradeSession, market, universe);
  if (settings.partialFills) {
    hkTrade.setPartialFills(true);
    usTrade.setPartialFills(true);
    std::fprintf(stderr, "devbroker: orders fill in parts, a quarter at each market push\n");
  }
  devbroker::NewsService news(server);
  news.setClock(clock);
  devbroker::AvatarService avatars(server);
  devbroker::OpenPlatformService openPlatforms(server);
  devbroker::MemberService members(server);
  // No mail leaves this machine: the activation mail is the broker's line.
  members.setMailSink([](const std::string& email, const std::string& link) {
    std::fprintf(stderr, "devbroker: activation mail to %s: %s\n", email.c_str(), link.c_str());
  });
  devbroker::IpoService ipo(server);
  ipo.setClock(clock);
  ipo.setIssues(devbroker::IpoService::defaultIssues(clock()));
  ipo.setFunds(&hkTrade);
  // What the last run left, over the fixtures' starting state.
  if (state) {
    tradeSession.useStateStore(state.get());
    members.useStateStore(state.get());
    watchList.useStateStore(state.get());
    hkTrade.useStateStore(state.get());
    usTrade.useStateStore(state.get());
    ipo.useStateStore(state.get());
  }
  // Each user's IPO history and its money are there from the start.
  for (const auto& account : server.accounts().accounts()) ipo.openUser(account.userID);

  devbroker::ShortDataService shortData(server, std::move(*shortUniverse));

  if (!server.start(&error)) {
    std::fprintf(stderr, "devbroker: %s\n", error.c_str());
    return 1;
  }
  // The test environment's short data server listens on its own loopback
  // address with the same port (hosts are told apart, never ports), also
  // when the port was picked.
  devbroker::DevBrokerOptions testOptions;
  testOptions.host = "127.0.0.2";
  testOptions.shortPort = server.port(devbroker::PortKind::kShort);
  testOptions.enableHttp = false;
  devbroker::DevBrokerServer testServer(std::move(testOptions));
  devbroker::ShortDataService testShortData(testServer, shortData);
  // Without the second loopback address only the test environment suffers.
  std::string testError;
  const bool testStarted = testServer.start(&testError);
  if (!testStarted) std::fprintf(stderr, "devbroker: no test-environment short data server: %s\n", testError.c_str());

  market.start(std::chrono::milliseconds(pushMilliseconds));
  hkTrade.start(std::chrono::milliseconds(pushMilliseconds));
  usTrade.start(std::chrono::milliseconds(pushMilliseconds));
  // Subscriptions move on with the clock: paid, allotted, listed.
  ipo.start(std::chrono::seconds(1));
  // Refreshes find a few changed securities every few minutes.
  shortData.startChanging(std::chrono::minutes(5), 20);
  std::cout << server.listeningLine() << std::endl;

  int signal = 0;
  sigwait(&stopSignals, &signal);
  shortData.stopChanging();
  ipo.stop();
  usTrade.stop();
  hkTrade.stop();
  market.stop();
  if (testStarted) testServer.stop();
  server.stop();
  return 0;
}
