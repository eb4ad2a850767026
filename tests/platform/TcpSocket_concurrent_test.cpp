/*
 * Drives the TCP socket over loopback connections and checks its callbacks, errors, time-outs and
 * teardown. The test calls the socket from its own thread, the socket reports to a delegate on a
 * serial queue, and the delegate records each event under a mutex. The test then waits on a
 * condition variable for the state it wants and compares a copy. Time-out cases put in a manual
 * clock and a resolver that never answers, so the deadline is reached by hand. Teardown keeps an
 * order: stop asking for reads, drain the queue, destroy the socket.
 */
#include "platform/TcpSocket.h"

#include "platform/Clock.h"
#include "platform/SerialQueue.h"

#include <asio.hpp>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using platform::ErrorPtr;
using platform::TcpSocket;

namespace {

// An upper limit and not a delay: a wait returns as soon as its condition holds, so the length
// costs time only when something fails.
constexpr auto kSocketWait = std::chrono::seconds(10);

// Returns once every task queued on `q` before the call has run.
void drainQueue(platform::SerialQueue& q) {
  std::promise<void> done;
  q.async([&done] { done.set_value(); });
  done.get_future().wait_for(kSocketWait);
}

// Records every callback; checks that callbacks arrive on the delegate queue.
class Recorder : public platform::TcpSocketDelegate {
 public:
  explicit Recorder(std::shared_ptr<platform::SerialQueue> q) : queue(std::move(q)) {}

  void socketDidConnect(const std::string& host, uint16_t port) override {
    add([&](State& s) {
      s.connects++;
      s.host = host;
      s.port = port;
    });
  }
  void socketDidDisconnect(const ErrorPtr& error) override {
    add([&](State& s) {
      s.disconnects++;
      s.error = error;
    });
  }
  // The bytes go into one string because TCP keeps no message borders: a chunk may arrive split,
  // or joined with the next.
  void socketDidRead(const uint8_t* data, size_t length, long tag) override {
    add([&](State& s) {
      s.bytes.append(reinterpret_cast<const char*>(data), length);
      s.readTags.push_back(tag);
    });
    // The hook is copied under the lock and called without it. It calls back into the socket,
    // which should not happen with the mutex held, and the test may replace it at the same time.
    // The bytes are recorded first, so they are in place before the next read is asked for.
    std::function<void()> next;
    {
      std::lock_guard<std::mutex> lock(mutex);
      next = onRead;
    }
    if (next) next();
  }
  void socketDidWrite(long tag) override {
    add([&](State& s) { s.writeTags.push_back(tag); });
  }

  struct State {
    int connects = 0;
    int disconnects = 0;
    std::string host;
    uint16_t port = 0;
    ErrorPtr error;
    std::string bytes;
    std::vector<long> readTags;
    std::vector<long> writeTags;
    // Stays true once set, so a single check at the end covers every callback recorded up to then.
    bool offQueue = false;
  };

  // The predicate runs with the mutex held, so it must not call snapshot() or setOnRead(), which
  // take the same lock. Returns false when the time runs out first.
  bool waitFor(const std::function<bool(const State&)>& pred, std::chrono::milliseconds timeout = kSocketWait) {
    std::unique_lock<std::mutex> lock(mutex);
    // The state is looked at before the first sleep, so an event recorded before this call is not
    // missed.
    return cv.wait_for(lock, timeout, [&] { return pred(state); });
  }
  // Hands out a copy, so callbacks that arrive later cannot change the values while a test
  // compares them.
  State snapshot() {
    std::lock_guard<std::mutex> lock(mutex);
    return state;
  }

  // Called on the queue after each read.
  void setOnRead(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(mutex);
    onRead = std::move(fn);
  }

 private:
  // The one way for callbacks to change the state: it takes the lock, notes a callback that came
  // on the wrong queue, applies the change and wakes the waiting test.
  template <typename Fn>
  void add(Fn fn) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!queue->isCurrent()) state.offQueue = true;
    fn(state);
    cv.notify_all();
  }
  std::shared_ptr<platform::SerialQueue> queue;
  std::function<void()> onRead;  // guarded by mutex
  std::mutex mutex;
  std::condition_variable cv;
  State state;
};

// A loopback server on its own thread: echoes, or streams, or closes.
class TestServer {
 public:
  enum class Mode { kEcho, kFlood, kCloseAtOnce };
  // Port 0 lets the system choose a free port, which port() then reports. The first accept is
  // started before the thread, because run() returns at once when there is nothing to wait for.
  explicit TestServer(Mode mode) : mode_(mode), acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~TestServer() {
    asio::post(io_, [this] {
      asio::error_code ec;
      acceptor_.close(ec);
      for (auto& s : sockets_) s->close(ec);
    });
    // Makes run() return even with reads and writes outstanding, so the join does not wait for
    // clients to leave. The join has to come before the members go, since the thread uses them.
    io_.stop();
    thread_.join();
  }
  uint16_t port() const { return acceptor_.local_endpoint().port(); }
  // Sends bytes to every accepted client.
  void sendToAll(std::string bytes) {
    asio::post(io_, [this, bytes = std::move(bytes)] {
      for (auto& s : sockets_) {
        auto buf = std::make_shared<std::string>(bytes);
        asio::async_write(*s, asio::buffer(*buf), [buf](auto, auto) {});
      }
    });
  }

 private:
  void accept() {
    acceptor_.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket sock) {
      // An error ends the chain of accepts, as no further one is started.
      if (ec) return;
      auto s = std::make_shared<asio::ip::tcp::socket>(std::move(sock));
      sockets_.push_back(s);
      if (mode_ == Mode::kCloseAtOnce) {
        asio::error_code ignored;
        s->close(ignored);
      } else if (mode_ == Mode::kEcho) {
        echo(s);
      } else {
        flood(s);
      }
      // One async_accept takes one client, so the next is asked for here.
      accept();
    });
  }
  void echo(std::shared_ptr<asio::ip::tcp::socket> s) {
    // asio only refers to the buffer, so the handlers hold it, and the socket too, until the
    // operation is done.
    auto buf = std::make_shared<std::array<char, 4096>>();
    s->async_read_some(asio::buffer(*buf), [this, s, buf](const asio::error_code& ec, size_t n) {
      if (ec) return;
      // The next read starts only after this write has finished. That leaves one write at a time
      // on the socket, so the bytes go back in the order they came.
      asio::async_write(*s, asio::buffer(buf->data(), n), [this, s, buf](const asio::error_code& ec2, size_t) {
        if (!ec2) echo(s);
      });
    });
  }
  void flood(std::shared_ptr<asio::ip::tcp::socket> s) {
    auto buf = std::make_shared<std::vector<char>>(64 * 1024, 'x');
    // Each finished write starts the next 64 * 1024 = 65536 bytes, until the client is gone and
    // the write fails.
    asio::async_write(*s, asio::buffer(*buf), [this, s, buf](const asio::error_code& ec, size_t) {
      if (!ec) flood(s);
    });
  }

  Mode mode_;
  // The order of these members matters: the acceptor is built on the context, and destruction runs
  // backwards, so sockets and acceptor go before the context they belong to.
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::vector<std::shared_ptr<asio::ip::tcp::socket>> sockets_;
  std::thread thread_;
};

struct Fixture : ::testing::Test {
  // Members are built in this order: the recorder needs the queue, and the socket needs both.
  std::shared_ptr<platform::SerialQueue> queue = platform::SerialQueue::create("test.socket");
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>(queue);
  std::unique_ptr<TcpSocket> socket = std::make_unique<TcpSocket>(recorder, queue);

  // Read callbacks re-arm through the raw socket pointer: stop them first.
  void TearDown() override {
    recorder->setOnRead(nullptr);
    // A read callback may have copied the hook just before it was cleared. The drain lets it
    // finish while the socket still exists.
    drainQueue(*queue);
    socket.reset();
  }
};

TEST_F(Fixture, ConnectsReadsWritesInOrderAndReportsPeer) {
  TestServer server(TestServer::Mode::kEcho);
  // A null result says that the attempt has begun, not that it succeeded; the outcome comes later
  // through the delegate.
  ASSERT_EQ(socket->connectToHost("localhost", server.port(), 5.0), nullptr);
  EXPECT_FALSE(socket->isDisconnected());
  ASSERT_TRUE(recorder->waitFor([](auto& s) { return s.connects == 1; }));
  EXPECT_TRUE(socket->isConnected());
  EXPECT_EQ(socket->connectedHost(), "127.0.0.1");  // numeric, although connected by name
  EXPECT_EQ(socket->connectedPort(), server.port());
  EXPECT_EQ(recorder->snapshot().host, "127.0.0.1");

  // Reads are re-armed from the read callback, as the handler does.
  TcpSocket* raw = socket.get();
  recorder->setOnRead([raw] { raw->readData(7); });
  // Starts the chain: the hook runs only after a read has completed, so the first read must be
  // asked for here.
  socket->readData(7);
  std::string expected;
  for (int i = 0; i < 50; ++i) {
    std::string chunk = "chunk-" + std::to_string(i) + ";";
    expected += chunk;
    socket->writeData(std::vector<uint8_t>(chunk.begin(), chunk.end()), i);
  }
  // Waits for the total size and not for a number of reads, since 50 chunks may come back in other
  // pieces. The write callbacks are separate events and are waited for as well.
  ASSERT_TRUE(recorder->waitFor([&](auto& s) { return s.bytes.size() == expected.size() && s.writeTags.size() == 50; }));
  auto st = recorder->snapshot();
  EXPECT_EQ(st.bytes, expected);
  for (long i = 0; i < 50; ++i) EXPECT_EQ(st.writeTags[static_cast<size_t>(i)], i);
  for (long t : st.readTags) EXPECT_EQ(t, 7);
  EXPECT_FALSE(st.offQueue);

  socket->disconnect();
  EXPECT_TRUE(socket->isDisconnected());  // at once, before the callback
  ASSERT_TRUE(recorder->waitFor([](auto& s) { return s.disconnects == 1; }));
  // A disconnect the owner asked for is no failure, so the callback carries a null error.
  EXPECT_EQ(recorder->snapshot().error, nullptr);
  EXPECT_EQ(socket->connectedHost(), "");
}

TEST_F(Fixture, DisconnectWithErrorCarriesThatError) {
  TestServer server(TestServer::Mode::kEcho);
  ASSERT_EQ(socket->connectToHost("127.0.0.1", server.port(), 5.0), nullptr);
  ASSERT_TRUE(recorder->waitFor([](auto& s) { return s.connects == 1; }));
  auto given = platform::makeError("quoteErrorDomain", 3, "[quote]登录超时 5.000000 秒");
  socket->disconnectWithError(given);
  socket->disconnectWithError(platform::makeError("x", 1, "second"));  // already disconnected: nothing
  ASSERT_TRUE(recorder->waitFor([](auto& s) { return s.disconnects >= 1; }));
  // Gives a second callback, if one had been queued, time to arrive before the count is checked.
  drainQueue(*queue);
  auto st = recorder->snapshot();
  EXPECT_EQ(st.disconnects, 1);
  EXPECT_EQ(st.error, given);
}

TEST_F(Fixture, ParameterAndStateErrorsAreReturnedAtOnce) {
  // Bad parameters are turned down before an attempt begins, so the same socket can still start a
  // good one below.
  auto e = socket->connectToHost("", 80, 1.0);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->is(TcpSocket::kErrorDomain, TcpSocket::kBadParamError));
  e = socket->connectToHost("127.0.0.1", 0, 1.0);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->is(TcpSocket::kErrorDomain, TcpSocket::kBadParamError));

  TestServer server(TestServer::Mode::kEcho);
  ASSERT_EQ(socket->connectToHost("127.0.0.1", server.port(), 5.0), nullptr);
  // The first attempt may be under way or already connected by now. In both states the socket is
  // not disconnected, so the answer is the same.
  e = socket->connectToHost("127.0.0.1", server.port(), 5.0);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->is(TcpSocket::kErrorDomain, TcpSocket::kBadConfigError));
}

TEST_F(Fixture, RefusedConnectIsAnOsErrorNotATimeout) {
  // Bound but never listening: the port refuses, and no other program can
  // take it while the socket holds it.
  asio::io_context io;
  asio::ip::tcp::socket holder(io);
  holder.open(asio::ip::tcp::v4());
  holder.bind({asio::ip::make_address("127.0.0.1"), 0});
  // The call itself succeeds, as a refusal is known only after the connect has been tried. It
  // arrives through the disconnect callback.
  ASSERT_EQ(socket->connectToHost("127.0.0.1", holder.local_endpoint().port(), 5.0), nullptr);
  ASSERT_TRUE(recorder->waitFor([](auto& s) { return s.disconnects == 1; }));
  auto st = recorder->snapshot();
  ASSERT_NE(st.error, nullptr);
  EXPECT_EQ(st.error->domain, TcpSocket::kPosixErrorDomain);
  EXPECT_EQ(st.error->code, ECONNREFUSED);
  EXPECT_EQ(st.connects, 0);
  EXPECT_TRUE(socket->isDisconnected());
}

TEST_F(Fixture, PeerCloseIsReportedAsClosed) {
  TestServer server(TestServer::Mode::kCloseAtOnce);
  ASSERT_EQ(socket->connectToHost("127.0.0.1", server.port(), 5.0), nullptr);
  // May be asked for while the connect is still going on. A pending read is where the peer's close
  // becomes visible.
  socket->readData(0);
  ASSERT_TRUE(recorder->waitFor([](auto& s) { return s.disconnects == 1; }));
  auto st = recorder->snapshot();
  ASSERT_NE(st.error, nullptr);
  // Either the close or a reset, depending on timing; never a time-out.
  EXPECT_FALSE(st.error->is(TcpSocket::kErrorDomain, TcpSocket::kConnectTimeoutError));
}

// A connect that nothing answers (a resolver that never replies, as toward
// a host that drops every SYN) ends only by the time-out, which runs on the
// installed clock and carries code 3.
TEST_F(Fixture, ConnectTimeOutUsesTheClockAndCodeThree) {
  auto manual = std::make_shared<platform::ManualClock>();
  platform::ScopedClock installed(manual);
  // The answers it owes, kept so that they are never given.
  struct Unanswered {
    std::mutex mutex;
    std::vector<TcpSocket::ResolveDone> owed;
  };
  auto unanswered = std::make_shared<Unanswered>();
  // Replaces the socket made by the fixture; the third argument takes over the lookup of
  // addresses.
  socket = std::make_unique<TcpSocket>(recorder, queue,
                                       [unanswered](const std::string&, uint16_t, TcpSocket::ResolveDone done) {
                                         std::lock_guard lock(unanswered->mutex);
                                         unanswered->owed.push_back(std::move(done));
                                       });

  ASSERT_EQ(socket->connectToHost("127.0.0.1", 9, 5.0), nullptr);
  // The time-out may be armed after connectToHost() has returned. Advancing the clock by 4 seconds
  // before that would move the deadline to 4 + 5 = 9, and the second step would not reach it.
  ASSERT_TRUE(manual->waitForPending(1, kSocketWait)) << "the time-out is armed on the manual clock";
  manual->advance(std::chrono::seconds(4));
  EXPECT_EQ(manual->pendingCount(), 1u) << "not yet due";
  // Lets a time-out that fired too early deliver its callback before the count is read.
  drainQueue(*queue);
  EXPECT_EQ(recorder->snapshot().disconnects, 0);
  EXPECT_FALSE(socket->isDisconnected());

  // 4 + 1 = 5 seconds, exactly the limit given to connectToHost(): reaching it is enough, it need
  // not be passed.
  manual->advance(std::chrono::seconds(1));
  ASSERT_TRUE(recorder->waitFor([](auto& s) { return s.disconnects == 1; }));
  const auto st = recorder->snapshot();
  EXPECT_EQ(st.connects, 0);
  ASSERT_NE(st.error, nullptr);
  EXPECT_TRUE(st.error->is(TcpSocket::kErrorDomain, TcpSocket::kConnectTimeoutError));
  EXPECT_TRUE(socket->isDisconnected());
  std::lock_guard lock(unanswered->mutex);
  // One lookup was made and its answer is still owed, so the error came from the time-out and not
  // from the resolver.
  EXPECT_EQ(unanswered->owed.size(), 1u);
}

// An attempt ended by its owner (a disconnect, or the socket going with the
// engine that made it) leaves no time-out armed once the call returns: an
// ended engine keeps no timer behind.
TEST_F(Fixture, AnEndedAttemptLeavesNoTimeOutArmed) {
  auto manual = std::make_shared<platform::ManualClock>();
  platform::ScopedClock installed(manual);
  auto owed = std::make_shared<std::vector<TcpSocket::ResolveDone>>();
  auto mutex = std::make_shared<std::mutex>();
  // Keeps the completion without calling it, so the attempt can neither connect nor fail by
  // itself.
  const auto never = [owed, mutex](const std::string&, uint16_t, TcpSocket::ResolveDone done) {
    std::lock_guard lock(*mutex);
    owed->push_back(std::move(done));
  };
  for (const bool destroyed : {false, true}) {
    SCOPED_TRACE(destroyed ? "the socket destroyed" : "disconnected");
    socket = std::make_unique<TcpSocket>(recorder, queue, never);
    ASSERT_EQ(socket->connectToHost("127.0.0.1", 9, 5.0), nullptr);
    ASSERT_TRUE(manual->waitForPending(1, kSocketWait)) << "the time-out is armed on the manual clock";
    if (destroyed)
      socket.reset();
    else
      socket->disconnect();
    // Checked without a drain, because one would also let through a time-out that is cancelled
    // only later on the queue.
    EXPECT_EQ(manual->pendingCount(), 0u);
  }
}

// The owner's resolver chooses where a connect goes: a name the system does
// not know reaches the address it names, and its refusal ends the attempt
// with its own error, as does an address that is not numeric.
TEST_F(Fixture, AResolverOfTheOwnersChoosesTheAddresses) {
  TestServer server(TestServer::Mode::kEcho);
  struct Asked {
    std::mutex mutex;
    std::vector<std::pair<std::string, uint16_t>> hosts;
  };
  auto asked = std::make_shared<Asked>();
  socket = std::make_unique<TcpSocket>(recorder, queue,
                                       [asked](const std::string& host, uint16_t port, TcpSocket::ResolveDone done) {
                                         {
                                           // The inner block gives the lock back before done is
                                           // called, so whatever the completion does, it does not
                                           // run with the mutex held.
                                           std::lock_guard lock(asked->mutex);
                                           asked->hosts.emplace_back(host, port);
                                         }
                                         // 127.0.0.2 refuses: the server holds the port on 127.0.0.1 alone.
                                         if (host == "broker.invalid") return done({"127.0.0.2", "127.0.0.1"}, nullptr);
                                         // "broker" is not a numeric address. It is not looked up
                                         // a second time; the attempt ends with kBadParamError.
                                         if (host == "garbled.invalid") return done({"broker"}, nullptr);
                                         done({}, platform::makeError("resolver", 42, "no such host"));
                                       });

  ASSERT_EQ(socket->connectToHost("broker.invalid", server.port(), 5.0), nullptr);
  // The addresses are tried in the order given. The refusal by the first is not reported as a
  // disconnect, and just one connect is counted.
  ASSERT_TRUE(recorder->waitFor([](auto& s) { return s.connects == 1; }));
  EXPECT_EQ(recorder->snapshot().host, "127.0.0.1") << "the next address after one that refuses";
  socket->disconnect();
  // One socket serves all three attempts, so the count runs on as 1, 2, 3. Each end is waited for
  // before the next connect, which would be turned down while an attempt is still open.
  ASSERT_TRUE(recorder->waitFor([](auto& s) { return s.disconnects == 1; }));

  ASSERT_EQ(socket->connectToHost("nowhere.invalid", server.port(), 5.0), nullptr);
  ASSERT_TRUE(recorder->waitFor([](auto& s) { return s.disconnects == 2; }));
  auto st = recorder->snapshot();
  ASSERT_NE(st.error, nullptr);
  EXPECT_TRUE(st.error->is("resolver", 42));

  ASSERT_EQ(socket->connectToHost("garbled.invalid", server.port(), 5.0), nullptr);
  ASSERT_TRUE(recorder->waitFor([](auto& s) { return s.disconnects == 3; }));
  st = recorder->snapshot();
  ASSERT_NE(st.error, nullptr);
  EXPECT_TRUE(st.error->is(TcpSocket::kErrorDomain, TcpSocket::kBadParamError));
  // Still the connect of the first name: neither failed attempt got as far as reporting one.
  EXPECT_EQ(st.connects, 1);

  std::lock_guard lock(asked->mutex);
  const uint16_t port = server.port();
  // Each name was asked for once, in order and with the port passed through, so a failed attempt
  // does not repeat its lookup.
  EXPECT_EQ(asked->hosts, (std::vector<std::pair<std::string, uint16_t>>{
                              {"broker.invalid", port}, {"nowhere.invalid", port}, {"garbled.invalid", port}}));
}

TEST_F(Fixture, DetachedDisconnectGivesNoCallbackAndReconnectSeesNoStaleEvents) {
  TestServer server(TestServer::Mode::kFlood);
  ASSERT_EQ(socket->connectToHost("127.0.0.1", server.port(), 5.0), nullptr);
  TcpSocket* raw = socket.get();
  recorder->setOnRead([raw] { raw->readData(1); });
  socket->readData(1);
  // More than one server write of 65536 bytes, so the flood and the re-arming of reads are well
  // under way.
  ASSERT_TRUE(recorder->waitFor([](auto& s) { return s.bytes.size() > 100000; }));

  // Detach, disconnect, re-attach: the disconnect is not reported.
  socket->setDelegate({});
  socket->disconnect();
  // Put back without a drain, so work of the old connection may still be on the queue with a
  // delegate to find. It must not be delivered as if it belonged to the new one.
  socket->setDelegate(recorder);
  const auto before = recorder->snapshot();
  EXPECT_EQ(before.disconnects, 0);

  // A new connection starts clean: its callbacks come, the old session's never.
  TestServer echo(TestServer::Mode::kEcho);
  // Without this, the hook would go on asking for reads with tag 1 on the new connection and take
  // bytes meant for the read with tag 2.
  recorder->setOnRead(nullptr);
  ASSERT_EQ(socket->connectToHost("127.0.0.1", echo.port(), 5.0), nullptr);
  ASSERT_TRUE(recorder->waitFor([](auto& s) { return s.connects == 2; }));
  // Marks where the new connection's bytes begin. A late piece of the flood would stand after this
  // mark and spoil the comparison with "ping".
  const size_t bytesAtConnect = recorder->snapshot().bytes.size();
  socket->readData(2);
  socket->writeData({'p', 'i', 'n', 'g'}, 9);
  // Looks at the last tag, because the list still holds the many entries with tag 1 from the
  // flood.
  ASSERT_TRUE(recorder->waitFor([](auto& s) { return !s.readTags.empty() && s.readTags.back() == 2; }));
  auto st = recorder->snapshot();
  EXPECT_EQ(st.bytes.substr(bytesAtConnect), "ping");
  EXPECT_EQ(st.disconnects, 0);
}

// A delegate that owns its socket, as a session handler does.
struct OwningClient : platform::TcpSocketDelegate {
  std::unique_ptr<TcpSocket> sock;
  std::atomic<size_t> received{0};
  std::mutex mutex;
  std::condition_variable firstBytes;
  void socketDidConnect(const std::string&, uint16_t) override {}
  void socketDidDisconnect(const ErrorPtr&) override {}
  void socketDidRead(const uint8_t*, size_t n, long) override {
    {
      // Changed under the mutex although it is atomic. Otherwise the change could fall between the
      // waiter's check and its sleep, and the wake-up would be lost.
      std::lock_guard<std::mutex> lock(mutex);
      received += n;
    }
    firstBytes.notify_all();
    sock->readData(0);
  }
  bool waitForBytes() {
    std::unique_lock<std::mutex> lock(mutex);
    return firstBytes.wait_for(lock, kSocketWait, [&] { return received.load() > 0; });
  }
};

// Dropping the owner while the peer floods it and reads are in flight must
// not call into freed memory (ASan/TSan watch this): a callback that is
// running keeps its delegate, and so the socket, alive until it returns.
TEST_F(Fixture, DestructionWhileBusyIsSafe) {
  TestServer server(TestServer::Mode::kFlood);
  for (int round = 0; round < 20; ++round) {
    // The test keeps its own reference to the queue, so it can still be drained after the client
    // and its socket are gone.
    auto q = platform::SerialQueue::create("test.socket.churn");
    auto client = std::make_shared<OwningClient>();
    client->sock = std::make_unique<TcpSocket>(client, q);
    ASSERT_EQ(client->sock->connectToHost("127.0.0.1", server.port(), 5.0), nullptr);
    client->sock->readData(0);
    // Even rounds drop the client in the middle of the flood. Odd rounds drop it straight away,
    // when the connect may not have finished.
    if (round % 2 == 0) {
      ASSERT_TRUE(client->waitForBytes());
    }
    // Expires only if the socket does not own its delegate; otherwise the two would keep each
    // other alive.
    std::weak_ptr<OwningClient> weak = client;
    client.reset();
    // The reset may not give up the last reference, as a running callback holds one until it
    // returns. The drain waits for that callback before the check.
    drainQueue(*q);
    EXPECT_TRUE(weak.expired());
  }
}

}  // namespace
