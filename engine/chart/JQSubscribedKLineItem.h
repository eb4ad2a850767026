#pragma once

#include <memory>
#include <string>

#include "engine/chart/JQKLineItem.h"

// A pushed bar, kept in the stock's subscribed chart data until the push
// merge copies its values into a section; never stored itself.
class JQSubscribedKLineItem : public JQKLineItem {
 public:
  // JQSubscribedChartItemType: finished, still forming, or suspended.
  int timeType() const { return timeType_; }
  void setTimeType(int v) { timeType_ = v; }

  const char* className() const override { return "JQSubscribedKLineItem"; }
  std::string description() const override;

  static std::shared_ptr<JQSubscribedKLineItem> initWithCoder(const nlohmann::json& coder);

 protected:
  std::shared_ptr<JQKLineItem> newEmptyItem() const override {
    return std::make_shared<JQSubscribedKLineItem>();
  }

 private:
  int timeType_ = 0;
};
