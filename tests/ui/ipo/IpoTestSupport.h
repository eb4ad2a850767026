#pragma once

// What the IPO tests share: the broker's IPO API on a loopback HTTP server of
// its own, a manager and client that act for a fixed user and session key,
// the store emptied before and after, and the notices and notifications the
// manager gives.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devbroker/HttpServer.h"
#include "devbroker/IpoService.h"
#include "engine/core/JQNetConnectionManager.h"
#include "platform/NotificationCenter.h"
#include "tests/ui/support/EngineUiTest.h"
#include "tests/ui/kit/NoticeTestSupport.h"
#include "ui/ipo/JWIPOData.h"
#include "ui/ipo/JWIPOManager.h"
#include "ui/ipo/JWIPONetworkClient.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWStatusBarWindow.h"

namespace ipotest {

using Op = devbroker::IpoService::Operation;

inline void resetStore() {
  auto& store = *JWIPOData::sharedInstance();
  store.setEnableSubscribeStocks(JWIPOData::Stocks{});
  store.setShouldShowTips(false);
  store.setUserData(std::make_shared<JWUserIposData>());
}

class IpoTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    ipo_.setClock([] { return int64_t{1'750'000'000}; });
    ASSERT_TRUE(http_.start());
    client_ = std::make_shared<JWIPONetworkClient>(http_.url("/mobile/"), [this] { return session_; });
    manager_ = std::make_shared<JWIPOManager>(client_);
    resetStore();
    auto& center = platform::NotificationCenter::defaultCenter();
    tokens_.push_back(center.addObserver(kNotifyEnableSubscribeUpdateSuccess, nullptr,
                                         [this](const platform::Notification&) { ++listPosts_; }));
    tokens_.push_back(center.addObserver(kNotifySubscribeHistoryUpdateSuccess, nullptr,
                                         [this](const platform::Notification&) { ++recordPosts_; }));
  }

  void TearDown() override {
    tokens_.clear();
    JWAlertView::clearSharedQueue();
    manager_.reset();
    client_.reset();
    ipo_.releaseHeld();
    http_.stop();
    resetStore();
    endNotices();
    EngineUiTest::TearDown();
  }

  // The notices waiting go; the one on screen runs out.
  void endNotices() {
    JWStatusBarWindow::hide();
    advance(kittest::kNoticeRunsOut);
  }

  // Waits until the broker has seen `count` calls of `op` and the manager
  // has nothing under way but the replies the broker holds back.
  bool settle(Op op, size_t count) {
    return waitFor([&] { return ipo_.callCount(op) >= count && client_->requestsUnderWay() <= ipo_.heldCount(); });
  }
  bool settle() {
    return waitFor([&] { return client_->requestsUnderWay() <= ipo_.heldCount(); });
  }
  // Asks for the list and waits for its reply.
  void loadList() {
    const size_t before = ipo_.callCount(Op::kList);
    manager_->requestIpoStockList();
    ASSERT_TRUE(settle(Op::kList, before + 1));
  }
  std::shared_ptr<JWIPOStock> listed(const std::string& code) {
    return JWIPOData::sharedInstance()->retrieveIPOStockWithCode(code);
  }
  JWIPOData& store() { return *JWIPOData::sharedInstance(); }
  // The codes of the issues open for subscription, in the store's order.
  std::vector<std::string> codes() {
    std::vector<std::string> out;
    for (const auto& s : store().enableSubscribeStocks()) out.push_back(s->code());
    return out;
  }
  // Asks for the first page of records and waits for its reply.
  void loadRecords() {
    const size_t before = ipo_.callCount(Op::kRecords);
    manager_->requestSubscribedListWithPage(1);
    ASSERT_TRUE(settle(Op::kRecords, before + 1));
  }
  void logout() { platform::NotificationCenter::defaultCenter().post(kJQNotifyServiceLogoutResponsed); }

  // The status-bar notices shown and waiting, oldest first.
  static std::vector<std::string> notices() {
    std::vector<std::string> out;
    const auto& overlay = JWStatusBarWindow::sharedOverlay();
    for (int i = 0; i < 2; ++i) {
      if (overlay->messageLabel(i)->tag() == 1) out.push_back(overlay->messageLabel(i)->text());
    }
    const auto& waiting = overlay->waitingMessages();
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) out.push_back(it->message());
    return out;
  }

  devbroker::HttpServer http_;
  devbroker::IpoService ipo_{http_};
  JWIPONetworkClient::Session session_{42, "ab+/cd=="};
  std::shared_ptr<JWIPONetworkClient> client_;
  std::shared_ptr<JWIPOManager> manager_;
  int listPosts_ = 0;
  int recordPosts_ = 0;

 private:
  std::vector<platform::ObserverToken> tokens_;
};

}  // namespace ipotest
