// A broker service that goes away while the broker runs takes its handlers
// with it: a request that comes afterwards reaches no dead object, and a
// service that took the same commands over keeps them.

#include "tests/devbroker/BrokerTradeClient.h"

#include "devbroker/AvatarService.h"
#include "devbroker/DevBrokerServer.h"
#include "devbroker/IpoService.h"
#include "devbroker/MemberService.h"
#include "devbroker/NewsService.h"
#include "devbroker/OpenPlatformService.h"
#include "devbroker/ShortDataService.h"
#include "devbroker/TimeTableService.h"
#include "platform/HttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using devbroker::DevBrokerServer;
using devbroker::FrameConnection;
using devbroker::HttpReply;
using devbroker::HttpRequest;
using devbroker::HttpServer;
using devbroker::PortKind;

constexpr uint16_t kProbe = 9990;  // answered by the test itself

// One service under test with a command it answers. make returns shared_ptr<void> so that
// different service types fit one table; the pointer still runs the real type's destructor when it
// is reset, which is what the test relies on.
struct FrameServiceCase {
  const char* name;
  PortKind port;
  uint16_t command;
  std::function<std::shared_ptr<void>(DevBrokerServer&)> make;
};

class FrameServiceLifetimeTest : public ::testing::TestWithParam<FrameServiceCase> {
 protected:
  void SetUp() override {
    devbroker::DevBrokerOptions options;
    options.enableHttp = false;
    broker_ = std::make_unique<DevBrokerServer>(std::move(options));
    ASSERT_TRUE(broker_->start());
    // Registered by the test and not by a service, so the probe stays answered after the service
    // under test has gone.
    broker_->handle(GetParam().port, kProbe, [](FrameConnection& c, const devbroker::Frame& f) {
      c.reply(f, {1, 2, 3});
    });
    // The port is asked for only after start(), when the broker is listening.
    ASSERT_TRUE(client_.connect(broker_->port(GetParam().port)));
  }

  void TearDown() override { broker_->stop(); }

  // Whether the service's command is answered: the probe sent after it
  // comes back after whatever answer the command got.
  bool answered() {
    // Sends the command and then the probe on one connection. An unanswered command can thus be
    // told from a slow one without a timeout: once the probe's reply is in, an answer to the
    // command would already be among the frames.
    const auto asked = client_.post(GetParam().command, [](util_byteios_net&) {});
    const auto probe = client_.post(kProbe, [](util_byteios_net&) {});
    EXPECT_TRUE(asked && probe);
    // The expectation above does not end the function, so this return keeps an empty serial from
    // being dereferenced below.
    if (!asked || !probe) return false;
    const auto frames = client_.framesUpTo(*probe);
    EXPECT_TRUE(!frames.empty() && frames.back().serial == *probe) << "the probe is answered";
    // Matching by serial keeps other frames the broker may send from counting as the answer.
    return std::any_of(frames.begin(), frames.end(), [&](const auto& f) { return f.serial == *asked; });
  }

  std::unique_ptr<DevBrokerServer> broker_;
  brokertest::BrokerTradeClient client_;
};

// The order matters: the second service registers while the first still lives, so the first one's
// destructor runs when the handlers already belong to its successor.
TEST_P(FrameServiceLifetimeTest, AGoneServiceIsNotAskedAndItsSuccessorKeepsItsCommands) {
  auto first = GetParam().make(*broker_);
  EXPECT_TRUE(answered());
  // A fresh service takes the commands over; the old one goes.
  auto second = GetParam().make(*broker_);
  // Were handlers removed by command alone, this would also take away those of the second service.
  first.reset();
  EXPECT_TRUE(answered()) << "the successor answers";
  second.reset();
  EXPECT_FALSE(answered()) << "nothing answers for a service that is gone";
}

// The last argument turns each case's name into part of the test name, so names must be unique and
// made of characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Services, FrameServiceLifetimeTest,
                         ::testing::Values(FrameServiceCase{"TimeTable", PortKind::kQuote, 6150,
                                                            [](DevBrokerServer& b) {
                                                              return std::make_shared<devbroker::TimeTableService>(b);
                                                            }},
                                           FrameServiceCase{"ShortData", PortKind::kShort, 6021,
                                                            [](DevBrokerServer& b) {
                                                              return std::make_shared<devbroker::ShortDataService>(
                                                                  b, devbroker::ShortDataUniverse::synthetic(5, 1));
                                                            }}),
                         [](const auto& info) { return std::string(info.param.name); });

struct HttpServiceCase {
  const char* name;
  const char* path;
  std::function<std::shared_ptr<void>(DevBrokerServer&)> make;
};

// The same idea over HTTP, where no probe is needed: a path nobody handles is answered with 404,
// so the status alone tells whether the service is there.
class HttpServiceLifetimeTest : public ::testing::TestWithParam<HttpServiceCase> {
 protected:
  void SetUp() override {
    devbroker::DevBrokerOptions options;
    broker_ = std::make_unique<DevBrokerServer>(std::move(options));
    ASSERT_TRUE(broker_->start());
  }
  void TearDown() override { broker_->stop(); }

  long status() { return platform::HttpClient::get(broker_->http().url(GetParam().path), {}).status; }

  std::unique_ptr<DevBrokerServer> broker_;
};

TEST_P(HttpServiceLifetimeTest, AGoneServiceLeavesItsPathsUnknown) {
  auto service = GetParam().make(*broker_);
  // Only 404 is ruled out, not 200 demanded: the bare GET carries none of the fields a service may
  // want, and even a refusal proves that the path is known.
  EXPECT_NE(status(), 404);
  service.reset();
  EXPECT_EQ(status(), 404);
}

INSTANTIATE_TEST_SUITE_P(
    Services, HttpServiceLifetimeTest,
    ::testing::Values(HttpServiceCase{"News", "/newslist.php?symbol=00700.HK",
                                      [](DevBrokerServer& b) { return std::make_shared<devbroker::NewsService>(b); }},
                      HttpServiceCase{"Member", "/mobile/reg",
                                      [](DevBrokerServer& b) { return std::make_shared<devbroker::MemberService>(b); }},
                      HttpServiceCase{
                          "OpenPlatform", "/user/extlogin",
                          [](DevBrokerServer& b) { return std::make_shared<devbroker::OpenPlatformService>(b); }},
                      HttpServiceCase{"Avatar", "/icon-880001-50-1700000000",
                                      [](DevBrokerServer& b) { return std::make_shared<devbroker::AvatarService>(b); }},
                      HttpServiceCase{"Ipo", "/mobile/buy-new-stock",
                                      [](DevBrokerServer& b) { return std::make_shared<devbroker::IpoService>(b); }}),
    [](const auto& info) { return std::string(info.param.name); });

// release() takes back only what its owner still holds, and returns once the
// owner's handlers under way on other threads have.
TEST(HttpServerReleaseTest, WaitsForTheOwnersHandlersAndLeavesOthersAlone) {
  HttpServer server;
  // Only the addresses of these two integers are used, as owner tokens for handle() and release().
  int slow = 0, other = 0;
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false, go = false;
  // Holds a request inside the handler until the test sets go. Waiting on the condition gives up
  // the mutex, so the test thread can take it in the meantime.
  server.handle(
      "GET", "/slow",
      [&](const HttpRequest&) {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return go; });
        return HttpReply{200, "text/plain", "slow"};
      },
      &slow);
  server.handle(
      "GET", "/taken",
      [](const HttpRequest&) {
        return HttpReply{200, "text/plain", "first"};
      },
      &slow);
  // Registering the same path again with another owner hands it over: from here on /taken belongs
  // to other, although slow registered it first.
  server.handle(
      "GET", "/taken",
      [](const HttpRequest&) {
        return HttpReply{200, "text/plain", "second"};
      },
      &other);
  ASSERT_TRUE(server.start());

  // The request needs a thread of its own because its handler blocks; std::launch::async makes it
  // start now and not at get().
  auto request = std::async(std::launch::async, [&] { return platform::HttpClient::get(server.url("/slow"), {}); });
  {
    std::unique_lock lock(mutex);
    // release() may only be tried once the handler is really running, or it would have nothing to
    // wait for. The predicate also covers a handler that signalled before this wait began.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered; }));
  }
  std::atomic<bool> released{false};
  // Run on another thread because the call is expected to block; released turns true only after
  // release() has returned.
  auto release = std::async(std::launch::async, [&] {
    server.release(&slow);
    released = true;
  });
  // The handler is still inside: release() may not be done.
  EXPECT_EQ(release.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  EXPECT_FALSE(released);
  {
    // go is changed under the mutex so that the handler cannot miss the wake-up between testing it
    // and going to sleep.
    std::lock_guard lock(mutex);
    go = true;
  }
  changed.notify_all();
  release.get();
  // The request that was under way still gets its full reply; release() waits for the handler and
  // does not cut it off.
  EXPECT_EQ(request.get().body, "slow");

  EXPECT_EQ(platform::HttpClient::get(server.url("/slow"), {}).status, 404);
  // Releasing slow took /slow away but left /taken alone, as its current handler has another
  // owner.
  EXPECT_EQ(platform::HttpClient::get(server.url("/taken"), {}).body, "second");
  server.release(&other);
  EXPECT_EQ(platform::HttpClient::get(server.url("/taken"), {}).status, 404);
  // The slow handler captures locals declared after the server, which are destroyed before it, so
  // the server is stopped while they still exist.
  server.stop();
}

}  // namespace
