#pragma once

// The order models as far as the engine core uses them; the trade engine
// fills in the rest.

#include "engine/core/JQBaseModel.h"

#include <string>

class JQOrder : public JQBaseModel {
 public:
  // The order's ID as decimal text.
  const std::string& orderID() const { return orderID_; }
  void setOrderID(std::string v) { setValue(orderID_, std::move(v), "orderID"); }
  const std::string& lastError() const { return lastError_; }
  void setLastError(std::string v) { setValue(lastError_, std::move(v), "lastError"); }

 protected:
  std::shared_ptr<JQBaseModel> makeEmpty() const override { return std::make_shared<JQOrder>(); }
  void copyValuesInto(JQBaseModel& target) const override {
    JQBaseModel::copyValuesInto(target);
    if (auto* order = dynamic_cast<JQOrder*>(&target)) {
      order->setOrderID(orderID_);
      order->setLastError(lastError_);
    }
  }

 private:
  std::string orderID_;
  std::string lastError_;
};

// A Hong Kong order or trigger order.
class JQHOrder : public JQOrder {
 public:
  // JQHOrderStatus; 4 is a failed order.
  int status() const { return status_; }
  void setStatus(int v) { setValue(status_, v, "status"); }

 protected:
  std::shared_ptr<JQBaseModel> makeEmpty() const override { return std::make_shared<JQHOrder>(); }
  void copyValuesInto(JQBaseModel& target) const override {
    JQOrder::copyValuesInto(target);
    if (auto* order = dynamic_cast<JQHOrder*>(&target)) order->setStatus(status_);
  }

 private:
  int status_ = 0;
};

// A US order, with its own price text.
class JQUOrder : public JQOrder {
 protected:
  std::shared_ptr<JQBaseModel> makeEmpty() const override { return std::make_shared<JQUOrder>(); }
};
