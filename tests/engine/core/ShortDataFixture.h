#pragma once

// A short data connection against development brokers on loopback:
// production on 127.0.0.1, test on 127.0.0.2 (same port), and a third
// listener on 127.0.0.3 for redirects, all serving one data set. Time is a
// ManualClock, so the check timer ticks only when a test advances it.

#include "devbroker/DevBrokerServer.h"
#include "devbroker/ShortDataService.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQIssuer.h"
#include "engine/core/NSPathEx.h"
#include "engine/core/IssuerConfigFile.h"
#include "engine/core/JQShortHandler.h"
#include "engine/core/JQShortHandlerLauncher.h"
#include "engine/core/ShortDataServers.h"
#include "tests/support/CaseServers.h"
#include "platform/SerialQueue.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/PumpedMainQueue.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "tests/support/CaseData.h"
#include "tests/support/QueueSettle.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace shortdatatest {

using devbroker::DevBrokerServer;
using devbroker::PortKind;
using devbroker::ShortDataFault;
using devbroker::ShortDataRequest;
using devbroker::ShortDataService;
using devbroker::ShortDataUniverse;

inline constexpr auto kWait = std::chrono::seconds(20);

// A broker listening on `host`, or null with the reason in `error`.
inline std::unique_ptr<DevBrokerServer> tryStartBroker(const std::string& host, uint16_t shortPort,
                                                       std::string* error) {
  devbroker::DevBrokerOptions options;
  options.host = host;
  options.shortPort = shortPort;
  options.enableHttp = false;
  auto broker = std::make_unique<DevBrokerServer>(std::move(options));
  if (!broker->start(error)) return nullptr;
  return broker;
}

inline std::unique_ptr<DevBrokerServer> startBroker(const std::string& host, uint16_t shortPort) {
  std::string error;
  auto broker = tryStartBroker(host, shortPort, &error);
  if (!broker) ADD_FAILURE() << "broker on " << host << ": " << error;
  return broker;
}

// Brokers on the production and test hosts sharing one short data port (the
// client uses one port for both): a port free on the first host may be taken
// on the second by another process, so a few pairs are tried.
inline std::pair<std::unique_ptr<DevBrokerServer>, std::unique_ptr<DevBrokerServer>> startBrokerPair(
    const std::string& productionHost, const std::string& testHost) {
  std::string error;
  for (int attempt = 0; attempt < 20; ++attempt) {
    auto production = startBroker(productionHost, 0);
    if (!production) break;
    auto test = tryStartBroker(testHost, production->port(PortKind::kShort), &error);
    if (test) return {std::move(production), std::move(test)};
    production->stop();
  }
  ADD_FAILURE() << "no short data port free on both " << productionHost << " and " << testHost << ": " << error;
  return {};
}

// The u32 at `offset` of a request body.
inline uint32_t bodyU32(const ShortDataRequest& r, size_t offset) {
  if (r.body.size() < offset + 4) return 0xFFFFFFFFu;
  return (uint32_t{r.body[offset]} << 24) | (uint32_t{r.body[offset + 1]} << 16) |
         (uint32_t{r.body[offset + 2]} << 8) | uint32_t{r.body[offset + 3]};
}

// Every non-debug row of the stock table, one text per row, by ID.
inline std::vector<std::string> stockRows() {
  std::vector<std::string> rows;
  JQAppData::shareInstance()->withDatabase([&](sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT ID, code, marketID, marketType, listingTime, stockType, en, zh, hk, keyword, unit, "
                       "spreadKey, underlineID, warrantType, plateIDs FROM Stock WHERE debug=0 ORDER BY ID",
                       -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      std::string row;
      for (int c = 0; c < 15; ++c) {
        const unsigned char* text = sqlite3_column_text(st, c);
        row += text ? reinterpret_cast<const char*>(text) : "NULL";
        row += "|";
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
  });
  return rows;
}

inline int64_t scalar(const std::string& sql) {
  int64_t value = -1;
  JQAppData::shareInstance()->withDatabase([&](sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    if (st && sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  });
  return value;
}

class ShortDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = platform::PumpedMainQueue::create();
    previousMain_ = platform::setMainQueue(main_);
    parts_.emplace();
    launcher_ = std::make_unique<JQShortHandlerLauncher>(platform::SerialQueue::create("cn.quelmo.short"),
                                                         parts_->sharedData(), servers_);
    clock_ = std::make_shared<platform::ManualClock>();
    scopedClock_ = std::make_unique<platform::ScopedClock>(clock_);
    std::tie(production_, test_) = startBrokerPair("127.0.0.1", "127.0.0.2");
    ASSERT_TRUE(production_ && test_);
    port_ = production_->port(PortKind::kShort);
    redirect_ = startBroker("127.0.0.3", 0);
    serve(ShortDataUniverse::synthetic(450, 5));
    ShortDataServers servers;
    servers.productionHost = "127.0.0.1";
    servers.testHost = "127.0.0.2";
    servers.port = port_;
    servers_->setShortDataServers(servers);
    resetClient();
    finished_ = 0;
    listUpdates_ = platform::NotificationCenter::defaultCenter().addObserver(
        kJQNotifyStockListUpdated, nullptr, [this](const platform::Notification&) { ++listUpdated_; });
  }

  void TearDown() override {
    launcher_.reset();
    main_->runUntilIdle();
    listUpdates_.reset();
    // The servers' I/O threads stop first: a request under way still runs
    // in the services.
    for (auto* broker : {production_.get(), test_.get(), redirect_.get()}) {
      if (broker) broker->stop();
    }
    redirectService_.reset();
    testService_.reset();
    service_.reset();
    parts_.reset();
    platform::setMainQueue(previousMain_);
  }

  // Every listener serves `universe` from now on.
  void serve(ShortDataUniverse universe) {
    auto fresh = std::make_unique<ShortDataService>(*production_, std::move(universe));
    auto freshTest = std::make_unique<ShortDataService>(*test_, *fresh);
    auto freshRedirect = std::make_unique<ShortDataService>(*redirect_, *fresh);
    service_.swap(fresh);
    testService_.swap(freshTest);
    redirectService_.swap(freshRedirect);
  }

  // A client that holds nothing: no rows, sequences, stamps or files; a
  // placeholder issuer keeps the seed out of the way.
  void resetClient() {
    auto* data = JQAppData::shareInstance();
    data->setStocklistSequence(0);
    auto& d = platform::UserDefaults::standardUserDefaults();
    for (const auto& key : {std::string(JQShortHandler::kStockListServerSequenceKey),
                            std::string(kJQSpreadsClientSequence), IssuerConfigFile::stampKey(1),
                            std::string(JQShortHandler::kIsShortHandlerUpdateInTestEnvironment)}) {
      d.removeObjectForKey(key);
    }
    d.synchronize();
    std::error_code ec;
    std::filesystem::remove(IssuerConfigFile::storedFilePath(1), ec);
    std::filesystem::remove(spreadsFile(), ec);
    data->setSpreads(nullptr);
    auto placeholder = std::make_shared<JQIssuer>();
    placeholder->setID(-1);
    data->setIssuers({placeholder}, {});
    main_->runUntilIdle();
  }

  static std::filesystem::path spreadsFile() { return std::filesystem::path(NSPathEx::docPath()) / "spreads.dat"; }

  // What the trade service hands the launcher: a finished run stops the
  // handler; the internet is there while internet_ says so.
  JQShortHandlerLauncher::Hooks hooks() {
    return {[this] {
              ++finished_;
              launcher_->stopShortHandler();
            },
            [this] { return internet_.load(); }};
  }
  void start(bool testEnvironment = false) { launcher_->startShortHandler(testEnvironment, hooks()); }
  std::shared_ptr<JQShortHandler> currentHandler() const { return launcher_->currentHandler(); }

  // One whole run in an environment; true when the delegate was told.
  bool run(bool testEnvironment = false) {
    const int before = finished_;
    start(testEnvironment);
    const bool done = main_->runUntil([&] { return finished_ > before; }, kWait);
    main_->runUntilIdle();
    return done;
  }

  // Advances the clock one check tick and waits until the handler's queue
  // (the launcher's, the test's) ran it.
  void tick() {
    clock_->advance(std::chrono::seconds(5));
    EXPECT_TRUE(testsupport::settle(*launcher_->queue()));
  }

  // How many `command` requests reached the production broker ahead of a
  // marker the handler writes now: its connection keeps the order of
  // writes, so every request the handler wrote before is counted.
  size_t requestsAheadOfAMarker(const std::shared_ptr<JQShortHandler>& handler, uint16_t command) {
    constexpr uint16_t kMarker = 6999;
    auto counted = std::make_shared<std::promise<size_t>>();
    auto future = counted->get_future();
    production_->setRequestHook([this, counted, command](devbroker::FrameConnection&, const devbroker::Frame& frame) {
      if (frame.head.command != kMarker) return false;
      counted->set_value(service_->requestCount(command));
      return true;
    });
    handler->writeCommand(
        kMarker, false, {}, [](util_byteios_net&) {}, nullptr);
    const bool arrived = future.wait_for(kWait) == std::future_status::ready;
    production_->setRequestHook(nullptr);
    EXPECT_TRUE(arrived) << "the marker reached the broker";
    return arrived ? future.get() : SIZE_MAX;
  }

  std::vector<ShortDataRequest> allRequests() const {
    auto all = service_->requests();
    for (const auto* s : {testService_.get(), redirectService_.get()}) {
      auto more = s->requests();
      all.insert(all.end(), more.begin(), more.end());
    }
    return all;
  }

  void clearRequests() {
    service_->clearRequests();
    testService_->clearRequests();
    redirectService_->clearRequests();
  }

  std::shared_ptr<platform::PumpedMainQueue> main_;
  std::shared_ptr<platform::MainQueue> previousMain_;
  // The case's application data and short data part.
  std::optional<testengine::DataParts> parts_;
  // Where the launcher's handlers connect: the brokers started in SetUp.
  std::shared_ptr<testengine::CaseServers> servers_ = std::make_shared<testengine::CaseServers>();
  std::unique_ptr<JQShortHandlerLauncher> launcher_;
  std::shared_ptr<platform::ManualClock> clock_;
  std::unique_ptr<platform::ScopedClock> scopedClock_;
  std::unique_ptr<DevBrokerServer> production_, test_, redirect_;
  uint16_t port_ = 0;
  std::unique_ptr<ShortDataService> service_, testService_, redirectService_;
  int finished_ = 0;
  int listUpdated_ = 0;
  std::atomic<bool> internet_{true};
  platform::ObserverToken listUpdates_;
};

}  // namespace shortdatatest
