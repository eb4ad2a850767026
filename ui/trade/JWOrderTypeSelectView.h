#pragma once

// The list of Hong Kong order types that hides above the ticket's form: four
// buttons (normal, conditional, auction, auction limit), the chosen one in
// the light title colour. Main thread only.

#include <array>
#include <memory>

#include "ui/uikit/Button.h"
#include "ui/uikit/View.h"

class JWOrderTypeSelectView;

class JWOrderTypeSelectViewDelegate {
 public:
  virtual ~JWOrderTypeSelectViewDelegate() = default;
  virtual void typeSelectViewDidSelectedOrderType(JWOrderTypeSelectView& view) = 0;
};

class JWOrderTypeSelectView : public uikit::View {
 public:
  static constexpr int kTypes = 4;
  JWOrderTypeSelectView();

  int orderType() const { return orderType_; }
  // Recolours the titles; tells no one.
  void setOrderType(int type);
  // Not owned; the owner clears it before it goes.
  void setDelegate(JWOrderTypeSelectViewDelegate* delegate) { delegate_ = delegate; }
  const std::array<std::shared_ptr<uikit::Button>, kTypes>& buttons() const { return buttons_; }
  void handleButton(uikit::Button& button);

 private:
  std::array<std::shared_ptr<uikit::Button>, kTypes> buttons_;
  JWOrderTypeSelectViewDelegate* delegate_ = nullptr;
  int orderType_ = 0;
};
