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

class JWUOrderTypeSelectView : public JWTypeListFor<JWUOrderTypeSelectView, JWUOrderTypeSelectViewDelegate> {
 public:
  static constexpr int kTypes = 2;
  JWUOrderTypeSelectView();
};
