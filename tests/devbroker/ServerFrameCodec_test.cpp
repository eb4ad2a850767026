// The broker's side of the framing against the client's codec: what the
// client writes the broker reads, and what the broker writes the client reads.

#include "devbroker/AccountBook.h"
#include "devbroker/ServerFrameCodec.h"
#include "engine/wire/clt_key_store.h"
#include "engine/wire/jw_packer.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

using namespace devbroker;
using Bytes = std::vector<uint8_t>;

namespace {

// Both sides must hold the same key: the client takes it through set_trade_session_key(), the
// broker through SessionKeys.
const clt_key kTrade = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

// The password here has to match the one the tests derive the client's login key from. If parsing
// fails, the expectation records it and an empty book is returned, because a fatal assertion
// cannot be used in a function that returns a value.
AccountBook book() {
  auto b = AccountBook::parse(R"({"accounts":[{"loginName":"demo","password":"demo1234","userID":880001}]})");
  EXPECT_TRUE(b.has_value());
  return b.value_or(AccountBook());
}

// Builds a request with the client's own packer. The packer is handed no key, so a test must set
// the login or trade key through the client's set functions before calling this.
Bytes clientFrame(uint16_t command, uint32_t serial, const std::function<void(util_byteios_net&)>& body) {
  jw_packer p;
  p.init_buffers(jw_packer::kRequestCapacity, 0);
  p.outgoing_head().command = command;
  p.outgoing_head().serial = serial;
  body(p.writer());
  auto data = packer_to_data(p);
  EXPECT_TRUE(data.has_value());
  return data.value_or(Bytes());
}

TEST(ServerFrameCodec, ReadsTheLoginLayoutWithTheAccountsPasswordKey) {
  const std::string password = "demo1234";
  set_login_key_from_password(password.data(), static_cast<uint8_t>(password.size()));
  const Bytes wire = clientFrame(1001, 1, [](util_byteios_net& w) {
    w.write_str8("demo").write_be<uint8_t>(2).write_be<uint32_t>(0).write_str8("secret part");
  });
  const AccountBook accounts = book();
  SessionKeys keys;
  Frame f;
  // The session keys are still empty here: for a login the broker reads the account name from the
  // frame and takes the key from that account's password.
  const auto r = ServerFrameCodec::cut(wire.data(), wire.size(), keys, &accounts, f);
  ASSERT_EQ(r.status, CutStatus::kFrame);
  EXPECT_EQ(r.consumed, wire.size());
  EXPECT_TRUE(f.decrypted);
  // The name with its length byte 4, the byte 2, a four-byte zero, then length 11 and the eleven
  // characters of the text.
  const Bytes expected = {4, 'd', 'e', 'm', 'o', 2, 0, 0, 0, 0, 11, 's', 'e', 'c', 'r', 'e', 't', ' ', 'p', 'a', 'r', 't'};
  EXPECT_EQ(f.body, expected);

  // Unknown name: the frame is cut but not readable.
  const Bytes stranger = clientFrame(1001, 2, [](util_byteios_net& w) {
    w.write_str8("nobody").write_be<uint8_t>(0).write_be<uint32_t>(0).write_str8("x");
  });
  // The frame object is reused on purpose of the check below: decrypted was true after the first
  // login and must come back false. The status stays kFrame, so the reader can still step past the
  // frame.
  const auto r2 = ServerFrameCodec::cut(stranger.data(), stranger.size(), keys, &accounts, f);
  ASSERT_EQ(r2.status, CutStatus::kFrame);
  EXPECT_FALSE(f.decrypted);
}

TEST(ServerFrameCodec, LoginReplyAndSessionFramesDecodeOnTheClient) {
  const std::string password = "demo1234";
  set_login_key_from_password(password.data(), static_cast<uint8_t>(password.size()));
  set_trade_session_key(kTrade.data());
  SessionKeys keys;
  // The temporary book lives until the end of this statement, so the pointer from find() is valid
  // throughout the call.
  keys.setLoginKey(book().find("demo")->loginKey());
  keys.setTradeSessionKey(kTrade);

  struct Case {
    uint16_t command;
    Bytes body;
  };
  // For command 1001 the first body byte decides the treatment: 0 means success and an encrypted
  // rest, another value such as 8 leaves the body in clear. Both sides must agree on this or the
  // comparison below fails.
  const std::vector<Case> cases = {
      {1001, {0, 'o', 'k', '!', 1, 2, 3}},   // success: the rest encrypted with the login key
      {1001, {8, 'n', 'o'}},                 // failure: in clear
      {6001, Bytes(40, 0x5a)},               // the quote login reply: whole body, trade key
      {2021, Bytes(1, 7)},
      {5101, {'c', 'l', 'e', 'a', 'r'}},
      {2021, {}},                            // bare header
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.command);
    const Bytes wire = ServerFrameCodec::encode(tc.command, 33, tc.body, keys);
    ASSERT_FALSE(wire.empty());
    // A new packer for each case, with its incoming buffer sized to exactly this frame, keeps
    // bytes of an earlier case out of the result.
    jw_packer p;
    p.init_buffers(0, static_cast<uint32_t>(wire.size()));
    const auto r = p.decode_frame(wire.data(), wire.size());
    ASSERT_EQ(r.status, jw_frame_status::complete);
    EXPECT_EQ(r.consumed, wire.size());
    EXPECT_EQ(p.incoming_head().serial, 33u);
    const Bytes got(p.reader().data(), p.reader().data() + p.reader().size());
    EXPECT_EQ(got, tc.body);
  }
}

TEST(ServerFrameCodec, ClientRequestsRoundTripAndBadHeadersAreRefused) {
  set_trade_session_key(kTrade.data());
  SessionKeys keys;
  keys.setTradeSessionKey(kTrade);
  const Bytes wire = clientFrame(2211, 5, [](util_byteios_net& w) { w.write_str16("order body"); });
  Frame f;
  // Every prefix is "need more"; the whole is one frame.
  for (size_t n = 0; n < wire.size(); ++n)
    ASSERT_EQ(ServerFrameCodec::cut(wire.data(), n, keys, nullptr, f).status, CutStatus::kNeedMore) << n;
  // No account book is passed, since this request is read with the session's trade key rather than
  // a password.
  ASSERT_EQ(ServerFrameCodec::cut(wire.data(), wire.size(), keys, nullptr, f).status, CutStatus::kFrame);
  EXPECT_EQ(f.head.serial, 5u);
  // write_str16() puts a two-byte length, high byte first, before the ten characters.
  EXPECT_EQ(f.body, (Bytes{0, 10, 'o', 'r', 'd', 'e', 'r', ' ', 'b', 'o', 'd', 'y'}));

  Bytes badMagic = wire;
  badMagic[1] = 'X';
  EXPECT_EQ(ServerFrameCodec::cut(badMagic.data(), badMagic.size(), keys, nullptr, f).status, CutStatus::kBad);
  Bytes huge = wire;
  huge[18] = 0xFF;  // body length far above the cap
  // The answer must be kBad and not kNeedMore, or a reader would go on waiting for a body of that
  // size.
  EXPECT_EQ(ServerFrameCodec::cut(huge.data(), huge.size(), keys, nullptr, f).status, CutStatus::kBad);
}

TEST(AccountBook, RejectsMalformedFilesWithoutThrowing) {
  for (const char* json : {"", "[]", "{\"accounts\":3}", "{\"accounts\":[{\"loginName\":1}]}",
                           "{\"accounts\":[{\"loginName\":\"a\",\"password\":\"b\",\"userID\":-1}]}", "{\"accounts\":["}) {
    // Declared inside the loop so that each malformed text has to produce its own message.
    std::string error;
    EXPECT_FALSE(AccountBook::parse(json, &error).has_value()) << json;
    EXPECT_FALSE(error.empty());
  }
  auto ok = AccountBook::parse(
      R"({"accounts":[{"loginName":"a","password":"b","userID":1,"accounts":[{"market":5},{"market":"US"}]}]})");
  ASSERT_TRUE(ok.has_value());
  ASSERT_EQ(ok->accounts()[0].accounts.size(), 2u);
  // A market of the wrong type is tolerated and read as empty; the sub-account stays in the list
  // and the file still loads.
  EXPECT_EQ(ok->accounts()[0].accounts[0].market, "");
  EXPECT_EQ(ok->accounts()[0].accounts[1].market, "US");
}

TEST(AccountBook, ShippedFixtureLoads) {
  auto b = AccountBook::loadFile(testsupport::sourceFile("devbroker/fixtures/accounts.json"));
  ASSERT_TRUE(b.has_value());
  // A fatal check, because the next line dereferences the pointer.
  ASSERT_NE(b->find("demo"), nullptr);
  EXPECT_EQ(b->find("demo")->userID, 880001u);
}

}  // namespace
