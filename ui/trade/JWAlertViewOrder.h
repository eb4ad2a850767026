#pragma once

// The order confirmation (the alert's content styles 2, an operation on an
// order, and 3, a new order): six rows describing the order and, under the
// buttons, the box that switches the confirmation off (kJWFirmOrder). Main
// thread only.

#include <memory>
#include <string>

#include "ui/kit/JWAlertView.h"

class JQOrder;

class JWAlertViewOrder : public JWAlertView {
 public:
  // `contentStyle` JWAlertViewContentStyleOrderOperation or ...NewOrder.
  JWAlertViewOrder(std::string title, std::shared_ptr<JQOrder> order, int contentStyle);
  ~JWAlertViewOrder() override;

  const std::shared_ptr<JQOrder>& order() const { return order_; }

  // While the alert is on screen (else null): captions and values, and the
  // check box.
  const std::shared_ptr<uikit::Label>& directionLocalizedLabel() const { return rows_[0].caption; }
  const std::shared_ptr<uikit::Label>& directionLabel() const { return rows_[0].value; }
  const std::shared_ptr<uikit::Label>& symbolLocalizedLabel() const { return rows_[1].caption; }
  const std::shared_ptr<uikit::Label>& symbolLabel() const { return rows_[1].value; }
  const std::shared_ptr<uikit::Label>& nameLocalizedLabel() const { return rows_[2].caption; }
  const std::shared_ptr<uikit::Label>& nameLabel() const { return rows_[2].value; }
  const std::shared_ptr<uikit::Label>& priceLocalizedLabel() const { return rows_[3].caption; }
  const std::shared_ptr<uikit::Label>& priceLabel() const { return rows_[3].value; }
  const std::shared_ptr<uikit::Label>& quantityLocalizedLabel() const { return rows_[4].caption; }
  const std::shared_ptr<uikit::Label>& quantityLabel() const { return rows_[4].value; }
  const std::shared_ptr<uikit::Label>& totalValueLocalizedLabel() const { return rows_[5].caption; }
  const std::shared_ptr<uikit::Label>& totalValueLabel() const { return rows_[5].value; }
  const std::shared_ptr<uikit::Button>& orderFirmButton() const { return orderFirmButton_; }
  const std::shared_ptr<uikit::Label>& orderFirmLabel() const { return orderFirmLabel_; }

  // The check box's action: flips kJWFirmOrder and writes it at once.
  void onOrderFirmButton();

 protected:
  double middleHeight() const override;
  void makeMiddleView() override;
  void didSetupButtons() override;
  double extraHeight() const override;
  void didTeardown() override;

 private:
  struct Row {
    std::shared_ptr<uikit::Label> caption;
    std::shared_ptr<uikit::Label> value;
  };

  std::shared_ptr<JQOrder> order_;
  Row rows_[6];
  std::shared_ptr<uikit::Button> orderFirmButton_;
  std::shared_ptr<uikit::Label> orderFirmLabel_;
};
