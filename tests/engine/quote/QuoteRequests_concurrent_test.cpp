// One-shot quote requests and sorted lists against the development broker
// on loopback.

#include "engine/core/JQHandicapData.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQSprite.h"
#include "engine/core/JQTicker.h"
#include "engine/core/NSPathEx.h"
#include "engine/quote/JQStockInfo.h"
#include "engine/quote/JQStockInfoDelegate.h"
#include "engine/quote/JQStockInfoItem.h"
#include "engine/quote/JQStockInfoRegistry.h"
#include "platform/KeyedArchive.h"
#include "platform/UserDefaults.h"
#include "tests/engine/quote/QuoteServicesFixture.h"
#include "tests/support/CaseNews.h"

#include <filesystem>
#include <set>

namespace {

using quotetest::BodyReader;
using quotetest::kTestIDs;

class QuoteRequestsTest : public quotetest::QuoteServicesFixture {};

// One posted answer, copied out of its notification. The object is kept as a bare address to
// compare and is never followed; the optionals tell a missing entry from a 0.
struct ListPost {
  const void* object;
  std::vector<uint64_t> stocks;
  std::optional<uint16_t> begin;
  std::optional<uint64_t> underlying;
};

TEST_F(QuoteRequestsTest, SortedListAnswersReachTheirOwnContextsInAnyOrder) {
  login();
  auto underlying = makeStock(101);
  auto a = makeStock(102), b = makeStock(103);
  // The third argument sets this stock apart: its list is asked for as type 2, where the other
  // requests with a stock go out as type 1.
  auto cbbcUnderlying = makeStock(104, 1000, 7);
  auto refused = makeStock(105);
  const uint64_t unknown = kTestIDs + 199;
  // The unknown ID sits between two known ones, so the answer must lose it and keep the order of
  // the rest.
  requests_->setSortedList(underlying->ID(), 1, {a->ID(), unknown, b->ID()});
  requests_->setSortedList(0, 4, {b->ID()});
  requests_->setSortedList(refused->ID(), 1, {}, 1);

  std::vector<ListPost> posts;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyShortHandlerFinish, nullptr, [&](const platform::Notification& n) {
        ListPost p{n.object, {}, n.userInfo.getInteger<uint16_t>("Begin"), std::nullopt};
        if (const auto* stocks = n.userInfo.find("Stocks"))
          if (const auto* list = stocks->asList())
            for (const auto& v : *list) p.stocks.push_back(v.asObject<JQStock>()->ID());
        if (const auto* u = n.userInfo.find("Underlying"))
          if (auto stock = u->asObject<JQStock>()) p.underlying = stock->ID();
        posts.push_back(p);
      });

  auto first = std::make_shared<JQSortedListContext>();
  auto usMarket = std::make_shared<JQSortedListContext>(1);
  auto refusedContext = std::make_shared<JQSortedListContext>();
  // With the replies held, four requests are open at once. Released in reverse, an answer reaches
  // its own context only if it is matched to its request and not to the order of arrival.
  requests_->holdReplies(6203, true);
  // Of the filter 0x121 just the low byte goes out, 0x21, as the table below expects.
  handler_->getSortedListDataForStock(underlying, 0x121, 1005, false, first);
  handler_->getSortedListDataForStock(nullptr, 3, 1005, true, usMarket);
  handler_->getSortedListDataForStock(refused, 0, 1005, true, refusedContext);
  handler_->getSortedListDataForStock(cbbcUnderlying, 0, 1005, true, nullptr);
  // The broker must have the four replies in hand first; a release before that would let late ones
  // miss the reversal.
  ASSERT_TRUE(waitFor([&] { return requests_->heldReplies(6203) == 4; }));
  // Holding ends before the barrier, which uses a list request of its own and would otherwise wait
  // for a held reply.
  requests_->holdReplies(6203, false);
  requests_->releaseReplies(6203, true);
  // Three of the four requests are answered with a list; the fourth post counted after the barrier
  // is the answer to the barrier's own request.
  ASSERT_TRUE(waitFor([&] { return posts.size() == 3; }));
  barrier();
  ASSERT_EQ(posts.size(), 4u);  // the refused one posted nothing

  // Reversed order: the stock-less list without context, then the US list, then the first.
  EXPECT_EQ(posts[0].object, nullptr);
  EXPECT_EQ(posts[1].object, usMarket.get());
  EXPECT_EQ(posts[1].stocks, (std::vector<uint64_t>{b->ID()}));
  EXPECT_FALSE(posts[1].underlying.has_value());
  EXPECT_EQ(posts[2].object, first.get());
  EXPECT_EQ(posts[2].stocks, (std::vector<uint64_t>{a->ID(), b->ID()}));
  EXPECT_EQ(posts[2].begin, 0);
  EXPECT_EQ(posts[2].underlying, underlying->ID());
  // Every context left the handler's table, the refused one too.
  EXPECT_EQ(first.use_count(), 1);
  // A count of 1 is this test's own pointer; a context still kept by the handler would show a
  // higher one.
  EXPECT_EQ(usMarket.use_count(), 1);
  EXPECT_EQ(refusedContext.use_count(), 1);

  const auto sent = requests_->requests(6203);
  ASSERT_EQ(sent.size(), 6u);  // between the barriers of the login and of the test
  struct Expect {
    uint64_t stockID;
    uint8_t listType, filter, order;
  } expected[] = {{underlying->ID(), 1, 0x21, 2}, {0, 4, 3, 1}, {refused->ID(), 1, 0, 1}, {cbbcUnderlying->ID(), 2, 0, 1}};
  // Entry 0 is the login's barrier, so the test's requests start at 1, in the order of the calls.
  // Order byte 1 stands for true in the call and 2 for false.
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    BodyReader r{sent[i + 1].body};
    EXPECT_EQ(r.u64(), expected[i].stockID);
    EXPECT_EQ(r.u8(), expected[i].listType);
    EXPECT_EQ(r.u8(), expected[i].filter);
    EXPECT_EQ(r.u8(), expected[i].order);
    EXPECT_EQ(r.u16(), 1005);
    EXPECT_EQ(r.u16(), 0);
    EXPECT_EQ(r.u16(), 10000);
  }
}

TEST_F(QuoteRequestsTest, OlderTicksGoInFrontOldestFirstUntilNoneRemain) {
  login();
  auto stock = makeStock(201, 1000);
  std::vector<devbroker::HistoryTick> history;
  // The price is 1000 above the key and the last close is 1000, so a tick's change equals its key.
  for (uint64_t key = 1; key <= 150; ++key)
    history.push_back({key, static_cast<uint32_t>(1'700'000'000 + key), static_cast<uint32_t>(1000 + key), 100, 0, 0});
  requests_->setTickHistory(stock->ID(), history);
  auto recent1 = std::make_shared<JQTicker>(), recent2 = std::make_shared<JQTicker>();
  recent1->setKey(140);
  recent2->setKey(141);
  stock->setTickers(JQStock::Tickers{recent1, recent2});
  // Ticks older than this key are asked for next. The first page brings keys 40 to 139, the second
  // 1 to 39, and a key of 0 means there are no more.
  stock->setTickerNextKey(140);

  int changes = 0;
  stock->addObserver(this, "tickers", platform::ObservingOptions::None, [&](const platform::ObservedChange&) { ++changes; });
  handler_->getTickersForStock(stock);
  ASSERT_TRUE(waitFor([&] { return stock->tickerNextKey() != 140; }));
  EXPECT_EQ(changes, 1);  // one change per reply
  EXPECT_EQ(stock->tickerNextKey(), 40u);
  // 100 older ticks in front of the 2 already there; the next page adds 39 and makes 141.
  ASSERT_EQ(stock->tickers()->size(), 102u);
  for (size_t i = 0; i < 100; ++i) {
    EXPECT_EQ((*stock->tickers())[i]->key(), 40 + i);
    EXPECT_EQ((*stock->tickers())[i]->change(), static_cast<int>(40 + i));  // price - last close
  }
  EXPECT_EQ((*stock->tickers())[100], recent1);
  EXPECT_EQ((*stock->tickers())[101], recent2);

  handler_->getTickersForStock(stock);
  ASSERT_TRUE(waitFor([&] { return stock->tickerNextKey() == 0; }));
  ASSERT_EQ(stock->tickers()->size(), 141u);
  EXPECT_EQ(stock->tickers()->front()->key(), 1u);

  // No older ticks: nothing more is asked for.
  handler_->getTickersForStock(stock);
  barrier();
  EXPECT_EQ(requests_->requests(6126).size(), 2u);
  BodyReader r{requests_->requests(6126)[1].body};
  EXPECT_EQ(r.u64(), stock->ID());
  EXPECT_EQ(r.u32(), 0xFFFFFFFFu);
  // The second page is asked for from key 40, which the first reply left behind, with room for 100
  // ticks.
  EXPECT_EQ(r.u64(), 40u);
  EXPECT_EQ(r.u16(), 100);

  // An empty page leaves the key, so the list can still be pulled later.
  auto quiet = makeStock(202);
  quiet->setTickerNextKey(77);
  handler_->getTickersForStock(quiet);
  barrier();
  EXPECT_EQ(quiet->tickerNextKey(), 77u);
  EXPECT_EQ(quiet->tickers(), nullptr);
  // The callback refers to a local counter, so it is removed before the test returns.
  stock->removeObserver(this, "tickers");
}

TEST_F(QuoteRequestsTest, OnePageOfOlderTicksAtATimePerStock) {
  login();
  auto stock = makeStock(203, 1000);
  std::vector<devbroker::HistoryTick> history;
  for (uint64_t key = 1; key <= 150; ++key)
    history.push_back({key, static_cast<uint32_t>(1'700'000'000 + key), static_cast<uint32_t>(1000 + key), 100, 0, 0});
  requests_->setTickHistory(stock->ID(), history);
  auto recent = std::make_shared<JQTicker>();
  recent->setKey(140);
  stock->setTickers(JQStock::Tickers{recent});
  stock->setTickerNextKey(140);
  int changes = 0;
  stock->addObserver(this, "tickers", platform::ObservingOptions::None, [&](const platform::ObservedChange&) { ++changes; });
  auto sentFor = [&](uint64_t id) {
    size_t n = 0;
    for (const auto& request : requests_->requests(6126)) n += BodyReader{request.body}.u64() == id;
    return n;
  };
  // A page applied twice would repeat keys, and a set drops repeats, so the sizes would differ.
  auto keysAreUnique = [&] {
    std::set<uint64_t> keys;
    for (const auto& tick : *stock->tickers()) keys.insert(tick->key());
    return keys.size() == stock->tickers()->size();
  };

  // Every scroll callback past the top asks: one request goes out.
  requests_->holdReplies(6126, true);
  // The reply is held, so the first call stays outstanding and the other nineteen send nothing.
  for (int i = 0; i < 20; ++i) handler_->getTickersForStock(stock);
  barrier();
  EXPECT_EQ(sentFor(stock->ID()), 1u);
  // Lets go what is held so far; later replies are held until holding is switched off.
  requests_->releaseReplies(6126, false);
  ASSERT_TRUE(waitFor([&] { return stock->tickerNextKey() == 40; }));
  barrier();
  EXPECT_EQ(stock->tickers()->size(), 101u) << "100 ticks prepended once";
  EXPECT_EQ(changes, 1);

  // Unanswered for 10 s: given up, the next pull asks again with the same
  // key. The late first reply is applied; the second, asked with the key it
  // consumed, is dropped.
  for (int i = 0; i < 3; ++i) handler_->getTickersForStock(stock);
  barrier();
  EXPECT_EQ(sentFor(stock->ID()), 2u);
  // At 9.9 s the request still blocks others, and at 9.9 + 0.1 = 10 s it is given up, so the limit
  // itself counts as expired. The clock is moved by hand, so nothing really waits.
  clock_->advance(platform::Seconds(9.9));
  handler_->getTickersForStock(stock);
  barrier();
  EXPECT_EQ(sentFor(stock->ID()), 2u) << "still outstanding";
  clock_->advance(platform::Seconds(0.1));
  handler_->getTickersForStock(stock);
  barrier();
  ASSERT_EQ(sentFor(stock->ID()), 3u);
  // These are the reply given up on and the one to the retry, both asked from key 40. The first
  // brings 1 to 39 and sets the key to 0; applying the second would add those 39 again.
  EXPECT_EQ(requests_->heldReplies(6126), 2u);
  requests_->holdReplies(6126, false);
  requests_->releaseReplies(6126, false);
  ASSERT_TRUE(waitFor([&] { return stock->tickerNextKey() == 0; }));
  barrier();
  EXPECT_EQ(stock->tickers()->size(), 140u);
  EXPECT_TRUE(keysAreUnique());
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(stock->tickers()->front()->key(), 1u);
  stock->removeObserver(this, "tickers");

  // A failed reply and an empty page each end their request: the next pull asks again.
  struct Case {
    const char* what;
    uint8_t failure;
  };
  uint64_t offset = 204;
  for (const Case c : {Case{"failure", 3}, Case{"no ticks", 0}}) {
    SCOPED_TRACE(c.what);
    // A new stock for each case, so no request of the case before can be outstanding for it.
    auto other = makeStock(offset++);
    other->setTickerNextKey(77);
    requests_->setTickFailure(other->ID(), c.failure);
    handler_->getTickersForStock(other);
    // The reply must be handled before the second pull, or that pull would be swallowed as still
    // outstanding.
    barrier();
    handler_->getTickersForStock(other);
    barrier();
    EXPECT_EQ(sentFor(other->ID()), 2u);
    EXPECT_EQ(other->tickerNextKey(), 77u);
    EXPECT_EQ(other->tickers(), nullptr);
  }

  // A request lost with its connection does not hold the next session back.
  auto lost = makeStock(offset++);
  lost->setTickerNextKey(77);
  // Held, so the request is still open when the connection goes. The test does not move the clock
  // after this, so it is the new session and not the 10 s limit that lets the next pull through.
  requests_->holdReplies(6126, true);
  handler_->getTickersForStock(lost);
  barrier();
  ASSERT_EQ(sentFor(lost->ID()), 1u);
  handler_->disconnect();
  ASSERT_TRUE(waitFor([&] { return handler_->connectionStatus() == JQHandlerConnectionStatusNotConnected; }));
  handler_->connect();
  ASSERT_TRUE(waitFor([&] { return logins_.logins >= 2; }));
  handler_->getTickersForStock(lost);
  barrier();
  EXPECT_EQ(sentFor(lost->ID()), 2u);
}

TEST_F(QuoteRequestsTest, OlderTicksUnderAnotherRequestsSerialAreDroppedAndAskedAgain) {
  login();
  std::vector<devbroker::HistoryTick> history;
  for (uint64_t key = 1; key <= 150; ++key)
    history.push_back({key, static_cast<uint32_t>(1'700'000'000 + key), static_cast<uint32_t>(1000 + key), 100, 0, 0});
  // Both stocks have the same history and next key, so a page would fit either by its keys; what
  // tells them apart is the stock it belongs to.
  std::vector<std::shared_ptr<JQStock>> stocks = {makeStock(260, 1000), makeStock(261, 1000)};
  for (const auto& stock : stocks) {
    requests_->setTickHistory(stock->ID(), history);
    auto recent = std::make_shared<JQTicker>();
    recent->setKey(140);
    stock->setTickers(JQStock::Tickers{recent});
    stock->setTickerNextKey(140);
  }
  auto sentFor = [&](uint64_t id) {
    size_t n = 0;
    for (const auto& request : requests_->requests(6126)) n += BodyReader{request.body}.u64() == id;
    return n;
  };

  // Each stock's page comes back under the other's serial: neither is applied.
  requests_->holdReplies(6126, true);
  for (const auto& stock : stocks) handler_->getTickersForStock(stock);
  ASSERT_TRUE(waitFor([&] { return requests_->heldReplies(6126) == 2; }));
  requests_->holdReplies(6126, false);
  requests_->releaseRepliesUnderOtherSerials(6126);
  barrier();
  for (const auto& stock : stocks) {
    EXPECT_EQ(stock->tickerNextKey(), 140u);
    ASSERT_TRUE(stock->tickers());
    EXPECT_EQ(stock->tickers()->size(), 1u);
  }

  // Those requests are over: the next pull asks again and gets its page.
  for (const auto& stock : stocks) handler_->getTickersForStock(stock);
  // The clock has not moved: the mismatched reply ended the request, not the time limit.
  ASSERT_TRUE(waitFor([&] { return stocks[0]->tickerNextKey() == 40 && stocks[1]->tickerNextKey() == 40; }));
  barrier();
  for (const auto& stock : stocks) {
    EXPECT_EQ(sentFor(stock->ID()), 2u);
    ASSERT_EQ(stock->tickers()->size(), 101u);
    EXPECT_EQ(stock->tickers()->front()->key(), 40u);
  }
}

TEST_F(QuoteRequestsTest, ClickRefreshSpendsTheQuotaAndFillsTheBook) {
  login();
  auto full = makeStock(301), oneSided = makeStock(302);
  // Last click time, total and clicks left. The two clicks left are spent by the two quotes below.
  requests_->setClickQuota(kUserID, {1'700'000'000, 20, 2});
  std::vector<devbroker::BookSide> both{{1, {}}, {2, {}}};
  // Asks rise from 1010 and bids fall from 1000, with different volumes and counts, so a swapped
  // side or level shows.
  for (uint32_t i = 0; i < 5; ++i) {
    both[0].levels.push_back({1010 + i, 100u * (i + 1), static_cast<uint16_t>(i + 1)});
    both[1].levels.push_back({1000 - i, 200u * (i + 1), static_cast<uint16_t>(i + 2)});
  }
  requests_->setClickBook(full->ID(), 1005, 990, both);
  requests_->setClickBook(oneSided->ID(), 2000, 1990, {{1, {{2001, 5, 1}}}});

  int finished = 0;
  std::vector<const void*> objects;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyQuoteClickRefreshInfoFinish, nullptr, [&](const platform::Notification& n) {
        ++finished;
        objects.push_back(n.object);
      });

  handler_->getClickPriceInfo();
  ASSERT_TRUE(waitFor([&] { return finished == 1; }));
  EXPECT_EQ(objects[0], nullptr);
  EXPECT_EQ(user_->refreshPriceLeftClickCount(), 2);
  EXPECT_EQ(user_->refreshPriceTotalClickCount(), 20);
  EXPECT_EQ(user_->refreshPriceLastClickTime(), 1'700'000'000u);

  handler_->getClickPriceOfStockID(full->ID());
  ASSERT_TRUE(waitFor([&] { return finished == 2; }));
  EXPECT_EQ(objects[1], full.get());
  EXPECT_EQ(user_->refreshPriceLeftClickCount(), 1);
  EXPECT_EQ(full->clickRefreshCurrentPrice(), 1005u);
  EXPECT_EQ(full->clickRefreshLastClosePrice(), 990u);
  // Kept to compare later: a refused refresh must leave this same object in place, not an equal
  // copy.
  const auto book = full->clickRefreshSpriteData();
  ASSERT_NE(book, nullptr);
  ASSERT_EQ(book->askArray().size(), 5u);
  ASSERT_EQ(book->buyArray().size(), 5u);
  for (size_t j = 0; j < 5; ++j) {
    EXPECT_TRUE(book->askArray()[j]->isAsk());
    EXPECT_EQ(book->askArray()[j]->index(), j + 1);
    EXPECT_EQ(book->askArray()[j]->price(), 1010 + j);
    EXPECT_EQ(book->askArray()[j]->stockID(), full->ID());
    EXPECT_FALSE(book->buyArray()[j]->isAsk());
    EXPECT_EQ(book->buyArray()[j]->volume(), 200u * (j + 1));
    EXPECT_EQ(book->buyArray()[j]->count(), j + 2);
  }

  handler_->getClickPriceOfStockID(oneSided->ID());
  ASSERT_TRUE(waitFor([&] { return finished == 3; }));
  EXPECT_EQ(user_->refreshPriceLeftClickCount(), 0);
  EXPECT_EQ(oneSided->clickRefreshSpriteData()->askArray().size(), 1u);
  EXPECT_TRUE(oneSided->clickRefreshSpriteData()->buyArray().empty());

  // Quota spent: the server refuses and nothing changes.
  handler_->getClickPriceOfStockID(full->ID());
  // Nothing is posted on a refusal, so there is nothing to wait for; the barrier gives the answer
  // time to come.
  barrier();
  EXPECT_EQ(finished, 3);
  EXPECT_EQ(full->clickRefreshSpriteData(), book);

  // A quote of a stock the client does not know changes no quota.
  requests_->setClickQuota(kUserID, {1, 20, 9});
  handler_->getClickPriceOfStockID(kTestIDs + 399);
  barrier();
  EXPECT_EQ(finished, 3);
  EXPECT_EQ(user_->refreshPriceLeftClickCount(), 0);
  // The broker went from 9 to 8, so it did serve the quote, yet the client stays at 0: the quota
  // in an answer is not taken over when its stock is unknown.
  EXPECT_EQ(requests_->clickQuota(kUserID).left, 8);
}

TEST_F(QuoteRequestsTest, PlateListIsStoredWithItsSequenceOnlyWhenNew) {
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  // Sequences and files outlive a run. A 7 left from before would make the server answer that
  // nothing changed, and the list would not arrive.
  defaults.removeObjectForKey("kJQPlateListClientSequenceOfMarket1");
  defaults.removeObjectForKey("kJQPlateListClientSequenceOfMarket2");
  const auto hkFile = std::filesystem::path(NSPathEx::docPath()) / "hk_plate_list_ids.dat";
  const auto usFile = std::filesystem::path(NSPathEx::docPath()) / "us_plate_list_ids.dat";
  std::filesystem::remove(hkFile);
  std::filesystem::remove(usFile);
  login();
  requests_->setPlateList(1, 7, {11, 12, 13});
  requests_->setPlateList(2, 3, {});

  handler_->getPlateListForMarket(1);
  ASSERT_TRUE(waitFor([&] { return data_->hkPlateIDs() && data_->hkPlateIDs()->size() == 3; }));
  // The wait ends once the IDs are set; the barrier comes before the sequence and the file are
  // read.
  barrier();
  EXPECT_EQ(*data_->hkPlateIDs(), (std::vector<uint64_t>{11, 12, 13}));
  EXPECT_EQ(defaults.integerForKey("kJQPlateListClientSequenceOfMarket1"), 7);
  const auto stored = platform::KeyedArchive::unarchiveValueWithFile(hkFile);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(*stored, nlohmann::json::array({11, 12, 13}));

  // The stored sequence is current: the server says so and nothing changes.
  data_->setHkPlateIDs(std::make_shared<const JQAppData::PlateIDs>(JQAppData::PlateIDs{99}));
  handler_->getPlateListForMarket(1);
  // An empty US list stores neither file nor sequence.
  handler_->getPlateListForMarket(2);
  barrier();
  // 99 is a value the server never sent, so finding it here shows that the reply left the list
  // alone.
  EXPECT_EQ(*data_->hkPlateIDs(), (std::vector<uint64_t>{99}));
  EXPECT_FALSE(std::filesystem::exists(usFile));
  EXPECT_EQ(defaults.objectForKey("kJQPlateListClientSequenceOfMarket2"), std::nullopt);

  const auto sent = requests_->requests(6401);
  ASSERT_EQ(sent.size(), 3u);
  BodyReader first{sent[0].body}, second{sent[1].body}, third{sent[2].body};
  EXPECT_EQ(first.u16(), 1);
  // After the market comes the sequence the client holds: 0 when none is stored, 7 after the first
  // list.
  EXPECT_EQ(first.u32(), 0u);
  EXPECT_EQ(second.u16(), 1);
  EXPECT_EQ(second.u32(), 7u);
  EXPECT_EQ(third.u16(), 2);
}

// Keeps the infos it is handed. The mutex lets the test poll count() even if an answer arrives on
// another thread.
class InfoReceiver : public JQStockInfoDelegate {
 public:
  void didFetchedStockInfo(std::shared_ptr<JQStockInfo> info) override {
    std::lock_guard lock(mutex);
    answers.push_back(std::move(info));
  }
  size_t count() {
    std::lock_guard lock(mutex);
    return answers.size();
  }
  std::mutex mutex;
  std::vector<std::shared_ptr<JQStockInfo>> answers;
};

TEST_F(QuoteRequestsTest, InformationListItemsGoToTheirListsByType) {
  login();
  // The case's news registry, handed the replies as the engine hands its own.
  testengine::CaseNews news;
  // The handler belongs to the fixture and outlives news. The weak pointer lets a late reply find
  // the registry gone, instead of keeping it alive or calling into it.
  handler_->updateServices(
      [registry = std::weak_ptr<JQStockInfoRegistry>(news.sharedRegistry())](JQQuoteHandlerServices& services) {
        services.didFetchedStockInfo = [registry](const JQStockInfoReply& reply) {
          if (auto r = registry.lock()) r->didFetchedStockInfo(reply);
        };
      });
  auto stock = makeStock(701);
  auto receiver = std::make_shared<InfoReceiver>();
  JQStockInfo::registerObject(data_->shared_from_this(), receiver, stock->code());
  // The type is a set of bits. 0x3 has two and goes to the bulletins alone, as type 1; 0x2 is
  // news, 0x20 a report, and 0x80 lands in no list.
  requests_->setInfoList(stock->ID(), 42,
                         {{1, 0x3, 1'700'000'001, "bulletin", "http://b"},
                          {2, 0x2, 1'700'000'002, "news", "http://n"},
                          {3, 0x20, 1'700'000'003, "report", "http://r"},
                          {4, 0x80, 1'700'000'004, "dropped", "http://d"}});
  handler_->getStockInfoListForStockID(stock->ID(), 7);
  ASSERT_TRUE(waitFor([&] { return receiver->count() == 1; }));
  const auto info = JQStockInfo::activeInfoForStockID(stock->ID());
  ASSERT_NE(info, nullptr);
  // The 7 sent with the request gives way to the 42 of the reply.
  EXPECT_EQ(info->localSequence(), 42u);
  ASSERT_EQ(info->aryBulletinItem().size(), 1u);
  EXPECT_EQ(info->aryBulletinItem()[0]->type(), 1);
  EXPECT_EQ(info->aryBulletinItem()[0]->title(), "bulletin");
  EXPECT_EQ(info->aryBulletinItem()[0]->time(), 1'700'000'001u);
  ASSERT_EQ(info->aryNewsItem().size(), 1u);
  EXPECT_NE(std::dynamic_pointer_cast<JQStockInfoNewsItem>(info->aryNewsItem()[0]), nullptr);
  EXPECT_EQ(info->aryNewsItem()[0]->infoID(), 2u);
  ASSERT_EQ(info->aryReportItem().size(), 1u);
  EXPECT_EQ(info->aryReportItem()[0]->type(), 32);
  EXPECT_EQ(info->aryReportItem()[0]->strURL(), "http://r");
  BodyReader r{requests_->requests(6501).at(0).body};
  EXPECT_EQ(r.u64(), stock->ID());
  EXPECT_EQ(r.u32(), 7u);
  // The receiver is about to go out of scope, so its registration ends first.
  JQStockInfo::unregisterObject(data_->shared_from_this(), receiver, std::nullopt);
}

TEST_F(QuoteRequestsTest, TradeDaysAskForTheLastYearTooInJanuary) {
  login();
  handler_->getTradeDayList();  // the clock starts on 1 January 2021 (Hong Kong)
  {
    // The date is taken when the request is made.
    platform::ScopedClock march(
        std::make_shared<platform::ManualClock>(platform::ManualClock::defaultStart() + std::chrono::hours(24 * 60)));
    // 60 days after 1 January is 2 March, so just the one year is asked for. The clock is put back
    // at the closing brace.
    handler_->getTradeDayList();
  }
  ASSERT_TRUE(waitFor([&] { return requests_->requests(6125).size() == 2; }));
  BodyReader january{requests_->requests(6125)[0].body}, march{requests_->requests(6125)[1].body};
  // A u16 of 0, the number of years as u16, then the years as u32; the check of the position shows
  // that nothing follows.
  EXPECT_EQ(january.u16(), 0);
  EXPECT_EQ(january.u16(), 2);
  EXPECT_EQ(january.u32(), 2020u);
  EXPECT_EQ(january.u32(), 2021u);
  EXPECT_EQ(january.at, january.b.size());
  EXPECT_EQ(march.u16(), 0);
  EXPECT_EQ(march.u16(), 1);
  EXPECT_EQ(march.u32(), 2021u);
  EXPECT_EQ(march.at, march.b.size());
}

TEST_F(QuoteRequestsTest, HardwareInfoCountsOnlyTheRecordsItSends) {
  login();
  platform::Dictionary info;
  // Of each list the first two numbers are sent, as u32 and u16; 3, 4, 7 and 8 do not appear in
  // the body.
  info.set("a", platform::Value(platform::List{1, 2, 3, 4}));
  info.set("b", platform::Value("not a list"));
  info.set("c", platform::Value(platform::List{5, 6, 7, 8}));
  handler_->uploadHardwareInfoWithDic(info);
  ASSERT_TRUE(waitFor([&] { return requests_->requests(9001).size() == 1; }));
  BodyReader r{requests_->requests(9001)[0].body};
  EXPECT_EQ(r.u8(), 1);
  EXPECT_EQ(r.u64(), kUserID);
  // Two, not the three entries of the dictionary, because "b" is no list and is skipped. A count
  // of 3 would make the reader expect a record that is not there.
  EXPECT_EQ(r.u32(), 2u);
  EXPECT_EQ(r.u32(), 1u);
  EXPECT_EQ(r.u16(), 2);
  EXPECT_EQ(r.u32(), 5u);
  EXPECT_EQ(r.u16(), 6);
  EXPECT_EQ(r.at, r.b.size());
}

}  // namespace
