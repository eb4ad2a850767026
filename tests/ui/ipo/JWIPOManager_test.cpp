// The IPO manager against the broker: the list and its retries, the
// activation rule, subscription, modification, withdrawal, records and
// deletion with their notices, and what a logout or a newer request makes
// of replies still to come.

#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "tests/ui/ipo/IpoTestSupport.h"

namespace {

using devbroker::IpoService;
using ipotest::Op;
using ::testing::Contains;
using ::testing::Not;

class IpoManagerTest : public ipotest::IpoTest {
 protected:
  // The reference points into the records object the store holds at this moment. A successful load
  // puts a new object in its place, so call this again after each load and do not keep the
  // reference.
  const JWUserIposData::Orders& records() { return store().userData()->subscribeOrders(); }
  // Moves the manual clock on by `seconds`, in steps of a tenth.
  void wait(double seconds) { advance(seconds, 0.1); }
};

TEST_F(IpoManagerTest, TheListFillsTheStoreInTheServersOrder) {
  loadList();
  // The codes are not in ascending order, so a list sorted on the way would fail here.
  EXPECT_EQ(codes(), (std::vector<std::string>{"02618", "09999", "06618", "02160"}));
  EXPECT_TRUE(store().shouldShowTips());
  EXPECT_EQ(listPosts_, 1);
  EXPECT_EQ(listed("02160")->stockState(), 0) << "the new user's subscription, its issue still open";
  EXPECT_EQ(listed("09999")->currency(), "港币");
  // The key is a quantity and the value its amount. 50,250,012,500 is beyond 32 bits, so the
  // amount must stay 64 bits wide from the reply to the model.
  EXPECT_EQ(listed("06618")->priceListDic().at("1226800"), 50250012500u);

  loadList();
  // The flag falls because the set of issues is unchanged, yet the list is still posted a second
  // time.
  EXPECT_FALSE(store().shouldShowTips()) << "the same issues again";
  EXPECT_EQ(listPosts_, 2);
  EXPECT_EQ(manager_->ipoStockListRequestTimes(), 0);
}

TEST_F(IpoManagerTest, AFirstRequestAndTenRetriesTenSecondsApart) {
  // Far more failures are lined up than will be used, so that the retries end by the manager's own
  // limit and not because the broker recovers.
  ipo_.failNext(Op::kList, 100, IpoService::Fault::kResultCode, 5);
  loadList();
  // Here n is the number of requests the broker has had by the end of a pass. For n = 2 one
  // failure has been counted; at 9.9 s there is still one call, and the last tenth brings the
  // second. The loop ends at 11, the first request and ten retries.
  for (size_t n = 2; n <= 11; ++n) {
    EXPECT_EQ(manager_->ipoStockListRequestTimes(), int(n - 1));
    ASSERT_TRUE(manager_->retryPending()) << "after failure " << n - 1;
    wait(9.9);
    pump();
    EXPECT_EQ(ipo_.callCount(Op::kList), n - 1) << "not before 10 s";
    wait(0.1);
    ASSERT_TRUE(settle(Op::kList, n)) << "retry " << n - 1;
  }
  // The count is of failures, the first request's included, so it reads 11 after ten retries.
  EXPECT_EQ(manager_->ipoStockListRequestTimes(), 11);
  EXPECT_FALSE(manager_->retryPending()) << "the eleventh failure is not retried";
  wait(60);
  EXPECT_EQ(ipo_.callCount(Op::kList), 11u);
  EXPECT_TRUE(store().enableSubscribeStocks().empty());
  EXPECT_EQ(listPosts_, 0);

  // A good reply resets the count, and the next failure is retried again.
  ipo_.failNext(Op::kList, 0);
  loadList();
  EXPECT_EQ(manager_->ipoStockListRequestTimes(), 0);
  EXPECT_EQ(codes().size(), 4u);
  ipo_.failNext(Op::kList, 1, IpoService::Fault::kServerError);
  loadList();
  EXPECT_TRUE(manager_->retryPending());
  wait(10);
  // Eleven calls came from the loop, the twelfth was the good reply and the thirteenth the new
  // failure, which makes this retry the fourteenth.
  ASSERT_TRUE(settle(Op::kList, 14));
  EXPECT_EQ(manager_->ipoStockListRequestTimes(), 0);
  EXPECT_FALSE(manager_->retryPending());
}

TEST_F(IpoManagerTest, EveryKindOfListFailureIsRetriedAndChangesNothing) {
  loadList();
  for (auto fault : {IpoService::Fault::kResultCode, IpoService::Fault::kServerError, IpoService::Fault::kNotJson}) {
    // Copied anew in each pass, because the good retry that ends a pass replaces the issues. The
    // comparison is of pointers, so a list rebuilt with equal contents would fail it.
    const auto before = store().enableSubscribeStocks();
    ipo_.failNext(Op::kList, 1, fault, 7);
    loadList();
    EXPECT_EQ(store().enableSubscribeStocks(), before);
    EXPECT_EQ(manager_->ipoStockListRequestTimes(), 1);
    EXPECT_TRUE(manager_->retryPending());
    wait(10);
    ASSERT_TRUE(settle());
    EXPECT_EQ(manager_->ipoStockListRequestTimes(), 0);
  }
}

TEST_F(IpoManagerTest, AListWithoutAnObjectOfIssuesResetsTheCountAndChangesNothing) {
  loadList();
  const auto before = store().enableSubscribeStocks();
  // The first load raised the flag. It is lowered here so that the odd reply would be caught
  // raising it.
  store().setShouldShowTips(false);
  // One failure first brings the count to 1, without which a reset to 0 could not be seen.
  ipo_.failNext(Op::kList, 1, IpoService::Fault::kResultCode, 5);
  loadList();
  ASSERT_EQ(manager_->ipoStockListRequestTimes(), 1);
  ipo_.failNext(Op::kList, 1, IpoService::Fault::kStockAllNotObject);
  const int posts = listPosts_;
  loadList();
  EXPECT_EQ(manager_->ipoStockListRequestTimes(), 0);
  EXPECT_EQ(store().enableSubscribeStocks(), before);
  EXPECT_FALSE(store().shouldShowTips());
  EXPECT_EQ(listPosts_, posts);
}

TEST_F(IpoManagerTest, ActivationFetchesOnlyMoreThanFourHoursAfterLaunch) {
  struct Case {
    uint64_t launch, active;
    bool fetch;
  };
  // The limit is 14,400 s and must be exceeded: 15400 - 1000 is exactly that and does not fetch,
  // 15401 does. An activation before the launch does fetch, in line with an unsigned difference,
  // where 999 - 1000 wraps round to 2^64 - 1.
  for (const Case& c : {Case{1000, 1000, false}, Case{1000, 15400, false}, Case{1000, 15401, true},
                        Case{1000, 999, true}, Case{0, 0, false}}) {
    EXPECT_EQ(JWIPOManager::shouldFetchOnActivation(c.launch, c.active), c.fetch) << c.launch << " " << c.active;
  }

  // Through an observed application object, as the application delegate is.
  class Application : public platform::Observable {
   public:
    uint64_t launch = 1'700'000'000;
    uint64_t active = 1'700'000'000;
    // The change is announced under this name, so it must stay the one the manager observes.
    void becomeActive(uint64_t at) { setValue(active, at, "becomeActiveTimeInterval"); }
  } app;
  manager_->observeApplicationTimes(app, [&] { return app.launch; }, [&] { return app.active; });
  pump();
  EXPECT_EQ(ipo_.callCount(Op::kList), 0u) << "the value at once: just launched";
  app.becomeActive(app.launch + 14400);
  pump();
  EXPECT_EQ(ipo_.callCount(Op::kList), 0u);
  app.becomeActive(app.launch + 14401);
  ASSERT_TRUE(settle(Op::kList, 1));
  // The time is measured from the launch and not from the last fetch. This activation comes only
  // 5,599 s after the one before and still fetches.
  app.becomeActive(app.launch + 20000);
  ASSERT_TRUE(settle(Op::kList, 2));
}

TEST_F(IpoManagerTest, SubscribingSucceedsOrFailsWithItsNotice) {
  // Without the seeded history the user has no subscriptions of the broker's making, so 02618
  // starts out open to subscribe.
  ipo_.setSeedHistory(false);
  loadList();
  auto logistics = listed("02618");
  // The quantity travels on the issue itself; subscribeIPOStock takes no argument for it.
  logistics->setLocalSubscribeQuant("1000");
  const size_t lists = ipo_.callCount(Op::kList);
  manager_->subscribeIPOStock(logistics);
  ASSERT_TRUE(settle(Op::kSubscribe, 1));
  // This is the object from before the new list, so the success is written into it directly and
  // does not wait for the list to come back.
  EXPECT_EQ(logistics->orderQuant(), "1000");
  EXPECT_EQ(logistics->stockState(), 0);
  EXPECT_THAT(notices(), Contains("认购申请成功"));
  ASSERT_TRUE(settle(Op::kList, lists + 1)) << "the list is asked for again";
  // Looked up again, because the trade ID given by the broker arrives with the new list, in a new
  // object.
  EXPECT_EQ(listed("02618")->tidStr().substr(0, 3), "IPO");
  EXPECT_GE(listPosts_, 2);

  // A quantity the issue does not offer: refused, nothing changes.
  JWStatusBarWindow::hide();
  auto games = listed("09999");
  games->setLocalSubscribeQuant("150");
  manager_->subscribeIPOStock(games);
  ASSERT_TRUE(settle(Op::kSubscribe, 2));
  EXPECT_EQ(games->stockState(), -1);
  EXPECT_EQ(games->orderQuant(), "");
  EXPECT_THAT(notices(), Contains("认购申请失败"));
  // A refusal does not ask for the list again, so the count stays where the success left it.
  EXPECT_EQ(ipo_.callCount(Op::kList), lists + 1);
}

TEST_F(IpoManagerTest, ModifyingSucceedsOrFailsWithItsNotice) {
  ipo_.setSeedHistory(false);
  // Placed directly with the broker before the list is loaded, so the issue arrives already
  // subscribed and open to modification.
  ASSERT_TRUE(ipo_.subscribe(42, "02618", 500));
  loadList();
  auto logistics = listed("02618");
  ASSERT_TRUE(logistics->editable());
  manager_->editSubscribeWithStock(logistics, "3000");
  ASSERT_TRUE(settle(Op::kModify, 1));
  EXPECT_EQ(logistics->orderQuant(), "3000");
  EXPECT_THAT(notices(), Contains("更改认购成功"));
  ASSERT_TRUE(settle(Op::kList, 2));
  EXPECT_EQ(listed("02618")->orderQuant(), "3000") << "as the server has it now";

  JWStatusBarWindow::hide();
  ipo_.failNext(Op::kModify, 1, IpoService::Fault::kServerError);
  // Taken from the reloaded list. The pointer used above belongs to the list that has been
  // replaced.
  auto now = listed("02618");
  manager_->editSubscribeWithStock(now, "500");
  ASSERT_TRUE(settle(Op::kModify, 2));
  EXPECT_EQ(now->orderQuant(), "3000");
  EXPECT_THAT(notices(), Contains("更改认购失败"));
}

TEST_F(IpoManagerTest, WithdrawingAnIssuesSubscription) {
  ipo_.setSeedHistory(false);
  const auto tid = ipo_.subscribe(42, "02618", 500);
  ASSERT_TRUE(tid);
  loadList();
  auto logistics = listed("02618");
  // The failure comes first because it leaves the subscription in place for the withdrawal that
  // succeeds.
  ipo_.failNext(Op::kCancel, 1, IpoService::Fault::kResultCode, 9);
  manager_->cancelSubscribeWithStock(logistics, *tid);
  ASSERT_TRUE(settle(Op::kCancel, 1));
  EXPECT_EQ(logistics->stockState(), 0) << "a failure changes nothing";
  EXPECT_THAT(notices(), Contains("撤回认购失败"));

  JWStatusBarWindow::hide();
  const int posts = listPosts_;
  manager_->cancelSubscribeWithStock(logistics, *tid);
  ASSERT_TRUE(settle(Op::kCancel, 2));
  EXPECT_EQ(logistics->stockState(), -1);
  EXPECT_EQ(logistics->orderQuant(), "");
  EXPECT_THAT(notices(), Contains("撤回认购成功"));
  ASSERT_TRUE(settle(Op::kList, 2));
  EXPECT_EQ(listPosts_, posts + 2) << "the change, then the new list";
  // Withdrawing through an issue leaves the records alone, whereas withdrawing through a record,
  // in the next test, asks for both again.
  EXPECT_EQ(ipo_.callCount(Op::kRecords), 0u);
}

TEST_F(IpoManagerTest, WithdrawingARecordMarksItAndItsIssue) {
  ipo_.setSeedHistory(false);
  ASSERT_TRUE(ipo_.subscribe(42, "02618", 500));
  // Subscribed second, so this record is the newer one and comes first in the list.
  ASSERT_TRUE(ipo_.subscribe(42, "09999", 100));
  loadList();
  loadRecords();
  ASSERT_EQ(records().size(), 2u);
  auto games = records()[0];  // newest first
  ASSERT_EQ(games->stockCodeStr(), "09999");
  ASSERT_TRUE(games->cancelable());
  // The issue is no longer listed: only the record changes.
  auto remaining = store().enableSubscribeStocks();
  std::erase_if(remaining, [](const auto& s) { return s->code() == "09999"; });
  store().setEnableSubscribeStocks(remaining);
  manager_->cancelSubscribeWithStock(games, games->tidStr());
  // Waits for the record itself to change, since the requests that follow the withdrawal have
  // waits of their own below.
  ASSERT_TRUE(waitFor([&] { return games->removeable(); }));
  EXPECT_EQ(games->stateStr(), "已撤回");
  // One post for the load and one for the withdrawal.
  EXPECT_EQ(recordPosts_, 2);
  ASSERT_TRUE(settle(Op::kRecords, 2));
  ASSERT_TRUE(settle(Op::kList, 2));
  EXPECT_EQ(records()[0]->state(), JWIPOOrder::kWithdrawnState) << "page 1 asked for again";

  // A listed issue is marked too.
  auto logistics = records()[1];
  // Both objects are fetched after the reloads above, so they are the ones the store holds when
  // the withdrawal looks for the issue.
  auto listedLogistics = listed("02618");
  ASSERT_EQ(listedLogistics->stockState(), 0);
  manager_->cancelSubscribeWithStock(logistics, logistics->tidStr());
  ASSERT_TRUE(waitFor([&] { return listedLogistics->stockState() == -1; }));
  EXPECT_EQ(logistics->userOrderState(), 2000u);
  EXPECT_THAT(notices(), Contains("撤回认购成功"));
  ASSERT_TRUE(settle());
}

TEST_F(IpoManagerTest, RecordsReplaceTheStoresWholeAndAFailureKeepsThem) {
  loadRecords();
  ASSERT_EQ(records().size(), 3u);
  // The session key holds characters with a meaning of their own in a query, so they must go out
  // escaped: %2B, %2F and %3D stand for +, / and =. An unescaped + would commonly be read as a
  // space.
  EXPECT_EQ(http_.received().back().rawQuery, "user_id=42&web_session_key=ab%2B%2Fcd%3D%3D&page=1&");
  EXPECT_EQ(recordPosts_, 1);
  // Holding the pointer keeps the old object alive, so a new one cannot land at the same address
  // and pass for it below.
  const auto shown = store().userData();

  // Page 0 is sent as page 1, the lowest the manager asks for.
  manager_->requestSubscribedListWithPage(0);
  ASSERT_TRUE(settle(Op::kRecords, 2));
  EXPECT_EQ(http_.received().back().queryPairs.back(), (std::pair<std::string, std::string>{"page", "1"}));
  EXPECT_NE(store().userData(), shown) << "a fresh records object";

  const auto kept = store().userData();
  for (auto fault : {IpoService::Fault::kResultCode, IpoService::Fault::kServerError}) {
    ipo_.failNext(Op::kRecords, 1, fault);
    JWStatusBarWindow::hide();
    manager_->requestSubscribedListWithPage(1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(store().userData(), kept);
    EXPECT_TRUE(notices().empty()) << "no notice for records";
  }
  // The two are those of the successful loads; the failures posted nothing.
  EXPECT_EQ(recordPosts_, 2);
}

TEST_F(IpoManagerTest, DeletingARecord) {
  loadRecords();
  auto withdrawn = records().back();
  ASSERT_TRUE(withdrawn->removeable());
  // The record is gone from the store by the time the screens hear of it.
  size_t seen = 99;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifySubscribeHistoryUpdateSuccess, nullptr, [&](const platform::Notification&) { seen = records().size(); });
  ipo_.failNext(Op::kDelete, 1, IpoService::Fault::kResultCode, 3);
  manager_->deleteSubscribeHistoryWithOrder(withdrawn, withdrawn->tidStr());
  ASSERT_TRUE(settle(Op::kDelete, 1));
  EXPECT_EQ(records().size(), 3u);
  EXPECT_EQ(seen, 99u);
  EXPECT_THAT(notices(), Contains("删除认购记录失败"));

  JWStatusBarWindow::hide();
  manager_->deleteSubscribeHistoryWithOrder(withdrawn, withdrawn->tidStr());
  ASSERT_TRUE(settle(Op::kDelete, 2));
  EXPECT_EQ(records().size(), 2u);
  // A 3 here would mean the screens were told before the record was taken out, and would have
  // drawn it once more.
  EXPECT_EQ(seen, 2u);
  EXPECT_THAT(notices(), Contains("删除认购记录成功"));
  EXPECT_EQ(ipo_.recordCount(42), 2u);
}

TEST_F(IpoManagerTest, AnOlderOverlappingReplyIsIgnored) {
  // The list: the first request's reply comes last and is dropped.
  ipo_.holdNext(Op::kList, 1);
  manager_->requestIpoStockList();
  // The first request must have reached the broker before the second is sent, or the hold could
  // catch the wrong one.
  ASSERT_TRUE(ipo_.waitForHeld(1, std::chrono::seconds(5)));
  auto issues = ipo_.issues();
  // One issue fewer, so the two replies can be told apart by their length, three against four.
  issues.pop_back();
  ipo_.setIssues(issues);
  loadList();
  ASSERT_EQ(codes().size(), 3u);
  ipo_.releaseHeld();
  ASSERT_TRUE(settle());
  EXPECT_EQ(codes().size(), 3u) << "the newer list stands";
  EXPECT_EQ(listPosts_, 1);

  // The records likewise.
  ipo_.holdNext(Op::kRecords, 1);
  manager_->requestSubscribedListWithPage(1);
  ASSERT_TRUE(ipo_.waitForHeld(1, std::chrono::seconds(5)));
  // A fourth record beside the three seeded ones marks the newer reply.
  ASSERT_TRUE(ipo_.subscribe(42, "02618", 500));
  loadRecords();
  ASSERT_EQ(records().size(), 4u);
  const auto newer = store().userData();
  ipo_.releaseHeld();
  ASSERT_TRUE(settle());
  EXPECT_EQ(store().userData(), newer);
  EXPECT_EQ(recordPosts_, 1);

  // An older failure neither counts nor retries.
  ipo_.holdNext(Op::kList, 1);
  // The hold and the failure both fall on the next list request, so the failing reply is the one
  // that arrives late.
  ipo_.failNext(Op::kList, 1, IpoService::Fault::kResultCode, 5);
  manager_->requestIpoStockList();
  ASSERT_TRUE(ipo_.waitForHeld(1, std::chrono::seconds(5)));
  loadList();
  ipo_.releaseHeld();
  ASSERT_TRUE(settle());
  EXPECT_EQ(manager_->ipoStockListRequestTimes(), 0);
  EXPECT_FALSE(manager_->retryPending());
}

TEST_F(IpoManagerTest, NothingFromBeforeALogoutReachesTheNextUser) {
  loadList();
  loadRecords();
  ASSERT_FALSE(records().empty());
  // Replies under way, and a retry waiting.
  ipo_.holdNext(Op::kList, 1);
  ipo_.holdNext(Op::kRecords, 1);
  ipo_.holdNext(Op::kSubscribe, 1);
  manager_->requestIpoStockList();
  manager_->requestSubscribedListWithPage(1);
  auto logistics = listed("02618");
  logistics->setLocalSubscribeQuant("500");
  manager_->subscribeIPOStock(logistics);
  // All three requests have to be at the broker before the logout, otherwise there would be no
  // late replies to test.
  ASSERT_TRUE(ipo_.waitForHeld(3, std::chrono::seconds(5)));

  logout();
  EXPECT_TRUE(store().enableSubscribeStocks().empty());
  EXPECT_TRUE(records().empty()) << "records reset at logout";
  // The client has given the requests up, although the broker still holds their replies.
  EXPECT_EQ(client_->requestsUnderWay(), 0u);
  // Counted after the logout, so that its own posts do not blur the comparison.
  const int lists = listPosts_;
  const int recs = recordPosts_;
  JWStatusBarWindow::hide();
  ipo_.releaseHeld();
  ASSERT_TRUE(waitFor([&] { return ipo_.heldCount() == 0; }));
  wait(1);
  EXPECT_TRUE(store().enableSubscribeStocks().empty());
  EXPECT_TRUE(records().empty());
  // The test still holds this issue, so a late success would show here as state 0 even though the
  // store has let it go.
  EXPECT_EQ(logistics->stockState(), -1);
  EXPECT_EQ(listPosts_, lists);
  EXPECT_EQ(recordPosts_, recs);
  EXPECT_THAT(notices(), Not(Contains("认购申请成功")));
}

TEST_F(IpoManagerTest, ALogoutCancelsAPendingRetry) {
  ipo_.failNext(Op::kList, 1, IpoService::Fault::kServerError);
  loadList();
  ASSERT_TRUE(manager_->retryPending());
  logout();
  EXPECT_FALSE(manager_->retryPending());
  EXPECT_EQ(manager_->ipoStockListRequestTimes(), 0);
  // Three retry intervals, enough for a retry that had survived to show in the count.
  wait(30);
  EXPECT_EQ(ipo_.callCount(Op::kList), 1u);
}

TEST_F(IpoManagerTest, AManagerThatGoesTakesItsRetryAndRepliesWithIt) {
  ipo_.failNext(Op::kList, 1, IpoService::Fault::kServerError);
  loadList();
  ASSERT_TRUE(manager_->retryPending());
  ipo_.holdNext(Op::kRecords, 1);
  manager_->requestSubscribedListWithPage(1);
  ASSERT_TRUE(ipo_.waitForHeld(1, std::chrono::seconds(5)));
  // The manager goes with a retry waiting and a reply held, so both would have to reach an object
  // that no longer exists.
  manager_.reset();
  ipo_.releaseHeld();
  ASSERT_TRUE(waitFor([&] { return ipo_.heldCount() == 0; }));
  wait(30);
  EXPECT_EQ(ipo_.callCount(Op::kList), 1u);
  EXPECT_TRUE(records().empty());
}

TEST_F(IpoManagerTest, ANoticeNeedsAText) {
  // A missing text and an empty one are treated alike, whichever outcome is given.
  JWIPOManager::showTipsMessage(std::nullopt, true);
  JWIPOManager::showTipsMessage(std::string(), false);
  EXPECT_TRUE(notices().empty());
  // The caller passes only the action; the flag adds the ending, 失败 for false and 成功 for true.
  JWIPOManager::showTipsMessage("认购申请", false);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0], "认购申请失败");
}

}  // namespace
