#pragma once

// The user's subscription records, in the order of the records reply. A
// fresh object replaces the previous one with every records reply.
// Observable key path: "subscribeOrders". Main thread only.

#include <memory>
#include <vector>

#include "platform/Observable.h"
#include "ui/ipo/JWIPOOrder.h"

class JWUserIposData : public platform::Observable {
 public:
  static constexpr const char* kSubscribeOrdersKey = "subscribeOrders";

  using Orders = std::vector<std::shared_ptr<JWIPOOrder>>;

  const Orders& subscribeOrders() const { return subscribeOrders_; }
  // Replaces the list; observers of "subscribeOrders" are told.
  void setSubscribeOrders(Orders orders);
  // Takes one record out in place: observers are not told (the manager posts
  // its notification instead). False when the record is not in the list.
  bool removeSubscribeOrder(const JWIPOOrder* order);

  std::optional<platform::Value> valueForKey(std::string_view key) const override;

 private:
  Orders subscribeOrders_;
};
