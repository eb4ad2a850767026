#pragma once

// Two small pieces the hand-drawn controls share.
//
// JWTargetAction: the one target and one action of a control. The target is
// held weakly; a second registration replaces the first; the action runs only
// while the target lives.
//
// JWSelfGuard: the actions a control gives its own buttons. A child's action
// must not reach a control that has gone, and the control must outlive a call
// in which a delegate drops it; the guard checks the first and ensures the
// second. Main thread only.

#include <functional>
#include <memory>
#include <utility>

#include "ui/uikit/View.h"

class JWTargetAction {
 public:
  using Action = std::function<void(uikit::View* sender)>;

  // `action` runs only while `target` lives.
  void set(std::weak_ptr<const void> target, Action action) {
    target_ = std::move(target);
    action_ = std::move(action);
  }
  template <typename T>
  void set(const std::shared_ptr<T>& target, void (T::*member)(uikit::View* sender)) {
    std::weak_ptr<T> weak = target;
    set(std::weak_ptr<const void>(target), [weak, member](uikit::View* sender) {
      if (auto t = weak.lock()) ((*t).*member)(sender);
    });
  }
  void clear() { set({}, {}); }

  bool hasLiveTarget() const { return action_ && !target_.expired(); }

  // Sends the action to a live target; true when it was sent.
  bool send(uikit::View* sender) const {
    auto target = target_.lock();
    if (!target || !action_) return false;
    const Action action = action_;  // the action may register another
    action(sender);
    return true;
  }

 private:
  std::weak_ptr<const void> target_;
  Action action_;
};

class JWSelfGuard {
 public:
  // `body` runs while `self` lives, and `self` (when shared-owned) is kept
  // alive until it returns.
  template <typename Body>
  auto wrap(uikit::View* self, Body body) const {
    std::weak_ptr<int> alive = token_;
    return [self, alive, body](auto&&... args) {
      if (alive.expired()) return;
      auto keep = self->weak_from_this().lock();
      body(std::forward<decltype(args)>(args)...);
    };
  }
  std::weak_ptr<int> token() const { return token_; }

 private:
  std::shared_ptr<int> token_ = std::make_shared<int>(0);
};
