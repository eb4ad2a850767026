// The IPO requests as the broker receives them: the exact query in pair
// order with every "&", values that decode to what was sent, the method, the
// "Accept" header, and how failures come back.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/ui/ipo/IpoTestSupport.h"
#include "ui/ipo/JWIPONetworkClient.h"
#include "ui/ipo/JWIPOStock.h"

namespace {

using ipotest::Op;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Tests here work with client_, the client under test, and http_, the server end that logs what
// arrived, both taken from the base fixture. Most of them send through sent() and compare the
// logged request with literal text, so a change in pair order, escaping or a trailing "&" shows up
// as a plain string difference.
class IpoClientTest : public ipotest::IpoTest {
 protected:
  // Sends one request and returns what the broker received.
  devbroker::HttpRequest sent(const std::function<void(JWIPONetworkClient&, JWIPONetworkClient::Block)>& send) {
    // The count taken before sending is what makes received.back() trustworthy: if it has grown by
    // exactly one, the last request in the log is the one just sent. A client that sent twice
    // would fail here.
    const size_t before = http_.receivedCount();
    bool answered = false;
    // The callback ignores reply and error, so a refused request counts as answered too. It writes
    // to a local by reference, which is why the wait has to come before the return.
    send(*client_, [&](auto, auto) { answered = true; });
    EXPECT_TRUE(waitFor([&] { return answered; }));
    const auto received = http_.received();
    EXPECT_EQ(http_.receivedCount(), before + 1);
    return received.back();
  }
};

// Runs seven requests under three sessions, 21 in all, and checks both forms of the query. The raw
// text pins order and escaping, and the decoded pairs prove that nothing was encoded twice: an "&"
// sent as %2526 would decode to "%26" instead of "&".
TEST_F(IpoClientTest, EveryRequestInPairOrderWithEachValueEncodedOnce) {
  JWIPOStock clinic;
  clinic.setCode("02160");
  // The "&" inside the name would split the pair if it went out raw. Encoded, "康&" becomes the
  // three UTF-8 bytes of the character and then %26: %E5%BA%B7%26.
  clinic.setName("康&健医疗-B");
  clinic.setLocalSubscribeQuant("2000");
  clinic.setPrice(8800);
  struct Case {
    const char* what;
    std::function<void(JWIPONetworkClient&, JWIPONetworkClient::Block)> send;
    const char* method;
    const char* path;
    std::string ownPairs;  // raw, after the user pairs
    Pairs decoded;         // the request's own pairs, decoded
  };
  // Page 0 is expected to go out as page=1, so the lowest page the broker sees here is 1. The two
  // POST cases carry their values in the query as well, just like the GETs.
  const Case cases[] = {
      {"list", [](auto& c, auto b) { c.getIPOStockList({}, b); }, "GET", "/mobile/buy-new-stock", "", {}},
      {"subscribe", [&](auto& c, auto b) { c.subscribeIPOStock(clinic, b); }, "POST", "/mobile/buy-new-stock",
       "stock_code=02160&stock_name=%E5%BA%B7%26%E5%81%A5%E5%8C%BB%E7%96%97-B&stock_num=2000&stock_price=8800&",
       {{"stock_code", "02160"}, {"stock_name", "康&健医疗-B"}, {"stock_num", "2000"}, {"stock_price", "8800"}}},
      {"modify", [](auto& c, auto b) { c.editSubscribeWithTradeID("IPO 1/2", "3000", b); }, "POST",
       "/mobile/modify-new-stock", "tid=IPO%201%2F2&stock_num=3000&", {{"tid", "IPO 1/2"}, {"stock_num", "3000"}}},
      {"cancel", [](auto& c, auto b) { c.cancelSubscribeWithTradeID("IPO1001", b); }, "GET",
       "/mobile/cancel-new-stock", "tid=IPO1001&", {{"tid", "IPO1001"}}},
      {"records", [](auto& c, auto b) { c.requestSubscribedListWithPage(3, b); }, "GET", "/mobile/buy-new-stock-list",
       "page=3&", {{"page", "3"}}},
      {"page 0", [](auto& c, auto b) { c.requestSubscribedListWithPage(0, b); }, "GET", "/mobile/buy-new-stock-list",
       "page=1&", {{"page", "1"}}},
      {"delete", [](auto& c, auto b) { c.deleteSubscribeHistoryWithTradeID("京&1", b); }, "GET",
       "/mobile/del-new-stock", "tid=%E4%BA%AC%261&", {{"tid", "京&1"}}},
  };
  struct Session {
    JWIPONetworkClient::Session session;
    const char* userPairs;
  };
  // A raw "+" in a key could be read as a space, so "a+b/c=" must leave as a%2Bb%2Fc%3D.
  // 18446744073709551615 is the largest 64-bit unsigned value and would be spoilt by a signed or
  // floating-point step. User 0 with an empty key still sends both pairs.
  const Session sessions[] = {
      {{42, "a+b/c="}, "user_id=42&web_session_key=a%2Bb%2Fc%3D&"},
      {{18446744073709551615ull, "Zm9v+YmFy/YmF6=="}, "user_id=18446744073709551615&web_session_key=Zm9v%2BYmFy%2FYmF6%3D%3D&"},
      {{0, ""}, "user_id=0&web_session_key=&"},
  };
  for (const Session& s : sessions) {
    session_ = s.session;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " as " + s.userPairs);
      const auto request = sent(c.send);
      EXPECT_EQ(request.method, c.method);
      EXPECT_EQ(request.path, c.path);
      // Plain joining works because userPairs ends with "&". Cancelling as user 42 gives
      // user_id=42&web_session_key=a%2Bb%2Fc%3D&tid=IPO1001&, with the last "&" kept.
      EXPECT_EQ(request.rawQuery, s.userPairs + c.ownPairs);
      Pairs expected = {{"user_id", std::to_string(s.session.userID)}, {"web_session_key", s.session.webSessionKey}};
      expected.insert(expected.end(), c.decoded.begin(), c.decoded.end());
      EXPECT_EQ(request.queryPairs, expected);
      ASSERT_TRUE(request.header("Accept"));
      EXPECT_EQ(*request.header("Accept"), "application/json");
      EXPECT_TRUE(request.body.empty());
    }
  }
}

TEST_F(IpoClientTest, ExtraListParametersFollowTheUserPairs) {
  // The space in "a b" has to become %20, not "+", and the extra pairs keep the order in which
  // they were passed.
  const auto request = sent([](auto& c, auto b) { c.getIPOStockList({{"from", "a b"}, {"n", "2"}}, b); });
  EXPECT_EQ(request.rawQuery, "user_id=42&web_session_key=ab%2B%2Fcd%3D%3D&from=a%20b&n=2&");
}

TEST_F(IpoClientTest, TheSessionIsReadWhenEachRequestIsBuilt) {
  // cancelPath() builds the path without sending anything, so the same client can be asked before
  // and after the session changes. Had the session been copied at construction, the second path
  // would still name user 42.
  EXPECT_EQ(client_->cancelPath("T"), "cancel-new-stock?user_id=42&web_session_key=ab%2B%2Fcd%3D%3D&tid=T&");
  session_ = {7, "k"};
  EXPECT_EQ(client_->cancelPath("T"), "cancel-new-stock?user_id=7&web_session_key=k&tid=T&");
}

TEST_F(IpoClientTest, FailuresComeBackAsErrorsOnce) {
  struct Case {
    devbroker::IpoService::Fault fault;
    int64_t code;
  };
  // Both faults are expected in the same transport domain and differ by code alone: 503 for the
  // server error, -100 for a reply that is not JSON.
  for (const Case& c : {Case{devbroker::IpoService::Fault::kServerError, 503},
                        Case{devbroker::IpoService::Fault::kNotJson, -100}}) {
    ipo_.failNext(Op::kRecords, 1, c.fault);
    int calls = 0;
    std::optional<JWIPOError> error;
    bool gotReply = false;
    client_->requestSubscribedListWithPage(1, [&](auto reply, auto e) {
      ++calls;
      gotReply = reply.has_value();
      error = e;
    });
    ASSERT_TRUE(waitFor([&] { return calls > 0; }));
    // The wait ends at the first callback. This extra turn gives a second one the chance to
    // arrive, so that calls == 1 really means once.
    pump();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(gotReply);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, JWIPONetworkClient::kTransportErrorDomain);
    EXPECT_EQ(error->code, c.code);
  }
  // Nobody listening.
  devbroker::HttpServer closed;
  // Starting and then stopping a server yields a well-formed address at which nobody answers any
  // more. The URL is taken while the server still runs.
  ASSERT_TRUE(closed.start());
  const std::string url = closed.url("/mobile/");
  closed.stop();
  JWIPONetworkClient nowhere(url, [] { return JWIPONetworkClient::Session{1, "k"}; });
  std::optional<JWIPOError> error;
  nowhere.getIPOStockList({}, [&](auto, auto e) { error = e; });
  ASSERT_TRUE(waitFor([&] { return error.has_value(); }));
  EXPECT_EQ(error->domain, JWIPONetworkClient::kTransportErrorDomain);
}

TEST_F(IpoClientTest, NothingComesBackAfterCancelOrWhenTheClientIsGone) {
  // Both answers are held at the broker, so cancelling and destroying happen while the requests
  // are certainly under way. Without the hold, a quick answer could arrive first and raise calls.
  ipo_.holdNext(Op::kList, 2);
  int calls = 0;
  client_->getIPOStockList({}, [&](auto, auto) { ++calls; });
  auto other = std::make_unique<JWIPONetworkClient>(http_.url("/mobile/"), [] {
    return JWIPONetworkClient::Session{1, "k"};
  });
  other->getIPOStockList({}, [&](auto, auto) { ++calls; });
  ASSERT_TRUE(ipo_.waitForHeld(2, std::chrono::seconds(5)));
  // The count belongs to one client: two requests are held, but this client sent just one of them.
  EXPECT_EQ(client_->requestsUnderWay(), 1u);
  client_->cancelAll();
  other.reset();
  EXPECT_EQ(client_->requestsUnderWay(), 0u);
  ipo_.releaseHeld();
  // A later request still answers, and by then the two would have too.
  bool later = false;
  client_->getIPOStockList({}, [&](auto reply, auto) { later = reply.has_value(); });
  ASSERT_TRUE(waitFor([&] { return later && ipo_.heldCount() == 0; }));
  pump();
  EXPECT_EQ(calls, 0);
}

}  // namespace
