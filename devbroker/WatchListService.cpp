/*
 * Keeps one stock list per user and runs the uploads and downloads that arrive on quote
 * connections against it. A request is first recorded, then queued or answered under holdMutex_;
 * answering takes mutex_ inside that lock, so code holding mutex_ must not go on to take
 * holdMutex_. An accepted upload changes the list, saves it if a store is set, answers the sender
 * and then tells the user's other connections. Starting lists must be set before the store is
 * read, since setting them replaces whatever is there.
 */
#include "devbroker/WatchListService.h"

#include "devbroker/QuoteUsers.h"
#include "devbroker/WrittenBytes.h"
#include "engine/wire/util_byteios_net.h"
#include "platform/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace devbroker {

namespace {


// Layout is the action byte, a u32 count, then 8 bytes per ID, so two IDs make 5 + 16 = 21 bytes.
std::vector<uint8_t> listBody(uint8_t action, const std::vector<uint64_t>& ids) {
  auto w = util_byteios_net::growable(static_cast<uint32_t>(5 + 8 * ids.size()));
  w.write_be(action).write_be(static_cast<uint32_t>(ids.size()));
  for (uint64_t ID : ids) w.write_be(ID);
  return bytesOf(w);
}

}  // namespace

WatchListService::WatchListService(DevBrokerServer& server, QuoteSessionService& session)
    : server_(server), session_(session) {
  server_.handle(PortKind::kQuote, 5101, [this](FrameConnection& c, const Frame& f) { onRequest(c, f); });
  server_.handle(PortKind::kQuote, 5102, [this](FrameConnection& c, const Frame& f) { onRequest(c, f); });
}

// The registered lambdas capture this, so they are replaced before the object goes.
WatchListService::~WatchListService() {
  server_.handle(PortKind::kQuote, 5101, nullptr);
  server_.handle(PortKind::kQuote, 5102, nullptr);
}

void WatchListService::setWatchList(uint64_t userID, std::vector<uint64_t> ids) {
  std::lock_guard lock(mutex_);
  lists_[userID] = std::move(ids);
}

void WatchListService::useStateStore(BrokerStateStore* store) {
  std::lock_guard lock(mutex_);
  store_ = store;
  if (!store_) return;
  for (const auto& [userID, text] : store_->records("watch")) {
    // With exceptions off, bad JSON yields a discarded value, which is not an array and so counts
    // as unreadable.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    std::vector<uint64_t> ids;
    bool readable = json.is_array() && json.size() <= maxLength_;
    for (size_t i = 0; readable && i < json.size(); ++i) {
      // One negative, fractional or non-numeric entry rejects the whole record; the user then
      // keeps the list already in memory.
      readable = json[i].is_number_unsigned();
      if (readable) ids.push_back(json[i].get<uint64_t>());
    }
    if (!readable) {
      LOG_ERROR("devbroker: the watch list of user {} in the state file cannot be read; it starts anew", userID);
      continue;
    }
    lists_[userID] = std::move(ids);
  }
}

// Writes the whole list as a JSON array such as [5,7], replacing no single entries. The caller
// holds mutex_.
void WatchListService::save(uint64_t userID) {
  if (!store_) return;
  store_->save("watch", userID, nlohmann::json(lists_[userID]).dump());
}

std::vector<std::string> WatchListService::setStartingLists(const AccountBook& book,
                                                            const std::vector<MarketInstrument>& universe) {
  std::map<std::string, uint64_t, std::less<>> idByCode;
  // emplace keeps the first instrument when a code occurs twice.
  for (const auto& instrument : universe) idByCode.emplace(instrument.code, instrument.ID);
  std::vector<std::string> unknown;
  for (const auto& account : book.accounts()) {
    std::vector<uint64_t> ids;
    for (const auto& code : account.watchList) {
      const auto found = idByCode.find(code);
      if (found == idByCode.end()) {
        unknown.push_back(code);
        continue;
      }
      if (std::find(ids.begin(), ids.end(), found->second) == ids.end()) ids.push_back(found->second);
    }
    {
      // The lock covers just the limit check, because setWatchList below locks mutex_ itself and
      // the mutex is not recursive.
      std::lock_guard lock(mutex_);
      if (ids.size() > maxLength_) ids.resize(maxLength_);
    }
    setWatchList(account.userID, std::move(ids));
  }
  return unknown;
}

std::vector<uint64_t> WatchListService::watchList(uint64_t userID) const {
  std::lock_guard lock(mutex_);
  const auto it = lists_.find(userID);
  return it == lists_.end() ? std::vector<uint64_t>{} : it->second;
}

// Lists already stored are not cut. With 10 IDs and a new limit of 5, even an upload removing one
// is refused, as 9 still exceeds 5.
void WatchListService::setMaxLength(size_t length) {
  std::lock_guard lock(mutex_);
  maxLength_ = length;
}

void WatchListService::setUploadResult(uint8_t result) {
  std::lock_guard lock(mutex_);
  uploadResult_ = result;
}

std::vector<QuoteRequest> WatchListService::requests(uint16_t command) const {
  std::lock_guard lock(mutex_);
  std::vector<QuoteRequest> out;
  for (const auto& r : requests_)
    if (r.command == command) out.push_back(r);
  return out;
}

std::vector<uint64_t> WatchListService::applied(std::vector<uint64_t> list, uint8_t action, const std::vector<uint64_t>& ids) {
  // Looks at the list as it grows, so repeats within ids are dropped too: adding 2,3,3 to 1,2
  // gives 1,2,3.
  auto has = [&list](uint64_t ID) { return std::find(list.begin(), list.end(), ID) != list.end(); };
  switch (action) {
    case 0:
      for (uint64_t ID : ids)
        if (!has(ID)) list.push_back(ID);
      break;
    case 1:
      for (uint64_t ID : ids) list.erase(std::remove(list.begin(), list.end(), ID), list.end());
      break;
    case 2:
      list.clear();
      for (uint64_t ID : ids)
        if (!has(ID)) list.push_back(ID);
      break;
    default: break;
  }
  return list;
}

void WatchListService::change(uint64_t userID, uint8_t action, std::vector<uint64_t> ids) {
  {
    std::lock_guard lock(mutex_);
    lists_[userID] = applied(lists_[userID], action, ids);
    save(userID);
  }
  // Sent after mutex_ is released; 0 stands for no connection to leave out.
  push(userID, 0, action, ids);
}

void WatchListService::record(const FrameConnection& connection, const Frame& frame) {
  std::lock_guard lock(mutex_);
  requests_.push_back({connection.id(), frame.head.command, frame.head.serial, frame.body, frame.decrypted});
}

void WatchListService::holdRequests(bool hold) {
  // Held through the whole drain, so a request arriving meanwhile waits and is answered after the
  // older ones.
  std::lock_guard lock(holdMutex_);
  holding_ = hold;
  if (hold) return;
  while (!held_.empty()) answerHeld();
}

// Holding stays on afterwards. Requests whose connection has closed count as released too.
size_t WatchListService::releaseHeldRequests(size_t count) {
  std::lock_guard lock(holdMutex_);
  size_t released = 0;
  while (released < count && !held_.empty()) {
    answerHeld();
    ++released;
  }
  return released;
}

// Needs holdMutex_ and a non-empty queue. The entry is moved out before the pop destroys it.
void WatchListService::answerHeld() {
  auto [weak, frame] = std::move(held_.front());
  held_.pop_front();
  // Closed since it arrived: the request never reached the server.
  if (auto connection = weak.lock(); connection && connection->isOpen()) answer(*connection, frame);
}

size_t WatchListService::heldRequests() const {
  std::lock_guard lock(holdMutex_);
  return held_.size();
}

void WatchListService::onRequest(FrameConnection& connection, const Frame& frame) {
  // Recorded before the hold check, so a held request already shows in requests().
  record(connection, frame);
  std::lock_guard lock(holdMutex_);
  if (holding_) {
    held_.emplace_back(connection.weak_from_this(), frame);
    return;
  }
  answer(connection, frame);
}

void WatchListService::answer(FrameConnection& connection, const Frame& frame) {
  if (frame.head.command == 5101)
    onDownload(connection, frame);
  else
    onUpload(connection, frame);
}

void WatchListService::onDownload(FrameConnection& connection, const Frame& frame) {
  const auto user = quoteUserOf(session_, connection.id());
  util_byteios_net r(frame.body.data(), static_cast<uint32_t>(frame.body.size()));
  uint64_t asked = 0;
  // A connection with no user, or a body too short for the user ID, gets no reply.
  if (!user || !r.read_be(asked).ok()) return;
  if (asked != *user) {
    connection.reply(frame, {1});
    return;
  }
  auto body = listBody(0, watchList(*user));
  body[0] = 0;  // result, in place of the action byte
  connection.reply(frame, std::move(body));
}

void WatchListService::onUpload(FrameConnection& connection, const Frame& frame) {
  const auto user = quoteUserOf(session_, connection.id());
  if (!user) return;
  util_byteios_net r(frame.body.data(), static_cast<uint32_t>(frame.body.size()));
  uint8_t one = 0, action = 0;
  uint32_t count = 0;
  r.read_be(one).read_be(action).read_be(count);
  // Checked before the vector is sized by a count the sender chose. The product is 64-bit because
  // a count of 0x20000000 times 8 would wrap to 0 in 32 bits and pass.
  if (!r.ok() || static_cast<uint64_t>(count) * 8 > r.remaining()) {
    connection.reply(frame, {3, action, 0});
    return;
  }
  std::vector<uint64_t> ids(count);
  for (auto& ID : ids) r.read_be(ID);
  uint8_t result = 0, reachMax = 0;
  {
    std::lock_guard lock(mutex_);
    // Works on a copy, so a refused upload leaves the stored list whole. The limit applies to the
    // result after duplicates drop out: 199 IDs plus one new and one known make 200, which fits
    // the default.
    auto next = applied(lists_[*user], action, ids);
    if (uploadResult_ != 0) {
      result = uploadResult_;
    } else if (next.size() > maxLength_) {
      result = 4;
      reachMax = 1;
    } else {
      lists_[*user] = std::move(next);
      save(*user);
    }
  }
  connection.reply(frame, {result, action, reachMax});
  // Runs outside mutex_ and after the sender's reply. The others get the action and IDs as
  // uploaded, not the resulting list, and have to apply them themselves.
  if (result == 0) push(*user, connection.id(), action, ids);
}

void WatchListService::push(uint64_t userID, uint64_t exceptConnection, uint8_t action, const std::vector<uint64_t>& ids) {
  for (const auto& c : quoteConnectionsOf(server_, session_, userID))
    if (c->id() != exceptConnection) c->send(5103, 0, listBody(action, ids));
}

}  // namespace devbroker
