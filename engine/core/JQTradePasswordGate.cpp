#include "engine/core/JQTradePasswordGate.h"

#include <algorithm>

#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "platform/Log.h"

JQTradePasswordGate::JQTradePasswordGate(UserSource user) : user_(std::move(user)) {
  responseToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyOrderPasswordResponse, nullptr,
      [this](const platform::Notification& notification) { onPasswordResponse(notification); });
}

JQTradePasswordGate::~JQTradePasswordGate() = default;

std::shared_ptr<JQUserData> JQTradePasswordGate::user() const { return user_ ? user_() : nullptr; }

void JQTradePasswordGate::checkOrderPasswordSubAccount(const std::shared_ptr<JQSubAccount>& account, Action action) {
  auto user = this->user();
  if (!user) {
    LOG_WARN("an order action without a logged-in user is dropped");
    return;
  }
  if ((account && account->simulation()) || user->orderPassword()) {
    if (action) action();
    return;
  }
  dropKeptForOthers(user);
  const uint64_t id = ++lastKeptActionID_;
  keptActions_.push_back({id, std::move(action), user});
  askForOrderPassword(user, account, id);
}

void JQTradePasswordGate::dropKeptOrderAction() {
  // Destroyed after the queue is empty: an action may hold what calls back in.
  std::deque<Kept> dropped;
  dropped.swap(keptActions_);
}

void JQTradePasswordGate::dropKeptForOthers(const std::shared_ptr<JQUserData>& current) {
  std::deque<Kept> dropped;
  for (auto it = keptActions_.begin(); it != keptActions_.end();) {
    if (it->user.lock() == current) {
      ++it;
      continue;
    }
    dropped.push_back(std::move(*it));
    it = keptActions_.erase(it);
  }
  if (!dropped.empty()) LOG_INFO("{} order action(s) kept for an earlier login are dropped", dropped.size());
}

void JQTradePasswordGate::dropKeptOrderAction(uint64_t actionID) {
  auto it = std::find_if(keptActions_.begin(), keptActions_.end(),
                         [actionID](const auto& kept) { return kept.id == actionID; });
  if (it == keptActions_.end()) return;
  Action dropped = std::move(it->action);
  keptActions_.erase(it);
}

void JQTradePasswordGate::onPasswordResponse(const platform::Notification& notification) {
  const auto code = notification.userInfo.getInt64(kJQResponseResultCode);
  if (!code || *code != 0) return;
  // The password forgotten releases nothing that waits for it.
  if (notification.userInfo.getBool(kJQOrderPasswordLockAnswer).value_or(false)) return;
  // Only the logged-in user's: a reply of the next login must not send what
  // the previous one asked for.
  dropKeptForOthers(user());
  std::deque<Kept> waiting;
  waiting.swap(keptActions_);
  // In the order the user asked for them.
  for (auto& kept : waiting)
    if (kept.action) kept.action();
}
