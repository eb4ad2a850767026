#pragma once

// The broker side of the watch list: one list of stock IDs per user,
// download 5101, upload 5102 (add, remove, replace) and the push 5103 of
// each change to the user's other quote connections.
//
// Threads: the handlers run on the broker's I/O thread; the public methods
// are safe from any thread.

#include "devbroker/BrokerStateStore.h"
#include "devbroker/DevBrokerServer.h"
#include "devbroker/QuoteSessionService.h"
#include "devbroker/SyntheticMarket.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace devbroker {

class WatchListService {
 public:
  static constexpr size_t kDefaultMaxLength = 200;

  WatchListService(DevBrokerServer& server, QuoteSessionService& session);
  ~WatchListService();
  WatchListService(const WatchListService&) = delete;
  WatchListService& operator=(const WatchListService&) = delete;

  void setWatchList(uint64_t userID, std::vector<uint64_t> ids);
  // Reads the lists the store holds (over the starting ones) and writes each
  // change there from now on. The store must outlive this service.
  void useStateStore(BrokerStateStore* store);
  // Gives every account of the book its starting watch list, its codes
  // looked up in the universe; returns the codes the universe lacks (skipped).
  std::vector<std::string> setStartingLists(const AccountBook& book, const std::vector<MarketInstrument>& universe);
  std::vector<uint64_t> watchList(uint64_t userID) const;
  void setMaxLength(size_t length);
  // A nonzero result refuses the next uploads (the list stays).
  void setUploadResult(uint8_t result);
  // While on, downloads and uploads that arrive are recorded but neither
  // applied nor answered: as a server that has not read them yet. Turning
  // it off lets every held request through first.
  void holdRequests(bool hold);
  // Lets the `count` oldest held requests through, in arrival order, as if
  // they arrived now (those of a connection closed since reach nothing);
  // returns how many were let through.
  size_t releaseHeldRequests(size_t count = SIZE_MAX);
  size_t heldRequests() const;
  // Applies a change as if another device of the user had made it and
  // pushes it to every quote connection of the user.
  void change(uint64_t userID, uint8_t action, std::vector<uint64_t> ids);
  // Requests received, in arrival order.
  std::vector<QuoteRequest> requests(uint16_t command) const;

  // The list after a change; action 0 add at the end, 1 remove, 2 replace.
  static std::vector<uint64_t> applied(std::vector<uint64_t> list, uint8_t action, const std::vector<uint64_t>& ids);

 private:
  // Records the request, then holds it or answers it.
  void onRequest(FrameConnection& connection, const Frame& frame);
  // Under holdMutex_.
  void answer(FrameConnection& connection, const Frame& frame);
  void answerHeld();
  void onDownload(FrameConnection& connection, const Frame& frame);
  void onUpload(FrameConnection& connection, const Frame& frame);
  void push(uint64_t userID, uint64_t exceptConnection, uint8_t action, const std::vector<uint64_t>& ids);
  void record(const FrameConnection& connection, const Frame& frame);
  // Under the lock.
  void save(uint64_t userID);

  DevBrokerServer& server_;
  QuoteSessionService& session_;
  mutable std::mutex mutex_;
  std::map<uint64_t, std::vector<uint64_t>> lists_;
  size_t maxLength_ = kDefaultMaxLength;
  uint8_t uploadResult_ = 0;
  std::vector<QuoteRequest> requests_;
  BrokerStateStore* store_ = nullptr;

  // Orders answering: a request is answered, or held, under it, so those
  // let through keep their place before later ones.
  mutable std::mutex holdMutex_;
  bool holding_ = false;
  // Weakly: a held request must not keep its closed connection counted as
  // logged in.
  std::deque<std::pair<std::weak_ptr<FrameConnection>, Frame>> held_;
};

}  // namespace devbroker
