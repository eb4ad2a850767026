#include "engine/core/JQTradePasswordGate.h"

#include <algorithm>

#include "engine/core/JQAppData.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "platform/Log.h"

JQTradePasswordGate::JQTradePasswordGate(UserSource user) : user_(std::move(user)) {
  responseToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyOrderPasswordResponse, nullptr,
      [this](const platform::Notification& notification) { onPasswordResponse(notification); });
}

JQTradePasswordGate::~JQTradePasswordGate() = default;

std::shared_ptr<JQUserData> JQTradePasswordGate::user() const {
  return user_ ? user_() : JQAppData::shareInstance()->user();
}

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
  const uint64_t id = ++lastKeptActionID_;
  keptActions_.emplace_back(id, std::move(action));
  askForOrderPassword(user, account, id);
}

void JQTradePasswordGate::dropKeptOrderAction() {
  // Destroyed after the queue is empty: an action may hold what calls back in.
  std::deque<std::pair<uint64_t, Action>> dropped;
  dropped.swap(keptActions_);
}

void JQTradePasswordGate::dropKeptOrderAction(uint64_t actionID) {
  auto it = std::find_if(keptActions_.begin(), keptActions_.end(),
                         [actionID](const auto& kept) { return kept.first == actionID; });
  if (it == keptActions_.end()) return;
  Action dropped = std::move(it->second);
  keptActions_.erase(it);
}

void JQTradePasswordGate::onPasswordResponse(const platform::Notification& notification) {
  const auto code = notification.userInfo.getInt64(kJQResponseResultCode);
  if (!code || *code != 0) return;
  std::deque<std::pair<uint64_t, Action>> waiting;
  waiting.swap(keptActions_);
  // In the order the user asked for them.
  for (auto& kept : waiting)
    if (kept.second) kept.second();
}
