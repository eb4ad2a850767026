/*
 * Checks how stock news lists are loaded, reused, merged with quote replies and pooled, against
 * two local HTTP servers shared by the whole suite. A case caches a stock, registers a watcher,
 * which creates the active info, and then asks for the list. The load runs on the queue handed in
 * with the ask, and the answer lands in a Recorder. InlineQueue finishes the load inside the call,
 * while HeldQueue lets a case change things between the ask and the load. When the last watcher
 * leaves, the info moves from the active table to a pool from which it can return.
 */
#include "engine/quote/JQStockInfo.h"

#include "devbroker/DevBrokerServer.h"
#include "devbroker/NewsService.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQStock.h"
#include "platform/Clock.h"
#include "platform/PumpedMainQueue.h"
#include "platform/TaskQueue.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/CaseData.h"
#include "tests/support/CaseNews.h"

#include "tests/support/FileEnvironment.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A failed fetch answers with a copy of the held lists marked as a failure;
// the held info itself stays as it was.
void expectHeldListsMarkedFailed(const std::shared_ptr<JQStockInfo>& answer, const std::shared_ptr<JQStockInfo>& held) {
  ASSERT_NE(answer, nullptr);
  ASSERT_NE(held, nullptr);
  EXPECT_NE(answer, held);
  EXPECT_TRUE(answer->lastFetchFailed());
  EXPECT_FALSE(held->lastFetchFailed());
  // The vectors hold shared pointers, so equality means the very same items: the copy shares them
  // with the held info.
  EXPECT_EQ(answer->aryNewsItem(), held->aryNewsItem());
  EXPECT_EQ(answer->aryBulletinItem(), held->aryBulletinItem());
  EXPECT_EQ(answer->aryReportItem(), held->aryReportItem());
  EXPECT_EQ(answer->stockID(), held->stockID());
}

// Runs each task at once on the calling thread, so a fetch completes inside
// the call that asked for it.
class InlineQueue final : public platform::TaskQueue {
 public:
  static std::shared_ptr<InlineQueue> create() { return std::shared_ptr<InlineQueue>(new InlineQueue); }
  void async(Task task) override {
    // Counted before the task runs. A count that stays put proves that an ask was answered without
    // queuing a load.
    ++tasks;
    task();
  }
  bool isCurrent() const override { return true; }
  int tasks = 0;
};

// Holds each task until the test runs it, as a busy utility queue would.
class HeldQueue final : public platform::TaskQueue {
 public:
  static std::shared_ptr<HeldQueue> create() { return std::shared_ptr<HeldQueue>(new HeldQueue); }
  void async(Task task) override { tasks.push_back(std::move(task)); }
  bool isCurrent() const override { return true; }
  void runAll() {
    // The list is emptied before the first task runs, so a task that queues another one does not
    // disturb the loop; the new one waits for the next runAll.
    for (auto& task : std::exchange(tasks, {})) task();
  }
  std::vector<Task> tasks;
};

struct Recorder : JQStockInfoDelegate {
  void didFetchedStockInfo(std::shared_ptr<JQStockInfo> info) override {
    std::lock_guard lock(mutex);
    answers.push_back(std::move(info));
  }
  // Hands over the answers and empties the list, so each check sees only what arrived since the
  // previous call.
  std::vector<std::shared_ptr<JQStockInfo>> taken() {
    std::lock_guard lock(mutex);
    return std::exchange(answers, {});
  }
  std::mutex mutex;
  std::vector<std::shared_ptr<JQStockInfo>> answers;
};

// The manual clock does not move by itself, so a case can compute the device time a request must
// carry after that request was sent.
struct Environment : ::testing::Environment {
  void SetUp() override {
    main = platform::PumpedMainQueue::create();
    platform::setMainQueue(main);
    clock = std::make_shared<platform::ManualClock>();
    platform::setClock(clock);
  }
  std::shared_ptr<platform::PumpedMainQueue> main;
  std::shared_ptr<platform::ManualClock> clock;
};
// This initialiser runs while the program starts, before any test does.
Environment* const gJQStockInfoEnv = testsupport::addFileEnvironment(__FILE__, new Environment);

// Server time in seconds at the start of every case. It is separate from the device clock, and the
// one-hour reuse limit is measured in server time.
constexpr double kNow = 1'400'000'000.0;

// Puts the stock into whichever application data is current and returns what the cache gives back,
// not necessarily the object built here. The broker's request counts are not reset between cases,
// so a case that checks them needs a code of its own.
std::shared_ptr<JQStock> makeStock(uint64_t id, const std::string& code, bool us) {
  auto stock = std::make_shared<JQStock>();
  stock->setID(id);
  stock->setCode(code);
  stock->setMarketID(us ? 10 : 1);
  stock->setStockMarketType(us ? JQStockMarketTypeUS : JQStockMarketTypeHK);
  return JQAppData::shareInstance()->cacheStock(stock, true);
}

class JQStockInfoTest : public testengine::DataCase {
 protected:
  // The servers are started once for all cases. What one case could leave behind in them is
  // cleared in SetUp.
  static void SetUpTestSuite() {
    hk = std::make_unique<devbroker::DevBrokerServer>(devbroker::DevBrokerOptions{});
    news = std::make_unique<devbroker::NewsService>(*hk);
    ASSERT_TRUE(hk->start());
    // The US host records what it is asked.
    us = std::make_unique<devbroker::DevBrokerServer>(devbroker::DevBrokerOptions{});
    us->handleHttp("/newslist.php", [](const devbroker::HttpRequest& request) {
      // The request is served while the test thread waits inside its own load, so this handler
      // runs on another thread and the shared list needs the mutex.
      std::lock_guard lock(usMutex);
      usRequests.push_back(request);
      return devbroker::HttpReply{200, "application/json", R"({"data":[{"id":"12","time":"1399999000","title":"us"}]})"};
    });
    ASSERT_TRUE(us->start());
  }
  static void TearDownTestSuite() {
    us->stop();
    hk->stop();
    // The service was built on the Hong Kong server object, so it goes while that object still
    // exists.
    news.reset();
  }

  void SetUp() override {
    queue = InlineQueue::create();
    // The hosts are for Hong Kong, the US and jump links, in that order. No case of this fixture
    // loads anything from the third.
    news_.setNewsHosts({hkHost(), usHost(), "http://127.0.0.1:1"});
    JQAppData::shareInstance()->setServerTime(kNow);
    // Zero takes back failures that an earlier case ordered but did not use up.
    news->failNextRequests(0);
    news->garbleNextRequests(0);
    std::lock_guard lock(usMutex);
    usRequests.clear();
  }

  // The case's application data, which every registry call is handed.
  std::shared_ptr<JQAppData> data() const { return parts_.sharedData(); }

  static std::string hkHost() { return "http://127.0.0.1:" + std::to_string(hk->httpPort()); }
  static std::string usHost() { return "http://127.0.0.1:" + std::to_string(us->httpPort()); }

  static inline std::unique_ptr<devbroker::DevBrokerServer> hk, us;
  static inline std::unique_ptr<devbroker::NewsService> news;
  static inline std::mutex usMutex;
  static inline std::vector<devbroker::HttpRequest> usRequests;
  // The case's news registry, current beside its data, and where its lists load.
  testengine::CaseNews news_;
  // Where the asks hand the news-list loads.
  std::shared_ptr<InlineQueue> queue;
};

devbroker::NewsEntry entry(uint32_t id, uint32_t time, std::string title, std::vector<std::string> symbols) {
  return devbroker::NewsEntry{id, time, std::move(title), std::move(symbols)};
}

// The times chosen pin the limit exactly. A list loaded at kNow is reused at 3599 seconds. The
// forced load at that moment starts a new hour, so the ask at 7199 finds a list that is 3600
// seconds old and loads again.
TEST_F(JQStockInfoTest, FetchesOncePerHourOfServerTimeUnlessForced) {
  const auto stock = makeStock(9100000001, "NW001", false);
  news->setNews("NW001.hk", {entry(1, 1'399'990'000, "a", {"NW001.hk"})});
  auto watcher = std::make_shared<Recorder>();
  JQStockInfo::registerObject(data(), watcher, "NW001");

  JQStockInfo::getStockInfoForObject(data(), watcher, "NW001", queue);
  auto first = watcher->taken();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_NE(first[0], nullptr);
  EXPECT_EQ(first[0]->aryNewsItem().size(), 1u);
  EXPECT_EQ(first[0]->lastSucceeUpdatedTime(), static_cast<uint32_t>(kNow));
  EXPECT_EQ(news->requestCount("NW001.hk"), 1u);
  EXPECT_EQ(JQStockInfo::activeInfoForStockID(stock->ID()), first[0]);

  // Within the hour: the same object, at once, without a request.
  JQAppData::shareInstance()->setServerTime(kNow + 3599);
  JQStockInfo::getStockInfoForObject(data(), watcher, "NW001", queue);
  auto second = watcher->taken();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0], first[0]);
  EXPECT_EQ(news->requestCount("NW001.hk"), 1u);
  // Still the one task of the first ask: a reused list does not go through the queue at all.
  EXPECT_EQ(queue->tasks, 1);

  // Forced: always fetched.
  JQStockInfo::getStockInfoForObject(data(), watcher, "NW001", queue, true);
  EXPECT_EQ(news->requestCount("NW001.hk"), 2u);
  auto forced = watcher->taken();
  ASSERT_EQ(forced.size(), 1u);
  // Each load publishes a new object, so the info handed out earlier stays as its holders know it.
  EXPECT_NE(forced[0], first[0]);

  // An hour after the last fetch: fetched again.
  JQAppData::shareInstance()->setServerTime(kNow + 3599 + 3600);
  JQStockInfo::getStockInfoForObject(data(), watcher, "NW001", queue);
  EXPECT_EQ(news->requestCount("NW001.hk"), 3u);
  EXPECT_EQ(watcher->taken().size(), 1u);
}

TEST_F(JQStockInfoTest, UnknownServerTimeAlwaysFetchesAndRecordsZero) {
  makeStock(9100000002, "NW002", false);
  auto watcher = std::make_shared<Recorder>();
  JQStockInfo::registerObject(data(), watcher, "NW002");
  // Without a server time the age of a list cannot be worked out, so both asks below load, and the
  // time recorded with the result is 0.
  JQAppData::shareInstance()->setServerTime(std::nullopt);
  JQStockInfo::getStockInfoForObject(data(), watcher, "NW002", queue);
  JQStockInfo::getStockInfoForObject(data(), watcher, "NW002", queue);
  EXPECT_EQ(news->requestCount("NW002.hk"), 2u);
  const auto answers = watcher->taken();
  ASSERT_EQ(answers.size(), 2u);
  ASSERT_NE(answers[1], nullptr);
  EXPECT_EQ(answers[1]->lastSucceeUpdatedTime(), 0u);
  // The synthetic list of the broker, in its order.
  EXPECT_EQ(answers[1]->aryNewsItem().size(), devbroker::NewsService::syntheticNews("NW002.hk").size());
}

TEST_F(JQStockInfoTest, NewsItemsAreReadFromTheListWithExactArticleLinks) {
  makeStock(9100000003, "NW003", false);
  news->setNews("NW003.hk", {entry(7, 1'400'000'000, "headline", {"NW003.hk", "00005.hk"}),
                             entry(6, 1'399'000'000, "older", {"NW003.hk"})});
  // Skin 1 differs from the default 3, so the link checked below must be using the value set here.
  // The value goes with the case's registry: other cases get links with skin 3 again.
  JQStockInfo::setSkinType(1);
  JQStockInfo::setClientType(1);
  auto watcher = std::make_shared<Recorder>();
  JQStockInfo::registerObject(data(), watcher, "NW003");
  JQStockInfo::getStockInfoForObject(data(), watcher, "NW003", queue);
  const auto answers = watcher->taken();
  ASSERT_EQ(answers.size(), 1u);
  const auto items = answers[0]->aryNewsItem();
  ASSERT_EQ(items.size(), 2u);
  // The list holds the base type, and the symbols are reached through the news type.
  auto item = std::dynamic_pointer_cast<JQStockInfoNewsItem>(items[0]);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->type(), 0);
  EXPECT_EQ(item->infoID(), 7u);
  EXPECT_EQ(item->time(), 1'400'000'000u);
  EXPECT_DOUBLE_EQ(item->date(), 1'400'000'000.0);
  EXPECT_EQ(item->title(), "headline");
  EXPECT_EQ(item->stockMarketType(), 0u);
  EXPECT_EQ(item->arySymbol(), (std::vector<std::string>{"NW003.hk", "00005.hk"}));
  EXPECT_EQ(item->strURL(), hkHost() + "/view.php?id=7&skin=1&from=1");
  EXPECT_EQ(items[1]->infoID(), 6u);
  EXPECT_EQ(answers[0]->stockMarketType(), 0u);
}

TEST_F(JQStockInfoTest, UsQueryCarriesEncodedSymbolPageCountAndDeviceTime) {
  makeStock(9100000004, "AAPL", true);
  makeStock(9100000005, "B&X=1 Z", true);
  auto watcher = std::make_shared<Recorder>();
  JQStockInfo::registerObject(data(), watcher, "AAPL");
  JQStockInfo::registerObject(data(), watcher, "B&X=1 Z");
  JQStockInfo::getStockInfoForObject(data(), watcher, "AAPL", queue);
  JQStockInfo::getStockInfoForObject(data(), watcher, "B&X=1 Z", queue);

  // The lock is held to the end of the case, so no further US ask may follow: its handler would
  // wait for this mutex while the load waited for the handler.
  std::lock_guard lock(usMutex);
  ASSERT_EQ(usRequests.size(), 2u);
  const auto deviceSeconds = std::to_string(static_cast<uint32_t>(platform::clock()->secondsSince1970()));
  const std::map<std::string, std::string> expected = {
      {"symbol", "AAPL.us"}, {"page", "1"}, {"n", "500"}, {"rndtime", deviceSeconds}};
  // Whole maps are compared, so an extra parameter fails the check as well as a missing or wrong
  // one.
  EXPECT_EQ(usRequests[0].query, expected);
  // A code with query characters stays one value.
  auto injected = expected;
  // Sent without encoding, this code would split in two: symbol would be "B", and a second
  // parameter X would carry "1 Z.us".
  injected["symbol"] = "B&X=1 Z.us";
  EXPECT_EQ(usRequests[1].query, injected);

  const auto answers = watcher->taken();
  ASSERT_EQ(answers.size(), 2u);
  ASSERT_EQ(answers[0]->aryNewsItem().size(), 1u);
  // Numbers given as text are read too; the US article host is used.
  EXPECT_EQ(answers[0]->aryNewsItem()[0]->infoID(), 12u);
  EXPECT_EQ(answers[0]->aryNewsItem()[0]->time(), 1'399'999'000u);
  EXPECT_EQ(answers[0]->aryNewsItem()[0]->strURL(), usHost() + "/view.php?id=12&skin=3&from=1");
}

TEST_F(JQStockInfoTest, FailedOrUnreadableLoadAnswersTheOldInfo) {
  const auto stock = makeStock(9100000006, "NW006", false);
  auto watcher = std::make_shared<Recorder>();
  JQStockInfo::registerObject(data(), watcher, "NW006");
  // Registering alone already creates an info with empty lists. That is the held info a first
  // failed load has to answer with.
  const auto registered = JQStockInfo::activeInfoForStockID(stock->ID());

  // Before any success: the empty registered info.
  news->failNextRequests(1);
  JQStockInfo::getStockInfoForObject(data(), watcher, "NW006", queue);
  auto answers = watcher->taken();
  ASSERT_EQ(answers.size(), 1u);
  expectHeldListsMarkedFailed(answers[0], registered);
  EXPECT_TRUE(answers[0]->aryNewsItem().empty());

  // Not forced, and yet it loads: a failure does not start the hour during which lists are reused.
  JQStockInfo::getStockInfoForObject(data(), watcher, "NW006", queue);
  const auto fetched = watcher->taken().at(0);
  ASSERT_FALSE(fetched->aryNewsItem().empty());

  for (bool garble : {false, true}) {
    SCOPED_TRACE(garble ? "no data array" : "status 503");
    if (garble) news->garbleNextRequests(1);
    else news->failNextRequests(1);
    // The load must be forced, since the good list fetched just before is still within its hour.
    JQStockInfo::getStockInfoForObject(data(), watcher, "NW006", queue, true);
    answers = watcher->taken();
    ASSERT_EQ(answers.size(), 1u);
    expectHeldListsMarkedFailed(answers[0], fetched);
    EXPECT_EQ(JQStockInfo::activeInfoForStockID(stock->ID()), fetched);
  }
  // Nothing moved the reuse time: the next request within the hour is served from the table.
  const size_t requests = news->requestCount("NW006.hk");
  // Not forced, so an unchanged request count shows that the two failures did not make the good
  // list count as outdated.
  JQStockInfo::getStockInfoForObject(data(), watcher, "NW006", queue);
  EXPECT_EQ(news->requestCount("NW006.hk"), requests);
}

TEST_F(JQStockInfoTest, SilentServerTimesOutAndAnswersTheOldInfo) {
  // A listener that never accepts: the request is sent and never answered.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The system completes connections for a listening socket before anyone accepts them, so the
  // client can connect and send, and then waits for a reply until its time limit.
  ASSERT_EQ(::listen(fd, 4), 0);
  socklen_t len = sizeof addr;
  // The address was bound with port 0, which lets the system pick a free port. The real number has
  // to be read back before the host text can be built.
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const std::string silent = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

  const auto stock = makeStock(9100000007, "NW007", false);
  auto watcher = std::make_shared<Recorder>();
  JQStockInfo::registerObject(data(), watcher, "NW007");
  JQStockInfo::getStockInfoForObject(data(), watcher, "NW007", queue);
  const auto fetched = watcher->taken().at(0);

  // The hosts change only after one good load from the working server, so there is a non-empty
  // list for the failed load to fall back on.
  news_.setNewsHosts({silent, silent, silent});
  // A limit of 150 milliseconds keeps the case short. The size limit of 1 << 20 bytes plays no
  // part here, as no reply ever comes.
  news_.setFetchOptions({std::chrono::milliseconds(150), 1 << 20});
  JQStockInfo::getStockInfoForObject(data(), watcher, "NW007", queue, true);
  const auto answers = watcher->taken();
  ::close(fd);
  ASSERT_EQ(answers.size(), 1u);
  expectHeldListsMarkedFailed(answers[0], fetched);
  EXPECT_EQ(JQStockInfo::activeInfoForStockID(stock->ID()), fetched);
}

TEST_F(JQStockInfoTest, OversizedListAnswersTheOldInfo) {
  makeStock(9100000008, "NW008", false);
  std::vector<devbroker::NewsEntry> many;
  // The titles alone come to 200 times 100, or 20,000 characters, well over the 4096 bytes allowed
  // below.
  for (uint32_t i = 0; i < 200; ++i) many.push_back(entry(i + 1, 1'399'000'000 + i, std::string(100, 'x'), {"NW008.hk"}));
  news->setNews("NW008.hk", many);
  auto watcher = std::make_shared<Recorder>();
  JQStockInfo::registerObject(data(), watcher, "NW008");
  const auto registered = JQStockInfo::activeInfoForStockID(9100000008);
  news_.setFetchOptions({std::chrono::seconds(15), 4096});
  JQStockInfo::getStockInfoForObject(data(), watcher, "NW008", queue);
  auto answers = watcher->taken();
  ASSERT_EQ(answers.size(), 1u);
  expectHeldListsMarkedFailed(answers[0], registered);
  EXPECT_EQ(JQStockInfo::activeInfoForStockID(9100000008), registered);

  // Back to the default limits, under which the same list loads whole. The ask needs no force,
  // because the oversized reply did not count as a success.
  news_.setFetchOptions({});
  JQStockInfo::getStockInfoForObject(data(), watcher, "NW008", queue);
  answers = watcher->taken();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]->aryNewsItem().size(), 200u);
}

// A list loads on the queue the asker hands; an asker without one gets the
// held lists at once, marked as failed, and nothing loads.
TEST_F(JQStockInfoTest, ALoadRunsOnTheQueueItsAskerHands) {
  const auto stock = makeStock(9100000016, "NW016", false);
  news->setNews("NW016.hk", {entry(1, 1'399'990'000, "a", {"NW016.hk"})});
  auto watcher = std::make_shared<Recorder>();
  JQStockInfo::registerObject(data(), watcher, "NW016");
  const auto registered = JQStockInfo::activeInfoForStockID(stock->ID());

  JQStockInfo::getStockInfoForObject(data(), watcher, "NW016", nullptr);
  auto answers = watcher->taken();
  ASSERT_EQ(answers.size(), 1u);
  expectHeldListsMarkedFailed(answers[0], registered);
  // A missing queue does not fall back to loading on the calling thread: the broker has seen no
  // request.
  EXPECT_EQ(news->requestCount("NW016.hk"), 0u);

  auto mine = HeldQueue::create();
  JQStockInfo::getStockInfoForObject(data(), watcher, "NW016", mine);
  EXPECT_EQ(mine->tasks.size(), 1u);
  // The ask returns with the load still waiting, and the watcher hears nothing until the queue
  // runs.
  EXPECT_TRUE(watcher->taken().empty());
  mine->runAll();
  answers = watcher->taken();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]->aryNewsItem().size(), 1u);
  EXPECT_EQ(news->requestCount("NW016.hk"), 1u);
}

TEST_F(JQStockInfoTest, RequestsThatCannotBeServedAnswerNilWithoutLoading) {
  makeStock(9100000009, "NW009", false);
  auto watcher = std::make_shared<Recorder>();
  // Three reasons for a null answer: no code, a code the application data does not know, and a
  // known stock this watcher has not registered for. Each still gets exactly one answer, so a
  // caller is not left waiting.
  JQStockInfo::getStockInfoForObject(data(), watcher, std::nullopt, queue);
  JQStockInfo::getStockInfoForObject(data(), watcher, "NO-SUCH-CODE", queue);
  JQStockInfo::getStockInfoForObject(data(), watcher, "NW009", queue);  // not registered
  const auto answers = watcher->taken();
  ASSERT_EQ(answers.size(), 3u);
  for (const auto& a : answers) EXPECT_EQ(a, nullptr);
  EXPECT_EQ(queue->tasks, 0);
  EXPECT_EQ(news->requestCount("NW009.hk"), 0u);
  // No object: nothing at all.
  JQStockInfo::getStockInfoForObject(data(), nullptr, "NW009", queue);
  JQStockInfo::registerObject(data(), nullptr, "NW009");
  // Registering a null watcher must not create an active info, as there would be nobody to
  // unregister it.
  EXPECT_EQ(JQStockInfo::activeInfoForStockID(9100000009), nullptr);
}

TEST_F(JQStockInfoTest, ReturningWithinTheHourReusesThePooledLists) {
  makeStock(9100000010, "NW010", false);
  auto watcher = std::make_shared<Recorder>();
  JQStockInfo::registerObject(data(), watcher, "NW010");
  JQStockInfo::getStockInfoForObject(data(), watcher, "NW010", queue);
  const auto fetched = watcher->taken().at(0);

  JQAppData::shareInstance()->setServerTime(kNow + 60);
  // The only watcher leaves, so the info moves from the active table to the pool, stamped with the
  // server time of leaving.
  JQStockInfo::unregisterObject(data(), watcher, "NW010");
  EXPECT_EQ(JQStockInfo::activeInfoForStockID(9100000010), nullptr);
  const auto pooled = JQStockInfo::deactivatedInfoForStockID(9100000010);
  ASSERT_NE(pooled, nullptr);
  EXPECT_EQ(pooled->deactivatedTime(), static_cast<uint32_t>(kNow + 60));
  // The stamp is put on a separate object, since a watcher may still hold the one it was given.
  EXPECT_EQ(fetched->deactivatedTime(), 0u);  // the published info is left alone

  JQStockInfo::registerObject(data(), watcher, "NW010");
  // Registering again takes the info out of the pool, so a stock is not in both places at once.
  EXPECT_EQ(JQStockInfo::deactivatedInfoForStockID(9100000010), nullptr);
  // The list was loaded 60 seconds ago by server time. Its load time survived the pool, so the ask
  // is answered without a second request.
  JQStockInfo::getStockInfoForObject(data(), watcher, "NW010", queue);
  const auto answers = watcher->taken();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]->aryNewsItem().size(), fetched->aryNewsItem().size());
  EXPECT_EQ(news->requestCount("NW010.hk"), 1u);
}

// Reaching eight entries triggers the trim, and the newest four are chosen by the server time of
// leaving, not by the order of the calls. Times 4 to 7 belong to stocks 4, 6, 0 and 2 in some
// order, so those stay. Stock 7 leaves last but at time 3, and is dropped at once.
TEST_F(JQStockInfoTest, PoolIsTrimmedToTheFourNewestWhenItReachesEight) {
  std::vector<std::shared_ptr<Recorder>> watchers;
  for (int i = 0; i < 8; ++i) {
    makeStock(9200000000 + i, "PL00" + std::to_string(i), false);
    watchers.push_back(std::make_shared<Recorder>());
    // Each stock has a watcher of its own, so every unregister below sends exactly one info to the
    // pool.
    JQStockInfo::registerObject(data(), watchers.back(), "PL00" + std::to_string(i));
  }
  // Left in a shuffled order of server time: stock i leaves at time order[i].
  const int order[8] = {5, 0, 7, 2, 6, 1, 4, 3};
  for (int i = 0; i < 7; ++i) {
    JQAppData::shareInstance()->setServerTime(kNow + 10 * order[i]);
    JQStockInfo::unregisterObject(data(), watchers[i], "PL00" + std::to_string(i));
  }
  // With seven entries nothing is dropped yet.
  EXPECT_EQ(JQStockInfo::deactivatedCount(), 7u);
  JQAppData::shareInstance()->setServerTime(kNow + 10 * order[7]);
  JQStockInfo::unregisterObject(data(), watchers[7], "PL007");
  EXPECT_EQ(JQStockInfo::deactivatedCount(), 4u);
  for (int i = 0; i < 8; ++i) {
    const bool newest = order[i] >= 4;
    EXPECT_EQ(JQStockInfo::deactivatedInfoForStockID(9200000000 + i) != nullptr, newest) << "stock " << i;
  }
}

TEST_F(JQStockInfoTest, UnregisteringWithoutCodeLeavesEveryStock) {
  makeStock(9100000011, "NW011", false);
  makeStock(9100000012, "NW012", false);
  auto leaving = std::make_shared<Recorder>();
  auto staying = std::make_shared<Recorder>();
  JQStockInfo::registerObject(data(), leaving, "NW011");
  JQStockInfo::registerObject(data(), leaving, "NW011");  // once only
  JQStockInfo::registerObject(data(), leaving, "NW012");
  JQStockInfo::registerObject(data(), staying, "NW012");
  // Registering twice for one stock counts once, so a single unregister is enough to leave it.
  EXPECT_EQ(JQStockInfo::observerCount(9100000011), 1u);

  // With no code the watcher leaves both stocks. NW011 has nobody left and goes to the pool, while
  // NW012 stays active for the other watcher.
  JQStockInfo::unregisterObject(data(), leaving, std::nullopt);
  EXPECT_EQ(JQStockInfo::observerCount(9100000011), 0u);
  EXPECT_EQ(JQStockInfo::observerCount(9100000012), 1u);
  EXPECT_EQ(JQStockInfo::activeInfoForStockID(9100000011), nullptr);
  EXPECT_NE(JQStockInfo::deactivatedInfoForStockID(9100000011), nullptr);
  EXPECT_NE(JQStockInfo::activeInfoForStockID(9100000012), nullptr);
}

TEST_F(JQStockInfoTest, RegistryHoldsItsObjectsWeakly) {
  makeStock(9100000013, "NW013", false);
  auto gone = std::make_shared<Recorder>();
  std::weak_ptr<Recorder> weak = gone;
  auto other = std::make_shared<Recorder>();
  JQStockInfo::registerObject(data(), gone, "NW013");
  JQStockInfo::registerObject(data(), other, "NW013");
  gone.reset();
  // The registry must not own its watchers: dropping the only outside reference ends the object
  // although it never unregistered.
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(JQStockInfo::observerCount(9100000013), 1u);

  // The last live watcher leaving deactivates the stock despite the dead entry.
  JQStockInfo::unregisterObject(data(), other, "NW013");
  EXPECT_EQ(JQStockInfo::activeInfoForStockID(9100000013), nullptr);
  EXPECT_NE(JQStockInfo::deactivatedInfoForStockID(9100000013), nullptr);
}

TEST_F(JQStockInfoTest, AWatcherReleasedWhileItsListLoadsIsNeitherKeptAliveNorCalled) {
  makeStock(9100000015, "NW015", false);
  news->setNews("NW015.hk", {entry(1, 1'399'990'000, "a", {"NW015.hk"})});
  auto held = HeldQueue::create();
  // The count sits in its own shared integer, so it can still be read after the watcher is gone.
  struct Counting : JQStockInfoDelegate {
    explicit Counting(std::shared_ptr<int> c) : calls(std::move(c)) {}
    void didFetchedStockInfo(std::shared_ptr<JQStockInfo>) override { ++*calls; }
    std::shared_ptr<int> calls;
  };
  auto calls = std::make_shared<int>(0);
  auto gone = std::make_shared<Counting>(calls);
  std::weak_ptr<Counting> weak = gone;
  auto stays = std::make_shared<Recorder>();
  JQStockInfo::registerObject(data(), gone, "NW015");
  JQStockInfo::registerObject(data(), stays, "NW015");
  // Forced asks are not joined into one: each watcher gets its own task, which the check on two
  // queued tasks confirms.
  JQStockInfo::getStockInfoForObject(data(), gone, "NW015", held, true);
  JQStockInfo::getStockInfoForObject(data(), stays, "NW015", held, true);
  ASSERT_EQ(held->tasks.size(), 2u);

  // The screen goes while both loads wait on the queue.
  gone.reset();
  EXPECT_TRUE(weak.expired()) << "the pending fetch does not keep the watcher alive";
  held->runAll();
  EXPECT_EQ(*calls, 0);
  // One request for two tasks: the task of the released watcher ends before it contacts the
  // server.
  EXPECT_EQ(news->requestCount("NW015.hk"), 1u) << "nothing is loaded for a watcher that is gone";
  const auto answers = stays->taken();
  ASSERT_EQ(answers.size(), 1u) << "the watcher still there gets its list";
  ASSERT_NE(answers[0], nullptr);
  EXPECT_EQ(answers[0]->aryNewsItem().size(), 1u);
}

// Each call looks the stock up and reads the server time in the application
// data it is handed, whichever data is current; a load still waiting when
// its data ends reads nothing of it, nor of any other.
TEST_F(JQStockInfoTest, EachCallReadsTheDataItIsHandedAndALoadOutlivesNone) {
  auto other = std::make_unique<testengine::DataParts>();
  auto otherData = other->sharedData();
  otherData->setServerTime(kNow + 100);
  // Built by hand and cached in otherData by name, since makeStock goes by whichever data is
  // current.
  auto stock = std::make_shared<JQStock>();
  stock->setID(9100000040);
  stock->setCode("NW040");
  stock->setMarketID(1);
  stock->setStockMarketType(JQStockMarketTypeHK);
  otherData->cacheStock(stock, true);
  news->setNews("NW040.hk", {entry(1, 1'399'990'000, "a", {"NW040.hk"})});
  auto watcher = std::make_shared<Recorder>();

  // The case's data does not know the code, though the other data is current.
  JQStockInfo::registerObject(data(), watcher, "NW040");
  // The lookup goes through the data passed in, so a stock known only elsewhere is not registered.
  EXPECT_EQ(JQStockInfo::activeInfoForStockID(9100000040), nullptr);
  JQStockInfo::getStockInfoForObject(data(), watcher, "NW040", queue);
  auto answers = watcher->taken();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], nullptr);

  // The other data knows it; its load waits on the queue while that data ends.
  JQStockInfo::registerObject(otherData, watcher, "NW040");
  ASSERT_NE(JQStockInfo::activeInfoForStockID(9100000040), nullptr);
  auto held = HeldQueue::create();
  JQStockInfo::getStockInfoForObject(otherData, watcher, "NW040", held, true);
  ASSERT_EQ(held->tasks.size(), 1u);
  const std::weak_ptr<JQAppData> ended = otherData;
  // Both references have to go, this one and the one inside other. The expiry check then proves
  // that the queued task holds none.
  otherData.reset();
  other.reset();
  ASSERT_TRUE(ended.expired()) << "the waiting load holds no data alive";
  held->runAll();
  answers = watcher->taken();
  ASSERT_EQ(answers.size(), 1u);
  // The list still arrives, so the load needs nothing from the ended data beyond what was taken
  // when it was asked for.
  ASSERT_NE(answers[0], nullptr);
  EXPECT_EQ(answers[0]->aryNewsItem().size(), 1u);
  EXPECT_EQ(answers[0]->lastSucceeUpdatedTime(), 0u) << "no server time read from the data current now";
  // No code is given, because the case's data holds no stock under NW040 to look up.
  JQStockInfo::unregisterObject(data(), watcher, std::nullopt);
}

// News needs its own class, which builds its link from the id and the market; items of other types
// keep the link they were given.
std::shared_ptr<JQStockInfoItem> item(uint16_t type, uint32_t id) {
  auto i = type == JQStockInfoItem::kTypeNews ? JQStockInfoNewsItem::infoItemWithType(type)
                                              : JQStockInfoItem::infoItemWithType(type);
  i->setInfoID(id);
  return i;
}

TEST_F(JQStockInfoTest, QuoteReplyIsMergedIntoANewInfoForEveryWatcher) {
  const auto stock = makeStock(9100000014, "NW014", false);
  auto a = std::make_shared<Recorder>();
  auto b = std::make_shared<Recorder>();
  auto dropped = std::make_shared<Recorder>();
  JQStockInfo::registerObject(data(), a, "NW014");
  JQStockInfo::registerObject(data(), b, "NW014");
  // This watcher is released without unregistering, so the merge below meets an expired entry and
  // must still reach the other two.
  JQStockInfo::registerObject(data(), dropped, "NW014");
  std::weak_ptr<Recorder> droppedWeak = dropped;
  dropped.reset();
  JQStockInfo::getStockInfoForObject(data(), a, "NW014", queue);
  const auto before = a->taken().at(0);
  // Remembered because the merge adds to the loaded list instead of replacing it: the one news
  // item of the reply makes this count plus one.
  const size_t newsBefore = before->aryNewsItem().size();

  // The result field keeps its default, the one value tried in this case that leads to a merge.
  JQStockInfoReply reply;
  reply.stockID = stock->ID();
  reply.serverSequence = 42;
  reply.news = {item(2, 100)};
  reply.bulletins = {item(1, 200), item(1, 201)};
  reply.reports = {item(32, 300)};
  JQStockInfo::didFetchedStockInfo(reply);

  const auto toA = a->taken();
  const auto toB = b->taken();
  ASSERT_EQ(toA.size(), 1u);
  ASSERT_EQ(toB.size(), 1u);
  const auto merged = toA[0];
  // One merged object is published and shared by all watchers; they do not get a copy each.
  EXPECT_EQ(toB[0], merged);
  EXPECT_NE(merged, before);
  EXPECT_EQ(JQStockInfo::activeInfoForStockID(stock->ID()), merged);
  EXPECT_EQ(merged->localSequence(), 42u);
  ASSERT_EQ(merged->aryNewsItem().size(), newsBefore + 1);
  EXPECT_EQ(merged->aryNewsItem().back()->infoID(), 100u);
  ASSERT_EQ(merged->aryBulletinItem().size(), 2u);
  EXPECT_EQ(merged->aryBulletinItem()[1]->infoID(), 201u);
  ASSERT_EQ(merged->aryReportItem().size(), 1u);
  // A merge is not a load: the list keeps its earlier load time, so it becomes due for a new one
  // no later than before.
  EXPECT_EQ(merged->lastSucceeUpdatedTime(), before->lastSucceeUpdatedTime());
  // The info others may still hold is unchanged.
  EXPECT_EQ(before->aryNewsItem().size(), newsBefore);
  EXPECT_TRUE(before->aryBulletinItem().empty());
  EXPECT_EQ(before->localSequence(), 0u);

  // Result 1 (current) and any error change nothing and call no one.
  for (int result : {1, 3, -1}) {
    SCOPED_TRACE(result);
    JQStockInfoReply other = reply;
    other.result = result;
    // A sequence other than the merged 42 makes a reply that was wrongly accepted visible.
    other.serverSequence = 99;
    JQStockInfo::didFetchedStockInfo(other);
    EXPECT_TRUE(a->taken().empty());
    EXPECT_EQ(JQStockInfo::activeInfoForStockID(stock->ID()), merged);
  }
  // A stock nobody registered: nothing.
  JQStockInfoReply unknown = reply;
  // A reply for a stock without an active info must not create one, or an entry would appear that
  // no watcher ever releases.
  unknown.stockID = 9199999999;
  JQStockInfo::didFetchedStockInfo(unknown);
  EXPECT_EQ(JQStockInfo::activeInfoForStockID(9199999999), nullptr);
  EXPECT_TRUE(a->taken().empty());
}

// The class values and hosts of a registry of the case's own.
class JQStockInfoValuesTest : public ::testing::Test {
 protected:
  // The registry alone is enough here: these values and links need neither application data nor a
  // server.
  testengine::CaseNews news_;
};

TEST_F(JQStockInfoValuesTest, ClassValuesAcceptOnlyTheirRanges) {
  EXPECT_EQ(JQStockInfo::skinType(), 3);
  EXPECT_EQ(JQStockInfo::clientType(), 1);
  // Values just outside the ranges are ignored rather than clamped: after 4 and 0 the skin is
  // still 3, and after 0 and 3 the client type is still 1.
  JQStockInfo::setSkinType(4);
  JQStockInfo::setSkinType(0);
  JQStockInfo::setClientType(0);
  JQStockInfo::setClientType(3);
  EXPECT_EQ(JQStockInfo::skinType(), 3);
  EXPECT_EQ(JQStockInfo::clientType(), 1);
  JQStockInfo::setSkinType(2);
  JQStockInfo::setClientType(2);
  EXPECT_EQ(JQStockInfo::skinType(), 2);
  EXPECT_EQ(JQStockInfo::clientType(), 2);
}

TEST_F(JQStockInfoValuesTest, UrlsOfEachMarket) {
  news_.setNewsHosts({"http://hk.example", "http://us.example", "http://jump.example"});
  EXPECT_EQ(JQStockInfo::codeSubfixWithMarketType(0), "hk");
  EXPECT_EQ(JQStockInfo::codeSubfixWithMarketType(1), "us");
  // An unknown market gets no suffix, yet its list address falls back to the Hong Kong host, as
  // the check with market 5 shows.
  EXPECT_EQ(JQStockInfo::codeSubfixWithMarketType(2), "");
  EXPECT_EQ(JQStockInfo::newsListURLPrefixWithMarketType(0), "http://hk.example/newslist.php");
  EXPECT_EQ(JQStockInfo::newsListURLPrefixWithMarketType(5), "http://hk.example/newslist.php");
  EXPECT_EQ(JQStockInfo::newsListURLPrefixWithMarketType(1), "http://us.example/newslist.php");
  EXPECT_EQ(JQStockInfo::viewNewsURLPrefixWithMarketType(1), "http://us.example/view.php");
  EXPECT_EQ(JQStockInfo::jumpNewsURLPrefix(), "http://jump.example/jump.php");
  // With no article to show, the link carries the id -1 and otherwise looks like any other article
  // link.
  EXPECT_EQ(JQStockInfo::emptyNewsURLWithMarketType(0), "http://hk.example/view.php?id=-1&skin=3&from=1");

  JQStockInfoNewsItem news(2);
  news.setInfoID(55);
  news.setStockMarketType(JQStockMarketTypeUS);
  // A news item works out its link from its id, its market and the class values, so a link set
  // from outside has no effect.
  news.setStrURL("http://ignored.example/");
  EXPECT_EQ(news.strURL(), "http://us.example/view.php?id=55&skin=3&from=1");
  EXPECT_EQ(news.strURLWithRelatedStockHidden(), "http://us.example/view.php?id=55&skin=3&from=1&flag=1");
  struct Case {
    bool previous, next, hide;
    const char* tail;
  };
  // The hide1 and hide2 values are the first two flags inverted, and nextflag is the third as it
  // is. With no previous article, a next one and hide off, the tail is nextflag=0, hide1=1,
  // hide2=0.
  const Case cases[] = {
      {true, true, false, "&nextflag=0&hide1=0&hide2=0"},
      {false, true, false, "&nextflag=0&hide1=1&hide2=0"},
      {true, false, false, "&nextflag=0&hide1=0&hide2=1"},
      {true, true, true, "&nextflag=1&hide1=0&hide2=0"},
      {false, false, true, "&nextflag=1&hide1=1&hide2=1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(news.strURLWithPreviousFlag(c.previous, c.next, c.hide),
              std::string("http://us.example/view.php?id=55&skin=3&from=1&flag=1") + c.tail)
        << c.previous << c.next << c.hide;
  }
  // Items from the quote server keep the link they came with.
  JQStockInfoItem bulletin(1);
  bulletin.setStrURL("http://quote.example/a");
  EXPECT_EQ(bulletin.strURL(), "http://quote.example/a");
}

}  // namespace
