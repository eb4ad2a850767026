// The short data connection's chain over loopback: the server question and
// redirects, the check timer's give-up, the end of a run and the clean-up
// when the environment changes.

#include "tests/engine/core/ShortDataFixture.h"

#include <nlohmann/json.hpp>

#include "platform/Log.h"

#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

using namespace shortdatatest;

TEST_F(ShortDataTest, RedirectMovesTheTaskAndTheNextTaskAsksAgainThere) {
  service_->setRedirect(6021, "127.0.0.3", redirect_->port(PortKind::kShort));
  ASSERT_TRUE(run());

  // The default server only answered the first question.
  const auto first = service_->requests();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].command, 6020);
  EXPECT_EQ(bodyU32(first[0], 0), 6021u);

  std::vector<uint16_t> moved;
  std::set<uint64_t> connections;
  for (const auto& r : redirectService_->requests()) {
    if (r.command != 6083) moved.push_back(r.command);
    connections.insert(r.connection);
  }
  EXPECT_EQ(moved, (std::vector<uint16_t>{6021, 6082, 6020, 6502, 6020, 6901}));
  EXPECT_EQ(connections.size(), 1u);
  EXPECT_EQ(JQAppData::shareInstance()->stocklistSequence(), 5u);
  EXPECT_EQ(testService_->requests().size(), 0u);
}

// A redirect whose name never reads as the connected address ("localhost"
// connects to 127.0.0.1) is followed once: the task runs where it led instead
// of moving the connection again and again.
TEST_F(ShortDataTest, ARedirectIsFollowedOncePerConnection) {
  service_->setRedirect(6021, "localhost", port_);
  ASSERT_TRUE(run());
  std::set<uint64_t> connections;
  for (const auto& r : service_->requests()) connections.insert(r.connection);
  EXPECT_EQ(connections.size(), 2u) << "the first connection, and the one the redirect made";
  EXPECT_EQ(service_->requestCount(6021), 1u);
  EXPECT_EQ(service_->requestCount(6020), 3u);
  EXPECT_EQ(JQAppData::shareInstance()->stocklistSequence(), 5u);
}

TEST_F(ShortDataTest, AnUnansweredOrSameHostQuestionKeepsTheConnection) {
  service_->scriptFaults(6020, {devbroker::ShortDataFault::kErrorResult});
  ASSERT_TRUE(run());
  std::set<uint64_t> connections;
  for (const auto& r : service_->requests()) connections.insert(r.connection);
  EXPECT_EQ(connections.size(), 1u);
  EXPECT_EQ(service_->requestCount(6020), 3u);
  EXPECT_EQ(service_->requestCount(6021), 1u);
  EXPECT_EQ(redirectService_->requests().size(), 0u);
}

TEST_F(ShortDataTest, ASilentTaskIsGivenUpAtItsSixteenthCountedTickAndTheChainMovesOn) {
  service_->scriptFaults(6021, {ShortDataFault::kSilent});
  start(false);
  auto handler = currentHandler();
  ASSERT_TRUE(handler);
  ASSERT_TRUE(service_->waitForRequests(
      [](const auto& rs) { return !rs.empty() && rs.back().command == 6021; }, std::chrono::seconds(10)));

  // Ticks without network are not counted: after 20 ticks, 15 of them
  // counted, the stock list is still waited for and nothing else was asked.
  internet_ = false;
  for (int i = 0; i < 5; ++i) tick();
  internet_ = true;
  for (int i = 0; i < 15; ++i) tick();
  EXPECT_EQ(requestsAheadOfAMarker(handler, 6020), 1u);
  EXPECT_EQ(service_->requestCount(6502), 0u);
  EXPECT_EQ(finished_, 0);

  tick();
  // The connection stayed up and silent, yet the next task starts at once.
  // At least two: the task after it asks again, maybe before this wait wakes.
  ASSERT_TRUE(service_->waitForRequests(
      [](const auto& rs) {
        return std::count_if(rs.begin(), rs.end(), [](const auto& r) { return r.command == 6020; }) >= 2;
      },
      std::chrono::seconds(10)));
  ASSERT_TRUE(main_->runUntil([&] { return finished_ == 1; }, kWait));
  EXPECT_EQ(service_->requestCount(6082), 0u);
  EXPECT_EQ(JQAppData::shareInstance()->stocklistSequence(), 0u);
  EXPECT_EQ(service_->requestCount(6502), 1u);
  EXPECT_EQ(service_->requestCount(6901), 1u);
}

TEST_F(ShortDataTest, GivingUpTheLastTaskEndsTheRun) {
  service_->scriptFaults(6901, {ShortDataFault::kSilent});
  start(false);
  auto handler = currentHandler();
  ASSERT_TRUE(service_->waitForRequests(
      [](const auto& rs) { return !rs.empty() && rs.back().command == 6901; }, std::chrono::seconds(10)));
  for (int i = 0; i < 16; ++i) tick();
  ASSERT_TRUE(main_->runUntil([&] { return finished_ == 1; }, kWait));
  EXPECT_TRUE(handler->socket().isDisconnected());
  EXPECT_EQ(currentHandler(), nullptr);
}

TEST_F(ShortDataTest, ALostConnectionIsRestoredByTheCheckTimer) {
  service_->scriptFaults(6021, {ShortDataFault::kSilent});
  start(false);
  auto handler = currentHandler();
  ASSERT_TRUE(service_->waitForRequests(
      [](const auto& rs) { return !rs.empty() && rs.back().command == 6021; }, std::chrono::seconds(10)));
  for (const auto& c : production_->connections(PortKind::kShort)) c->close();
  ASSERT_TRUE(main_->runUntil([&] { return handler->socket().isDisconnected(); }, kWait));
  tick();
  // The chain resumes on the new connection and runs to its end.
  ASSERT_TRUE(main_->runUntil([&] { return finished_ == 1; }, kWait));
  EXPECT_EQ(service_->requestCount(6021), 2u);
  EXPECT_EQ(JQAppData::shareInstance()->stocklistSequence(), 5u);
}

TEST_F(ShortDataTest, AfterTheLastTaskTheHandlerDisconnectsTellsOnceAndANewRunCanStart) {
  ASSERT_TRUE(run());
  auto finishedHandler = currentHandler();
  EXPECT_EQ(finishedHandler, nullptr);
  ASSERT_TRUE(main_->runUntil(
      [&] {
        for (const auto& c : production_->connections(PortKind::kShort))
          if (c->isOpen()) return false;
        return true;
      },
      kWait));
  // Nothing more arrives once the connection is closed.
  main_->runUntilIdle();
  EXPECT_EQ(finished_, 1);

  clearRequests();
  ASSERT_TRUE(run());
  EXPECT_EQ(finished_, 2);
  EXPECT_EQ(service_->requestCount(6020), 3u);
}

TEST_F(ShortDataTest, AReplyWithAnUnknownCommandIsIgnored) {
  service_->scriptFaults(6021, {ShortDataFault::kSilent});
  start(false);
  auto handler = currentHandler();
  ASSERT_TRUE(service_->waitForRequests(
      [](const auto& rs) { return !rs.empty() && rs.back().command == 6021; }, std::chrono::seconds(10)));
  // The handler says so in its log once it has read the reply.
  struct Heard {
    std::mutex mutex;
    bool ignored = false;
    std::promise<void> promise;
  };
  auto heard = std::make_shared<Heard>();
  struct Hook {
    int id;
    ~Hook() { platform::log::removeRecordHook(id); }
  } hook{platform::log::addRecordHook([heard](const platform::log::Record& r) {
    if (r.message.find("command 6999 not handdled") == std::string::npos) return;
    std::lock_guard lock(heard->mutex);
    if (!std::exchange(heard->ignored, true)) heard->promise.set_value();
  })};
  auto ignored = heard->promise.get_future();
  for (const auto& c : production_->connections(PortKind::kShort)) c->send(6999, 77, {1, 2, 3});
  ASSERT_EQ(ignored.wait_for(kWait), std::future_status::ready);
  // Still connected, and still on the stock list: nothing else was asked.
  ASSERT_TRUE(testsupport::settle(*launcher_->queue()));
  EXPECT_FALSE(handler->socket().isDisconnected());
  EXPECT_EQ(requestsAheadOfAMarker(handler, 6020), 1u);
  EXPECT_EQ(finished_, 0);
}

TEST_F(ShortDataTest, SwitchingEnvironmentDropsTheOtherEnvironmentsData) {
  ASSERT_TRUE(run(false));
  main_->runUntilIdle();
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  ASSERT_EQ(JQAppData::shareInstance()->stocklistSequence(), 5u);
  ASSERT_TRUE(std::filesystem::exists(IssuerConfigFile::storedFilePath(1)));
  ASSERT_TRUE(std::filesystem::exists(spreadsFile()));
  ASSERT_TRUE(defaults.stringForKey(IssuerConfigFile::stampKey(1)));
  ASSERT_NE(defaults.integerForKey(kJQSpreadsClientSequence), 0);
  ASSERT_TRUE(JQAppData::shareInstance()->spreads());

  // Same environment: nothing is dropped, the sequences match.
  clearRequests();
  ASSERT_TRUE(run(false));
  EXPECT_EQ(JQAppData::shareInstance()->stocklistSequence(), 5u);
  EXPECT_EQ(service_->requestCount(6082), 0u);
  EXPECT_FALSE(defaults.boolForKey(JQShortHandler::kIsShortHandlerUpdateInTestEnvironment));

  // The test server stays silent, so only the clean-up runs.
  testService_->scriptFaults(6020, {ShortDataFault::kSilent});
  start(true);
  ASSERT_TRUE(testService_->waitForRequests([](const auto& rs) { return !rs.empty(); }, std::chrono::seconds(10)));
  main_->runUntil([&] { return !JQAppData::shareInstance()->spreads(); }, kWait);
  main_->runUntilIdle();

  EXPECT_EQ(JQAppData::shareInstance()->stocklistSequence(), 0u);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM Stock WHERE debug=0"), 0);
  EXPECT_FALSE(std::filesystem::exists(IssuerConfigFile::storedFilePath(1)));
  EXPECT_FALSE(defaults.objectForKey(IssuerConfigFile::stampKey(1)));
  EXPECT_FALSE(std::filesystem::exists(spreadsFile()));
  EXPECT_FALSE(defaults.objectForKey(kJQSpreadsClientSequence));
  EXPECT_EQ(JQAppData::shareInstance()->spreads(), nullptr);
  auto issuers = JQAppData::shareInstance()->issuers();
  EXPECT_TRUE(!issuers || issuers->empty());
  EXPECT_TRUE(defaults.boolForKey(JQShortHandler::kIsShortHandlerUpdateInTestEnvironment));
  EXPECT_TRUE(JQShortHandler::isLastUpdateInTestEnvironment());
}
