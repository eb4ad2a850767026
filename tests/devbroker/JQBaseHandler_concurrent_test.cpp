// The session handler base against the development broker over real
// loopback TCP: stream cutting, bad frames, serials and contexts, statuses.

#include "devbroker/DevBrokerServer.h"
#include "engine/core/JQBaseHandler.h"
#include "engine/wire/clt_key_store.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/PumpedMainQueue.h"
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

using devbroker::DevBrokerServer;
using devbroker::FrameConnection;
using devbroker::PortKind;
using Bytes = std::vector<uint8_t>;

namespace {

// Upper bound for a blocking wait. A wait ends as soon as its condition holds, so a passing run
// does not spend these ten seconds; a failing one does.
constexpr auto kWait = std::chrono::seconds(10);
constexpr uint16_t kTradeCommand = 2021;  // encrypted with the trade session key
constexpr uint16_t kClearCommand = 5101;  // travels in clear

// Client and broker must hold the same key: SetUp gives it to the client through
// set_trade_session_key, and the connection hooks give it to the broker's side of a connection.
const clt_key kTradeKey = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                           0x98, 0xa9, 0xba, 0xcb, 0xdc, 0xed, 0xfe, 0x0f};

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One decoded frame, copied out of the packer so that it stays valid after decodePacker returns.
struct Received {
  uint16_t command;
  uint32_t serial;
  std::string body;
  // Null when no context was stored under the serial, which is how the tests recognise a forgotten
  // one.
  platform::Value context;
};

struct StatusReport {
  int status;
  platform::ErrorPtr error;
};

// Everything the handler and its delegate saw, guarded for the test thread.
struct Log {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<Received> frames;
  std::vector<StatusReport> statuses;
  std::vector<std::string> calls;  // "login", "keepAlive", "keyUpdate"

  // Changes the log under its lock and wakes the waiting test. The mutex is not recursive, so `fn`
  // must touch the fields directly and not call add, read or waitFor.
  template <typename Fn>
  void add(Fn fn) {
    std::lock_guard<std::mutex> lock(mutex);
    fn();
    cv.notify_all();
  }
  // `pred` runs with the mutex held, so it reads the fields directly; calling frames() or
  // statuses() inside it would lock the same mutex twice. On time-out the result is whatever
  // `pred` says then.
  bool waitFor(const std::function<bool()>& pred) {
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, kWait, pred);
  }
  // Returns a copy taken under the lock, so the test can examine it while the handler goes on
  // logging. T has to be named at the call, because it cannot be deduced from a lambda.
  template <typename T>
  T read(const std::function<T()>& fn) {
    std::lock_guard<std::mutex> lock(mutex);
    return fn();
  }
};

class TestHandler : public JQBaseHandler {
 public:
  // The name shows up in the errors the tests expect: "tradeErrorDomain" and "trade_handler".
  TestHandler(std::shared_ptr<platform::SerialQueue> q, Log& log) : JQBaseHandler(std::move(q)), log_(log) {
    setName("trade");
  }
  // Old commands are dropped before LoggingIn is reported. A test that has waited for that status
  // therefore knows the drop is over and cannot lose the requests it writes next.
  void login() override {
    dropCommandsOfEarlierConnections();
    log_.add([&] { log_.calls.push_back("login"); });
    reportStatus(JQHandlerConnectionStatusLoggingIn, nullptr);
  }
  void keepAlive() override {
    log_.add([&] { log_.calls.push_back("keepAlive"); });
  }
  void keyUpdate() override {
    log_.add([&] { log_.calls.push_back("keyUpdate"); });
  }
  void decodePacker(jw_packer& packer) override {
    auto& r = packer.reader();
    // The context is looked up here, before the erase below; in the other order it would come back
    // null for a request that did have one.
    Received got{packer.incoming_head().command, packer.incoming_head().serial,
                 std::string(reinterpret_cast<const char*>(r.data()), r.size()),
                 contextForSerial(packer.incoming_head().serial)};
    // A serial is answered once: a second frame with the same serial finds no context. The erase
    // also has to come before `got` is moved into the log.
    commands().erase(got.serial);
    log_.add([&] { log_.frames.push_back(std::move(got)); });
    // A copy: the hook may clear itself.
    if (auto hook = onDecode) hook(*this);
  }
  // What a decode does after recording its frame, as a login reply does.
  std::function<void(TestHandler&)> onDecode;
  // Lets a hook report a status from inside a running decode, on the thread that runs it.
  void reportFromDecode(int status) { reportStatus(status, nullptr); }

 private:
  Log& log_;
};

// Passes the handler's status reports into the log, in the order they arrive, where the test
// thread can wait for them.
class StatusRecorder : public JQHandlerStatusDelegate {
 public:
  explicit StatusRecorder(Log& log) : log_(log) {}
  // Stores the ErrorPtr itself and not its fields, so a test can check that the very error it
  // passed in came out again.
  void handler(JQBaseHandler&, int status, const platform::ErrorPtr& error) override {
    log_.add([&] { log_.statuses.push_back({status, error}); });
  }

 private:
  Log& log_;
};

// Runs one handler against one broker in the same process. A test sets what the broker does on
// accept with connectWith, waits on the log until the expected frames or statuses are there,
// drains the handler's queue and then compares snapshots. The handler, queue and log last for the
// whole test, so a test with several connections counts from what was logged before.
class HandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_trade_session_key(kTradeKey.data());
    devbroker::DevBrokerOptions options;
    options.enableHttp = false;
    broker = std::make_unique<DevBrokerServer>(std::move(options));
    // A default hook for tests that connect without connectWith, such as the redirect test.
    broker->setConnectionHook([](FrameConnection& c) { c.keys().setTradeSessionKey(kTradeKey); });
    std::string error;
    ASSERT_TRUE(broker->start(&error)) << error;
    handler = std::make_shared<TestHandler>(queue, log);
    handler->setStatusDelegate(&statusRecorder);
    handler->setServer("127.0.0.1");
    // The port is read after start(), from the running broker, so the test depends on no fixed
    // number.
    handler->setPort(broker->port(PortKind::kTrade));
  }
  // The delegate is detached first, so what the teardown does to the connection is not reported to
  // the recorder. The fixture lets go of the handler before the broker.
  void TearDown() override {
    handler->setStatusDelegate(nullptr);
    handler.reset();
    broker.reset();
  }

  // Runs `onConnect` for the next accepted trade connection, then connects.
  void connectWith(std::function<void(FrameConnection&)> onConnect) {
    // This replaces the hook from SetUp, so the key must be set again, and before `onConnect`,
    // which may encode frames with the connection's keys straight away.
    broker->setConnectionHook([onConnect = std::move(onConnect)](FrameConnection& c) {
      c.keys().setTradeSessionKey(kTradeKey);
      onConnect(c);
    });
    handler->connect();
  }

  size_t frameCount() {
    return log.read<size_t>([&] { return log.frames.size(); });
  }
  std::vector<Received> frames() {
    return log.read<std::vector<Received>>([&] { return log.frames; });
  }
  std::vector<StatusReport> statuses() {
    return log.read<std::vector<StatusReport>>([&] { return log.statuses; });
  }
  // Searches the whole history, so a status from an earlier connection satisfies it at once. Tests
  // that wait for the same status on a second connection count reports instead.
  bool waitForStatus(int status) {
    return log.waitFor([&] {
      for (const auto& s : log.statuses)
        if (s.status == status) return true;
      return false;
    });
  }
  // The queue is serial, so once this block has run, the blocks queued before it have run too.
  // Tests call it between waiting for "at least n" entries and asserting exactly n, so that a
  // surplus entry has time to show.
  void drainHandlerQueue() {
    std::promise<void> done;
    queue->async([&done] { done.set_value(); });
    done.get_future().wait_for(kWait);
  }

  // Declared first and so destroyed last: the recorder and the handler hold references to it.
  Log log;
  StatusRecorder statusRecorder{log};
  // Shared with the handler, so that tests can drain it or hold it up with a block of their own.
  std::shared_ptr<platform::SerialQueue> queue = platform::SerialQueue::create("cn.quelmo.order");
  std::unique_ptr<DevBrokerServer> broker;
  std::shared_ptr<TestHandler> handler;
};

// ---- stream cutting

struct CutCase {
  const char* name;
  // Receives two complete encoded frames and decides how their bytes are spread over writes.
  std::function<void(FrameConnection&, const Bytes& a, const Bytes& b)> send;
};

// Whatever the cut, the same two frames must come out in order: an encrypted one with serial 77
// and a clear one with a 300-byte body.
TEST_F(HandlerTest, FramesAreCutOutOfAnyStreamShape) {
  const std::vector<CutCase> cases = {
      {"two frames in one write",
       [](FrameConnection& c, const Bytes& a, const Bytes& b) {
         Bytes both = a;
         both.insert(both.end(), b.begin(), b.end());
         c.sendRaw(both);
       }},
      {"each frame over three writes",
       [](FrameConnection& c, const Bytes& a, const Bytes& b) {
         // One stream cut in six: pieces of two separate sends could
         // interleave on a slow machine.
         Bytes both = a;
         both.insert(both.end(), b.begin(), b.end());
         // The numbers are offsets into `both`, not piece sizes: five cuts make six pieces. The
         // cut at a.size() falls exactly between the frames, and the last two leave a piece of two
         // bytes inside the second frame.
         c.sendInPieces(both, {5, 40, a.size(), a.size() + 31, a.size() + 33}, std::chrono::milliseconds(20));
       }},
      {"one and a half frames, then the rest",
       [](FrameConnection& c, const Bytes& a, const Bytes& b) {
         Bytes first = a;
         // The half is rounded down, and the delayed rest below starts at the same index, so no
         // byte is lost or sent twice.
         first.insert(first.end(), b.begin(), b.begin() + static_cast<ptrdiff_t>(b.size() / 2));
         c.sendRaw(first);
         // `rest` is a copy of its own because `b` is gone by the time the delayed write runs.
         c.after(std::chrono::milliseconds(40), [rest = Bytes(b.begin() + static_cast<ptrdiff_t>(b.size() / 2), b.end())](
                                                    FrameConnection& c2) { c2.sendRaw(rest); });
       }},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // The log is not cleared between cases, so this case's frames are the ones from index `before`
    // on.
    const size_t before = frameCount();
    connectWith([&tc](FrameConnection& c) {
      const Bytes a = c.encode(kTradeCommand, 77, text("first encrypted body"));
      const Bytes b = c.encode(kClearCommand, 0, text(std::string(300, 'q')));
      tc.send(c, a, b);
    });
    ASSERT_TRUE(log.waitFor([&] { return log.frames.size() >= before + 2; }));
    drainHandlerQueue();
    auto got = frames();
    ASSERT_EQ(got.size(), before + 2);
    EXPECT_EQ(got[before].command, kTradeCommand);
    EXPECT_EQ(got[before].serial, 77u);
    EXPECT_EQ(got[before].body, "first encrypted body");
    EXPECT_EQ(got[before + 1].command, kClearCommand);
    EXPECT_EQ(got[before + 1].body, std::string(300, 'q'));
    EXPECT_TRUE(handler->socket().isConnected());
    // Ends the connection so that the next case starts from an unconnected handler, without adding
    // a status report.
    handler->disconnectWithoutStatusFeedback();
  }
}

// A body that fails to decrypt is skipped alone; the frames around it arrive.
TEST_F(HandlerTest, UndecryptableFrameIsSkippedAndTheStreamGoesOn) {
  connectWith([](FrameConnection& c) {
    devbroker::SessionKeys stranger;
    stranger.setTradeSessionKey(clt_key{1, 2, 3});
    Bytes all = c.encode(kTradeCommand, 1, text("before"));
    // Encoded through the codec directly, since c.encode would use the connection's own keys. The
    // frame is well formed; it is just encrypted with a key the handler does not hold.
    const Bytes bad = devbroker::ServerFrameCodec::encode(kTradeCommand, 2, text("wrong key"), stranger);
    const Bytes after = c.encode(kTradeCommand, 3, text("after"));
    all.insert(all.end(), bad.begin(), bad.end());
    all.insert(all.end(), after.begin(), after.end());
    // One write puts a good frame directly behind the bad one, so the skip must cover exactly the
    // bad frame's bytes for "after" to decode.
    c.sendRaw(all);
  });
  ASSERT_TRUE(log.waitFor([&] { return log.frames.size() >= 2; }));
  drainHandlerQueue();
  auto got = frames();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].body, "before");
  EXPECT_EQ(got[1].body, "after");
  EXPECT_EQ(got[1].serial, 3u);
  EXPECT_TRUE(handler->socket().isConnected());
}

// A broken header cannot be resynchronised: the handler disconnects with its
// own error code, never the socket's time-out code.
TEST_F(HandlerTest, WrongMagicOrOversizedLengthEndsTheConnectionWith10003) {
  for (auto fault : {devbroker::ReplyFault::wrongMagic(), devbroker::ReplyFault::oversize()}) {
    const size_t before = frameCount();
    // The second round's log already holds the first round's status 0, so the wait below looks
    // only at reports from this index on.
    const size_t reportsBefore = statuses().size();
    connectWith([fault](FrameConnection& c) {
      c.send(kTradeCommand, 5, text("good"));
      c.after(std::chrono::milliseconds(30), [fault](FrameConnection& c2) {
        c2.sendWithFault(kTradeCommand, 6, text("broken"), fault);
        // A valid frame, but behind a broken header: the exact count of before + 1 below proves
        // that it was not decoded.
        c2.send(kTradeCommand, 7, text("never decoded"));
      });
    });
    ASSERT_TRUE(log.waitFor([&] {
      for (size_t i = reportsBefore; i < log.statuses.size(); ++i)
        if (log.statuses[i].status == 0) return true;
      return false;
    }));
    drainHandlerQueue();
    auto got = frames();
    ASSERT_EQ(got.size(), before + 1);
    EXPECT_EQ(got[before].body, "good");
    const auto reports = statuses();
    const auto& last = reports.back();
    EXPECT_EQ(last.status, JQHandlerConnectionStatusNotConnected);
    ASSERT_NE(last.error, nullptr);
    EXPECT_EQ(last.error->domain, "tradeErrorDomain");
    EXPECT_EQ(last.error->code, JQBaseHandler::kBadFrameErrorCode);
    EXPECT_FALSE(last.error->is(platform::TcpSocket::kErrorDomain, platform::TcpSocket::kConnectTimeoutError));
    EXPECT_EQ(handler->connectionStatus(), JQHandlerConnectionStatusNotConnected);
    EXPECT_TRUE(handler->socket().isDisconnected());
  }
}

// Half a frame received just before a disconnect is gone after the next
// connect: the new connection's first frame decodes on its own.
TEST_F(HandlerTest, HalfFrameBeforeDisconnectIsForgotten) {
  connectWith([](FrameConnection& c) {
    const Bytes f = c.encode(kTradeCommand, 1, text("cut short"));
    // Twenty bytes are less than the frame, so the handler is left waiting for the rest. If they
    // were kept, the first bytes of the next connection would be taken for that rest and "fresh"
    // would not decode.
    c.sendRaw(Bytes(f.begin(), f.begin() + 20));
    c.after(std::chrono::milliseconds(40), [](FrameConnection& c2) { c2.close(); });
  });
  // The next connect waits until the close has been reported, so that it does not meet the old
  // connection still open.
  ASSERT_TRUE(log.waitFor([&] {
    return !log.statuses.empty() && log.statuses.back().status == 0;
  }));
  connectWith([](FrameConnection& c) { c.send(kTradeCommand, 2, text("fresh")); });
  ASSERT_TRUE(log.waitFor([&] { return !log.frames.empty(); }));
  drainHandlerQueue();
  auto got = frames();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].body, "fresh");
  EXPECT_EQ(got[0].serial, 2u);
}

// A decode still running when another thread drops its connection and a
// new one is made: its status report and its requests belong to no
// connection and must not reach the new one.
TEST_F(HandlerTest, ADecodeThatOutlivesItsConnectionReportsAndSendsNothing) {
  std::atomic<int> tradeRequests{0};
  std::promise<void> marker;
  // Counts trade requests reaching the broker; the one written by the old decode is the only one
  // this test attempts, so the count must stay 0.
  broker->handle(PortKind::kTrade, kTradeCommand, [&](FrameConnection&, const devbroker::Frame&) { ++tradeRequests; });
  broker->handle(PortKind::kTrade, kClearCommand, [&](FrameConnection&, const devbroker::Frame&) { marker.set_value(); });
  std::promise<void> entered;
  std::promise<void> release;
  // A shared future, because a std::function needs a copyable target and decodePacker copies the
  // hook before calling it.
  auto released = release.get_future().share();
  handler->onDecode = [&entered, released](TestHandler& h) {
    // Clears the hook for later decodes. The copy held by decodePacker keeps this call alive.
    h.onDecode = nullptr;
    entered.set_value();
    // Keeps the decode open while the test drops its connection and starts the next one.
    released.wait();
    h.reportFromDecode(JQHandlerConnectionStatusLoginSuccess);
    h.writeCommand(kTradeCommand, false, {}, nullptr, nullptr);
  };
  connectWith([](FrameConnection& c) { c.send(kClearCommand, 1, text("login reply")); });
  ASSERT_EQ(entered.get_future().wait_for(kWait), std::future_status::ready);

  handler->disconnectWithoutStatusFeedback();
  connectWith([](FrameConnection&) {});
  release.set_value();
  // Two LoggingIn reports mean the second connection has logged in as well; waitForStatus would
  // already be satisfied by the first.
  ASSERT_TRUE(log.waitFor([&] {
    return std::count_if(log.statuses.begin(), log.statuses.end(),
                         [](const StatusReport& r) { return r.status == JQHandlerConnectionStatusLoggingIn; }) == 2;
  }));
  // Whatever the old decode wrote would reach the broker before this.
  handler->writeCommand(kClearCommand, false, {}, nullptr, nullptr);
  ASSERT_EQ(marker.get_future().wait_for(kWait), std::future_status::ready);
  EXPECT_EQ(tradeRequests.load(), 0);
  for (const auto& r : statuses()) EXPECT_NE(r.status, JQHandlerConnectionStatusLoginSuccess);
  EXPECT_EQ(handler->connectionStatus(), JQHandlerConnectionStatusLoggingIn);
}

// ---- requests

TEST_F(HandlerTest, RequestsCarryNextSerialsTokensAndTheirContextsComeBack) {
  // Guards `seen`, which the broker's callback fills while the test runs on its own thread.
  std::mutex m;
  std::vector<devbroker::Frame> seen;
  broker->handle(PortKind::kTrade, kTradeCommand, [&](FrameConnection& c, const devbroker::Frame& f) {
    {
      std::lock_guard<std::mutex> lock(m);
      seen.push_back(f);
    }
    c.reply(f, text("reply to " + std::to_string(f.head.serial)));
  });
  connectWith([](FrameConnection&) {});
  // Login has run by now, so it cannot drop the contexts of the requests below.
  ASSERT_TRUE(waitForStatus(JQHandlerConnectionStatusLoggingIn));

  // The number is raised before use: after 41 the three requests carry 42, 43 and 44.
  handler->setSerialNumber(41);
  handler->setSecurityToken(900);
  handler->writeCommand(kTradeCommand, false, platform::Value("context A"),
                        [](util_byteios_net& w) { w.write_str8("first"); }, nullptr);
  handler->writeCommand(kTradeCommand, true, platform::Value("context B"),
                        [](util_byteios_net& w) { w.write_str8("second"); }, [] { FAIL() << "never called"; });
  // Without a body writer the request consists of its header alone, and a null context comes back
  // as null.
  handler->writeCommand(kTradeCommand, false, platform::Value(), nullptr, nullptr);

  ASSERT_TRUE(log.waitFor([&] { return log.frames.size() >= 3; }));
  drainHandlerQueue();
  {
    std::lock_guard<std::mutex> lock(m);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].head.serial, 42u);
    EXPECT_EQ(seen[1].head.serial, 43u);
    EXPECT_EQ(seen[2].head.serial, 44u);
    // The leading 5 is the length byte that write_str8 puts before "first".
    EXPECT_EQ(seen[0].body, (Bytes{5, 'f', 'i', 'r', 's', 't'}));
    // The token, incremented, goes first as a big-endian u32.
    EXPECT_EQ(seen[1].body, (Bytes{0, 0, 0x03, 0x85, 6, 's', 'e', 'c', 'o', 'n', 'd'}));
    EXPECT_TRUE(seen[2].body.empty());  // bare header
    EXPECT_TRUE(seen[1].decrypted);
  }
  auto got = frames();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].serial, 42u);
  ASSERT_NE(got[0].context.asString(), nullptr);
  EXPECT_EQ(*got[0].context.asString(), "context A");
  ASSERT_NE(got[1].context.asString(), nullptr);
  EXPECT_EQ(*got[1].context.asString(), "context B");
  EXPECT_EQ(got[1].body, "reply to 43");
  EXPECT_TRUE(got[2].context.isNull());
  // Only the request that asked for a token raised it, so three requests move it by one.
  EXPECT_EQ(handler->securityToken(), 901u);
  EXPECT_EQ(handler->serialNumber(), 44u);
}

// A login forgets the contexts of the connection before it, but not those
// of requests queued while its own connection was being made: those went
// out on it and their replies come.
TEST_F(HandlerTest, LoginKeepsOnlyContextsOfItsOwnConnection) {
  std::promise<uint32_t> oldSerial;
  // Written by the test thread and read in the broker's callback, hence atomic.
  std::atomic<uint32_t> heldSerial{0};
  broker->handle(PortKind::kTrade, kClearCommand, [&](FrameConnection& c, const devbroker::Frame& f) {
    const std::string body(f.body.begin(), f.body.end());
    if (body == "unanswered") {
      oldSerial.set_value(f.head.serial);
      return;
    }
    // A late answer to the earlier connection's request, then this one's.
    c.send(kClearCommand, heldSerial.load(), text("late"));
    c.reply(f, text("answer"));
  });
  auto write = [&](const char* body, const char* context) {
    // The lambda keeps just the pointer, which is fine for the string literals passed here even if
    // it runs later. The text is written without a length prefix, so the broker can compare the
    // body as it is.
    handler->writeCommand(kClearCommand, false, platform::Value(context),
                          [body](util_byteios_net& w) { w.write(body, static_cast<uint32_t>(std::strlen(body))); },
                          nullptr);
  };
  connectWith([](FrameConnection&) {});
  ASSERT_TRUE(waitForStatus(JQHandlerConnectionStatusLoggingIn));
  write("unanswered", "earlier connection");
  auto asked = oldSerial.get_future();
  ASSERT_EQ(asked.wait_for(kWait), std::future_status::ready);
  heldSerial.store(asked.get());
  handler->disconnectWithoutStatusFeedback();
  drainHandlerQueue();

  // Held so the request is queued ahead of the connect callback.
  std::promise<void> connecting;
  // Blocks the serial queue. The request written next and the callbacks of the connect after it
  // line up behind this block and run in that order once the gate opens, so login finds the
  // request already made.
  queue->async([gate = connecting.get_future().share()] { gate.wait(); });
  const size_t before = frameCount();
  write("asked while connecting", "this connection");
  connectWith([](FrameConnection&) {});
  connecting.set_value();

  ASSERT_TRUE(log.waitFor([&] { return log.frames.size() >= before + 2; }));
  const auto got = frames();
  EXPECT_EQ(got[before].serial, heldSerial.load());
  // The broker answers with the old serial on the new connection: the frame is still decoded, but
  // login has dropped its context.
  EXPECT_TRUE(got[before].context.isNull()) << "the earlier connection's context outlived a login";
  EXPECT_EQ(got[before + 1].body, "answer");
  ASSERT_NE(got[before + 1].context.asString(), nullptr);
  EXPECT_EQ(*got[before + 1].context.asString(), "this connection");
}

TEST_F(HandlerTest, SerialNumberWrapsToZero) {
  std::promise<uint32_t> serial;
  broker->handle(PortKind::kTrade, kClearCommand,
                 [&](FrameConnection&, const devbroker::Frame& f) { serial.set_value(f.head.serial); });
  connectWith([](FrameConnection&) {});
  ASSERT_TRUE(waitForStatus(JQHandlerConnectionStatusLoggingIn));
  // The next serial is this plus one in 32 bits, 0xFFFFFFFF + 1 = 0, and 0 is sent like other
  // serials.
  handler->setSerialNumber(0xFFFFFFFFu);
  handler->writeCommand(kClearCommand, false, {}, [](util_byteios_net& w) { w.write_be<uint8_t>(1); }, nullptr);
  auto f = serial.get_future();
  ASSERT_EQ(f.wait_for(kWait), std::future_status::ready);
  EXPECT_EQ(f.get(), 0u);
}

// ---- statuses

TEST_F(HandlerTest, StatusReportsFollowTheConnection) {
  // The delay gives the handler time to reach LoggingIn before the close, so that the full run of
  // four reports can be asserted.
  connectWith([](FrameConnection& c) { c.after(std::chrono::milliseconds(50), [](FrameConnection& c2) { c2.close(); }); });
  ASSERT_TRUE(log.waitFor([&] { return log.statuses.size() >= 4; }));
  drainHandlerQueue();
  auto reports = statuses();
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[0].status, JQHandlerConnectionStatusConnecting);
  EXPECT_EQ(reports[0].error, nullptr);
  EXPECT_EQ(reports[1].status, JQHandlerConnectionStatusConnected);
  EXPECT_EQ(reports[2].status, JQHandlerConnectionStatusLoggingIn);
  EXPECT_EQ(reports[3].status, JQHandlerConnectionStatusNotConnected);
  ASSERT_NE(reports[3].error, nullptr);  // the peer closed
  EXPECT_EQ(reports[3].error->domain, platform::TcpSocket::kErrorDomain);
  EXPECT_EQ(handler->aliveInterval(), 0);
  EXPECT_TRUE(handler->keepAliveReceived());
}

TEST_F(HandlerTest, ConnectWithoutServerReportsEveryTime) {
  handler->setServer("");
  handler->connect();
  handler->connect();
  // Just the address is set; with the port left at 0 the target does not count as usable.
  handler->setRedirectedServer("127.0.0.1");  // port 0
  handler->redirectConnect();
  // Read without waiting: the reports must have been delivered by the time connect() and
  // redirectConnect() return. There are three although the status stays 0 throughout.
  auto reports = statuses();
  ASSERT_EQ(reports.size(), 3u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(reports[i].status, 0);
    ASSERT_NE(reports[i].error, nullptr);
    EXPECT_EQ(reports[i].error->domain, "trade_handler");
    EXPECT_EQ(reports[i].error->code, 10001);
    EXPECT_EQ(reports[i].error->localizedDescription, "连接到服务器出错");
  }
  EXPECT_EQ(reports[2].error->code, 10002);
  EXPECT_EQ(reports[2].error->localizedDescription, "重定向连接到服务器出错");
}

TEST_F(HandlerTest, RedirectConnectUsesTheRedirectTarget) {
  // With the ordinary server empty, connect() would fail with 10001, so reaching LoggingIn proves
  // that the redirect target was used.
  handler->setServer("");
  handler->setRedirectedServer("127.0.0.1");
  handler->setRedirectedPort(broker->port(PortKind::kTrade));
  handler->redirectConnect();
  ASSERT_TRUE(waitForStatus(JQHandlerConnectionStatusLoggingIn));
  EXPECT_EQ(handler->server(), "");  // unchanged by a redirect
  EXPECT_EQ(handler->socket().connectedPort(), broker->port(PortKind::kTrade));
}

TEST_F(HandlerTest, DisconnectWithoutStatusFeedbackIsSilent) {
  connectWith([](FrameConnection&) {});
  ASSERT_TRUE(waitForStatus(JQHandlerConnectionStatusLoggingIn));
  // Lets the reports of the login settle, so that `before` is a firm count.
  drainHandlerQueue();
  const size_t before = statuses().size();
  handler->disconnectWithoutStatusFeedback();
  EXPECT_EQ(handler->connectionStatus(), 0);
  handler->disconnectWithoutStatusFeedback();  // already disconnected: nothing
  drainHandlerQueue();
  EXPECT_EQ(statuses().size(), before);

  // The delegate is attached again: the next connection reports as usual.
  connectWith([](FrameConnection& c) { c.close(); });
  // A lower bound only: the broker closes at once, so how many statuses come between Connecting
  // and the final 0 depends on timing.
  ASSERT_TRUE(log.waitFor([&] { return log.statuses.size() >= before + 2 && log.statuses.back().status == 0; }));
}

TEST_F(HandlerTest, DisconnectWithErrorReachesTheDelegate) {
  connectWith([](FrameConnection&) {});
  ASSERT_TRUE(waitForStatus(JQHandlerConnectionStatusLoggingIn));
  auto timeout = platform::makeError("tradeErrorDomain", 3, "[trade]登录超时 5.000000 秒");
  handler->disconnectWithError(timeout);
  // back() is valid here because LoggingIn has already been logged.
  ASSERT_TRUE(log.waitFor([&] { return log.statuses.back().status == 0; }));
  EXPECT_EQ(statuses().back().error, timeout);
}

// ---- heartbeat

struct HeartbeatStep {
  double advance;        // seconds the clock moves before the check
  bool replyArrived;     // the subclass saw the previous reply
  // False when a message falls due while the one before it is still unanswered.
  bool expectedResult;
  // In sending order; empty when nothing falls due.
  std::vector<std::string> expectedCalls;
};

TEST_F(HandlerTest, HeartbeatCheckMatrix) {
  // Time moves only through advance(), so the checks do not depend on how fast the machine runs.
  auto manual = std::make_shared<platform::ManualClock>();
  platform::ScopedClock installed(manual);
  // Returns the calls since the last time and clears them, so a step sees only its own.
  auto calls = [&] {
    auto c = log.read<std::vector<std::string>>([&] { return log.calls; });
    log.add([&] { log.calls.clear(); });
    return c;
  };

  // Not logged in: nothing is checked or sent.
  handler->setAliveInterval(30);
  EXPECT_TRUE(handler->checkConnectionWithLeeway(1.0));
  manual->advance(std::chrono::seconds(100));
  EXPECT_TRUE(handler->checkConnectionWithLeeway(1.0));
  EXPECT_TRUE(calls().empty());

  // Sets the status by hand: the check goes by it, and no connection is made in this test.
  handler->setConnectionStatus(JQHandlerConnectionStatusLoginSuccess);
  struct Case {
    const char* name;
    uint16_t keyInterval, aliveInterval;
    std::vector<HeartbeatStep> steps;
  };
  // Take t = 0 as the moment the interval is set, with a leeway of 3. In the first case t = 28
  // gives 31 > 30, so a beat goes out and the next is due at 58. At t = 38 the reply is still
  // outstanding, but 41 < 58, so the result stays true. At t = 59, 62 > 58: the beat is sent and
  // the result is false. An interval of 0 switches its message off, even after 500 seconds.
  const std::vector<Case> cases = {
      {"keep-alive only", 0, 30,
       {{1, true, true, {}},
        {27, true, true, {"keepAlive"}},  // now + 3 > due
        {10, false, true, {}},
        {21, false, false, {"keepAlive"}},  // reply missing: still sent, NO
        {30, true, true, {"keepAlive"}}}},
      {"key update before keep-alive", 20, 20,
       {{18, true, true, {"keyUpdate", "keepAlive"}},
        {20, false, false, {"keyUpdate", "keepAlive"}}}},
      {"both off", 0, 0, {{500, false, true, {}}}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    handler->setKeyInterval(tc.keyInterval);
    handler->setAliveInterval(tc.aliveInterval);
    // Throws away calls left from before, so the first step starts with an empty list.
    calls();
    for (size_t i = 0; i < tc.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const auto& step = tc.steps[i];
      manual->advance(platform::Seconds(step.advance));
      // When no reply arrived the flags are left as the previous check put them.
      if (step.replyArrived) {
        handler->setKeepAliveReceived(true);
        handler->setKeyUpdateReceived(true);
      }
      EXPECT_EQ(handler->checkConnectionWithLeeway(3.0), step.expectedResult);
      EXPECT_EQ(calls(), step.expectedCalls);
    }
  }
}

// ---- main thread helpers

TEST_F(HandlerTest, MainThreadHelpersKeepOneOrder) {
  auto main = platform::PumpedMainQueue::create();
  // The main queue is process-wide, so the earlier one is put back at the end for later tests.
  auto previous = platform::setMainQueue(main);
  std::vector<std::string> order;
  // Only its address matters: it identifies the sender the observer listens to.
  int sender = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "kTestNote", &sender, [&](const platform::Notification& n) {
        const std::string* v = n.userInfo.getString("k");
        order.push_back(n.name + ":" + (v ? *v : "?"));
      });
  JQBaseHandler::postNotificationNameInOperationMainQueue("kTestNote", &sender, {{"k", "op"}});
  JQBaseHandler::performBlockInMainThread([&] { order.push_back("block"); });
  JQBaseHandler::postNotificationNameInGCDMainQueue("kTestNote", &sender, {{"k", "gcd"}});
  // The pumped queue runs its blocks inside runUntil, on this thread, so nothing can have run yet.
  EXPECT_TRUE(order.empty());  // all three return at once
  ASSERT_TRUE(main->runUntil([&] { return order.size() == 3; }, kWait));
  // Three different helpers, one queue: the blocks run in the order of the calls, and the plain
  // block is not overtaken by the second notification.
  EXPECT_EQ(order, (std::vector<std::string>{"kTestNote:op", "block", "kTestNote:gcd"}));
  platform::setMainQueue(previous);
}

}  // namespace
