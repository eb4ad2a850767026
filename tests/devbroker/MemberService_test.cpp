/*
 * Exercises the member web API over HTTP in two fixtures. The first runs a bare service and checks
 * registration, notices, feedback and scripted faults by sending query strings and then reading
 * the service's own records. The second adds an account book, a mail sink and, once a test opens
 * one, a state store; there a registration yields a mailed link, and opening it puts the account
 * into the book. Its restart() replaces service and book while server, store and collected mails
 * live on.
 */
#include "devbroker/MemberService.h"

#include "devbroker/AccountBook.h"
#include "devbroker/BrokerStateStore.h"
#include "engine/wire/clt_crypt.h"
#include "platform/HttpClient.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

using devbroker::MemberService;

class MemberServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(http.start()); }
  // The service's refusals also come with an OK status and differ in the JSON's result, so a test
  // that expects an HTTP error calls HttpClient itself. Text that isn't JSON gives a discarded
  // value, not an exception.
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
  // The kBadField cases avoid the taken address, so the refusal can't come from that. They cover
  // an empty nick, one of 25 characters, a psw that isn't 32 hex digits and a token_type other
  // than the qq accepted below.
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
  // One created is a string and one entry isn't JSON: the string must still compare as 200, and
  // the broken entry is dropped, which leaves three of four.
  members.setNotices(7, {R"({"content":"c","created":300})", R"({"content":"b","created":"200"})",
                         R"({"content":"a","created":100})", "not json"});
  const auto all = getJson("/mobile/get-notice?user_id=7&web_session_key=k&timeline=0&page=0&num=0");
  ASSERT_TRUE(all["notice_list"].is_array());
  ASSERT_EQ(all["notice_list"].size(), 3u);
  EXPECT_EQ(all["notice_list"][0]["content"], "c");
  // 150 lies between 100 and 200, so the two later notices stay. num=0 sets no limit here, or the
  // list would be empty.
  const auto newer = getJson("/mobile/get-notice?user_id=7&web_session_key=k&timeline=150&page=0&num=0");
  ASSERT_EQ(newer["notice_list"].size(), 2u);
  EXPECT_EQ(newer["notice_list"][1]["content"], "b");
  // The bound is exclusive: a notice created at 300 isn't newer than 300.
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
  // A key alone isn't enough: user 0 counts as not logged in, and nothing is recorded.
  EXPECT_EQ(getJson("/mobile/post-feedback?user_id=0&web_session_key=k")["result"], MemberService::kNotLoggedIn);

  // Faults queue up for the path and each is used up by one request, in the order given, so the
  // next three requests meet 503, a body that isn't JSON and result 9 in turn. The fourth is
  // served normally.
  members.failNext(MemberService::kFeedbackPath, MemberService::Fault::serverError());
  members.failNext(MemberService::kFeedbackPath, MemberService::Fault::notJson());
  members.failNext(MemberService::kFeedbackPath, MemberService::Fault::refused(9, "忙"));
  const std::string url = http.url("/mobile/post-feedback?user_id=7&web_session_key=k");
  EXPECT_EQ(platform::HttpClient::get(url).status, 503);
  EXPECT_TRUE(nlohmann::json::parse(platform::HttpClient::get(url).body, nullptr, false).is_discarded());
  EXPECT_EQ(getJson("/mobile/post-feedback?user_id=7&web_session_key=k"), nlohmann::json({{"result", 9}, {"ret_msg", "忙"}}));
  EXPECT_EQ(getJson("/mobile/post-feedback?user_id=7&web_session_key=k")["result"], 0);
  // The first post and the last: requests that met a fault leave no record.
  EXPECT_EQ(members.feedback().size(), 2u);
}

// A member API with an account book, as the broker runs it, and the mails it sends.
class MemberActivationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(http.start());
    restart();
  }
  // A new service (and book) over the same server: the broker run again.
  void restart() {
    // The service holds a plain pointer to the book, so it must go before the book is replaced.
    members.reset();
    book = std::make_unique<devbroker::AccountBook>(
        std::vector<devbroker::BrokerAccount>{{"demo", "demo1234", 880001, {}, {}}});
    members = std::make_unique<MemberService>(http);
    members->setAccountBook(book.get());
    // Null until a test opens a store and calls restart() again; without one, no registration
    // outlasts the service.
    if (store) members->useStateStore(store.get());
    members->setMailSink([this](const std::string& email, const std::string& link) {
      // The sink may run on a thread other than the test's, hence the lock here and in mailTo(). A
      // later mail to the same address replaces the link.
      std::lock_guard lock(mailMutex);
      mails[email] = link;
    });
  }
  // The status isn't checked here; callers judge by result. psw carries the password's MD5 as hex,
  // not the password.
  nlohmann::json reg(const std::string& email, const std::string& nick, const std::string& password) {
    const auto result =
        platform::HttpClient::get(http.url(std::string(MemberService::kRegisterPath) + "?email=" + email +
                                           "&nick=" + nick + "&psw=" + digestHex(password) + "&mkey=M1&"));
    return nlohmann::json::parse(result.body, nullptr, false);
  }
  std::string mailTo(const std::string& email) {
    std::lock_guard lock(mailMutex);
    return mails.count(email) ? mails[email] : std::string();
  }
  // Two lowercase digits a byte, high half first: 0x3f becomes 3f, so the 16 bytes give the 32
  // characters psw needs.
  static std::string digestHex(const std::string& password) {
    std::array<uint8_t, 16> d{};
    clt_md5(password.data(), password.size(), d.data());
    std::string out;
    for (uint8_t b : d) {
      out += "0123456789abcdef"[b >> 4];
      out += "0123456789abcdef"[b & 15];
    }
    return out;
  }

  devbroker::HttpServer http;
  std::unique_ptr<devbroker::BrokerStateStore> store;
  std::unique_ptr<devbroker::AccountBook> book;
  std::unique_ptr<MemberService> members;
  std::mutex mailMutex;
  std::map<std::string, std::string> mails;
};

TEST_F(MemberActivationTest, TheMailsLinkTakesTheAccountIntoTheBookUnderItsNameAndItsAddress) {
  ASSERT_EQ(reg("new%40example.com", "newuser", "secret12")["result"], 0);
  const std::string link = mailTo("new@example.com");
  ASSERT_FALSE(link.empty()) << "a mail went out";
  EXPECT_EQ(members->activationLink("new@example.com"), link);
  EXPECT_EQ(book->find("newuser"), nullptr) << "not before the activation";
  // Two sources of taken names: newuser is only registered and not yet in the book, while demo is
  // in the book and was never registered.
  EXPECT_EQ(reg("other%40example.com", "newuser", "x123456")["result"], MemberService::kNameTaken);
  EXPECT_EQ(reg("x%40example.com", "demo", "x123456")["result"], MemberService::kNameTaken);

  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    const auto page = platform::HttpClient::get(link);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("帐号已激活"), std::string::npos) << page.body;
    EXPECT_NE(page.body.find("newuser"), std::string::npos);
  }
  const devbroker::BrokerAccount* byName = book->find("newuser");
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(book->find("new@example.com"), byName) << "the address logs in too";
  EXPECT_EQ(book->accounts().size(), 2u) << "one account, however often the link is opened";
  EXPECT_GE(byName->userID, MemberService::kFirstMemberID);
  // The login key is the digest the registration sent: the password's MD5.
  std::array<uint8_t, 16> key{};
  clt_md5("secret12", 8, key.data());
  EXPECT_EQ(byName->loginKey(), key);
  EXPECT_TRUE(byName->trades("HK"));
  EXPECT_TRUE(byName->trades("US"));
  const auto profile = book->profile(byName->userID);
  EXPECT_TRUE(profile.tradePassword.empty());
  EXPECT_TRUE(profile.tradePasswordToSet);
  EXPECT_EQ(profile.name, "newuser");
  // Taken names stay taken, and a link that is no registration's is refused.
  EXPECT_EQ(reg("new%40example.com", "another", "x123456")["result"], MemberService::kEmailTaken);
  const auto bad = platform::HttpClient::get(http.url(std::string(MemberService::kActivatePath) + "?code=0000"));
  EXPECT_EQ(bad.status, 404);
  EXPECT_EQ(book->accounts().size(), 2u);
}

TEST_F(MemberActivationTest, RegistrationsOutliveARestartActivatedOrNot) {
  // SetUp() already built a service without a store, so restart() is needed to attach this one. It
  // stays open across the later restart, while the new book starts with demo alone.
  store = devbroker::BrokerStateStore::open(testsupport::freshFolder("member-restart") / "state.db", false);
  ASSERT_TRUE(store);
  restart();
  ASSERT_EQ(reg("first%40example.com", "first", "secret12")["result"], 0);
  ASSERT_EQ(reg("second%40example.com", "second", "secret34")["result"], 0);
  ASSERT_EQ(platform::HttpClient::get(mailTo("first@example.com")).status, 200);
  ASSERT_NE(book->find("first"), nullptr);
  // Copied out, because restart() destroys the book and with it the accounts that find() points
  // to.
  const uint64_t firstID = book->find("first")->userID;
  const std::string secondLink = mailTo("second@example.com");
  restart();
  ASSERT_NE(book->find("first@example.com"), nullptr) << "the activated account is back";
  ASSERT_NE(book->find("first"), nullptr);
  EXPECT_EQ(book->find("first")->userID, firstID);
  EXPECT_EQ(book->find("second"), nullptr);
  EXPECT_EQ(reg("third%40example.com", "first", "x123456")["result"], MemberService::kNameTaken);
  // The mail sent before the restart still works.
  ASSERT_EQ(platform::HttpClient::get(secondLink).status, 200);
  ASSERT_NE(book->find("second"), nullptr);
  EXPECT_NE(book->find("second")->userID, firstID);
}

}  // namespace
