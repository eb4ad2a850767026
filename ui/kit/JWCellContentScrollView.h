#pragma once

// The sideways-scrolling data area inside a row: a tap on it goes on up the
// responder chain to the row, while a drag scrolls it. Main thread only.

#include "ui/uikit/ScrollView.h"

class JWCellContentScrollView : public uikit::ScrollView {
 public:
  explicit JWCellContentScrollView(const uikit::Rect& frame = {}) : uikit::ScrollView(frame) {}

  void touchesBegan(const uikit::TouchList& touches) override;
  void touchesEnded(const uikit::TouchList& touches) override;
};
