#pragma once

// The list of Hong Kong order types that hides above the ticket's form: four
// buttons (normal, conditional, auction, auction limit). Main thread only.

#include "ui/trade/JWTypeListView.h"

class JWOrderTypeSelectView;

class JWOrderTypeSelectViewDelegate {
 public:
  virtual ~JWOrderTypeSelectViewDelegate() = default;
  virtual void typeSelectViewDidSelectedOrderType(JWOrderTypeSelectView& view) = 0;
};

class JWOrderTypeSelectView : public JWTypeListFor<JWOrderTypeSelectView, JWOrderTypeSelectViewDelegate> {
 public:
  static constexpr int kTypes = 4;
  JWOrderTypeSelectView();
};
