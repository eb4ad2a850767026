#pragma once

// A quote handler connected to a development broker that serves the
// trading-time and suspension tables, a pumped main queue, and a manual
// clock that both sides take "now" from.

#include <gtest/gtest.h>

#include "tests/support/CaseData.h"

#include <date/tz.h>

#include <chrono>
#include <memory>
#include <optional>

#include "devbroker/DevBrokerServer.h"
#include "devbroker/TimeTableService.h"
#include "engine/chart/TimeTableFetcher.h"
#include "engine/quote/JQQuoteHandler.h"
#include "platform/Clock.h"
#include "platform/PumpedMainQueue.h"
#include "tests/engine/chart/ChartTestTimes.h"
#include "platform/SerialQueue.h"

namespace timetabletest {

using charttest::hk;
using charttest::ny;
using charttest::zoneTime;

class TimeTableBrokerFixture : public ::testing::Test {
 protected:
  static constexpr auto kWait = std::chrono::seconds(20);

  // Wednesday 13 March 2024 10:00 in Hong Kong; still 12 March in New York.
  static uint32_t startTime() { return hk(2024, 3, 13, 10, 0); }
  // Where the manual clock (the device's) starts; startTime() unless a
  // suite keeps the device's clock apart from the broker's.
  virtual uint32_t clockStart() const { return startTime(); }

  void SetUp() override {
    main_ = platform::PumpedMainQueue::create();
    previousMain_ = platform::setMainQueue(main_);
    parts_.emplace();
    clock_ = std::make_shared<platform::ManualClock>(platform::Clock::WallTime(std::chrono::seconds(clockStart())));
    scopedClock_.emplace(clock_);

    devbroker::DevBrokerOptions options;
    options.enableHttp = false;
    broker_ = std::make_unique<devbroker::DevBrokerServer>(std::move(options));
    service_ = std::make_unique<devbroker::TimeTableService>(*broker_);
    service_->setNow([clock = clock_] { return static_cast<int64_t>(clock->secondsSince1970()); });
    ASSERT_TRUE(broker_->start());

    quoteQueue_ = platform::SerialQueue::create("cn.quelmo.quote");
    handler_ = JQQuoteHandler::create(quoteQueue_, testengine::currentData());
    handler_->setShouldLogConnectionStatus(false);
    handler_->setServer("127.0.0.1");
    handler_->setPort(broker_->port(devbroker::PortKind::kQuote));
    fetcher_ = TimeTableFetcher::install(handler_);
    handler_->connect();
    ASSERT_TRUE(main_->runUntil([&] { return handler_->socket().isConnected(); }, kWait));
  }

  void TearDown() override {
    if (handler_) handler_->disconnectWithoutStatusFeedback();
    if (broker_) broker_->stop();
    // Let queued work of the handler finish before its queue goes.
    drain(quoteQueue_);
    handler_.reset();
    scopedClock_.reset();
    platform::setMainQueue(previousMain_);
  }

  // Waits until everything queued on `queue` so far has run.
  void drain(const std::shared_ptr<platform::SerialQueue>& queue) {
    if (!queue) return;
    auto done = std::make_shared<std::atomic<bool>>(false);
    queue->async([done] { done->store(true); });
    ASSERT_TRUE(main_->runUntil([&] { return done->load(); }, kWait));
  }

  std::shared_ptr<platform::PumpedMainQueue> main_;
  std::shared_ptr<platform::MainQueue> previousMain_;
  std::optional<testengine::DataParts> parts_;
  std::shared_ptr<platform::ManualClock> clock_;
  std::optional<platform::ScopedClock> scopedClock_;
  std::unique_ptr<devbroker::DevBrokerServer> broker_;
  std::unique_ptr<devbroker::TimeTableService> service_;
  std::shared_ptr<platform::SerialQueue> quoteQueue_;
  std::shared_ptr<JQQuoteHandler> handler_;
  std::shared_ptr<TimeTableFetcher> fetcher_;
};

}  // namespace timetabletest
