#pragma once

// The list of US order types that hides above the US ticket's form: market
// and normal (limit). Main thread only.

#include "ui/trade/JWTypeListView.h"

class JWUOrderTypeSelectView : public JWTypeListFor<JWUOrderTypeSelectView> {
 public:
  static constexpr int kTypes = 2;
  JWUOrderTypeSelectView();
};

using JWUOrderTypeSelectViewDelegate = JWTypeListDelegate<JWUOrderTypeSelectView>;
