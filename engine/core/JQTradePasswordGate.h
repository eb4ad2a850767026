#pragma once

// The trade-password gate every order action passes. An action runs at once
// for a simulated account or while the user's password is known; otherwise
// it is kept behind any action already waiting and the password is asked
// for; an accepted password (the trade session's reply, code 0) runs every
// waiting action in the order they came. None is ever replaced, and none
// outlives its login: an action kept for one user never runs for the next.
// How the password is asked for is the subclass's: the trade screens' prompt
// in the program. Main thread only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/NotificationCenter.h"
#include "platform/ObserverToken.h"

class JQSubAccount;
class JQUserData;

class JQTradePasswordGate {
 public:
  using Action = std::function<void()>;
  using UserSource = std::function<std::shared_ptr<JQUserData>()>;

  // `user` gives the logged-in user, from the application data of whoever
  // makes the gate; an empty source gives nobody (nothing runs).
  explicit JQTradePasswordGate(UserSource user);
  virtual ~JQTradePasswordGate();
  JQTradePasswordGate(const JQTradePasswordGate&) = delete;
  JQTradePasswordGate& operator=(const JQTradePasswordGate&) = delete;

  // Without a logged-in user nothing runs and nothing is asked (logged).
  void checkOrderPasswordSubAccount(const std::shared_ptr<JQSubAccount>& account, Action action);
  // Forgets every kept action, so no later accepted password runs them.
  void dropKeptOrderAction();
  // Forgets the one action an ask named (its prompt was cancelled).
  void dropKeptOrderAction(uint64_t actionID);
  std::size_t keptOrderActionCount() const { return keptActions_.size(); }

  std::shared_ptr<JQUserData> user() const;

 protected:
  // Asks for the trade password of `account` (none: the account is not
  // known). `keptActionID` names the action waiting on the answer; none when
  // the trade server itself asked.
  virtual void askForOrderPassword(const std::shared_ptr<JQUserData>& user,
                                   const std::shared_ptr<JQSubAccount>& account,
                                   std::optional<uint64_t> keptActionID) = 0;

 private:
  void onPasswordResponse(const platform::Notification& notification);

  UserSource user_;
  struct Kept {
    uint64_t id;
    Action action;
    std::weak_ptr<JQUserData> user;  // the login it was kept for
  };
  // Forgets the actions kept for another user than `current`.
  void dropKeptForOthers(const std::shared_ptr<JQUserData>& current);

  std::deque<Kept> keptActions_;
  uint64_t lastKeptActionID_ = 0;
  platform::ObserverToken responseToken_;
};
