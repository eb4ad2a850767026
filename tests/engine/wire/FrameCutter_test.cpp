/*
 * Checks that frames are recovered from a byte stream however the blocks are split or joined.
 * encodeRequest builds encrypted frames, feed passes a block through the cutter, and the callback
 * records each decoded frame in seen_. The cutter holds an unfinished tail from one feed to the
 * next, which keptBytes makes visible. A wrong magic or an excessive length closes the stream,
 * while a frame that fails to decrypt is skipped and the stream stays open.
 */
#include "engine/wire/FrameCutter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/wire/WireTestHex.h"

using wiretest::bytesOf;

namespace {

// Holds copies, because the packer a frame was read from is gone when feed returns.
struct Seen {
  uint16_t command;
  uint32_t serial;
  std::string body;
};

// Needs the session keys that SetUp installs, so call it only from inside a test. Only the sending
// buffer gets room, as nothing is received here.
std::vector<uint8_t> encodeRequest(uint16_t command, uint32_t serial, const std::string& body) {
  jw_packer p;
  p.init_buffers(jw_packer::kRequestCapacity, 0);
  p.outgoing_head().command = command;
  p.outgoing_head().serial = serial;
  p.writer().write(body.data(), static_cast<uint32_t>(body.size()));
  return packer_to_data(p).value();
}

class FrameCutterTest : public ::testing::Test {
 protected:
  // The two keys differ, so a frame encoded under one cannot be decoded under the other.
  void SetUp() override {
    clt_key k;
    k.fill(0x42);
    set_trade_session_key(k.data());
    k.fill(0x43);
    set_quote_session_key(k.data());
  }

  // One fresh packer per received block, as a receive callback does.
  FrameCutter::Outcome feed(const std::vector<uint8_t>& bytes) {
    jw_packer packer;
    return cutter_.feed(packer, bytes.data(), bytes.size(), [this](jw_packer& p) {
      // The string is sized from the unread length before the read fills it.
      std::string body(p.reader().remaining(), '\0');
      p.reader().read(body.data(), static_cast<uint32_t>(body.size()));
      seen_.push_back({p.incoming_head().command, p.incoming_head().serial, body});
    });
  }

  // Lives for the whole test: with a new packer for each block, only the cutter can carry a
  // partial frame over.
  FrameCutter cutter_;
  std::vector<Seen> seen_;
};

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace

TEST_F(FrameCutterTest, TwoFramesInOneBlock) {
  const auto block = concat({encodeRequest(2211, 1, "order"), encodeRequest(6201, 2, "subscribe")});
  EXPECT_EQ(feed(block), FrameCutter::Outcome::open);
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].serial, 1u);
  EXPECT_EQ(seen_[0].body, "order");
  EXPECT_EQ(seen_[1].command, 6201);
  EXPECT_EQ(seen_[1].body, "subscribe");
  EXPECT_EQ(cutter_.keptBytes(), 0u);
}

TEST_F(FrameCutterTest, OneFrameOverThreeChunksIsDecodedOnceAtTheLastByte) {
  // The 40 bytes are padded to 48, and a 16-byte trailer and a 16-byte digest make 80. The
  // 112-byte frame is cut into 10, 50 and 52 bytes.
  const auto f = encodeRequest(6004, 5, std::string(40, 'q'));  // 32 + 80
  const std::vector<uint8_t> a(f.begin(), f.begin() + 10);        // not even a header
  const std::vector<uint8_t> b(f.begin() + 10, f.begin() + 60);
  const std::vector<uint8_t> c(f.begin() + 60, f.end());
  feed(a);
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(cutter_.keptBytes(), 10u);
  feed(b);
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(cutter_.keptBytes(), 60u);
  feed(c);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].body, std::string(40, 'q'));
  EXPECT_EQ(cutter_.keptBytes(), 0u);
}

TEST_F(FrameCutterTest, OneAndAHalfFrames) {
  const auto first = encodeRequest(2211, 1, "one");
  const auto second = encodeRequest(2211, 2, "two");
  // The frame is 32 + 48 = 80 bytes, so the cut at 40 falls inside the body, after a complete
  // header.
  const size_t half = second.size() / 2;
  feed(concat({first, std::vector<uint8_t>(second.begin(), second.begin() + static_cast<long>(half))}));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(cutter_.keptBytes(), half);
  // The rest arrives together with a third frame.
  feed(concat({std::vector<uint8_t>(second.begin() + static_cast<long>(half), second.end()),
               encodeRequest(6201, 3, "three")}));
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[1].body, "two");
  EXPECT_EQ(seen_[2].body, "three");
  EXPECT_EQ(cutter_.keptBytes(), 0u);
}

TEST_F(FrameCutterTest, WrongMagicClosesAfterTheFramesBeforeIt) {
  auto bad = encodeRequest(6201, 2, "bad");
  // Without the magic the cutter has no frame boundary to go on from, so the valid third frame is
  // not delivered either.
  bad[0] = 'X';
  EXPECT_EQ(feed(concat({encodeRequest(6201, 1, "good"), bad, encodeRequest(6201, 3, "after")})),
            FrameCutter::Outcome::close);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].body, "good");
  EXPECT_EQ(cutter_.keptBytes(), 0u);
}

TEST_F(FrameCutterTest, OversizedLengthClosesWithoutWaitingForTheBody) {
  auto f = encodeRequest(6201, 1, "x");
  const uint32_t huge = jw_packer::kMaxBodyLength + 1;
  // Writes the length big-endian into header bytes 18 to 21, one above the limit. Waiting for such
  // a body would show as an open outcome with kept bytes.
  for (int i = 0; i < 4; ++i) f[18 + i] = static_cast<uint8_t>(huge >> (24 - 8 * i));
  EXPECT_EQ(feed(f), FrameCutter::Outcome::close);
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(cutter_.keptBytes(), 0u);
}

TEST_F(FrameCutterTest, UndecryptableFrameIsSkippedAlone) {
  auto broken = encodeRequest(2211, 2, "tampered");
  // The header is untouched, so its length still leads to the start of the third frame.
  broken.back() ^= 1;  // last digest byte
  EXPECT_EQ(feed(concat({encodeRequest(2211, 1, "a"), broken, encodeRequest(2211, 3, "c")})),
            FrameCutter::Outcome::open);
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].body, "a");
  EXPECT_EQ(seen_[1].body, "c");
}

TEST_F(FrameCutterTest, ClearForgetsATail) {
  const auto f = encodeRequest(6201, 1, "abc");
  feed(std::vector<uint8_t>(f.begin(), f.begin() + 20));
  EXPECT_EQ(cutter_.keptBytes(), 20u);
  // Otherwise the first 12 bytes of the new frame would be taken as the rest of the old 32-byte
  // header.
  cutter_.clear();
  feed(f);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].body, "abc");
}

TEST_F(FrameCutterTest, ByteByByteDelivery) {
  const auto block = concat({encodeRequest(2211, 1, "first"), encodeRequest(6201, 2, std::string(300, 'z'))});
  // The frames take 80 and 368 bytes, so this makes 448 calls, and both headers and bodies are
  // split at every position.
  for (uint8_t b : block) feed({b});
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[1].body, std::string(300, 'z'));
  EXPECT_EQ(cutter_.keptBytes(), 0u);
}
