#pragma once

// What the account screens (positions, capital account) share about their
// account: a change of account is observed again once the view is loaded,
// and each observed key calls a member of the screen, at once and on every
// change, while the screen lives. Main thread only.

#include <memory>
#include <vector>

#include "engine/core/JQSubAccount.h"
#include "platform/ObserverToken.h"
#include "ui/trade/JWSubAccountViewController.h"

template <class Screen>
class JWAccountWatch {
 public:
  using React = void (Screen::*)();

  // Sets the screen's account; a different one ends the observations and,
  // on a loaded view, `observe` starts them again.
  static void switchAccount(Screen& screen, std::shared_ptr<JQSubAccount> account, React observe) {
    if (account == screen.subAccount()) return;
    screen.JWSubAccountViewController::setSubAccount(std::move(account));
    if (screen.isViewLoaded()) (screen.*observe)();
  }

  void clear() { tokens_.clear(); }
  void on(Screen& screen, JQSubAccount& account, const char* key, React react) {
    std::weak_ptr<uikit::ViewController> weak = screen.weak_from_this();
    tokens_.push_back(
        account.observe(key, platform::ObservingOptions::Initial, [weak, react](const platform::ObservedChange&) {
          if (auto self = std::static_pointer_cast<Screen>(weak.lock())) ((*self).*react)();
        }));
  }

 private:
  std::vector<platform::ObserverToken> tokens_;
};
