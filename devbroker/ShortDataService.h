#pragma once

// The broker side of the short data connection: which server serves a
// command (6020, answering this listener unless a redirect is set), the
// stock-list sequence (6021), the changed IDs (6082) and stock details (6083),
// plain or zlib-compressed, the spread tables (6502) and the issuer file
// (6901) in one or several chunks, plain or compressed. The data can change
// while it runs, so a refresh has work to do, and every reply can be made to
// misbehave for fault tests.
//
// Two services may share one data set (a second listener on another
// loopback address, named by a redirect).
//
// Threads: the handlers run on the broker's I/O thread; the public methods
// are safe from any thread. Destroying the service takes its handlers off the
// broker, after one under way has returned.

#include "devbroker/PeriodicWorker.h"
#include "devbroker/DevBrokerServer.h"
#include "devbroker/ShortDataUniverse.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace devbroker {

enum class ShortDataFault {
  kNone,
  kSilent,        // no reply at all
  kErrorResult,   // a result that is not success (6502: 2)
  kNothingNew,    // 6502 only: result 1
  kCutShort,      // the records or tables stop before their count
  kBadZlib,       // a compressed block that does not inflate
  kBadDocument,   // 6901: a file that is not XML
  kWrongBegin,    // 6901: a chunk that does not follow the bytes sent before
  kZeroLength,    // 6901: a chunk of length 0
};

struct ShortDataRequest {
  uint64_t connection = 0;
  uint16_t command = 0;
  uint32_t serial = 0;
  std::vector<uint8_t> body;
  std::string listener;  // host of the listener that got it
};

class ShortDataService {
 public:
  ShortDataService(DevBrokerServer& server, ShortDataUniverse universe);
  // Serves the data set of `shared` (its changes are seen by both).
  ShortDataService(DevBrokerServer& server, const ShortDataService& shared);
  ~ShortDataService();
  ShortDataService(const ShortDataService&) = delete;
  ShortDataService& operator=(const ShortDataService&) = delete;

  // 6020 for `command` names this host and port instead of this listener.
  void setRedirect(uint16_t command, std::string host, uint16_t port);
  void clearRedirects();
  void setStockListCompressed(bool compressed);
  void setConfigFileLayout(size_t chunks, bool compressed);
  // Faults applied, one per reply, to the next replies of a command.
  void scriptFaults(uint16_t command, std::vector<ShortDataFault> faults);

  // Marks the next `count` securities (in turn) changed at a new sequence.
  uint32_t advanceSequence(size_t count);
  // Drops a security at a new sequence.
  uint32_t removeSecurity(uint64_t ID);
  void setSpreadTables(std::vector<ShortDataSpreadTable> tables, uint32_t sequence);
  void setIssuers(std::vector<IssuerEntry> issuers);
  // Changes `perStep` securities every `period` until stopChanging().
  void startChanging(std::chrono::milliseconds period, size_t perStep);
  void stopChanging();

  uint32_t sequence() const;
  std::string configFileStamp() const;
  std::string configFileDocument() const;

  std::vector<ShortDataRequest> requests() const;
  size_t requestCount(uint16_t command) const;
  // Waits (real time) until `predicate` holds over the requests seen.
  bool waitForRequests(const std::function<bool(const std::vector<ShortDataRequest>&)>& predicate,
                       std::chrono::milliseconds timeout) const;
  void clearRequests();

 private:
  struct Data;
  void install();
  void record(FrameConnection& c, const Frame& f);
  ShortDataFault nextFault(uint16_t command);
  void onRedirectCheck(FrameConnection& c, const Frame& f);
  void onSequences(FrameConnection& c, const Frame& f);
  void onStockIDs(FrameConnection& c, const Frame& f);
  void onStockDetails(FrameConnection& c, const Frame& f);
  void onSpreads(FrameConnection& c, const Frame& f);
  void onConfigFile(FrameConnection& c, const Frame& f);

  DevBrokerServer& server_;
  std::shared_ptr<Data> data_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<uint16_t, std::pair<std::string, uint16_t>> redirects_;
  bool stockListCompressed_ = false;
  size_t configChunks_ = 1;
  bool configCompressed_ = false;
  std::map<uint16_t, std::deque<ShortDataFault>> faults_;
  std::vector<ShortDataRequest> requests_;

  PeriodicWorker worker_;
};

}  // namespace devbroker
