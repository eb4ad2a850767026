#pragma once

// The list of US order types that hides above the US ticket's form: market
// and normal (limit), the chosen one in the light title colour. Main thread only.

#include <array>
#include <memory>

#include "ui/uikit/Button.h"
#include "ui/uikit/View.h"

class JWUOrderTypeSelectView;

class JWUOrderTypeSelectViewDelegate {
 public:
  virtual ~JWUOrderTypeSelectViewDelegate() = default;
  virtual void typeSelectViewDidSelectedOrderType(JWUOrderTypeSelectView& view) = 0;
};

class JWUOrderTypeSelectView : public uikit::View {
 public:
  static constexpr int kTypes = 2;
  JWUOrderTypeSelectView();

  int orderType() const { return orderType_; }
  // Recolours the titles; tells no one.
  void setOrderType(int type);
  // Not owned; the owner clears it before it goes.
  void setDelegate(JWUOrderTypeSelectViewDelegate* delegate) { delegate_ = delegate; }
  const std::array<std::shared_ptr<uikit::Button>, kTypes>& buttons() const { return buttons_; }
  void handleButton(uikit::Button& button);

 private:
  std::array<std::shared_ptr<uikit::Button>, kTypes> buttons_;
  JWUOrderTypeSelectViewDelegate* delegate_ = nullptr;
  int orderType_ = 2;
};
