#pragma once

// The list of Hong Kong order types that hides above the ticket's form: four
// buttons (normal, conditional, auction, auction limit). Main thread only.

#include "ui/trade/JWTypeListView.h"

class JWOrderTypeSelectView : public JWTypeListFor<JWOrderTypeSelectView> {
 public:
  static constexpr int kTypes = 4;
  JWOrderTypeSelectView();
};

using JWOrderTypeSelectViewDelegate = JWTypeListDelegate<JWOrderTypeSelectView>;
