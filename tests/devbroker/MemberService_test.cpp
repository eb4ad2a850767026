#include "devbroker/MemberService.h"

#include "platform/HttpClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using devbroker::MemberService;

class MemberServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(http.start()); }
  nlohmann::json getJson(const std::string& pathAndQuery) {
    const auto result = platform::HttpClient::get(http.url(pathAndQuery));
    EXPECT_TRUE(result.ok()) << result.status << " " << result.error;
    return nlohmann::json::parse(result.body, nullptr, false);
  }
  static std::string reg(const std::string& email, const std::string& nick) {
    return std::string(MemberService::kRegisterPath) + "?email=" + email + "&nick=" + nick +
           "&psw=0123456789abcdef0123456789abcdef&mkey=M1&";
  }

  devbroker::HttpServer http;
  MemberService members{http};
};

TEST_F(MemberServiceTest, RegistersOnceAnAddressAndChecksEveryField) {
  EXPECT_EQ(getJson(reg("a%2Bb%40x.com", "n%26m")), nlohmann::json({{"result", 0}}));
  const auto accounts = members.registrations();
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].email, "a+b@x.com");
  EXPECT_EQ(accounts[0].nick, "n&m");
  struct Case {
    std::string query;
    int result;
  };
  for (const Case& c : {Case{reg("a%2Bb%40x.com", "other"), MemberService::kEmailTaken},
                        Case{reg("not-an-address", "n"), MemberService::kBadField},
                        Case{reg("c%40x.com", ""), MemberService::kBadField},
                        Case{reg("c%40x.com", std::string(25, 'n')), MemberService::kBadField},
                        Case{std::string(MemberService::kRegisterPath) + "?email=c%40x.com&nick=n&psw=secret&mkey=M1",
                             MemberService::kBadField},
                        Case{reg("c%40x.com", "n") + "token_type=wechat&openid=1&access_token=2",
                             MemberService::kBadField}}) {
    SCOPED_TRACE(c.query);
    const auto reply = getJson(c.query);
    EXPECT_EQ(reply["result"], c.result);
    EXPECT_TRUE(reply["ret_msg"].is_string());
  }
  EXPECT_EQ(members.registrations().size(), 1u);
  // A linked registration names the identity.
  EXPECT_EQ(getJson(reg("d%40x.com", "d") + "token_type=qq&openid=O%2B1&access_token=T")["result"], 0);
  EXPECT_EQ(members.linkedEmail("qq", "O+1"), "d@x.com");
  EXPECT_FALSE(members.linkedEmail("sina", "O+1"));
}

TEST_F(MemberServiceTest, NoticesNewerThanTheTimeLineNewestFirst) {
  members.setNotices(7, {R"({"content":"c","created":300})", R"({"content":"b","created":"200"})",
                         R"({"content":"a","created":100})", "not json"});
  const auto all = getJson("/mobile/get-notice?user_id=7&web_session_key=k&timeline=0&page=0&num=0");
  ASSERT_TRUE(all["notice_list"].is_array());
  ASSERT_EQ(all["notice_list"].size(), 3u);
  EXPECT_EQ(all["notice_list"][0]["content"], "c");
  const auto newer = getJson("/mobile/get-notice?user_id=7&web_session_key=k&timeline=150&page=0&num=0");
  ASSERT_EQ(newer["notice_list"].size(), 2u);
  EXPECT_EQ(newer["notice_list"][1]["content"], "b");
  EXPECT_TRUE(getJson("/mobile/get-notice?user_id=7&web_session_key=k&timeline=300")["notice_list"].empty());
  // A user seen for the first time gets the synthetic notices; no session, no notices.
  EXPECT_EQ(getJson("/mobile/get-notice?user_id=8&web_session_key=k&timeline=0")["notice_list"].size(),
            MemberService::syntheticNotices(8).size());
  EXPECT_EQ(getJson("/mobile/get-notice?user_id=8&timeline=0")["result"], MemberService::kNotLoggedIn);
}

TEST_F(MemberServiceTest, FeedbackIsRecordedAndFaultsComeInOrder) {
  EXPECT_EQ(getJson("/mobile/post-feedback?user_id=7&web_session_key=k&pid=5&title=t%26x&content=c%3D1")["result"], 0);
  ASSERT_EQ(members.feedback().size(), 1u);
  EXPECT_EQ(members.feedback()[0].title, "t&x");
  EXPECT_EQ(members.feedback()[0].content, "c=1");
  EXPECT_EQ(getJson("/mobile/post-feedback?user_id=0&web_session_key=k")["result"], MemberService::kNotLoggedIn);

  members.failNext(MemberService::kFeedbackPath, MemberService::Fault::serverError());
  members.failNext(MemberService::kFeedbackPath, MemberService::Fault::notJson());
  members.failNext(MemberService::kFeedbackPath, MemberService::Fault::refused(9, "忙"));
  const std::string url = http.url("/mobile/post-feedback?user_id=7&web_session_key=k");
  EXPECT_EQ(platform::HttpClient::get(url).status, 503);
  EXPECT_TRUE(nlohmann::json::parse(platform::HttpClient::get(url).body, nullptr, false).is_discarded());
  EXPECT_EQ(getJson("/mobile/post-feedback?user_id=7&web_session_key=k"), nlohmann::json({{"result", 9}, {"ret_msg", "忙"}}));
  EXPECT_EQ(getJson("/mobile/post-feedback?user_id=7&web_session_key=k")["result"], 0);
  EXPECT_EQ(members.feedback().size(), 2u);
}

}  // namespace
