/*
 * Answers the short-connection commands for redirects, sequences, stock lists, stock details,
 * spreads and the issuer file from an in-memory universe. Each request is recorded first, then its
 * handler takes the next scripted fault for that command and builds a normal, damaged or missing
 * reply. The universe sits in a Data block with its own mutex, which several services can share;
 * redirects, faults, layouts and the request log belong to one service under mutex_. The handlers
 * take the two locks one after the other, not nested.
 */
#include "devbroker/ShortDataService.h"
#include "devbroker/WrittenBytes.h"

#include "engine/wire/util_byteios_net.h"
#include "platform/Log.h"

#include <zlib.h>

#include <algorithm>
#include <unordered_map>

namespace devbroker {

// The state shared between services. The index, document and stamp are derived from universe, so a
// change that moves securities needs reindex and a change of issuers needs redocument, both under
// the same lock as the change.
struct ShortDataService::Data {
  mutable std::mutex mutex;
  ShortDataUniverse universe;
  std::unordered_map<uint64_t, size_t> index;  // ID -> position in securities
  size_t changeCursor = 0;
  std::string document;
  std::string stamp;

  // Rebuilt from nothing, because erasing a security shifts the position of those behind it. If an
  // ID occurs twice, the later entry wins.
  void reindex() {
    index.clear();
    for (size_t i = 0; i < universe.securities.size(); ++i) index[universe.securities[i].ID] = i;
  }
  void redocument() {
    document = issuerConfigXml(universe.issuers);
    stamp = issuerConfigStamp(document);
  }
};

namespace {


std::vector<uint8_t> deflateBytes(const std::vector<uint8_t>& plain) {
  // compressBound gives the worst case, so the output cannot run out of room. compress2 then sets
  // size to the bytes really written, and the buffer is trimmed to that.
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, plain.data(), static_cast<uLong>(plain.size()), Z_BEST_SPEED) != Z_OK) return {};
  out.resize(size);
  return out;
}

// A growing writer over a body; the cap is far above anything served here.
util_byteios_net writer() { return util_byteios_net::growable(64u << 20); }


// Writes one found security. The zero byte after the ID marks it as found; onStockDetails writes 1
// there for an unknown one. stockType comes ahead of the fields that depend on it.
void writeSecurity(util_byteios_net& w, const ShortDataSecurity& s) {
  w.write_be(uint16_t{0}).write_be(s.ID).write_be(uint8_t{0}).write_be(s.stockType);
  w.write_str8(s.code).write_str8(s.en).write_str8(s.hk).write_str8("").write_str8(s.zh);
  w.write_be(uint8_t{0}).write_be(s.unit).write_be(s.spreadKey).write_be(s.listingTime).write_be(s.marketID);
  w.write_str8(s.keyword);
  if (s.stockType == 5) w.write_be(s.underlying).write_be(s.warrantType);
  if (s.stockType == 3) w.write_be(uint32_t{0});
  const uint8_t t = s.stockType;
  // Other stock types get no plate list at all, not even a zero count.
  if (t == 1 || t == 3 || t == 4 || t == 5 || t == 6) {
    w.write_be(static_cast<uint16_t>(s.plates.size()));
    for (uint64_t p : s.plates) w.write_be(p);
  }
}

// result, compressed flag and the list: plain, zlib, broken zlib or cut.
std::vector<uint8_t> listReply(std::vector<uint8_t> list, bool compressed, ShortDataFault fault) {
  // Cut before compression, so a compressed reply still inflates cleanly and it is the list inside
  // that ends early. A list of 100 bytes becomes 95; an empty ID list is just its 4-byte count and
  // stays whole.
  if (fault == ShortDataFault::kCutShort && list.size() > 6) list.resize(list.size() - 5);
  auto w = writer();
  w.write_be(uint8_t{0});
  if (fault == ShortDataFault::kBadZlib) {
    // The length prefix is right and only the content is broken, so the failure shows up when
    // inflating. The flag says compressed whatever the setting is. A 400-byte list gives 100 junk
    // bytes, a 20-byte list the minimum of 16.
    std::vector<uint8_t> junk(std::max<size_t>(16, list.size() / 4), 0x5a);
    w.write_be(uint8_t{1}).write_be(static_cast<uint32_t>(junk.size())).write(junk.data(), static_cast<uint32_t>(junk.size()));
  } else if (compressed) {
    const auto packed = deflateBytes(list);
    w.write_be(uint8_t{1}).write_be(static_cast<uint32_t>(packed.size()));
    w.write(packed.data(), static_cast<uint32_t>(packed.size()));
  } else {
    // The plain form has no length prefix; the list runs to the end of the body.
    w.write_be(uint8_t{0}).write(list.data(), static_cast<uint32_t>(list.size()));
  }
  return bytesOf(w);
}

std::vector<uint8_t> resultOnly(uint8_t result) { return {result}; }

}  // namespace

// The index and document must be ready before install, since a request can arrive once the
// handlers are registered. No lock is needed until then, as nobody else has the data yet.
ShortDataService::ShortDataService(DevBrokerServer& server, ShortDataUniverse universe)
    : server_(server), data_(std::make_shared<Data>()) {
  data_->universe = std::move(universe);
  data_->reindex();
  data_->redocument();
  install();
}

// Serves the same data from another server: a change made through either service shows in both,
// while redirects, faults and recorded requests stay separate.
ShortDataService::ShortDataService(DevBrokerServer& server, const ShortDataService& shared)
    : server_(server), data_(shared.data_) {
  install();
}

// The handlers and the worker's callback all capture this, so both are ended before the members
// are destroyed.
ShortDataService::~ShortDataService() {
  server_.release(this);
  stopChanging();
}

void ShortDataService::install() {
  // Recording comes before the handler, so a request that a fault leaves unanswered is still seen
  // by requests() and waitForRequests.
  auto on = [this](uint16_t command, void (ShortDataService::*fn)(FrameConnection&, const Frame&)) {
    server_.handle(
        PortKind::kShort, command,
        [this, fn](FrameConnection& c, const Frame& f) {
          record(c, f);
          (this->*fn)(c, f);
        },
        this);
  };
  on(6020, &ShortDataService::onRedirectCheck);
  on(6021, &ShortDataService::onSequences);
  on(6082, &ShortDataService::onStockIDs);
  on(6083, &ShortDataService::onStockDetails);
  on(6502, &ShortDataService::onSpreads);
  on(6901, &ShortDataService::onConfigFile);
}

// ---- settings

void ShortDataService::setRedirect(uint16_t command, std::string host, uint16_t port) {
  std::lock_guard lock(mutex_);
  redirects_[command] = {std::move(host), port};
}

void ShortDataService::clearRedirects() {
  std::lock_guard lock(mutex_);
  redirects_.clear();
}

void ShortDataService::setStockListCompressed(bool compressed) {
  std::lock_guard lock(mutex_);
  stockListCompressed_ = compressed;
}

void ShortDataService::setConfigFileLayout(size_t chunks, bool compressed) {
  std::lock_guard lock(mutex_);
  // At least one chunk, because onConfigFile divides by this.
  configChunks_ = std::max<size_t>(1, chunks);
  configCompressed_ = compressed;
}

void ShortDataService::scriptFaults(uint16_t command, std::vector<ShortDataFault> faults) {
  std::lock_guard lock(mutex_);
  auto& queue = faults_[command];
  // Appended to what is still queued. Each request of the command uses up one entry, so kNone can
  // hold a place: kNone then kSilent answers the first request and ignores the second.
  queue.insert(queue.end(), faults.begin(), faults.end());
}

ShortDataFault ShortDataService::nextFault(uint16_t command) {
  std::lock_guard lock(mutex_);
  auto it = faults_.find(command);
  if (it == faults_.end() || it->second.empty()) return ShortDataFault::kNone;
  const auto fault = it->second.front();
  it->second.pop_front();
  return fault;
}

// ---- data changes

uint32_t ShortDataService::advanceSequence(size_t count) {
  std::lock_guard lock(data_->mutex);
  auto& u = data_->universe;
  ++u.sequence;
  for (size_t i = 0; i < count && !u.securities.empty(); ++i) {
    // The cursor goes round the list across calls, so successive steps touch different securities.
    // The modulo also brings it back in range after a removal: cursor 3 with 3 securities left
    // becomes 0.
    data_->changeCursor %= u.securities.size();
    auto& s = u.securities[data_->changeCursor++];
    s.changeSequence = u.sequence;
    // The old suffix is cut off first so names do not grow: "X rev 7" becomes "X rev 8". Without a
    // suffix, find gives npos and substr keeps the whole name.
    s.en = s.en.substr(0, s.en.find(" rev ")) + " rev " + std::to_string(u.sequence);
  }
  return u.sequence;
}

uint32_t ShortDataService::removeSecurity(uint64_t ID) {
  std::lock_guard lock(data_->mutex);
  auto& u = data_->universe;
  std::erase_if(u.securities, [ID](const ShortDataSecurity& s) { return s.ID == ID; });
  data_->reindex();
  // The sequence moves on even when no security had this ID.
  return ++u.sequence;
}

// The sequence is taken as given. onSpreads compares it for equality, so clients get the new
// tables only if it differs from the one they hold.
void ShortDataService::setSpreadTables(std::vector<ShortDataSpreadTable> tables, uint32_t sequence) {
  std::lock_guard lock(data_->mutex);
  data_->universe.spreads = std::move(tables);
  data_->universe.spreadSequence = sequence;
}

void ShortDataService::setIssuers(std::vector<IssuerEntry> issuers) {
  std::lock_guard lock(data_->mutex);
  data_->universe.issuers = std::move(issuers);
  // Done under the same lock, so onConfigFile copies a document and stamp that belong together.
  data_->redocument();
}

void ShortDataService::startChanging(std::chrono::milliseconds period, size_t perStep) {
  worker_.start(period, [this, perStep] { advanceSequence(perStep); });
}

void ShortDataService::stopChanging() {
  worker_.stop();
}

uint32_t ShortDataService::sequence() const {
  std::lock_guard lock(data_->mutex);
  return data_->universe.sequence;
}

std::string ShortDataService::configFileStamp() const {
  std::lock_guard lock(data_->mutex);
  return data_->stamp;
}

std::string ShortDataService::configFileDocument() const {
  std::lock_guard lock(data_->mutex);
  return data_->document;
}

// ---- requests seen

void ShortDataService::record(FrameConnection& c, const Frame& f) {
  std::lock_guard lock(mutex_);
  // Stores a copy of the body, and the host too, which tells the servers apart when requests from
  // several services are compared.
  requests_.push_back({c.id(), f.head.command, f.head.serial, f.body, server_.host()});
  changed_.notify_all();
}

std::vector<ShortDataRequest> ShortDataService::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

size_t ShortDataService::requestCount(uint16_t command) const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(
      std::count_if(requests_.begin(), requests_.end(), [command](const auto& r) { return r.command == command; }));
}

bool ShortDataService::waitForRequests(const std::function<bool(const std::vector<ShortDataRequest>&)>& predicate,
                                       std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The predicate runs with mutex_ held, so it must work on the list it is given and not call
  // requests() or requestCount(), which take the same mutex.
  return changed_.wait_for(lock, timeout, [&] { return predicate(requests_); });
}

void ShortDataService::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

// ---- commands

void ShortDataService::onRedirectCheck(FrameConnection& c, const Frame& f) {
  const auto fault = nextFault(6020);
  // The fault has already been used up, so the next request is answered normally unless another is
  // queued. Faults that a handler does not test for act like kNone.
  if (fault == ShortDataFault::kSilent) return;
  if (fault == ShortDataFault::kErrorResult) return c.reply(f, resultOnly(1));
  util_byteios_net r(f.body.data(), static_cast<uint32_t>(f.body.size()));
  uint32_t command = 0;
  r.read_be(command);
  // Without a redirect for the command, or with a body too short to name one, the reply points
  // back at this server.
  std::string host = server_.host();
  uint16_t port = server_.port(PortKind::kShort);
  {
    std::lock_guard lock(mutex_);
    if (auto it = redirects_.find(static_cast<uint16_t>(command)); r.ok() && it != redirects_.end()) {
      host = it->second.first;
      port = it->second.second;
    }
  }
  auto w = writer();
  w.write_be(uint8_t{0}).write_str8(host).write_be(port);
  c.reply(f, bytesOf(w));
}

void ShortDataService::onSequences(FrameConnection& c, const Frame& f) {
  const auto fault = nextFault(6021);
  if (fault == ShortDataFault::kSilent) return;
  util_byteios_net r(f.body.data(), static_cast<uint32_t>(f.body.size()));
  uint32_t count = 0;
  r.read_be(count);
  auto w = writer();
  std::vector<uint16_t> types;
  // Only complete pairs are kept, and at most 16, so the count in the reply is what was read, not
  // what was claimed: 3 announced with 2 present answers 2.
  for (uint32_t i = 0; i < count && r.ok() && i < 16; ++i) {
    uint16_t type = 0;
    uint32_t clientSequence = 0;
    if (r.read_be(type).read_be(clientSequence).ok()) types.push_back(type);
  }
  w.write_be(static_cast<uint32_t>(types.size()));
  for (uint16_t type : types) {
    // Type 1 is the only one served. Others get result 1 and their type without a sequence, so the
    // two entry forms differ in length.
    if (type == 1 && fault != ShortDataFault::kErrorResult) {
      w.write_be(uint8_t{0}).write_be(type).write_be(sequence());
    } else {
      w.write_be(uint8_t{1}).write_be(type);
    }
  }
  c.reply(f, bytesOf(w));
}

void ShortDataService::onStockIDs(FrameConnection& c, const Frame& f) {
  const auto fault = nextFault(6082);
  if (fault == ShortDataFault::kSilent) return;
  if (fault == ShortDataFault::kErrorResult) return c.reply(f, resultOnly(1));
  auto list = writer();
  {
    // One lock covers the count and the entries, so the number written matches the list even while
    // securities are being removed.
    std::lock_guard lock(data_->mutex);
    const auto& secs = data_->universe.securities;
    list.write_be(static_cast<uint32_t>(secs.size()));
    for (const auto& s : secs) list.write_be(s.ID).write_be(s.changeSequence);
  }
  bool compressed = false;
  {
    std::lock_guard lock(mutex_);
    compressed = stockListCompressed_;
  }
  c.reply(f, listReply(bytesOf(list), compressed, fault));
}

void ShortDataService::onStockDetails(FrameConnection& c, const Frame& f) {
  const auto fault = nextFault(6083);
  if (fault == ShortDataFault::kSilent) return;
  if (fault == ShortDataFault::kErrorResult) return c.reply(f, resultOnly(1));
  util_byteios_net r(f.body.data(), static_cast<uint32_t>(f.body.size()));
  uint32_t n = 0;
  r.read_be(n);
  auto list = writer();
  std::vector<uint64_t> IDs;
  // Stops at the first ID the body does not hold, so a huge count cannot keep the loop running.
  // The answer follows the request's order, and a repeated ID is answered again.
  for (uint32_t i = 0; i < n && r.ok(); ++i) {
    uint64_t ID = 0;
    if (r.read_be(ID).ok()) IDs.push_back(ID);
  }
  list.write_be(static_cast<uint32_t>(IDs.size()));
  {
    std::lock_guard lock(data_->mutex);
    for (uint64_t ID : IDs) {
      auto it = data_->index.find(ID);
      if (it == data_->index.end()) {
        list.write_be(uint16_t{0}).write_be(ID).write_be(uint8_t{1});  // unknown security
        continue;
      }
      writeSecurity(list, data_->universe.securities[it->second]);
    }
  }
  bool compressed = false;
  {
    std::lock_guard lock(mutex_);
    compressed = stockListCompressed_;
  }
  c.reply(f, listReply(bytesOf(list), compressed, fault));
}

void ShortDataService::onSpreads(FrameConnection& c, const Frame& f) {
  const auto fault = nextFault(6502);
  if (fault == ShortDataFault::kSilent) return;
  if (fault == ShortDataFault::kErrorResult) return c.reply(f, resultOnly(2));
  if (fault == ShortDataFault::kNothingNew) return c.reply(f, resultOnly(1));
  util_byteios_net r(f.body.data(), static_cast<uint32_t>(f.body.size()));
  uint32_t clientSequence = 0;
  r.read_be(clientSequence);
  std::lock_guard lock(data_->mutex);
  const auto& u = data_->universe;
  // Result 1 tells the client its tables are current; result 2 above is the error. A request too
  // short to hold a sequence gets the full tables.
  if (r.ok() && clientSequence == u.spreadSequence) return c.reply(f, resultOnly(1));
  auto w = writer();
  // The count is a single byte, so it and the loop below stop at the same 255 tables.
  w.write_be(uint8_t{0}).write_be(u.spreadSequence).write_be(static_cast<uint8_t>(std::min<size_t>(u.spreads.size(), 255)));
  for (size_t t = 0; t < u.spreads.size() && t < 255; ++t) {
    const auto& table = u.spreads[t];
    w.write_be(table.key).write_be(uint32_t{0}).write_be(static_cast<uint16_t>(table.bands.size()));
    for (const auto& [price, step] : table.bands) w.write_be(price).write_be(step);
  }
  auto body = bytesOf(w);
  // Cut after writing, so the table count still promises more than the body holds.
  if (fault == ShortDataFault::kCutShort && body.size() > 8) body.resize(body.size() - 4);
  c.reply(f, std::move(body));
}

void ShortDataService::onConfigFile(FrameConnection& c, const Frame& f) {
  const auto fault = nextFault(6901);
  if (fault == ShortDataFault::kSilent) return;
  util_byteios_net r(f.body.data(), static_cast<uint32_t>(f.body.size()));
  uint16_t fileID = 0;
  std::string stamp;
  uint32_t begin = 0, total = 0;
  uint8_t compressionOffered = 0;
  r.read_be(fileID).read_str8(stamp).read_be(begin).read_be(total).read_be(compressionOffered);
  auto w = writer();
  // The reads are chained, so a body that ends before any of the five fields gets the error result
  // 9.
  if (fault == ShortDataFault::kErrorResult || !r.ok()) {
    w.write_be(fileID).write_be(uint8_t{9});
    return c.reply(f, bytesOf(w));
  }
  std::string document, current;
  {
    std::lock_guard lock(data_->mutex);
    document = data_->document;
    current = data_->stamp;
  }
  // Only a request from the start can be told that nothing changed. A later chunk may carry the
  // current stamp as well and must still get its data.
  if (begin == 0 && stamp == current) {
    w.write_be(fileID).write_be(uint8_t{0});
    return c.reply(f, bytesOf(w));
  }
  size_t chunks = 1;
  bool compressed = false;
  {
    std::lock_guard lock(mutex_);
    chunks = configChunks_;
    compressed = configCompressed_;
  }
  // Swapped in after the stamp check, so the bad text goes out under the genuine stamp, and a
  // client that is already current does not get it.
  if (fault == ShortDataFault::kBadDocument) document = "this is not <xml";
  std::vector<uint8_t> file(document.begin(), document.end());
  // The file is rebuilt for each request and no download state is kept. Offsets and sizes count
  // the bytes as sent, thus compressed ones when compression is on.
  if (compressed) file = deflateBytes(file);
  if (fault == ShortDataFault::kBadZlib) {
    compressed = true;
    // The size stays the same, so the chunks add up and the damage shows only on inflating.
    std::fill(file.begin(), file.end(), uint8_t{0x5a});
  }
  const uint32_t size = static_cast<uint32_t>(file.size());
  // Rounded up so that the chunks cover the file: 1000 bytes in 3 chunks gives 334, and requests
  // at 0, 334 and 668 get 334, 334 and 332 bytes.
  const uint32_t chunkSize = static_cast<uint32_t>((size + chunks - 1) / chunks);
  // Also catches an empty file, and keeps size - begin below from wrapping.
  if (begin >= size) {
    w.write_be(fileID).write_be(uint8_t{9});
    return c.reply(f, bytesOf(w));
  }
  uint32_t length = std::min(chunkSize, size - begin);
  uint32_t sentBegin = begin;
  // Only the announced offset is wrong; the bytes still come from begin.
  if (fault == ShortDataFault::kWrongBegin) sentBegin = begin + 1;
  if (fault == ShortDataFault::kZeroLength) length = 0;
  // Here 2 marks a compressed file, unlike the flag 1 in the list replies. The size that follows
  // is that of the whole file, so the client can tell when it has everything.
  w.write_be(fileID).write_be(uint8_t{1}).write_str8(current).write_be(uint8_t{compressed ? uint8_t{2} : uint8_t{0}});
  w.write_be(size).write_be(sentBegin).write_be(length).write(file.data() + begin, length);
  c.reply(f, bytesOf(w));
}

}  // namespace devbroker
