/*
 * Checks how key-path observations on a stock become a subscription mask, and how stocks waiting
 * to be subscribed are grouped into one send. In the book tests an observation goes from the stock
 * through a sink into the book, which updates the mask and calls back into an event log. The
 * batcher tests move a manual clock and pump the main queue, so the timer's part is exact and
 * needs no real waiting.
 */
#include "engine/quote/SubscriptionBook.h"
#include "engine/quote/SubscribeBatcher.h"

#include "engine/core/JQStockSimple.h"
#include "engine/core/JQSubscribeStock.h"
#include "engine/core/JQSubscriptionSink.h"
#include "platform/Clock.h"
#include "platform/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// Hands the stock's hooks straight to a book, as the quote handler does on
// the main queue.
class BookSink : public JQSubscriptionSink {
 public:
  // Keeps a reference, so the book must outlive the sink.
  explicit BookSink(SubscriptionBook& book) : book_(book) {}
  void observerAdded(const std::shared_ptr<JQSubscribeStock>& s, const void* o, const std::string& p) override {
    book_.observerAdded(s, o, p);
  }
  void observerRemoved(const std::shared_ptr<JQSubscribeStock>& s, const void* o, const std::string& p) override {
    book_.observerRemoved(s, o, p);
  }

 private:
  SubscriptionBook& book_;
};

class SubscriptionBookTest : public ::testing::Test {
 protected:
  void SetUp() override { stock_->setID(700); }

  void observe(const void* who, const std::string& path) {
    // The change callback is empty because these tests look at what registering does to the book,
    // not at value changes.
    stock_->addObserver(who, path, platform::ObservingOptions::None, [](const platform::ObservedChange&) {});
  }
  void unobserve(const void* who, const std::string& path) { stock_->removeObserver(who, path); }
  uint32_t mask() const { return static_cast<uint32_t>(stock_->subscribeType()); }

  std::vector<std::string> events_;
  // The log keeps the order of the calls and the mask at the time of each, in decimal: 0x80 is
  // logged as "subscribe:128". It is declared before the book whose callbacks write to it.
  SubscriptionBook book_{{[this](const std::shared_ptr<JQSubscribeStock>& s) {
                            events_.push_back("subscribe:" + std::to_string(s->subscribeType()));
                          },
                          [this](const std::shared_ptr<JQStock>&) { events_.push_back("tickers"); }, nullptr}};
  std::shared_ptr<BookSink> sink_ = std::make_shared<BookSink>(book_);
  std::shared_ptr<JQSubscribeStock> stock_ = std::make_shared<JQSubscribeStock>(sink_);
  // Used for their addresses, which tell two observers apart; the values play no part.
  const int a_ = 0, b_ = 0;
};

TEST_F(SubscriptionBookTest, MasksUniteAndOnlyNewKindsSend) {
  observe(&a_, "price");
  observe(&a_, "simple.volume");
  // The union of both paths: 0xC1807 for "price" | 0x4092018 for "simple.volume" = 0x40D381F.
  EXPECT_EQ(book_.maskOfObserver(stock_, &a_), 0x40D381Fu);
  EXPECT_EQ(mask(), 0x40D381Fu);
  EXPECT_EQ(events_.size(), 2u);  // the second path brought new kinds
  observe(&b_, "simple.turnover");
  observe(&b_, "name");  // a plain observation
  // "simple.turnover" wants 0x4092018, which the stock's mask already covers, and "name" adds no
  // bits, so neither sends.
  EXPECT_EQ(events_.size(), 2u);
  EXPECT_EQ(book_.maskOfObserver(stock_, &b_), 0x4092018u);
}

// Removing one key path keeps what the observer's other paths still want.
TEST_F(SubscriptionBookTest, RemovingOnePathKeepsTheOthers) {
  observe(&a_, "price");
  observe(&a_, "simple.volume");
  // Set by hand so the test can see it survive the first removal and be cleared once the mask
  // reaches 0.
  stock_->setSimple(std::make_shared<JQStockSimple>());
  events_.clear();

  unobserve(&a_, "price");
  EXPECT_EQ(mask(), 0x4092018u);
  EXPECT_EQ(book_.maskOfObserver(stock_, &a_), 0x4092018u);
  EXPECT_NE(stock_->simple(), nullptr);
  // A shrinking mask is sent too, once for the removal.
  ASSERT_EQ(events_.size(), 1u);

  unobserve(&a_, "simple.volume");
  EXPECT_EQ(mask(), 0u);
  EXPECT_EQ(stock_->simple(), nullptr);
  EXPECT_EQ(events_.back(), "subscribe:0");
  EXPECT_EQ(book_.stockCount(), 0u);
}

// A pair registered twice needs two removals before its kinds go.
TEST_F(SubscriptionBookTest, RegistrationsAreCounted) {
  observe(&a_, "tickers");
  observe(&a_, "tickers");
  unobserve(&a_, "tickers");
  // One registration of the pair is left, so the bit and the ticker list both stay.
  EXPECT_EQ(mask(), 0x80u);
  EXPECT_NE(stock_->tickers(), nullptr);
  unobserve(&a_, "tickers");
  EXPECT_EQ(mask(), 0u);
  EXPECT_EQ(stock_->tickers(), nullptr);
}

TEST_F(SubscriptionBookTest, HoldersComeWithTheFirstObserverAndGoWithTheLast) {
  // The bare path carries no bits and creates no holder; the deeper "spriteData.buyArray" below
  // does.
  observe(&a_, "spriteData");
  EXPECT_EQ(mask(), 0u);
  EXPECT_EQ(stock_->spriteData(), nullptr);

  observe(&a_, "tickers");
  ASSERT_NE(stock_->tickers(), nullptr);
  EXPECT_TRUE(stock_->tickers()->empty());
  EXPECT_EQ(stock_->tickerNextKey(), std::numeric_limits<uint64_t>::max());
  // The latest ticks are asked for before the subscription goes out.
  EXPECT_EQ(events_, (std::vector<std::string>{"tickers", "subscribe:128"}));

  observe(&a_, "spriteData.buyArray");
  observe(&b_, "issuerData.askArray");
  EXPECT_NE(stock_->spriteData(), nullptr);
  EXPECT_NE(stock_->issuerData(), nullptr);
  // 0x80 from the tickers plus 0x60 from the two array paths together.
  EXPECT_EQ(mask(), 0xE0u);

  unobserve(&a_, "spriteData.buyArray");
  // The holder goes although the bare "spriteData" path is still registered, since that path wants
  // no kinds. The issuer holder stays because the other observer still needs it.
  EXPECT_EQ(stock_->spriteData(), nullptr);
  EXPECT_NE(stock_->issuerData(), nullptr);
  EXPECT_NE(stock_->tickers(), nullptr);
}

TEST_F(SubscriptionBookTest, RemovingUnknownRegistrationsChangesNothing) {
  observe(&a_, "price");
  events_.clear();
  // Calls the book directly with pairs it does not hold: another observer, then two paths this
  // observer did not register. The mask of "price" must stay whole and nothing may be sent.
  book_.observerRemoved(stock_, &b_, "price");
  book_.observerRemoved(stock_, &a_, "simple");
  book_.observerRemoved(stock_, &a_, "name");
  EXPECT_EQ(mask(), 0xC1807u);
  EXPECT_TRUE(events_.empty());
}

class SubscribeBatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = platform::PumpedMainQueue::create();
    previous_ = platform::setMainQueue(main_);
    for (int i = 0; i < 12; ++i) {
      stocks_.push_back(std::make_shared<JQSubscribeStock>());
      stocks_.back()->setID(100 + i);
    }
  }
  void TearDown() override { platform::setMainQueue(previous_); }

  std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>();
  platform::ScopedClock scoped_{clock_};
  std::shared_ptr<platform::PumpedMainQueue> main_;
  std::shared_ptr<platform::MainQueue> previous_;
  std::vector<std::shared_ptr<JQSubscribeStock>> stocks_;
  std::vector<SubscribeBatcher::Stocks> flushes_;
  // Declared last, so it is destroyed before the list its callback writes to.
  SubscribeBatcher batcher_{[this](SubscribeBatcher::Stocks s) { flushes_.push_back(std::move(s)); }};
};

TEST_F(SubscribeBatcherTest, NineWaitForTheTimerTheTenthSendsAtOnce) {
  batcher_.start(main_);
  for (int i = 0; i < 9; ++i) batcher_.subscribeStock(stocks_[i]);
  // A repeat must not count towards the limit: nine distinct stocks plus this one still make nine,
  // so no send follows.
  batcher_.subscribeStock(stocks_[3]);  // already waiting
  main_->runUntilIdle();
  EXPECT_TRUE(flushes_.empty());
  clock_->advance(std::chrono::milliseconds(999));
  main_->runUntilIdle();
  EXPECT_TRUE(flushes_.empty());
  // 999 ms + 1 ms completes the one-second period, and the nine go out together with the first one
  // added in front.
  clock_->advance(std::chrono::milliseconds(1));
  main_->runUntilIdle();
  ASSERT_EQ(flushes_.size(), 1u);
  ASSERT_EQ(flushes_[0].size(), 9u);
  EXPECT_EQ(flushes_[0][0]->ID(), 100u);

  // Stocks already flushed are accepted again. The tenth call flushes by itself, before the main
  // queue is pumped, and leaves nothing waiting.
  for (int i = 0; i < 10; ++i) batcher_.subscribeStock(stocks_[i]);
  ASSERT_EQ(flushes_.size(), 2u);
  EXPECT_EQ(flushes_[1].size(), 10u);
  EXPECT_EQ(batcher_.waitingCount(), 0u);
  // Nothing waiting: the timer sends nothing.
  clock_->advance(std::chrono::seconds(3));
  main_->runUntilIdle();
  EXPECT_EQ(flushes_.size(), 2u);
}

}  // namespace
