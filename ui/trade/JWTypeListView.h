#pragma once

// The list of order types that hides above a ticket's form: a button per
// type, placed from y 100 downwards, the chosen one in the light title
// colour, a line along the lower edge. Each market's list names its types
// and tells its own delegate of a choice: JWOrderTypeSelectView (Hong Kong)
// and JWUOrderTypeSelectView (US). Main thread only.

#include <memory>
#include <vector>

#include "ui/uikit/Button.h"
#include "ui/uikit/View.h"

class JWTypeListView : public uikit::View {
 public:
  struct Entry {
    const char* title;
    int type;
  };

  int orderType() const { return orderType_; }
  // Recolours the titles; tells no one.
  void setOrderType(int type);
  const std::vector<std::shared_ptr<uikit::Button>>& buttons() const { return buttons_; }
  void handleButton(uikit::Button& button);
  // Forgets the delegate, before it goes.
  virtual void detach() = 0;

 protected:
  // The list of `height` points lies right above the form.
  JWTypeListView(double height, const std::vector<Entry>& entries, int chosen);
  virtual void tellDelegate() = 0;

 private:
  std::vector<std::shared_ptr<uikit::Button>> buttons_;
  int orderType_ = 0;
};

// Told of a choice in a market's list.
template <class List>
class JWTypeListDelegate {
 public:
  virtual ~JWTypeListDelegate() = default;
  virtual void typeSelectViewDidSelectedOrderType(List& view) = 0;
};

// A market's list, telling its own delegate protocol of each choice.
template <class Self, class Delegate = JWTypeListDelegate<Self>>
class JWTypeListFor : public JWTypeListView {
 public:
  // Not owned; the owner clears it before it goes.
  void setDelegate(Delegate* delegate) { delegate_ = delegate; }
  void detach() override { delegate_ = nullptr; }

 protected:
  using JWTypeListView::JWTypeListView;
  void tellDelegate() override {
    if (delegate_) delegate_->typeSelectViewDidSelectedOrderType(static_cast<Self&>(*this));
  }

 private:
  Delegate* delegate_ = nullptr;
};

// The Hong Kong list: normal, conditional, auction, auction limit.
class JWOrderTypeSelectView : public JWTypeListFor<JWOrderTypeSelectView> {
 public:
  static constexpr int kTypes = 4;
  JWOrderTypeSelectView();
};
using JWOrderTypeSelectViewDelegate = JWTypeListDelegate<JWOrderTypeSelectView>;

// The US list: market and normal (limit).
class JWUOrderTypeSelectView : public JWTypeListFor<JWUOrderTypeSelectView> {
 public:
  static constexpr int kTypes = 2;
  JWUOrderTypeSelectView();
};
using JWUOrderTypeSelectViewDelegate = JWTypeListDelegate<JWUOrderTypeSelectView>;
