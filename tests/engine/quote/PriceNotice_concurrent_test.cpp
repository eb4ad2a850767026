// Price notices against the development broker on loopback: paged fetches
// of compressed pages, failed fetches that keep the set in force, setting a
// stock's notices and the server's pushes.

#include "engine/quote/JQPriceNotice.h"
#include "tests/engine/quote/QuoteServicesFixture.h"

namespace {

using devbroker::StockPriceNotice;
using quotetest::BodyReader;
using quotetest::kTestIDs;

class PriceNoticeTest : public quotetest::QuoteServicesFixture {
 protected:
  // The stocks made with 601 to 605 exist before the login, so they are there by the time the
  // server's answers name them.
  void SetUp() override {
    QuoteServicesFixture::SetUp();
    for (uint64_t i = 0; i < 5; ++i) stocks_.push_back(makeStock(601 + i));
    login();
  }

  // Starts, zip modes and count of the page requests since `from`.
  std::vector<std::pair<uint32_t, uint8_t>> pageRequests(size_t from = 0) const {
    std::vector<std::pair<uint32_t, uint8_t>> out;
    const auto all = notices_->requests(6801);
    for (size_t i = from; i < all.size(); ++i) {
      BodyReader r{all[i].body};
      EXPECT_EQ(r.u32(), 0u);
      // The start goes into a local first: two reads inside one emplace_back call could run in
      // either order, and each read moves the reader on.
      const uint32_t start = r.u32();
      out.emplace_back(start, r.u8());
    }
    return out;
  }

  // Copies the set into plain values keyed by stock ID (repeat flag, then type to value), so two
  // moments can be compared with ==.
  std::map<uint64_t, std::pair<bool, std::map<uint8_t, uint32_t>>> inForce() const {
    std::map<uint64_t, std::pair<bool, std::map<uint8_t, uint32_t>>> out;
    for (const auto& [stock, notice] : noticeManager_->stockNotices())
      out[stock->ID()] = {notice->repeat(), notice->notices()};
    return out;
  }

  // Both counters are read before the request goes out, so an answer that comes at once is still
  // seen. It returns on success and failure alike; the caller checks which counter moved.
  void fetchOnce() {
    const unsigned done = noticeManager_->completedFetches(), failed = noticeManager_->failedFetches();
    noticeManager_->fetchPriceNotices();
    ASSERT_TRUE(waitFor([&] {
      return noticeManager_->completedFetches() != done || noticeManager_->failedFetches() != failed;
    }));
  }

  std::vector<std::shared_ptr<JQStock>> stocks_;
};

TEST_F(PriceNoticeTest, ThreeCompressedPagesReplaceTheSetOnce) {
  notices_->setNotices(kUserID, {{stocks_[0]->ID(), {1, {{1, 1500}}}}});
  fetchOnce();
  EXPECT_EQ(inForce().size(), 1u);

  notices_->setPageSize(2);
  notices_->setNotices(kUserID, {{stocks_[1]->ID(), {1, {{1, 10}, {3, 30}}}},
                                 {stocks_[2]->ID(), {2, {{2, 20}}}},
                                 {stocks_[3]->ID(), {0, {{4, 40}}}},
                                 {stocks_[4]->ID(), {1, {}}},  // no notices: adds nothing
                                 {kTestIDs + 699, {1, {{1, 1}}}}});  // unknown stock
  const size_t before = notices_->requests(6801).size();
  fetchOnce();
  EXPECT_EQ(noticeManager_->completedFetches(), 2u);
  // Five records in pages of two need starts 0, 2 and 4, the last page holding one record. The
  // three pages still count as one completed fetch.
  EXPECT_EQ(pageRequests(before), (std::vector<std::pair<uint32_t, uint8_t>>{{0, 2}, {2, 2}, {4, 2}}));
  const auto set = inForce();
  // Of the five records two add nothing, and the stock of the first fetch is gone: the new set
  // replaces the old one rather than merging with it.
  ASSERT_EQ(set.size(), 3u);
  EXPECT_FALSE(set.count(stocks_[0]->ID()));
  EXPECT_EQ(set.at(stocks_[1]->ID()), (std::pair<bool, std::map<uint8_t, uint32_t>>{true, {{1, 10}, {3, 30}}}));
  // A repeat byte of 2 and one of 0 both read as false; 1 reads as true.
  EXPECT_EQ(set.at(stocks_[2]->ID()).first, false);
  EXPECT_EQ(set.at(stocks_[3]->ID()).first, false);
}

TEST_F(PriceNoticeTest, AFailedPageOrARepeatedStartKeepsTheSetInForce) {
  notices_->setNotices(kUserID, {{stocks_[0]->ID(), {1, {{1, 1500}}}}, {stocks_[1]->ID(), {1, {{1, 7}}}}});
  fetchOnce();
  const auto good = inForce();
  ASSERT_EQ(good.size(), 2u);

  notices_->setPageSize(1);
  notices_->setNotices(kUserID, {{stocks_[2]->ID(), {1, {{1, 1}}}}, {stocks_[3]->ID(), {1, {{1, 2}}}},
                                 {stocks_[4]->ID(), {1, {{1, 3}}}}});
  // Pages count from 0, so with one record a page this spoils the second of three: one good page
  // has already arrived and must not show in the set.
  notices_->corruptPage(1);
  size_t before = notices_->requests(6801).size();
  fetchOnce();
  EXPECT_EQ(noticeManager_->failedFetches(), 1u);
  EXPECT_EQ(inForce(), good);
  // Gives a request wrongly sent after the failure time to reach the broker before the requests
  // are counted.
  barrier();
  EXPECT_EQ(pageRequests(before).size(), 2u);  // no page after the failed one

  notices_->corruptPage(std::nullopt);
  // Following a next start that does not advance would ask for the same page for ever. The fetch
  // fails after its first request instead.
  notices_->repeatNextStart(true);
  before = notices_->requests(6801).size();
  fetchOnce();
  EXPECT_EQ(noticeManager_->failedFetches(), 2u);
  EXPECT_EQ(inForce(), good);
  barrier();
  EXPECT_EQ(pageRequests(before).size(), 1u);
}

TEST_F(PriceNoticeTest, SetSendsTheNoticesAndPushesChangeOrAnnounceThem) {
  auto notice = std::make_shared<JQPriceNotice>();
  notice->setNotices({{3, 900}, {1, 1500}});
  noticeManager_->setPriceNotice(notice, stocks_[0]);
  ASSERT_TRUE(waitFor([&] { return notices_->requests(6802).size() == 1; }));
  BodyReader r{notices_->requests(6802)[0].body};
  EXPECT_EQ(r.u64(), stocks_[0]->ID());
  EXPECT_EQ(r.u8(), 2);
  EXPECT_EQ(r.u8(), 2);
  // The pairs go out by ascending type, 1 before 3, although they were given as 3 and 1.
  EXPECT_EQ(r.u8(), 1);
  EXPECT_EQ(r.u32(), 1500u);
  EXPECT_EQ(r.u8(), 3);
  EXPECT_EQ(r.u32(), 900u);
  barrier();
  EXPECT_TRUE(inForce().empty());  // a set request changes nothing locally

  ASSERT_TRUE(notices_->pushChanged(kUserID, stocks_[1]->ID(), {1, {{1, 5}, {2, 6}}}));
  ASSERT_TRUE(waitFor([&] { return inForce().count(stocks_[1]->ID()) == 1; }));
  EXPECT_EQ(inForce().at(stocks_[1]->ID()), (std::pair<bool, std::map<uint8_t, uint32_t>>{true, {{1, 5}, {2, 6}}}));
  // A change without notices removes the stock's entry instead of leaving an empty one.
  ASSERT_TRUE(notices_->pushChanged(kUserID, stocks_[1]->ID(), {1, {}}));
  ASSERT_TRUE(waitFor([&] { return inForce().empty(); }));

  std::vector<std::pair<uint64_t, std::shared_ptr<JQPriceNotice>>> due;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyQuotePriceNotice, nullptr, [&](const platform::Notification& n) {
        due.emplace_back(n.userInfo.getObject<JQStock>("JQStock")->ID(), n.userInfo.getObject<JQPriceNotice>("PriceNotice"));
      });
  // Sent first, so if it were announced it would be the first entry of due and the count below
  // would be 2.
  ASSERT_TRUE(notices_->pushDue(kUserID, kTestIDs + 698, {{1, 1}}));  // unknown: nothing
  ASSERT_TRUE(notices_->pushDue(kUserID, stocks_[2]->ID(), {{4, 44}}));
  ASSERT_TRUE(waitFor([&] { return !due.empty(); }));
  barrier();
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].first, stocks_[2]->ID());
  EXPECT_FALSE(due[0].second->repeat());
  EXPECT_EQ(due[0].second->notices(), (std::map<uint8_t, uint32_t>{{4, 44}}));
}

}  // namespace
