/*
 * Checks that encoded pictures are decoded only within a pixel budget, then shrunk to a longest
 * side. Whole PNGs are made in memory by Qt, while header-only ones are assembled by hand, so a
 * huge size can be claimed in a few bytes. Both kinds go through decodeImageWithin(), whose result
 * is empty on refusal.
 */
#include "ui/uikit/BoundedImage.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <cstdint>
#include <string>

#include "tests/ui/support/UiTest.h"

namespace {

std::string pngOf(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

uint32_t pngCrc(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    // The subtraction turns the low bit into a mask of all ones or all zeros, so the polynomial is
    // applied only when that bit is set.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void putBigEndian(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xFF));
}

// The signature and header of a PNG of `side` x `side` pixels: all a reader
// needs to tell its size, and all there is to decode.
std::string pngHeaderOnly(uint32_t side) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string chunk = "IHDR";
  putBigEndian(chunk, side);
  putBigEndian(chunk, side);
  // The explicit length keeps the zero bytes, which would otherwise end the string early.
  chunk += std::string("\x08\x02\x00\x00\x00", 5);
  // Thirteen is the data alone: two four-byte sides and five more bytes. The checksum below also
  // covers the chunk's name, but not this length.
  putBigEndian(png, 13);
  png += chunk;
  putBigEndian(png, pngCrc(chunk));
  return png;
}

class BoundedImageTest : public uitest::UiTest {};

TEST_F(BoundedImageTest, PicturesWithinTheBoundAreDecodedAndScaledToFit) {
  const auto small = uikit::decodeImageWithin(pngOf(50, 50, Qt::red), 1024 * 1024, 100);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->size(), QSize(50, 50));
  EXPECT_EQ(QColor(small->pixel(25, 25)), QColor(Qt::red));
  // 320,000 pixels fit the budget of 1,048,576; the longer side then goes from 800 to 100, and 400
  // becomes 50.
  const auto large = uikit::decodeImageWithin(pngOf(800, 400, Qt::green), 1024 * 1024, 100);
  ASSERT_TRUE(large);
  EXPECT_EQ(large->size(), QSize(100, 50)) << "the shape is kept";
  EXPECT_EQ(QColor(large->pixel(50, 25)), QColor(Qt::green));
}

TEST_F(BoundedImageTest, PicturesBeyondTheBoundAndNonPicturesAreRefused) {
  EXPECT_FALSE(uikit::decodeImageWithin(pngHeaderOnly(5600), 1024 * 1024, 100));
  // Just over: 1025 x 1025 is 1,050,625 pixels.
  EXPECT_FALSE(uikit::decodeImageWithin(pngHeaderOnly(1025), 1024 * 1024, 100));
  EXPECT_FALSE(uikit::decodeImageWithin(pngOf(101, 100, Qt::blue), 100 * 100, 100));
  // The bound is inclusive: 10,000 pixels pass where 10,100 were refused.
  EXPECT_TRUE(uikit::decodeImageWithin(pngOf(100, 100, Qt::blue), 100 * 100, 100));
  const std::string whole = pngOf(60, 60, Qt::blue);
  for (const std::string& bad : {std::string(), std::string("<html>busy</html>"), whole.substr(0, whole.size() / 2),
                                 pngHeaderOnly(40)})
    EXPECT_FALSE(uikit::decodeImageWithin(bad, 1024 * 1024, 100)) << bad.size() << " bytes";
}

}  // namespace
