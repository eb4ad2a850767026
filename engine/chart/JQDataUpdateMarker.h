#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

// When one indicator was last recalculated; views compare versions instead
// of observing the chart data.
class JQDataUpdateMarker {
 public:
  int dataVersion() const { return dataVersion_; }
  void setDataVersion(int v) { dataVersion_ = v; }
  uint32_t dataUpdatedTime() const { return dataUpdatedTime_; }
  void setDataUpdatedTime(uint32_t v) { dataUpdatedTime_ = v; }

  std::shared_ptr<JQDataUpdateMarker> copy() const { return std::make_shared<JQDataUpdateMarker>(*this); }
  std::shared_ptr<JQDataUpdateMarker> mutableCopy() const { return copy(); }

  std::string description() const;

  // Keyed archive: "dataVersion" and "dataUpdatedTime".
  void encodeWithCoder(nlohmann::json& coder) const;
  static std::shared_ptr<JQDataUpdateMarker> initWithCoder(const nlohmann::json& coder);

 private:
  int dataVersion_ = 0;
  uint32_t dataUpdatedTime_ = 0;
};
