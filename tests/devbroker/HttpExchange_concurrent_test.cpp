// Asynchronous HTTP requests against the broker's HTTP side: where they
// complete, what a cancel stops, how they fail, and a stopped worker.

#include "devbroker/HttpServer.h"

#include "platform/HttpClient.h"
#include "platform/HttpClientWorker.h"
#include "platform/MainQueue.h"
#include "platform/PumpedMainQueue.h"
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using devbroker::HttpReply;
using devbroker::HttpRequest;
using platform::HttpClient;
using namespace std::chrono_literals;

constexpr auto kLimit = 10s;  // the longest any wait here may take

// Holds a handler until the test lets it go.
class Gate {
 public:
  // Stays open for good: handlers that come later pass `wait` at once.
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Gives up after kLimit, so a handler is released even if a failing test never opens the gate.
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kLimit, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// A completion queue that only runs when told, on the thread that tells it.
class HoldingQueue final : public platform::TaskQueue {
 public:
  // The constructor is private, which rules out `make_shared`, so the object is made with `new`
  // here.
  static std::shared_ptr<HoldingQueue> create() { return std::shared_ptr<HoldingQueue>(new HoldingQueue); }

  void async(Task task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    changed_.notify_all();
  }
  // True only inside a task that `runAll` is running, and only on that thread. At other times
  // `running_` holds the empty id, which equals no running thread's.
  bool isCurrent() const override { return running_.load() == std::this_thread::get_id(); }

  bool waitForTasks(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kLimit, [&] { return tasks_.size() >= count; });
  }
  size_t size() {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }
  // Takes the tasks out under the lock but runs them without it, so a task may call `async` on
  // this queue without a deadlock. What it adds waits for the next `runAll`. The tasks and all
  // they captured are destroyed before this returns.
  void runAll() {
    std::deque<Task> tasks;
    {
      std::lock_guard lock(mutex_);
      tasks.swap(tasks_);
    }
    running_ = std::this_thread::get_id();
    for (auto& task : tasks) task();
    running_ = std::thread::id();
  }

 private:
  HoldingQueue() = default;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Task> tasks_;
  std::atomic<std::thread::id> running_{};
};

// A loopback port with nothing listening.
uint16_t refusingPort() {
  // The zero port in `addr` lets the system choose a free one, and `getsockname` reads back which.
  // The socket never listens and is closed before the port is used, so a connection to it is
  // refused.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

class HttpExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Completions without a named queue go to the main queue. The test puts its own there, which
    // runs only while the test pumps it, and keeps the previous one for TearDown.
    previousMain = platform::setMainQueue(main);
    // Echoes the body, so a test can tell that its request arrived unchanged.
    server.handle("POST", "/mobile/buy-new-stock", [](const HttpRequest& request) {
      return HttpReply{200, "application/json", R"({"result":0,"echo":")" + request.body + "\"}"};
    });
    server.handle("GET", "/fast", [](const HttpRequest&) { return HttpReply{200, "text/plain", "fast"}; });
    server.handle("GET", "/slow", [this](const HttpRequest&) {
      gate.wait();
      return HttpReply{200, "text/plain", "slow"};
    });
    // 2000 bytes exactly; the size caps in the failure test are set around this number.
    server.handle("GET", "/big", [](const HttpRequest&) { return HttpReply{200, "text/plain", std::string(2000, 'b')}; });
    ASSERT_TRUE(server.start());
  }
  void TearDown() override {
    // Opened before the stop, which waits for handlers still held by the gate.
    gate.open();
    server.stop();
    platform::setMainQueue(previousMain);
  }

  HttpClient::Request get(const std::string& path) const {
    HttpClient::Request request;
    request.url = server.url(path);
    return request;
  }

  // Runs a follow-up request to its end on the main queue, so whatever an
  // earlier request of `worker` could still have queued is queued by then.
  void drainWith(platform::HttpClientWorker& worker) {
    bool done = false;
    worker.start(get("/fast"), {}, main, [&](const HttpClient::Result& result) {
      EXPECT_EQ(result.body, "fast");
      done = true;
    });
    // Waits for the worker's count too, as `done` alone tells only that this one completion ran.
    ASSERT_TRUE(main->runUntil([&] { return done && worker.pendingTransfers() == 0; }, kLimit));
    main->runUntilIdle();
  }

  std::shared_ptr<platform::PumpedMainQueue> main = platform::PumpedMainQueue::create();
  std::shared_ptr<platform::MainQueue> previousMain;
  Gate gate;  // outlives the server, whose stop waits for held handlers
  devbroker::HttpServer server;
};

TEST_F(HttpExchangeTest, CompletesOnTheNamedQueue) {
  HttpClient::Request request;
  request.method = HttpClient::Method::kPost;
  request.url = server.url("/mobile/buy-new-stock?user_id=7&");
  request.headers = {{"Accept", "application/json"}};
  request.contentType = "application/x-www-form-urlencoded";
  request.body = "stock_code=00700";

  // A serial queue.
  auto serial = platform::SerialQueue::create("cn.quelmo.test.http");
  std::promise<std::pair<bool, HttpClient::Result>> onSerial;
  // The queue is asked from inside the completion, the only place where `isCurrent` can tell where
  // it runs. The promise carries the answer to the test's thread.
  HttpClient::start(request, {}, serial, [&](const HttpClient::Result& result) {
    onSerial.set_value({serial->isCurrent(), result});
  });
  auto answer = onSerial.get_future();
  ASSERT_EQ(answer.wait_for(kLimit), std::future_status::ready);
  const auto [wasCurrent, result] = answer.get();
  EXPECT_TRUE(wasCurrent);
  EXPECT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.body, R"({"result":0,"echo":"stock_code=00700"})");
  // The last request the server saw is the one just answered, and it must carry the header that
  // was set.
  const auto seen = server.received().back();
  ASSERT_NE(seen.header("Accept"), nullptr);
  EXPECT_EQ(*seen.header("Accept"), "application/json");

  // No queue named: the main queue, and only while it is pumped.
  std::thread::id ranOn;
  bool onMain = false;
  HttpClient::start(request, {}, nullptr, [&](const HttpClient::Result& r) {
    ranOn = std::this_thread::get_id();
    onMain = main->isCurrent() && r.ok();
  });
  // The completion runs inside this call, on this thread, so `ranOn` and `onMain` need no lock. A
  // default thread id stands for not run yet.
  ASSERT_TRUE(main->runUntil([&] { return ranOn != std::thread::id(); }, kLimit));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(onMain);
}

TEST_F(HttpExchangeTest, CancelBeforeTheAnswerCallsNothingBack) {
  platform::HttpClientWorker worker;
  int called = 0;
  // Never read: its use count shows how many copies of the completion are still alive.
  auto capture = std::make_shared<int>(0);
  auto count = [&called, capture](const HttpClient::Result&) { ++called; };

  // Cancelled at once, before the worker took it up.
  auto early = worker.start(get("/fast"), {}, main, count);
  early->cancel();
  // Cancelled while the broker holds the answer back.
  auto held = worker.start(get("/slow"), {}, main, count);
  // Makes sure the cancel meets a request the server already has, and not one that is still
  // waiting to be sent.
  ASSERT_TRUE(server.waitForReceived(1, kLimit));
  // Taken right before the cancel, so the drop by one can be put down to this request's
  // completion. It must be released within `cancel`, not at some later time on the worker's
  // thread.
  const long holders = capture.use_count();
  held->cancel();
  EXPECT_TRUE(held->cancelled());
  // What the completion captured went with the cancel.
  EXPECT_EQ(capture.use_count(), holders - 1);
  // The worker lets go of a cancelled transfer on its own thread, so the count may reach zero a
  // little after `cancel` returns.
  ASSERT_TRUE(main->runUntil([&] { return worker.pendingTransfers() == 0; }, kLimit));

  // Only now can the held handler answer. The follow-up request then gives any stray completion
  // time to show itself before the count is read.
  gate.open();
  drainWith(worker);
  EXPECT_EQ(called, 0);
}

TEST_F(HttpExchangeTest, CancelAfterTheAnswerArrivedCallsNothingBack) {
  struct Case {
    const char* what;
    bool fromCompletionQueue;
  };
  for (const Case c : {Case{"cancel from another thread", false}, Case{"cancel on the completion queue", true}}) {
    SCOPED_TRACE(c.what);
    platform::HttpClientWorker worker;
    auto holding = HoldingQueue::create();
    int called = 0;
    auto capture = std::make_shared<int>(0);
    std::shared_ptr<HttpClient::Call> call;
    bool cancelledOnQueue = false;
    if (c.fromCompletionQueue) {
      // Ahead of the answer on the same queue.
      holding->async([&] {
        cancelledOnQueue = holding->isCurrent();
        call->cancel();
      });
    }
    call = worker.start(get("/fast"), {}, holding, [&called, capture](const HttpClient::Result&) { ++called; });
    // The answer is queued: it arrived and waits for its queue.
    ASSERT_TRUE(holding->waitForTasks(c.fromCompletionQueue ? 2 : 1));
    // The transfer ends when its result is handed to the queue, not when the completion has run.
    EXPECT_EQ(worker.pendingTransfers(), 0u);
    if (!c.fromCompletionQueue) call->cancel();
    holding->runAll();
    EXPECT_EQ(called, 0);
    EXPECT_EQ(cancelledOnQueue, c.fromCompletionQueue);
    // Only the local copy is left, although `call` is still held: a cancelled call must not keep
    // its completion.
    EXPECT_EQ(capture.use_count(), 1);
  }
}

// Keeps what it is given and never runs it, as a test's main queue does once
// its case has ended.
class KeepingQueue final : public platform::TaskQueue {
 public:
  void async(Task task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    given_.notify_all();
  }
  // False throughout, as nothing is ever run here.
  bool isCurrent() const override { return false; }
  bool waitForTask() {
    std::unique_lock lock(mutex_);
    return given_.wait_for(lock, kLimit, [&] { return !tasks_.empty(); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable given_;
  std::vector<Task> tasks_;
};

// A queue that owns a task which in turn owns the queue would never be freed. Both ways to a
// result are tried: a real answer, and a URL refused for its scheme.
TEST_F(HttpExchangeTest, AResultNobodyRunsDoesNotKeepItsQueueAlive) {
  struct Case {
    const char* what;
    HttpClient::Request request;
  };
  HttpClient::Request ftp;
  ftp.url = "ftp://127.0.0.1:" + std::to_string(server.port()) + "/fast";
  const Case cases[] = {{"an answer", get("/fast")}, {"a refused request", ftp}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto queue = std::make_shared<KeepingQueue>();
    const std::weak_ptr<KeepingQueue> watched = queue;
    auto call = HttpClient::start(c.request, {}, queue, [](const HttpClient::Result&) {});
    ASSERT_TRUE(queue->waitForTask());
    // With the call and the test's own pointer gone, only the worker or the queued task could
    // still hold the queue.
    call.reset();
    queue.reset();
    // The worker lets go of its own hold once it has handed the task over.
    const auto bound = std::chrono::steady_clock::now() + kLimit;
    while (!watched.expired() && std::chrono::steady_clock::now() < bound) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(watched.expired()) << "the queue holds itself through the result it was given";
  }
}

TEST_F(HttpExchangeTest, FailuresEndAsTheMatchingFailure) {
  struct Case {
    const char* what;
    HttpClient::Request request;
    HttpClient::Options options;
    HttpClient::Failure failure;
  };
  HttpClient::Options quick;
  // Far shorter than the gate's limit, and the gate stays shut in this test, so `/slow` can't
  // answer in time.
  quick.timeout = 300ms;
  HttpClient::Options small;
  // The body has 2000 bytes: a cap of 1999 refuses it and a cap of 2000 lets it through, so the
  // cap itself still counts as allowed.
  small.maxBytes = 1999;
  HttpClient::Options roomy;
  roomy.maxBytes = 2000;
  auto withUrl = [](std::string url) {
    HttpClient::Request request;
    request.url = std::move(url);
    return request;
  };
  auto badHeader = get("/fast");
  // Sent as it stands, the line break would end this header and start a second one, X-B. The
  // request must be refused instead.
  badHeader.headers = {{"X-A", "1\r\nX-B: 2"}};
  const Case cases[] = {
      {"time-out", get("/slow"), quick, HttpClient::Failure::kTimeout},
      {"answer over the cap", get("/big"), small, HttpClient::Failure::kTooLarge},
      {"answer at the cap", get("/big"), roomy, HttpClient::Failure::kNone},
      {"refused connection", withUrl("http://127.0.0.1:" + std::to_string(refusingPort()) + "/x"), {},
       HttpClient::Failure::kNetwork},
      {"ftp", withUrl("ftp://127.0.0.1:" + std::to_string(server.port()) + "/fast"), {}, HttpClient::Failure::kInvalidUrl},
      {"file", withUrl("file:///etc/passwd"), {}, HttpClient::Failure::kInvalidUrl},
      {"header with a line break", badHeader, {}, HttpClient::Failure::kInvalidRequest},
  };
  auto serial = platform::SerialQueue::create("cn.quelmo.test.http");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case runs twice, blocking through `perform` and then through `start`, and both must end
    // with the same failure.
    const auto direct = HttpClient::perform(c.request, c.options);
    EXPECT_EQ(direct.failure, c.failure) << direct.error;

    std::promise<HttpClient::Result> done;
    HttpClient::start(c.request, c.options, serial, [&](const HttpClient::Result& r) { done.set_value(r); });
    auto answer = done.get_future();
    ASSERT_EQ(answer.wait_for(kLimit), std::future_status::ready);
    const auto result = answer.get();
    EXPECT_EQ(result.failure, c.failure) << result.error;
    EXPECT_EQ(result.ok(), c.failure == HttpClient::Failure::kNone);
    if (c.failure != HttpClient::Failure::kNone) {
      EXPECT_FALSE(result.error.empty());
    }
  }
}

TEST_F(HttpExchangeTest, ConcurrentStartsAndCancelsEachEndAtMostOnce) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 12;
  // 48 requests, and every index divisible by 3 is cancelled: 16 cancels and 32 plain answers.
  constexpr int kTotal = kThreads * kPerThread;
  auto serial = platform::SerialQueue::create("cn.quelmo.test.http");
  // Touched on `serial` only.
  std::vector<int> runs(kTotal, 0);
  // `vector<bool>` packs neighbours into the same bytes, so writing from several threads would be
  // a data race even for different indexes. Keeping the writes on `serial` avoids that without a
  // lock.
  std::vector<bool> cancelIssued(kTotal, false);
  std::vector<bool> lateRun(kTotal, false);

  std::mutex mutex;
  std::condition_variable changed;
  int settled = 0;  // answered or cancel task run
  // Called exactly once for each index: by the completion for a plain request, by the cancel task
  // for a cancelled one. A cancelled request may or may not get its answer first, so its
  // completion can't be counted on.
  auto settle = [&] {
    std::lock_guard lock(mutex);
    ++settled;
    changed.notify_all();
  };

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        const int index = t * kPerThread + i;
        const bool cancelled = index % 3 == 0;
        auto call = HttpClient::start(get("/fast"), {}, serial, [&, index, cancelled](const HttpClient::Result& r) {
          ++runs[index];
          // Records whether the cancel had already run. An answer that comes before its cancel is
          // allowed; one after it isn't.
          lateRun[index] = cancelIssued[index];
          EXPECT_EQ(r.body, "fast");
          if (!cancelled) settle();
        });
        if (cancelled) {
          // Cancels on the completion queue itself, so cancel and completion can't overlap and
          // their order is certain. `call` is copied in to keep it alive until the task runs.
          serial->async([&, index, call] {
            cancelIssued[index] = true;
            call->cancel();
            settle();
          });
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, kLimit, [&] { return settled == kTotal; }));
  }
  // Read on the queue that wrote them.
  std::promise<void> checked;
  // Queued behind all that has settled, so it reads finished values, and a completion that was
  // queued earlier has run by then.
  serial->async([&] {
    for (int i = 0; i < kTotal; ++i) {
      SCOPED_TRACE(i);
      if (i % 3 == 0) {
        EXPECT_LE(runs[i], 1);
        EXPECT_FALSE(lateRun[i]) << "ran after its cancel";
      } else {
        EXPECT_EQ(runs[i], 1);
      }
    }
    checked.set_value();
  });
  ASSERT_EQ(checked.get_future().wait_for(kLimit), std::future_status::ready);
}

TEST_F(HttpExchangeTest, StoppedWorkerDropsWhatIsUnderWayAndStartsNothing) {
  auto holding = HoldingQueue::create();
  int called = 0;
  auto count = [&called](const HttpClient::Result&) { ++called; };
  {
    // The inner scope ends the worker before the gate opens, so the two held answers come when
    // nobody is left to take them.
    platform::HttpClientWorker worker;
    worker.start(get("/slow"), {}, holding, count);
    worker.start(get("/slow"), {}, holding, count);
    // Both requests are now held in their handlers, which makes them transfers truly under way
    // when the worker stops.
    ASSERT_TRUE(server.waitForReceived(2, kLimit));
    worker.stop();
    EXPECT_EQ(worker.pendingTransfers(), 0u);

    // A stopped worker still returns a call instead of null, but one already cancelled, whose
    // completion never runs.
    auto late = worker.start(get("/fast"), {}, holding, count);
    EXPECT_TRUE(late->cancelled());
    worker.stop();  // again: nothing to do
  }
  gate.open();
  // The worker thread is joined: nothing more can be queued.
  EXPECT_EQ(holding->size(), 0u);
  holding->runAll();
  EXPECT_EQ(called, 0);
}

}  // namespace
