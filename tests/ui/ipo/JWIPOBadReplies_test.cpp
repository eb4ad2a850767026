// The IPO list and records against a broker that answers badly: nesting
// tens of thousands of levels deep, states and quantities that are null,
// missing, not numbers or far out of range, times in milliseconds, texts of
// 70,000 characters (more than a 16-bit length holds). Nothing crashes,
// nothing is shown with actions it never had, texts are cut to what a row
// shows, a failure reads as one on the screens, and the next start (a fresh
// manager asking again) is clean.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <mutex>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "tests/ui/ipo/IpoScreenSupport.h"
#include "ui/ipo/JWIPOSHistoryController.h"
#include "ui/ipo/JWIPOSSubscribeController.h"
#include "ui/ipo/JWIPOStockCell.h"
#include "ui/kit/JWTableViewCell.h"

namespace {

using ipotest::Op;
using Json = nlohmann::ordered_json;

// The text is valid JSON at two bytes a level, so nested(3) gives "[[[]]]" and the depth is the
// only thing a parser can object to.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// An issue as the broker lists it, with the user's subscription under way.
Json goodIssue(const std::string& code) {
  // State 0 makes the issue one that can be modified and withdrawn, and the trade ID is built from
  // the code, so issues with different codes never share one. Tests spoil a single member of this
  // object, which leaves that member as the only possible cause of a refusal.
  return Json{{"stock_code", code},
              {"stock_name", "京东物流"},
              {"lot_size", 100},
              {"price", 40360},
              {"admission_s", "4,076.70"},
              {"currency", "港币"},
              {"end_time", 1750000000},
              {"end_time_s", "2025/06/15"},
              {"state", 0},
              {"tid", "T" + code},
              {"buy_count", "1000"},
              {"price_list", Json{{"100", 4076700}, {"1000", 40767000}}}};
}

Json goodRecord(const std::string& tid) {
  // Only the trade ID differs from one record to the next. The tests read it back to tell which
  // records got through.
  return Json{{"tid", tid},      {"stock_code", "02618"},  {"stock_name", "京东物流"}, {"buy_count", 1000},
              {"buy_amount", 40767000}, {"state", 10}, {"state_s", "已提交"}, {"created", 1749000000},
              {"user_order_state", 0}};
}

std::string listOf(const std::vector<Json>& issues) {
  Json all = Json::object();
  // The keys k0, k1 and so on only have to differ. The order of the reply is the order of
  // insertion, which ordered_json keeps; a sorted object would put k10 before k2 and break the
  // checks on order once a list passes ten issues.
  for (size_t i = 0; i < issues.size(); ++i) all["k" + std::to_string(i)] = issues[i];
  return Json{{"result", 0}, {"stock_all", all}}.dump();
}

// The records go out as an array in the order given. An empty vector gives an empty array, which
// is a valid answer holding no records and not a malformed one.
std::string recordsOf(const std::vector<Json>& records) {
  return Json{{"result", 0}, {"order_list", records}, {"page_box", Json::object()}}.dump();
}

// Adds to the screen fixture a copy of every message logged during the test, so that a test can
// check why something was refused and not merely that it is absent.
class IpoBadRepliesTest : public ipotest::IpoScreenTest {
 protected:
  // The next start: the process begins with an empty store and a new
  // manager, which asks again (the broker now answers well).
  void restart() {
    // The old manager goes before the store is emptied, so that no retry or late reply of its own
    // can write into the fresh store.
    manager_.reset();
    ipotest::resetStore();
    manager_ = std::make_shared<JWIPOManager>(client_);
    // The screens are registered together with a manager, so the registration is repeated for the
    // new one.
    registerIpoScreens({}, manager_);
    loadList();
  }
  // The flush comes before the lock because the hook takes the same mutex: a flush that ran the
  // hook, or waited for it, with the lock held would hang. The result is a copy, so callers go
  // through it without holding the lock.
  std::vector<std::string> logged() {
    platform::log::flush();
    std::lock_guard lock(logMutex_);
    return log_;
  }
  void SetUp() override {
    IpoScreenTest::SetUp();
    // The base fixture is set up first, so its own start is not recorded. The returned number is
    // kept because it is the only handle for taking the hook out again.
    hook_ = platform::log::addRecordHook([this](const platform::log::Record& r) {
      std::lock_guard lock(logMutex_);
      log_.push_back(r.message);
    });
  }
  void TearDown() override {
    // The hook captures this fixture, so it has to be gone before the fixture is destroyed.
    platform::log::removeRecordHook(hook_);
    IpoScreenTest::TearDown();
  }
  // Nothing clears the log within a test, so a match may come from any earlier step of the same
  // test, not just the last reply.
  bool loggedContaining(const std::string& text) {
    for (const auto& line : logged())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  // Guards log_ between the hook, which may append from whichever thread logs, and logged(), which
  // copies it.
  std::mutex logMutex_;
  std::vector<std::string> log_;
  int hook_ = 0;
};

TEST_F(IpoBadRepliesTest, ADeeplyNestedListIsAMalformedReplyAndTheNextStartIsClean) {
  // One issue holding an array 60,000 levels deep (120 KB): the reply is
  // refused while it is parsed, as a reply that is not JSON would be.
  const std::string body = R"({"result":0,"stock_all":{"a":{"stock_code":"02618","state":-1,"price_list":)" +
                           nested(60000) + "}}}";
  ipo_.answerNextWith(Op::kList, body);
  // The screen is up before the reply is handled, so the row read below is what it turned to on
  // the failure.
  auto screen = std::make_shared<JWIPOSSubscribeController>(manager_);
  show(screen);
  loadList();
  EXPECT_TRUE(codes().empty());
  EXPECT_TRUE(manager_->listRequestFailed());
  EXPECT_TRUE(manager_->retryPending()) << "retried as any failed list";
  // The message ties the refusal to the depth limit. Without this check a syntax error in the body
  // above would pass the test just as well.
  EXPECT_TRUE(loggedContaining("nested deeper than 64 levels"));
  // The screen says the list failed, not that there are no issues.
  auto* row = dynamic_cast<JWTableViewCell*>(screen->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->textLabel()->text(), "加载失败，请稍后重试");

  restart();
  // The spoiled answer was good for one request only, so the new manager gets the broker's own
  // four issues.
  EXPECT_EQ(codes(), (std::vector<std::string>{"02618", "09999", "06618", "02160"}));
  EXPECT_FALSE(manager_->listRequestFailed());
}

TEST_F(IpoBadRepliesTest, DeeplyNestedRecordsAreRefusedAndTheRecordsStay) {
  loadRecords();
  const auto before = store().userData()->subscribeOrders().size();
  // Needed for the comparison below to mean something: with an empty store, records that were lost
  // and records that were kept would look the same.
  ASSERT_GT(before, 0u);
  ipo_.answerNextWith(Op::kRecords, R"({"result":0,"order_list":)" + nested(60000) + "}");
  loadRecords();
  EXPECT_EQ(store().userData()->subscribeOrders().size(), before);
  EXPECT_TRUE(manager_->recordsRequestFailed());
  // The next ordinary reply clears the failure mark, with no restart needed.
  loadRecords();
  EXPECT_FALSE(manager_->recordsRequestFailed());
}

// Each bad issue differs from a good one in one member. The bad ones travel in one reply between
// two good issues, which shows that an entry is dropped by itself and does not take the list or
// its neighbours with it.
TEST_F(IpoBadRepliesTest, IssuesWithAFieldOutOfItsRangeAreDroppedNotShownWithActions) {
  struct Case {
    const char* what;
    Json issue;
  };
  // The code names the spoiled member, for example "Bstate", so an issue that slips through is
  // recognisable in the failed comparison of codes.
  auto with = [](const char* key, Json value) {
    Json issue = goodIssue(std::string("B") + key);
    issue[key] = std::move(value);
    return issue;
  };
  auto without = [](const char* key) {
    Json issue = goodIssue(std::string("M") + key);
    issue.erase(key);
    return issue;
  };
  // Several values are chosen because a careless conversion would make them look ordinary.
  // 4294967296 is 2^32, whose low 32 bits are 0, the state that offers modifying and withdrawing.
  // 18446744073709551615 still fits an unsigned 64-bit integer, so only a range check can refuse
  // it. 1750000000000 is a time in milliseconds, which read as seconds lies some 55,000 years
  // ahead.
  const std::vector<Case> cases = {
      {"state null", with("state", nullptr)},
      {"state missing", without("state")},
      {"state not a number", with("state", "pending")},
      {"state beyond 32 bits", with("state", 4294967296LL)},
      {"lot size 2^64 - 1", with("lot_size", 18446744073709551615ull)},
      {"lot size 1e308", with("lot_size", 1e308)},
      {"lot size negative", with("lot_size", -100)},
      {"subscribed count 1e308", with("buy_count", 1e308)},
      {"subscribed count 2^64 - 1 as text", with("buy_count", "18446744073709551615")},
      {"end time in milliseconds", with("end_time", 1750000000000LL)},
      {"price not a number", with("price", Json::array())},
      {"quantity offered 2^64 - 1", with("price_list", Json{{"18446744073709551615", 1}})},
      {"amount 1e308", with("price_list", Json{{"100", 1e308}})},
      {"code missing", without("stock_code")},
      {"trade ID of 1,000 characters", with("tid", std::string(1000, '7'))},
      {"prospectus of 10,000 characters", with("prospectus", "http://x/" + std::string(10000, 'p'))},
  };
  std::vector<Json> issues = {goodIssue("02618")};
  for (const Case& c : cases) issues.push_back(c.issue);
  issues.push_back(goodIssue("09999"));
  ipo_.answerNextWith(Op::kList, listOf(issues));
  loadList();
  EXPECT_EQ(codes(), (std::vector<std::string>{"02618", "09999"}));
  size_t dropped = 0;
  // rfind with position 0 matches only at the start of the line, and the bool adds 0 or 1. The
  // total must equal the number of cases, so each dropped issue is logged exactly once.
  for (const auto& line : logged()) dropped += line.rfind("IPO issue dropped", 0) == 0;
  EXPECT_EQ(dropped, cases.size());
  // What stays is whole: its state offers exactly its actions.
  ASSERT_TRUE(listed("02618"));
  EXPECT_TRUE(listed("02618")->editable());
  EXPECT_EQ(listed("02618")->lotSize(), 100u);

  // A missing number other than the state reads as nothing, as before.
  Json bare = goodIssue("01234");
  bare.erase("lot_size");
  // goodIssue already carries 港币, so the member is set to null here; otherwise the last check
  // could not tell the default from the broker's own text.
  bare["currency"] = nullptr;
  bare["modified"] = nullptr;
  ipo_.answerNextWith(Op::kList, listOf({bare}));
  loadList();
  ASSERT_EQ(codes(), std::vector<std::string>{"01234"});
  EXPECT_EQ(listed("01234")->lotSize(), 0u);
  EXPECT_EQ(listed("01234")->currency(), "港币");
}

// Seven spoiled records stand between records 1 and 2, and just those two may remain, in that
// order. The user order state is unsigned in the model, so a -1 taken over unchecked would become
// 4294967295.
TEST_F(IpoBadRepliesTest, RecordsWithAFieldOutOfItsRangeAreDropped) {
  auto with = [](const char* key, Json value) {
    Json record = goodRecord(std::string("B") + key);
    record[key] = std::move(value);
    return record;
  };
  // Built apart from the others because with() can only set a member, not take it out.
  Json noState = goodRecord("Mstate");
  noState.erase("state");
  ipo_.answerNextWith(Op::kRecords,
                      recordsOf({goodRecord("1"), with("state", nullptr), noState, with("buy_count", 1e308),
                                 with("buy_amount", 18446744073709551615ull), with("created", 1749000000000LL),
                                 with("user_order_state", -1), with("tid", std::string(500, 'x')), goodRecord("2")}));
  loadRecords();
  const auto& orders = store().userData()->subscribeOrders();
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[0]->tidStr(), "1");
  EXPECT_EQ(orders[1]->tidStr(), "2");
  // A null state and an absent one are logged differently, which helps to tell the two broker
  // errors apart.
  EXPECT_TRUE(loggedContaining("IPO record dropped: state null"));
  EXPECT_TRUE(loggedContaining("IPO record dropped: state missing"));
}

TEST_F(IpoBadRepliesTest, TextsOfSeventyThousandCharactersAreCutToWhatARowShows) {
  const std::string huge(70000, 'x');
  Json issue = goodIssue("02618");
  for (const char* key : {"stock_name", "hangye", "admission_s", "end_time_s", "pe", "currency"}) issue[key] = huge;
  Json record = goodRecord("1");
  for (const char* key : {"stock_name", "state_s", "created_s", "notice_date_s"}) record[key] = huge;
  ipo_.answerNextWith(Op::kList, listOf({issue}));
  ipo_.answerNextWith(Op::kRecords, recordsOf({record}));
  auto screen = std::make_shared<JWIPOSSubscribeController>(manager_);
  show(screen);
  // A fatal assertion inside a helper returns only from that helper. The macro ends the test here
  // instead of letting it go on with a list that never loaded.
  ASSERT_NO_FATAL_FAILURE(loadList());
  ASSERT_NO_FATAL_FAILURE(loadRecords());
  const auto stock = listed("02618");
  ASSERT_TRUE(stock);
  // The size is compared for equality, so a text that was emptied or refused fails as surely as
  // one left whole. The filler is a one-byte letter, so bytes and characters agree.
  EXPECT_EQ(stock->name().size(), jwipojson::kShownText);
  EXPECT_EQ(stock->hangye().size(), jwipojson::kShownText);
  EXPECT_EQ(stock->currency().size(), jwipojson::kShownText);
  ASSERT_EQ(store().userData()->subscribeOrders().size(), 1u);
  const auto& order = store().userData()->subscribeOrders().at(0);
  EXPECT_EQ(order->stockName().size(), jwipojson::kShownText);
  EXPECT_EQ(order->stateStr().size(), jwipojson::kShownText);
  // The row lays out and draws at once.
  auto* row = dynamic_cast<JWIPOStockCell*>(screen->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(row);
  // The label has a tighter bound of its own.
  EXPECT_LT(row->nameLabel()->text().size(), 100u);
  picture("long_texts_cut");
}

TEST_F(IpoBadRepliesTest, AFailedRecordsRequestSaysSoOnTheRecordsScreen) {
  auto records = std::make_shared<JWIPOSHistoryController>(manager_);
  show(records);
  ipo_.failNext(Op::kRecords, 1, devbroker::IpoService::Fault::kServerError);
  loadRecords();
  auto* row = dynamic_cast<JWTableViewCell*>(records->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->textLabel()->text(), "加载失败，请稍后重试");
  // An empty answer is an empty list.
  ipo_.answerNextWith(Op::kRecords, recordsOf({}));
  loadRecords();
  // The row is asked for again, since the table need not show the same cell after it reloads.
  row = dynamic_cast<JWTableViewCell*>(records->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->textLabel()->text(), "暂无相关数据");
}

TEST_F(IpoBadRepliesTest, AnEmptyListAnswerIsNoFailure) {
  auto screen = std::make_shared<JWIPOSSubscribeController>(manager_);
  show(screen);
  // With no issues the reply still holds an empty object under stock_all, so it counts as a good
  // list. Row 0 exists all the same and carries the text for an empty list.
  ipo_.answerNextWith(Op::kList, listOf({}));
  loadList();
  EXPECT_FALSE(manager_->listRequestFailed());
  auto* row = dynamic_cast<JWTableViewCell*>(screen->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->textLabel()->text(), "暂无相关数据");
}

}  // namespace
