/*
 * Checks the decoders that turn order, trigger order and trade records into objects. Records are
 * put together by hand as big-endian bytes, read through a util_byteios_net cursor, and the
 * resulting fields are compared with the values written. The cursor carries the state between
 * calls: each decoder continues where the one before stopped, and a read past the end makes it
 * fail for good. Well-formed records must be consumed to the last byte, while truncated ones must
 * give null and leave the cursor not ok.
 */
#include "engine/trade/JQTradeDecodeHelper.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQTrade.h"
#include "platform/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include "tests/support/CaseData.h"

#include "tests/support/FileEnvironment.h"

#include <functional>
#include <string>
#include <vector>

namespace {

class JQTradeDecodeHelperTest : public testengine::DataCase {};

struct JQTradeDecodeHelperEnvironment : ::testing::Environment {
  // Installs a main queue that runs nothing until it is pumped, before any test of the program
  // starts.
  void SetUp() override { platform::setMainQueue(platform::PumpedMainQueue::create()); }
};
[[maybe_unused]] auto* const gJQTradeDecodeHelperEnv = testsupport::addFileEnvironment(__FILE__, new JQTradeDecodeHelperEnvironment);

using Bytes = std::vector<uint8_t>;

// Big-endian record bytes, written by hand rather than by the cursor under test.
struct Record {
  Bytes bytes;
  template <class T>
  Record& be(T v) {
    for (int i = sizeof(T) - 1; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    return *this;
  }
  Record& text(const std::string& s) {
    bytes.push_back(static_cast<uint8_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
};

// The defaults use a code that the stock data does not know, so the texts of the record itself
// have to come through. The ID is the largest u64, which would turn negative if it were handled as
// signed. With both default texts the record is 62 bytes long.
Bytes orderRecord(uint8_t sellFlag = 1, uint16_t errorCode = 7, const std::string& code = "ZZ01",
                  const std::string& name = "名字") {
  Record r;
  r.be<uint64_t>(18446744073709551615ull).be<uint8_t>(sellFlag).be<uint8_t>(2).text(code).text(name);
  r.be<uint32_t>(12345).be<uint64_t>(400).be<uint64_t>(100).be<uint8_t>(1).be<uint8_t>(1);
  r.be<uint64_t>(1700000000).be<uint64_t>(0xDEAD).be<uint16_t>(errorCode);
  return r.bytes;
}

// The type byte is 2, which means a limit order in a plain order record; the decoder must not take
// it over here. A trigger time of 0 stands for a trigger that has not fired, and the name is empty
// on purpose.
Bytes triggerRecord(uint64_t triggerTime = 1700000500) {
  Record r;
  r.be<uint64_t>(55).be<uint8_t>(0).be<uint8_t>(2).be<uint8_t>(3).be<uint32_t>(9870).be<uint64_t>(1700086400);
  r.be<uint8_t>(1).be<uint64_t>(66).be<uint64_t>(triggerTime).text("ZZ02").text("");
  r.be<uint32_t>(10000).be<uint64_t>(2000).be<uint16_t>(0);
  return r.bytes;
}

// The order ID 77 and the trade ID 88 are separated by two further u64 fields, so mixing up the
// positions would show. The broker ID is the largest u32, to be kept as unsigned decimal text.
Bytes tradeRecord(uint8_t sellFlag = 2) {
  Record r;
  r.be<uint64_t>(77).be<uint64_t>(1).be<uint64_t>(2).be<uint64_t>(88).be<uint8_t>(sellFlag).text("ZZ03").text("Co");
  r.be<uint32_t>(500).be<uint64_t>(1000).be<uint64_t>(1700000600).be<uint32_t>(4294967295u).text("Broker");
  return r.bytes;
}

TEST_F(JQTradeDecodeHelperTest, OrderRecord) {
  const Bytes bytes = orderRecord();
  util_byteios_net packer(bytes.data(), static_cast<uint32_t>(bytes.size()));
  auto order = JQTradeDecodeHelper::decodeOrder(packer, caseData());
  ASSERT_NE(order, nullptr);
  EXPECT_TRUE(packer.ok());
  EXPECT_EQ(packer.remaining(), 0u);
  EXPECT_EQ(order->orderID(), "18446744073709551615");
  EXPECT_EQ(order->side(), 2);
  EXPECT_EQ(order->orderType(), JQHOrderType::Limit);
  EXPECT_FALSE(order->triggerOrder());
  EXPECT_EQ(order->code(), "ZZ01");
  EXPECT_EQ(order->name(), "名字");
  EXPECT_EQ(order->stock(), nullptr);  // unknown code keeps the record's texts
  // The wire has 12345 thousandths; times 100 this is 1234500 hundred-thousandths. The old price
  // and old quantity start out equal to the current ones.
  EXPECT_EQ(order->price(), JQFiveZero(1234500));
  EXPECT_EQ(order->oldPrice(), JQFiveZero(1234500));
  EXPECT_EQ(order->quantity(), 400);
  EXPECT_EQ(order->oldQuantity(), 400);
  EXPECT_EQ(order->successQuantity(), 100);
  EXPECT_TRUE(order->enabled());
  EXPECT_EQ(order->status(), 1);
  EXPECT_EQ(order->createdDate(), 1700000000.0);
  EXPECT_EQ(order->lastError(), JQAppData::shareInstance()->errorMessageForCode(7));
  EXPECT_FALSE(order->lastError().empty());

  // Only 1 means sell; error code 0 leaves no error.
  const Bytes buy = orderRecord(2, 0);
  util_byteios_net second(buy.data(), static_cast<uint32_t>(buy.size()));
  order = JQTradeDecodeHelper::decodeOrder(second, caseData());
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->side(), 1);
  EXPECT_TRUE(order->lastError().empty());
}

TEST_F(JQTradeDecodeHelperTest, KnownCodeTakesTheStocksTexts) {
  auto stock = JQAppData::shareInstance()->stockByCode("00700");
  ASSERT_NE(stock, nullptr);
  // The name in this record differs from the stock's own, which makes it visible which of the two
  // the order takes.
  const Bytes bytes = orderRecord(0, 0, "00700", "whatever");
  util_byteios_net packer(bytes.data(), static_cast<uint32_t>(bytes.size()));
  auto order = JQTradeDecodeHelper::decodeOrder(packer, caseData());
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->stock(), stock);
  EXPECT_EQ(order->name(), stock->name());
  EXPECT_EQ(order->symbol(), "00700.HK");
}

TEST_F(JQTradeDecodeHelperTest, TriggerRecord) {
  const Bytes bytes = triggerRecord();
  util_byteios_net packer(bytes.data(), static_cast<uint32_t>(bytes.size()));
  auto order = JQTradeDecodeHelper::decodeTriggerOrder(packer, caseData());
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(packer.remaining(), 0u);
  EXPECT_EQ(order->orderID(), "55");
  EXPECT_EQ(order->side(), 1);
  EXPECT_TRUE(order->triggerOrder());
  EXPECT_EQ(order->orderType(), JQHOrderType::Conditional);  // whatever the type byte says
  EXPECT_EQ(order->triggerType(), 3);
  EXPECT_EQ(order->triggerPrice(), JQFiveZero(987000));
  EXPECT_EQ(order->triggerExpired(), 1700086400.0);
  EXPECT_EQ(order->triggerState(), 1);
  EXPECT_EQ(order->triggerOrderID(), 66u);
  EXPECT_EQ(order->triggerDate(), 1700000500.0);
  EXPECT_EQ(order->code(), "ZZ02");
  EXPECT_EQ(order->name(), "");  // a text of length 0
  EXPECT_EQ(order->price(), JQFiveZero(1000000));
  EXPECT_EQ(order->oldPrice(), JQFiveZero(1000000));
  EXPECT_EQ(order->quantity(), 2000);
  EXPECT_EQ(order->oldQuantity(), 2000);
  EXPECT_TRUE(order->lastError().empty());
  // Not on the wire: stays empty.
  EXPECT_FALSE(order->createdDate());
  EXPECT_EQ(order->successQuantity(), 0);
  EXPECT_FALSE(order->enabled());

  // A time of 0 has to become an absent date and not the first second of 1970.
  const Bytes unfired = triggerRecord(0);
  util_byteios_net second(unfired.data(), static_cast<uint32_t>(unfired.size()));
  order = JQTradeDecodeHelper::decodeTriggerOrder(second, caseData());
  ASSERT_NE(order, nullptr);
  EXPECT_FALSE(order->triggerDate());
}

TEST_F(JQTradeDecodeHelperTest, TradeRecord) {
  const Bytes bytes = tradeRecord();
  util_byteios_net packer(bytes.data(), static_cast<uint32_t>(bytes.size()));
  auto trade = JQTradeDecodeHelper::tradeDecode(packer, caseData());
  ASSERT_NE(trade, nullptr);
  EXPECT_EQ(packer.remaining(), 0u);
  EXPECT_EQ(trade->orderID(), "77");
  EXPECT_EQ(trade->tradeID(), "88");
  EXPECT_TRUE(trade->isSell());  // any nonzero flag
  EXPECT_EQ(trade->code(), "ZZ03");
  EXPECT_EQ(trade->name(), "Co");
  EXPECT_EQ(trade->price(), JQFiveZero(50000));
  EXPECT_EQ(trade->quantity(), 1000);
  EXPECT_EQ(trade->date(), 1700000600.0);
  EXPECT_EQ(trade->brokerID(), "4294967295");
  EXPECT_EQ(trade->brokerName(), "Broker");

  const Bytes buy = tradeRecord(0);
  util_byteios_net second(buy.data(), static_cast<uint32_t>(buy.size()));
  trade = JQTradeDecodeHelper::tradeDecode(second, caseData());
  ASSERT_NE(trade, nullptr);
  EXPECT_FALSE(trade->isSell());
}

// Puts the three decoders, which return different types, behind one signature, so that the
// truncation test can treat them alike.
struct Decoder {
  const char* name;
  Bytes record;
  std::function<bool(util_byteios_net&)> decode;  // true when an object came back
};

// As a free function this has no fixture to ask for its data, so the lambdas use the shared
// instance.
std::vector<Decoder> decoders() {
  return {
      {"order", orderRecord(),
       [](util_byteios_net& p) { return JQTradeDecodeHelper::decodeOrder(p, *JQAppData::shareInstance()) != nullptr; }},
      {"trigger", triggerRecord(),
       [](util_byteios_net& p) {
         return JQTradeDecodeHelper::decodeTriggerOrder(p, *JQAppData::shareInstance()) != nullptr;
       }},
      {"trade", tradeRecord(),
       [](util_byteios_net& p) { return JQTradeDecodeHelper::tradeDecode(p, *JQAppData::shareInstance()) != nullptr; }},
  };
}

TEST_F(JQTradeDecodeHelperTest, RecordCutShortAtAnyByteYieldsNothing) {
  for (const auto& d : decoders()) {
    // Each possible length is tried, from empty to one byte short. That includes cuts inside a
    // text, right after a length byte and between two fields.
    for (size_t cut = 0; cut < d.record.size(); ++cut) {
      // A copy of exactly `cut` bytes, so ASan sees any read past it.
      const Bytes part(d.record.begin(), d.record.begin() + static_cast<std::ptrdiff_t>(cut));
      util_byteios_net packer(part.data(), static_cast<uint32_t>(part.size()));
      EXPECT_FALSE(d.decode(packer)) << d.name << " cut at " << cut;
      EXPECT_FALSE(packer.ok()) << d.name << " cut at " << cut;
    }
    // The uncut record must decode, otherwise the failures above could have a cause other than the
    // cut.
    util_byteios_net whole(d.record.data(), static_cast<uint32_t>(d.record.size()));
    EXPECT_TRUE(d.decode(whole)) << d.name;
  }
}

TEST_F(JQTradeDecodeHelperTest, OverlongNameSpoilsTheRestOfTheReply) {
  // Two records in one reply, the first claiming a name longer than what is left.
  Bytes reply = orderRecord();
  // 8 bytes of ID, 2 flags, 1 length byte and the 4 letters of the code put the name's length at
  // offset 15.
  const size_t nameLength = 8 + 1 + 1 + 1 + 4;  // after ID, flags and "ZZ01"
  reply[nameLength] = 250;
  const Bytes next = orderRecord();
  reply.insert(reply.end(), next.begin(), next.end());
  // The claimed 250 bytes must reach past both records; the reply has 124 bytes and 266 would be
  // needed. Were it longer, the name would simply swallow the second record's bytes and be read
  // without an error.
  ASSERT_LT(reply.size(), 250u + nameLength + 1);
  util_byteios_net packer(reply.data(), static_cast<uint32_t>(reply.size()));
  EXPECT_EQ(JQTradeDecodeHelper::decodeOrder(packer, caseData()), nullptr);
  // The second record is intact, yet it must not be decoded: after the failed read its start is
  // unknown, and the cursor stays not ok.
  EXPECT_EQ(JQTradeDecodeHelper::decodeOrder(packer, caseData()), nullptr);
  EXPECT_FALSE(packer.ok());
}

TEST_F(JQTradeDecodeHelperTest, RecordsFollowOneAnother) {
  Bytes reply = orderRecord();
  const Bytes second = orderRecord(0, 0, "ZZ09");
  reply.insert(reply.end(), second.begin(), second.end());
  util_byteios_net packer(reply.data(), static_cast<uint32_t>(reply.size()));
  auto first = JQTradeDecodeHelper::decodeOrder(packer, caseData());
  auto next = JQTradeDecodeHelper::decodeOrder(packer, caseData());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->code(), "ZZ09");
  // Nothing is left over, so each decoder call took exactly its own record, including the trailing
  // fields that no property shows.
  EXPECT_EQ(packer.remaining(), 0u);
}

TEST_F(JQTradeDecodeHelperTest, TextThatIsNotUtf8IsLeftEmpty) {
  // The bytes FF and FE occur nowhere in UTF-8. The length byte is still honoured, so the cursor
  // stands at the name afterwards and the rest of the record is read as usual.
  const Bytes bytes = orderRecord(1, 0, std::string("\xff\xfe", 2));
  util_byteios_net packer(bytes.data(), static_cast<uint32_t>(bytes.size()));
  auto order = JQTradeDecodeHelper::decodeOrder(packer, caseData());
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->code(), "");
  EXPECT_EQ(order->name(), "名字");
}

}  // namespace
