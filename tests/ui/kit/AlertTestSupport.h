#pragma once

// What the alert, notice and overlay tests share: taps on views as a user
// makes them, and a record of the alerts' show and dismiss notifications.

#include <algorithm>
#include <functional>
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

// One alert per case, shown: its box's height and its buttons' frames.
struct LayoutCase {
  const char* name;
  std::function<std::shared_ptr<JWAlertView>()> make;
  std::vector<int> types;
  double height;
  std::vector<uikit::Rect> buttons;
};

inline void checkLayout(const std::vector<LayoutCase>& cases, const std::function<void(double)>& advance) {
  using uikit::Rect;
  using uikit::Size;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = c.make();
    for (int type : c.types) a->addButtonWithTitle("按钮", type, nullptr);
    a->show();
    advance(0.3);
    ASSERT_TRUE(a->containerView());
    EXPECT_EQ(a->preferredHeight(), c.height);
    // Centred in the alert, which fills the screen below the status bar.
    EXPECT_EQ(a->frame().size, (Size{320, 460}));
    EXPECT_EQ(a->containerView()->frame(), (Rect{20, (460 - c.height) / 2, 280, c.height}));
    ASSERT_EQ(a->buttons().size(), c.buttons.size());
    for (std::size_t i = 0; i < c.buttons.size(); ++i) EXPECT_EQ(a->buttons()[i]->frame(), c.buttons[i]) << i;
    EXPECT_EQ(a->middleView()->frame().y(), 50);
    JWAlertView::clearSharedQueue();
  }
}

}  // namespace alerttest
