#pragma once

// One paged download of today's US positions, executions or orders: the
// records received so far and the cursors asked for. It travels as the user
// data of each page request and is touched only on the trade queue.
//
// The server's cursor is not trusted: a load ends as failed when a cursor
// comes back a second time or the page or record caps are reached.

#include "engine/core/JQBaseModel.h"
#include "platform/Object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class JQUPageLoad : public platform::Object {
 public:
  enum class Kind { kPositions, kTrades, kOrders };

  static constexpr uint32_t kMaxPages = 200;
  static constexpr std::size_t kMaxRecords = 20000;

  explicit JQUPageLoad(Kind kind) : kind_(kind) {}

  Kind kind() const { return kind_; }
  const std::vector<std::shared_ptr<JQBaseModel>>& records() const { return records_; }

  // Notes a page about to be asked for; false when that cursor was asked for
  // already or the page cap is reached.
  bool admitPage(uint32_t cursor);
  // Adds one page's records; false (nothing added) when they pass the cap.
  bool appendRecords(std::vector<std::shared_ptr<JQBaseModel>> page);

 private:
  Kind kind_;
  std::vector<std::shared_ptr<JQBaseModel>> records_;
  std::set<uint32_t> cursors_;
};
