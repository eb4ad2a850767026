#pragma once

// The list of US order types that hides above the ticket's form: market and
// normal. Main thread only.

#include "ui/trade/JWTypeListView.h"

class JWUOrderTypeSelectView;

class JWUOrderTypeSelectViewDelegate {
 public:
  virtual ~JWUOrderTypeSelectViewDelegate() = default;
  virtual void typeSelectViewDidSelectedOrderType(JWUOrderTypeSelectView& view) = 0;
};

class JWUOrderTypeSelectView : public JWTypeListView {
 public:
  static constexpr int kTypes = 2;
  JWUOrderTypeSelectView();
  // Not owned; the owner clears it before it goes.
  void setDelegate(JWUOrderTypeSelectViewDelegate* delegate) { delegate_ = delegate; }

 protected:
  void tellDelegate() override {
    if (delegate_) delegate_->typeSelectViewDidSelectedOrderType(*this);
  }

 private:
  JWUOrderTypeSelectViewDelegate* delegate_ = nullptr;
};
