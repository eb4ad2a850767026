#pragma once

#include <memory>
#include <string>

#include "engine/chart/JQMinuteItem.h"

// A pushed minute, kept in the stock's subscribed chart data until the push
// merge copies its values into a section; never stored itself.
class JQSubscribedMinuteItem : public JQMinuteItem {
 public:
  // JQSubscribedChartItemType: finished, still forming, or suspended.
  int timeType() const { return timeType_; }
  void setTimeType(int v) { timeType_ = v; }

  const char* className() const override { return "JQSubscribedMinuteItem"; }
  std::string description() const override;

  static std::shared_ptr<JQSubscribedMinuteItem> initWithCoder(const nlohmann::json& coder);

 protected:
  std::shared_ptr<JQMinuteItem> newEmptyItem() const override {
    return std::make_shared<JQSubscribedMinuteItem>();
  }

 private:
  int timeType_ = 0;
};
