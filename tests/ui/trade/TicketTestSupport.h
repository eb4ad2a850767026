#pragma once

// What the ticket tests share: the ticket's coach marks counted as shown for
// the test's length (they would cover the keypad and take the taps), a
// logged-in user whose trade password is known, and a ticket's market.

#include <memory>
#include <string>

#include "engine/core/JQAppData.h"
#include "engine/core/JQUserData.h"
#include "platform/UserDefaults.h"
#include "ui/kit/JWTipsView.h"
#include "ui/trade/JWTicketController.h"

namespace tickettest {

class ShownTips {
 public:
  ShownTips() {
    for (int tip : kTips) platform::UserDefaults::standardUserDefaults().setBool(true, key(tip));
  }
  ~ShownTips() {
    for (int tip : kTips) platform::UserDefaults::standardUserDefaults().removeObjectForKey(key(tip));
  }
  ShownTips(const ShownTips&) = delete;
  ShownTips& operator=(const ShownTips&) = delete;

 private:
  static constexpr int kTips[] = {9, 10, 15};
  static std::string key(int tip) { return std::string(kTipsKeyPrefix) + std::to_string(tip); }
};

// A user with a known trade password, set as the logged-in one.
inline std::shared_ptr<JQUserData> logInWithPassword() {
  auto user = std::make_shared<JQUserData>();
  user->setOrderPassword(JQUserData::PasswordDigest{1, 2, 3});
  JQAppData::shareInstance()->setUser(user);
  return user;
}

// The market a ticket was made with; null when it is another.
template <class Market>
Market* marketOf(const JWTicketController& ticket) {
  return dynamic_cast<Market*>(&ticket.market());
}

}  // namespace tickettest
