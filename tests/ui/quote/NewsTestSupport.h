#pragma once

// The news list against the development broker's news server on loopback,
// with the news service fetching on a utility queue of its own.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "devbroker/DevBrokerServer.h"
#include "devbroker/NewsService.h"
#include "engine/core/JQAppData.h"
#include "engine/quote/JQStockInfo.h"
#include "platform/SerialQueue.h"
#include "tests/ui/quote/QuoteViewTestSupport.h"
#include "ui/quote/JWNewsController.h"

namespace quoteviewtest {

inline constexpr uint32_t kNewsDay = 1'700'040'600;  // 2023-11-15 17:30 in Hong Kong

// `count` items for a symbol, newest first, an hour apart.
inline std::vector<devbroker::NewsEntry> newsList(const std::string& symbol, int count) {
  std::vector<devbroker::NewsEntry> out;
  for (int i = 0; i < count; ++i) {
    devbroker::NewsEntry e;
    e.id = static_cast<uint32_t>(5000 + i);
    e.time = kNewsDay - 3600u * static_cast<uint32_t>(i);
    e.title = symbol + " 新闻第" + std::to_string(i + 1) + "条：业绩公布";
    e.symbols = {symbol};
    out.push_back(std::move(e));
  }
  return out;
}

class NewsListTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    devbroker::DevBrokerOptions options;
    broker_ = std::make_unique<devbroker::DevBrokerServer>(std::move(options));
    news_ = std::make_unique<devbroker::NewsService>(*broker_);
    ASSERT_TRUE(broker_->start());
    const std::string host = "http://127.0.0.1:" + std::to_string(broker_->httpPort());
    // The engine's news lists come from its web host.
    servers().setWebHost(host);
    utility_ = platform::SerialQueue::create("cn.quelmo.utility");
    JQAppData::shareInstance()->setServerTime(kNewsDay + 600.0);
  }

  void TearDown() override {
    list_.reset();
    broker_->stop();
    news_.reset();
    broker_.reset();
    EngineUiTest::TearDown();
  }

  // Every fetch queued so far has ended and its answer, if any, has been
  // applied: a task queued behind them on the utility queue marks the end.
  bool fetchesDone() {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto main = main_;
    utility_->async([main, ended] { main->async([ended] { *ended = true; }); });
    const bool ok = waitFor([&] { return ended->load(); });
    main_->runUntilIdle();
    return ok;
  }

  std::shared_ptr<JQStock> stock(const std::string& code) { return JQAppData::shareInstance()->stockByCode(code); }

  std::shared_ptr<JWNewsController> makeList() {
    list_ = std::make_shared<JWNewsController>(utility_);
    return list_;
  }

  // The headlines the list shows, as drawn.
  static std::vector<std::string> titles(const std::vector<std::shared_ptr<JQStockInfoItem>>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item ? item->title() : "");
    return out;
  }

  std::unique_ptr<devbroker::DevBrokerServer> broker_;
  std::unique_ptr<devbroker::NewsService> news_;
  std::shared_ptr<platform::SerialQueue> utility_;
  std::shared_ptr<JWNewsController> list_;
};

}  // namespace quoteviewtest
