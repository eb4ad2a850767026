/*
 * Answers avatar requests with a small PNG built in memory, the colour worked out from the user ID
 * in the path, so no picture is stored. The constructor registers answer() for the path prefix,
 * and the destructor takes it off again. The test controls are shared with the HTTP threads: the
 * delay and the failure count are atomics, while the chosen body and its count change together
 * under mutex_. A request meets them in a fixed order: delay, failure, path check, chosen body,
 * drawn picture.
 */
#include "devbroker/AvatarService.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <thread>

namespace devbroker {

namespace {

void putU32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xFF));
}

// A PNG chunk is the data length, the type, the data and a CRC. The length counts the data alone,
// but the CRC covers type and data, hence the joined string.
void putChunk(std::string& out, const char type[4], const std::string& data) {
  putU32(out, uint32_t(data.size()));
  std::string typed(type, 4);
  typed += data;
  out += typed;
  putU32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

// The whole text has to be one number: "12x" fails because from_chars stops before the end. A
// leading minus is accepted, a plus is not.
bool parseNumber(std::string_view text, int64_t& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

AvatarService::AvatarService(DevBrokerServer& server) : AvatarService(server.http()) {}

AvatarService::AvatarService(HttpServer& http) : http_(http) {
  http.handlePrefix(
      "GET", kPrefix, [this](const HttpRequest& request) { return answer(request); }, this);
}

AvatarService::~AvatarService() { http_.release(this); }

std::optional<int64_t> AvatarService::userIDOfPath(std::string_view path) {
  if (path.substr(0, std::string_view(kPrefix).size()) != kPrefix) return std::nullopt;
  path.remove_prefix(std::string_view(kPrefix).size());
  // <userID>-50-<time>; the user ID may carry a minus sign of its own.
  const std::size_t size = path.find("-50-", path.empty() || path[0] != '-' ? 0 : 1);
  if (size == std::string_view::npos) return std::nullopt;
  int64_t userID = 0, time = 0;
  if (!parseNumber(path.substr(0, size), userID) || !parseNumber(path.substr(size + 4), time)) return std::nullopt;
  return userID;
}

std::string AvatarService::solidPng(int size, uint8_t red, uint8_t green, uint8_t blue) {
  // Row by row through the compressor, so a picture of thousands of pixels a
  // side never exists uncompressed here.
  std::string row(std::size_t(size) * 3 + 1, '\0');  // filter byte 0: none
  for (int x = 0; x < size; ++x) {
    row[std::size_t(1 + 3 * x)] = char(red);
    row[std::size_t(2 + 3 * x)] = char(green);
    row[std::size_t(3 + 3 * x)] = char(blue);
  }
  z_stream stream{};
  if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) return {};
  std::string packed;
  char out[16384];
  // One turn more than there are rows: the last one feeds no input and only finishes the stream.
  for (int y = 0; y <= size; ++y) {
    const bool last = y == size;
    stream.next_in = reinterpret_cast<Bytef*>(last ? nullptr : row.data());
    stream.avail_in = last ? 0 : uInt(row.size());
    // A full output buffer may mean that more is waiting, so deflate runs again until it leaves
    // room.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(out);
      stream.avail_out = sizeof out;
      deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      packed.append(out, sizeof out - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  putU32(header, uint32_t(size));
  putU32(header, uint32_t(size));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", packed);
  putChunk(png, "IEND", {});
  return png;
}

void AvatarService::setReplyDelay(std::chrono::milliseconds delay) {
  delayMs_.store(std::clamp<int64_t>(delay.count(), 0, kMaxDelay.count()));
}

HttpReply AvatarService::answer(const HttpRequest& request) {
  requests_.fetch_add(1);
  if (const int64_t delay = delayMs_.load(); delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  // A failed exchange reloads `left`, so concurrent requests never use up more failures than were
  // set.
  for (int left = failures_.load(); left > 0;)
    if (failures_.compare_exchange_weak(left, left - 1)) return {503, "text/plain", "", {}};
  const auto userID = userIDOfPath(request.path);
  if (!userID) return HttpReply::notFound();
  {
    std::lock_guard lock(mutex_);
    if (answersLeft_ > 0) {
      --answersLeft_;
      return {200, "image/png", body_, {}};
    }
  }
  // Red stays within 40 to 199 and green within 90 to 209. User 1000 gets red 40 + 40 = 80 and
  // green 90 + 142 % 120 = 112.
  const auto id = uint64_t(*userID);
  return {200, "image/png", solidPng(kSize, uint8_t(40 + id % 160), uint8_t(90 + (id / 7) % 120), 200), {}};
}

}  // namespace devbroker
