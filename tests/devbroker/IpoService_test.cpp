#include "devbroker/IpoService.h"

#include "platform/HttpClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <thread>

namespace {

using devbroker::IpoService;
using Op = IpoService::Operation;

class IpoServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ipo.setClock([] { return int64_t{1'750'000'000}; });
    ASSERT_TRUE(http.start());
  }
  void TearDown() override {
    ipo.releaseHeld();
    http.stop();
  }

  // The user pairs of user 7 followed by `pairs`.
  static std::string query(const std::string& pairs, uint64_t user = 7) {
    return "?user_id=" + std::to_string(user) + "&web_session_key=k%2B%2F%3D&" + pairs;
  }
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
  nlohmann::json subscribe(const std::string& code, const std::string& encodedName, uint64_t quantity,
                           uint64_t price) {
    return call("POST", IpoService::kListPath,
                "stock_code=" + code + "&stock_name=" + encodedName + "&stock_num=" + std::to_string(quantity) +
                    "&stock_price=" + std::to_string(price) + "&");
  }

  devbroker::HttpServer http;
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
  EXPECT_EQ(all["02160"]["stock_name"], "康&健医疗-B");
  const auto& large = all["06618"]["price_list"];
  EXPECT_EQ(large["400"], 16384030u);
  EXPECT_EQ(large["3200"], 134219000u);
  EXPECT_EQ(large["1226800"], 50250012500u);
  EXPECT_TRUE(large.contains("10000000"));
  for (const auto& [code, issue] : all.items()) {
    EXPECT_EQ(issue["stock_code"], code);
    const std::string lot = std::to_string(issue["lot_size"].get<uint64_t>());
    EXPECT_EQ(issue["admission"], issue["price_list"][lot]) << code << ": one lot's amount";
    // Every prospectus URL is a page this server serves, naming the issue.
    const std::string url = issue["prospectus"];
    EXPECT_EQ(url, ipo.prospectusURL(code));
    const auto page = platform::HttpClient::get(url);
    ASSERT_TRUE(page.ok()) << url;
    EXPECT_NE(page.body.find(code), std::string::npos);
  }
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
  EXPECT_EQ(list()["stock_all"]["02160"]["state"], IpoService::kSubmitted);
  EXPECT_EQ(list()["stock_all"]["02618"]["state"], -1);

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
  for (const Refusal& c : {Refusal{"00001", name, 500, 40360, IpoService::kUnknownIssue},
                           Refusal{"02618", "%E4%BA%AC", 500, 40360, IpoService::kWrongName},
                           Refusal{"02618", name, 700, 40360, IpoService::kQuantityNotOffered},
                           Refusal{"02618", name, 500, 40000, IpoService::kWrongPrice}}) {
    EXPECT_EQ(subscribe(c.code, c.name, c.quantity, c.price)["result"], c.result) << c.code << " " << c.quantity;
  }
  const auto done = subscribe("02618", name, 1000, 40360);
  ASSERT_EQ(done["result"], 0);
  const std::string tid = done["tid"];
  EXPECT_EQ(subscribe("02618", name, 500, 40360)["result"], IpoService::kAlreadySubscribed);
  auto issue = list()["stock_all"]["02618"];
  EXPECT_EQ(issue["state"], 0);
  EXPECT_EQ(issue["tid"], tid);
  EXPECT_EQ(issue["buy_count"], "1000");

  EXPECT_EQ(call("POST", IpoService::kModifyPath, "tid=" + tid + "&stock_num=333&")["result"],
            IpoService::kQuantityNotOffered);
  EXPECT_EQ(call("POST", IpoService::kModifyPath, "tid=" + tid + "&stock_num=2000&")["result"], 0);
  EXPECT_EQ(list()["stock_all"]["02618"]["buy_count"], "2000");
  EXPECT_EQ(records()["order_list"][0]["buy_count"], 2000);

  EXPECT_EQ(call("GET", IpoService::kDeletePath, "tid=" + tid + "&")["result"], IpoService::kNotDeletable);
  EXPECT_EQ(call("GET", IpoService::kCancelPath, "tid=" + tid + "&")["result"], 0);
  EXPECT_EQ(call("GET", IpoService::kCancelPath, "tid=" + tid + "&")["result"], IpoService::kNotWithdrawable);
  EXPECT_EQ(list()["stock_all"]["02618"]["state"], -1);
  EXPECT_EQ(records()["order_list"][0]["state_s"], "已撤回");
  const size_t before = ipo.recordCount(7);
  EXPECT_EQ(call("GET", IpoService::kDeletePath, "tid=" + tid + "&")["result"], 0);
  EXPECT_EQ(ipo.recordCount(7), before - 1);
  EXPECT_EQ(call("GET", IpoService::kCancelPath, "tid=IPO9&")["result"], IpoService::kUnknownTrade);
}

TEST_F(IpoServiceTest, CallsWithoutAUserAreRefused) {
  EXPECT_EQ(list(0)["result"], IpoService::kNotLoggedIn);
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
    ipo.failNext(Op::kList, 1, c.fault, 5);
    const auto r = platform::HttpClient::get(http.url(std::string(IpoService::kListPath) + query("")));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(list()["stock_all"].size(), 4u) << "only the next call fails";
  }
  EXPECT_EQ(ipo.callCount(Op::kList), 8u);
}

TEST_F(IpoServiceTest, AHeldReplyGoesOutAsItStoodWhenTheCallCame) {
  ipo.holdNext(Op::kList, 1);
  nlohmann::json held;
  std::thread caller([&] { held = list(); });
  ASSERT_TRUE(ipo.waitForHeld(1, std::chrono::seconds(5)));
  auto issues = ipo.issues();
  issues.pop_back();
  ipo.setIssues(issues);
  EXPECT_EQ(list()["stock_all"].size(), 3u) << "later calls are not held";
  ipo.releaseHeld();
  EXPECT_EQ(ipo.heldCount(), 0u) << "released replies stop counting at once";
  caller.join();
  EXPECT_EQ(held["stock_all"].size(), 4u);
  EXPECT_EQ(ipo.heldCount(), 0u);
}

}  // namespace
