/*
 * Brings up the client and the broker in one process, so a test can drive the client's managers
 * and read what the far end received. SetUp installs a pumped main queue and a manual clock is
 * already in place, so main-queue work runs when the test pumps it through waitFor or
 * runUntilIdle. The services record requests, and the managers share the application data held by
 * parts_. A test calls login() first if it needs a session, and barrier() before it judges the
 * effect of a reply.
 */
#pragma once

// A quote handler logged in to the development broker on loopback, with the
// broker sides of the one-shot requests, the watch list and the price
// notices, and the client's stock and price-notice managers bound to it.

#include "devbroker/PriceNoticeService.h"
#include "devbroker/QuoteRequestService.h"
#include "devbroker/WatchListService.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQUserData.h"
#include "engine/quote/JQPriceNoticeManager.h"
#include "engine/quote/JQQuoteHandler.h"
#include "engine/quote/JQSortedListContext.h"
#include "engine/quote/JQStockMananger.h"
#include "engine/wire/clt_key_store.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/PumpedMainQueue.h"
#include "tests/support/LoopbackQuoteSession.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/CaseData.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quotetest {

// Stock IDs no seed table has.
inline constexpr uint64_t kTestIDs = 7'700'000'000ull;

// Big-endian reads of a recorded request body.
struct BodyReader {
  // The read position moves with every call, so fields must be read in wire order. The checked
  // at() throws on a body that is too short instead of reading past its end.
  std::vector<uint8_t> b;
  size_t at = 0;
  uint64_t be(int n) {
    uint64_t v = 0;
    // Bytes 01 02 give (1 << 8) | 2 = 258. Eight bytes fill the result, so n must not exceed 8.
    for (int i = 0; i < n; ++i) v = (v << 8) | b.at(at++);
    return v;
  }
  uint8_t u8() { return static_cast<uint8_t>(be(1)); }
  uint16_t u16() { return static_cast<uint16_t>(be(2)); }
  uint32_t u32() { return static_cast<uint32_t>(be(4)); }
  uint64_t u64() { return be(8); }
};

class QuoteServicesFixture : public ::testing::Test {
 protected:
  static constexpr uint64_t kUserID = 880001;
  static constexpr auto kWait = std::chrono::seconds(10);

  void SetUp() override {
    // The queue is swapped before the data and the handler are built, and the old one is kept for
    // TearDown to put back.
    main_ = platform::PumpedMainQueue::create();
    previousMain_ = platform::setMainQueue(main_);
    parts_.emplace();
    data_ = &parts_->data();
    user_ = std::make_shared<JQUserData>(&data_->store());
    user_->setUserID(kUserID);
    user_->setSessionID(0x5E55000000000001ull);
    user_->setQuoteServerState(JQQuoteServerStateRealTime);
    user_->setQuoteState(JQUserData::kQuoteStateRealTime);
    data_->setUser(user_);
    // Runs what the user setup queued, so it does not mix with the work of the session.
    main_->runUntilIdle();

    requests_ = &quote_.addOnSession<devbroker::QuoteRequestService>();
    watch_ = &quote_.addOnSession<devbroker::WatchListService>();
    notices_ = &quote_.addOnSession<devbroker::PriceNoticeService>();
    // A failure here returns with the managers still null. A derived SetUp must check
    // HasFatalFailure() before it goes on, because the return leaves this function alone.
    ASSERT_TRUE(quote_.start());
    quote_.openHandler(false);
    stockManager_ = std::make_shared<JQStockMananger>(parts_->sharedData());
    JQStockMananger::bindToHandler(stockManager_, handler_);
    stockManager_->setSettingsUploader([this](std::map<uint16_t, platform::Value> s) { uploads_.push_back(std::move(s)); });
    noticeManager_ = std::make_shared<JQPriceNoticeManager>(parts_->sharedData());
    JQPriceNoticeManager::bindToHandler(noticeManager_, handler_);
  }

  void TearDown() override {
    // Stopping is given a way to pump the main queue, so work queued there can run meanwhile. The
    // previous queue comes back after the last pump.
    quote_.stop([&] { main_->runUntilIdle(); });
    main_->runUntilIdle();
    platform::setMainQueue(previousMain_);
  }

  bool waitFor(const std::function<bool()>& predicate) { return main_->runUntil(predicate, kWait); }

  void login() {
    // A failed assertion ends this helper but not the calling test.
    ASSERT_TRUE(quote_.logIn([&](const std::function<bool()>& p) { return waitFor(p); }));
    // The replies to the steps after the login come first.
    barrier();
  }

  // A cached stock the application data knows from now on.
  std::shared_ptr<JQStock> makeStock(uint64_t offset, uint32_t lastClose = 1000, int stockType = 1) {
    auto s = std::make_shared<JQStock>();
    s->setID(kTestIDs + offset);
    s->setCode("T" + std::to_string(offset));
    s->setStockType(stockType);
    s->setLastClosePrice(lastClose);
    // Callers get the pointer the cache returns, not the local one, so they work with the stock
    // the cache answers with.
    return data_->cacheStock(s, false);
  }

  // Every reply before this call's has been decoded once it returns: the
  // broker answers a connection in order and the handler decodes in order.
  void barrier() {
    // A fresh context for each call keeps the finish of another request from setting seen. The
    // observer is added before the request goes out, so the notice cannot be missed.
    auto context = std::make_shared<JQSortedListContext>();
    bool seen = false;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kJQNotifyShortHandlerFinish, context.get(), [&](const platform::Notification&) { seen = true; });
    handler_->getSortedListDataForStock(nullptr, 0, 1, true, context);
    ASSERT_TRUE(waitFor([&] { return seen; }));
  }

  // The watch-list uploads (5102) the broker received, in order.
  struct Upload {
    uint8_t action;
    std::vector<uint64_t> ids;
    bool operator==(const Upload&) const = default;
  };
  std::vector<Upload> uploads() const {
    std::vector<Upload> out;
    for (const auto& r : watch_->requests(5102)) {
      BodyReader b{r.body};
      // The body is a byte that must be 1, the action, a four-byte count and eight bytes for each
      // ID: two IDs make 1 + 1 + 4 + 16 = 22 bytes.
      EXPECT_EQ(b.u8(), 1);
      Upload u{b.u8(), {}};
      const uint32_t n = b.u32();
      for (uint32_t i = 0; i < n; ++i) u.ids.push_back(b.u64());
      out.push_back(u);
    }
    return out;
  }

  static std::vector<uint64_t> idsOf(const std::vector<std::shared_ptr<JQStock>>& stocks) {
    std::vector<uint64_t> ids;
    for (const auto& s : stocks) ids.push_back(s->ID());
    return ids;
  }

  std::shared_ptr<platform::PumpedMainQueue> main_;
  std::shared_ptr<platform::MainQueue> previousMain_;
  std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>();
  platform::ScopedClock scoped_{clock_};
  std::optional<testengine::DataParts> parts_;
  JQAppData* data_ = nullptr;
  std::shared_ptr<JQUserData> user_;
  sessiontest::LoopbackQuoteSession quote_;
  // A reference to the session's own pointer, so it must be declared after quote_ and shows
  // whatever handler the session holds at the moment.
  std::shared_ptr<JQQuoteHandler>& handler_ = quote_.handler;
  devbroker::QuoteRequestService* requests_ = nullptr;
  devbroker::WatchListService* watch_ = nullptr;
  devbroker::PriceNoticeService* notices_ = nullptr;
  std::shared_ptr<JQStockMananger> stockManager_;
  std::shared_ptr<JQPriceNoticeManager> noticeManager_;
  sessiontest::LoginCounter& logins_ = quote_.logins;
  // Settings handed to the stock manager's uploader, not the watch-list uploads that uploads()
  // decodes.
  std::vector<std::map<uint16_t, platform::Value>> uploads_;
};

}  // namespace quotetest
