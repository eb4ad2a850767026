#include "devbroker/IpoService.h"

#include "platform/HttpClient.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <thread>

namespace {

using devbroker::IpoService;
using Op = IpoService::Operation;

class IpoServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed time keeps anything the service derives from the clock the same on every run.
    ipo.setClock([] { return int64_t{1'750'000'000}; });
    ASSERT_TRUE(http.start());
  }
  void TearDown() override {
    // A test may end with a reply still held, so it is let go before the server is asked to stop.
    ipo.releaseHeld();
    http.stop();
  }

  // The user pairs of user 7 followed by `pairs`.
  static std::string query(const std::string& pairs, uint64_t user = 7) {
    // The session key decodes to k+/=, characters that would be misread if sent bare. The result
    // ends in &, so further pairs can follow directly.
    return "?user_id=" + std::to_string(user) + "&web_session_key=k%2B%2F%3D&" + pairs;
  }
  // The pairs travel in the query even for POST, whose body stays empty. A refusal by the service
  // still comes with a successful HTTP status and is told by `result`. Text that is not JSON gives
  // a discarded value here instead of an exception from parse.
  nlohmann::json call(const char* method, const std::string& path, const std::string& pairs, uint64_t user = 7) {
    platform::HttpClient::Request request;
    request.method = std::string(method) == "POST" ? platform::HttpClient::Method::kPost
                                                   : platform::HttpClient::Method::kGet;
    request.url = http.url(path + query(pairs, user));
    const auto r = platform::HttpClient::perform(request, {});
    EXPECT_TRUE(r.ok()) << r.status << " " << r.error;
    return nlohmann::json::parse(r.body, nullptr, false);
  }
  nlohmann::json list(uint64_t user = 7) { return call("GET", IpoService::kListPath, "", user); }
  nlohmann::json records(uint64_t user = 7, int page = 1) {
    return call("GET", IpoService::kRecordsPath, "page=" + std::to_string(page) + "&", user);
  }
  // Posts to the same path that list() reads with GET. The name goes into the URL untouched, so it
  // must already be percent-encoded.
  nlohmann::json subscribe(const std::string& code, const std::string& encodedName, uint64_t quantity,
                           uint64_t price) {
    return call("POST", IpoService::kListPath,
                "stock_code=" + code + "&stock_name=" + encodedName + "&stock_num=" + std::to_string(quantity) +
                    "&stock_price=" + std::to_string(price) + "&");
  }

  devbroker::HttpServer http;
  // Declared after `http` because it is built on that server; members are destroyed in reverse
  // order, so the service goes first.
  IpoService ipo{http};
};

TEST_F(IpoServiceTest, TheDefaultIssuesCoverTheCasesTheClientMustShow) {
  const auto reply = list();
  ASSERT_EQ(reply["result"], 0);
  const auto& all = reply["stock_all"];
  ASSERT_TRUE(all.is_object());
  ASSERT_EQ(all.size(), 4u);
  EXPECT_FALSE(all["09999"].contains("currency")) << "one issue names no currency";
  EXPECT_EQ(all["02618"]["currency"], "港币");
  // The & in this name would split a query pair if a client failed to escape it.
  EXPECT_EQ(all["02160"]["stock_name"], "康&健医疗-B");
  const auto& large = all["06618"]["price_list"];
  // The keys are share counts written as text, the values the amounts due. The one for 1226800
  // shares is beyond 32 bits, so amounts need 64.
  EXPECT_EQ(large["400"], 16384030u);
  EXPECT_EQ(large["3200"], 134219000u);
  EXPECT_EQ(large["1226800"], 50250012500u);
  EXPECT_TRUE(large.contains("10000000"));
  for (const auto& [code, issue] : all.items()) {
    EXPECT_EQ(issue["stock_code"], code);
    const std::string lot = std::to_string(issue["lot_size"].get<uint64_t>());
    // The lot size is a number in the reply but has to become text to serve as a key of
    // price_list.
    EXPECT_EQ(issue["admission"], issue["price_list"][lot]) << code << ": one lot's amount";
    // Every prospectus URL is a page this server serves, naming the issue.
    const std::string url = issue["prospectus"];
    EXPECT_EQ(url, ipo.prospectusURL(code));
    const auto page = platform::HttpClient::get(url);
    ASSERT_TRUE(page.ok()) << url;
    EXPECT_NE(page.body.find(code), std::string::npos);
  }
  // A code that no issue has gets no page.
  EXPECT_FALSE(platform::HttpClient::get(http.url("/ipo/prospectus/99999.html")).ok());
}

TEST_F(IpoServiceTest, ANewUserSeesASmallHistoryWithOneSubscriptionStillOpen) {
  const auto r = records();
  ASSERT_EQ(r["result"], 0);
  ASSERT_TRUE(r.contains("page_box"));
  const auto& orders = r["order_list"];
  ASSERT_EQ(orders.size(), 3u);
  // Newest first: under way (its subscription still open), allotted, withdrawn.
  EXPECT_EQ(orders[0]["stock_code"], "02160");
  EXPECT_EQ(orders[0]["state"], IpoService::kSubmitted);
  EXPECT_EQ(orders[1]["state"], 1000);
  EXPECT_EQ(orders[2]["state"], IpoService::kWithdrawn);
  EXPECT_EQ(orders[2]["user_order_state"], IpoService::kWithdrawn);
  EXPECT_EQ(orders[2]["state_s"], "已撤回");
  // The open subscription from the history also shows on its issue, while an issue the user has
  // not subscribed to reports -1.
  EXPECT_EQ(list()["stock_all"]["02160"]["state"], IpoService::kSubmitted);
  EXPECT_EQ(list()["stock_all"]["02618"]["state"], -1);

  // User 7 already has a history by now, so the switch is tried with user 8, who has made no call
  // yet.
  ipo.setSeedHistory(false);
  EXPECT_EQ(records(8)["order_list"].size(), 0u);
}

TEST_F(IpoServiceTest, SubscribeModifyWithdrawAndDelete) {
  // 京东物流, percent-encoded as a client sends it.
  const std::string name = "%E4%BA%AC%E4%B8%9C%E7%89%A9%E6%B5%81";
  struct Refusal {
    std::string code, name;
    uint64_t quantity, price;
    int result;
  };
  // Each refusal changes one field of an order that would pass: the code, the name (cut to its
  // first character), the quantity or the price. None may leave a subscription behind, or the
  // valid order below would come back as already subscribed.
  for (const Refusal& c : {Refusal{"00001", name, 500, 40360, IpoService::kUnknownIssue},
                           Refusal{"02618", "%E4%BA%AC", 500, 40360, IpoService::kWrongName},
                           Refusal{"02618", name, 700, 40360, IpoService::kQuantityNotOffered},
                           Refusal{"02618", name, 500, 40000, IpoService::kWrongPrice}}) {
    EXPECT_EQ(subscribe(c.code, c.name, c.quantity, c.price)["result"], c.result) << c.code << " " << c.quantity;
  }
  const auto done = subscribe("02618", name, 1000, 40360);
  ASSERT_EQ(done["result"], 0);
  const std::string tid = done["tid"];
  // A second order for the same issue is refused even with another quantity; changing the first
  // goes through kModifyPath.
  EXPECT_EQ(subscribe("02618", name, 500, 40360)["result"], IpoService::kAlreadySubscribed);
  auto issue = list()["stock_all"]["02618"];
  EXPECT_EQ(issue["state"], 0);
  EXPECT_EQ(issue["tid"], tid);
  // buy_count is text in the issue list but a number in the records.
  EXPECT_EQ(issue["buy_count"], "1000");

  EXPECT_EQ(call("POST", IpoService::kModifyPath, "tid=" + tid + "&stock_num=333&")["result"],
            IpoService::kQuantityNotOffered);
  EXPECT_EQ(call("POST", IpoService::kModifyPath, "tid=" + tid + "&stock_num=2000&")["result"], 0);
  EXPECT_EQ(list()["stock_all"]["02618"]["buy_count"], "2000");
  EXPECT_EQ(records()["order_list"][0]["buy_count"], 2000);

  // The order matters: a subscription must be withdrawn before its record can be deleted, and it
  // can be withdrawn only once.
  EXPECT_EQ(call("GET", IpoService::kDeletePath, "tid=" + tid + "&")["result"], IpoService::kNotDeletable);
  EXPECT_EQ(call("GET", IpoService::kCancelPath, "tid=" + tid + "&")["result"], 0);
  EXPECT_EQ(call("GET", IpoService::kCancelPath, "tid=" + tid + "&")["result"], IpoService::kNotWithdrawable);
  // Withdrawing frees the issue again, shown as -1, while the record stays in the history until it
  // is deleted.
  EXPECT_EQ(list()["stock_all"]["02618"]["state"], -1);
  EXPECT_EQ(records()["order_list"][0]["state_s"], "已撤回");
  // The count includes the seeded history, so the test looks at the difference and not at a fixed
  // number.
  const size_t before = ipo.recordCount(7);
  EXPECT_EQ(call("GET", IpoService::kDeletePath, "tid=" + tid + "&")["result"], 0);
  EXPECT_EQ(ipo.recordCount(7), before - 1);
  EXPECT_EQ(call("GET", IpoService::kCancelPath, "tid=IPO9&")["result"], IpoService::kUnknownTrade);
}

TEST_F(IpoServiceTest, CallsWithoutAUserAreRefused) {
  // User number 0 counts as not logged in, even with a session key.
  EXPECT_EQ(list(0)["result"], IpoService::kNotLoggedIn);
  // Built by hand because query() always adds the session key.
  const auto r = platform::HttpClient::get(http.url(std::string(IpoService::kListPath) + "?user_id=7&"));
  EXPECT_EQ(nlohmann::json::parse(r.body)["result"], IpoService::kNotLoggedIn) << "no session key";
}

TEST_F(IpoServiceTest, ScriptedFailuresThenNormalReplies) {
  struct Case {
    IpoService::Fault fault;
    long status;
    const char* body;
  };
  for (const Case& c : {Case{IpoService::Fault::kResultCode, 200, R"({"result":5})"},
                        Case{IpoService::Fault::kServerError, 503, ""},
                        Case{IpoService::Fault::kNotJson, 200, "<html>busy</html>"},
                        Case{IpoService::Fault::kStockAllNotObject, 200, R"({"result":0,"stock_all":[]})"}}) {
    // The last argument is the code that the kResultCode case returns as {"result":5}; the other
    // faults have bodies without it.
    ipo.failNext(Op::kList, 1, c.fault, 5);
    // Bypasses call(), which would report the 503 as a test failure.
    const auto r = platform::HttpClient::get(http.url(std::string(IpoService::kListPath) + query("")));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(list()["stock_all"].size(), 4u) << "only the next call fails";
  }
  // Four cases with two calls each, one failing and one normal: scripted failures are counted as
  // well.
  EXPECT_EQ(ipo.callCount(Op::kList), 8u);
}

TEST_F(IpoServiceTest, AHeldReplyGoesOutAsItStoodWhenTheCallCame) {
  ipo.holdNext(Op::kList, 1);
  nlohmann::json held;
  // The call blocks until its reply is released, so it needs its own thread. `held` is written
  // there and read only after join().
  std::thread caller([&] { held = list(); });
  // Without this wait the issues could change before the first call arrived, and it would then
  // list three as well.
  ASSERT_TRUE(ipo.waitForHeld(1, std::chrono::seconds(5)));
  auto issues = ipo.issues();
  issues.pop_back();
  ipo.setIssues(issues);
  // This call sees three issues while the held one still delivers four, so a held reply is
  // composed on arrival and not on release.
  EXPECT_EQ(list()["stock_all"].size(), 3u) << "later calls are not held";
  ipo.releaseHeld();
  EXPECT_EQ(ipo.heldCount(), 0u) << "released replies stop counting at once";
  caller.join();
  EXPECT_EQ(held["stock_all"].size(), 4u);
  EXPECT_EQ(ipo.heldCount(), 0u);
}

}  // namespace

namespace {

// The Hong Kong account's side as the IPO service sees it.
class RecordingFunds : public devbroker::IpoFunds {
 public:
  std::optional<int64_t> ipoAvailable(uint64_t) override { return available; }
  // Each call replaces the user's whole list, so a lookup sees only the latest settlement and
  // nothing adds up across calls.
  void settleIpo(uint64_t userID, const std::vector<devbroker::IpoSettlement>& subscriptions) override {
    settled[userID] = subscriptions;
  }
  // The pointer leads into the stored list and is good only until the next settlement for that
  // user, so tests look it up again after each step. An unknown trade gives nullptr.
  const devbroker::IpoSettlement* of(uint64_t userID, const std::string& tid) {
    for (const auto& s : settled[userID])
      if (s.tradeID == tid) return &s;
    return nullptr;
  }
  // Amounts are in thousandths of a dollar, so this is 100,000 HKD.
  int64_t available = 100'000'000;
  std::map<uint64_t, std::vector<devbroker::IpoSettlement>> settled;
};

class IpoMoneyTest : public IpoServiceTest {
 protected:
  void SetUp() override {
    // The base SetUp must come first: it installs its fixed clock, which the next line replaces.
    IpoServiceTest::SetUp();
    // Reads the member on every call, so a test moves the service's time just by assigning to
    // `clock`.
    ipo.setClock([this] { return clock; });
    // The issues are made anew from this clock, so that their days fit around it.
    ipo.setIssues(IpoService::defaultIssues(clock));
    ipo.setFunds(&funds);
  }
  int64_t clock = 1'797'379'200;  // Wednesday 16 December 2026, 08:00 in Hong Kong
  RecordingFunds funds;
};

TEST_F(IpoMoneyTest, ASubscriptionFreezesThenPaysIsRefundedWhatIsNotAllottedAndDeliversOnTheListingDay) {
  const std::string name = "%E4%BA%AC%E4%B8%9C%E7%89%A9%E6%B5%81";
  funds.available = 10'000'000;  // 10,000 HKD free: 1,000 shares (about 40,767 HKD) are too many
  EXPECT_EQ(subscribe("02618", name, 1000, 40360)["result"], IpoService::kInsufficientFunds);
  funds.available = 100'000'000;
  const auto made = subscribe("02618", name, 1000, 40360);
  ASSERT_EQ(made["result"], 0);
  const std::string tid = made["tid"];
  const auto issue = ipo.issues().front();
  ASSERT_EQ(issue.code, "02618");
  // Entry 0 is the amount for one lot and entry 1 the one for 1,000 shares.
  const uint64_t amount = issue.priceList[1].second;  // 1,000 shares
  ASSERT_TRUE(funds.of(7, tid));
  EXPECT_EQ(funds.of(7, tid)->frozen, static_cast<int64_t>(amount));
  EXPECT_EQ(funds.of(7, tid)->paid, 0);
  // Made today: only its first step, whatever hour it is.
  auto mine = records()["order_list"][0];
  EXPECT_EQ(mine["tid"], tid);
  EXPECT_EQ(mine["state"], IpoService::kSubmitted);
  const std::string made_s = mine["created_s"];
  EXPECT_EQ(made_s, "2026-12-16 08:00");

  // A state of -1 stands for "allotted or not allotted", since the trade number decides which; the
  // money is then checked against whichever came out.
  struct Step {
    int64_t at;
    int state;
    bool frozen, paid, delivered;
  };
  // Through the issue's days; allotted or not, by the trade number.
  const auto record = [&] { return records()["order_list"][0]; };
  // The first two steps lie one second apart, on either side of endTime: before it the amount is
  // only frozen, from it on the amount is paid and nothing stays frozen.
  for (const Step& s :
       {Step{issue.endTime - 1, IpoService::kSubmitted, true, false, false},
        Step{issue.endTime, IpoService::kPaid, false, true, false},
        Step{issue.publishTime - 86400, IpoService::kAwaitingResults, false, true, false},
        Step{issue.publishTime, -1, false, true, false}, Step{issue.boardTime, -1, false, true, true}}) {
    // The clock is set before advance(), which lets the service act on the new time.
    clock = s.at;
    ipo.advance();
    const auto r = record();
    const auto* money = funds.of(7, tid);
    ASSERT_TRUE(money);
    const bool allotted = r["state"] == IpoService::kAllotted;
    if (s.state >= 0)
      EXPECT_EQ(r["state"], s.state) << s.at;
    else
      EXPECT_TRUE(allotted || r["state"] == IpoService::kNotAllotted) << r.dump();
    EXPECT_EQ(money->frozen != 0, s.frozen) << s.at;
    if (s.state >= 0)
      EXPECT_EQ(money->paid, s.paid ? static_cast<int64_t>(amount) : 0) << s.at;
    else
      EXPECT_EQ(money->paid, allotted ? static_cast<int64_t>(issue.priceList[0].second) : 0) << "one lot kept";
    // Shares arrive only in the last step, at boardTime, and only if allotted; until then the
    // count stays 0.
    EXPECT_EQ(money->delivered, s.delivered && allotted ? issue.lotSize : 0u) << s.at;
    EXPECT_EQ(r["created_s"], made_s) << "kept as made";
  }
}

TEST_F(IpoMoneyTest, AChangeNeedsTheCashOfItsNewAmountLessWhatItHeld) {
  const std::string name = "%E4%BA%AC%E4%B8%9C%E7%89%A9%E6%B5%81";
  const auto made = subscribe("02618", name, 1000, 40360);
  ASSERT_EQ(made["result"], 0);
  const std::string tid = made["tid"];
  const auto held = funds.of(7, tid)->frozen;
  // One dollar of free cash is enough to go down to 500 shares, because the old hold counts toward
  // the new amount. Going up to 20,000 shares needs far more than that hold, and the refused
  // change leaves the subscription there to be withdrawn.
  funds.available = 1000;  // what 1,000 shares held is freed by the change
  EXPECT_EQ(call("POST", IpoService::kModifyPath, "tid=" + tid + "&stock_num=500&")["result"], 0);
  EXPECT_LT(funds.of(7, tid)->frozen, held);
  EXPECT_EQ(call("POST", IpoService::kModifyPath, "tid=" + tid + "&stock_num=20000&")["result"],
            IpoService::kInsufficientFunds);
  EXPECT_EQ(call("GET", IpoService::kCancelPath, "tid=" + tid + "&")["result"], 0);
  EXPECT_EQ(funds.of(7, tid)->frozen, 0) << "a withdrawal frees it all";
}

TEST_F(IpoMoneyTest, RecordsOutliveARestartAsTheyWereMade) {
  const auto folder = testsupport::freshFolder("ipo-state");
  auto store = devbroker::BrokerStateStore::open(folder / "state.db", false);
  ASSERT_TRUE(store);
  // Attached before the first records() call, so the history made by that call reaches the store.
  ipo.useStateStore(store.get());
  const auto before = records();
  ASSERT_EQ(before["order_list"].size(), 3u);
  // With the clock moved, a history made afresh would carry other times than a loaded one, which
  // the created_s comparison would show.
  clock += 3 * 86400;  // a later start, days on
  // A second server and service share the store with the first pair, which is still running, and
  // so play the part of the restarted process.
  devbroker::HttpServer http2;
  IpoService again{http2};
  again.setClock([this] { return clock; });
  again.useStateStore(store.get());
  ASSERT_TRUE(http2.start());
  // Built by hand because call() always goes to the fixture's own server.
  platform::HttpClient::Request request;
  request.url = http2.url(std::string(IpoService::kRecordsPath) + query("page=1&"));
  const auto after = nlohmann::json::parse(platform::HttpClient::perform(request, {}).body, nullptr, false);
  // Still three, so the second service did not add a new history to the stored one.
  ASSERT_EQ(after["order_list"].size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(after["order_list"][i]["tid"], before["order_list"][i]["tid"]);
    EXPECT_EQ(after["order_list"][i]["created_s"], before["order_list"][i]["created_s"]);
  }
  // TearDown stops only the fixture's server, so this one is stopped here.
  http2.stop();
}

}  // namespace
