#pragma once

// What the alert, notice and overlay tests share: taps on views as a user
// makes them, and a record of the alerts' show and dismiss notifications.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/NotificationCenter.h"
#include "tests/ui/support/UiTest.h"
#include "ui/kit/JWAlertView.h"
#include "ui/uikit/TouchDispatcher.h"
#include "ui/uikit/View.h"

namespace alerttest {

// A tap at the middle of a view.
inline void tap(const uikit::View& view) { uikit::TouchDispatcher::instance().tap(uitest::centreOnScreen(view)); }

inline void tapButton(const JWAlertView& alert, std::size_t index) {
  ASSERT_LT(index, alert.buttons().size());
  tap(*alert.buttons()[index]);
}

// Every QBAlertView notification, in order, with the alert it was about.
class AlertEvents {
 public:
  AlertEvents() {
    for (const char* name : {QBAlertViewWillShowNotification, QBAlertViewDidShowNotification,
                             QBAlertViewWillDismissNotification, QBAlertViewDidDismissNotification}) {
      tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this](const platform::Notification& n) { log.emplace_back(n.name, n.object); }));
    }
  }
  int count(const char* name, const void* alert) const {
    return int(std::count(log.begin(), log.end(), std::make_pair(std::string(name), alert)));
  }
  std::vector<std::pair<std::string, const void*>> log;

 private:
  std::vector<platform::ObserverToken> tokens_;
};

}  // namespace alerttest
