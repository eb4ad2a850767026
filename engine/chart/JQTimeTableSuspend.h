#pragma once

#include <cstdint>
#include <memory>

#include "engine/chart/JQTimeTable.h"

// The periods during which one stock was suspended (quote command 6152).
class JQTimeTableSuspend : public JQTimeTable {
 public:
  JQTimeTableSuspend() = default;
  explicit JQTimeTableSuspend(uint64_t stockID) : stockID_(stockID) {}

  uint64_t stockID() const { return stockID_; }
  void setStockID(uint64_t v) { stockID_ = v; }

  std::string description() const override;

  // Keyed archive: the base keys and "stockID".
  void encodeWithCoder(nlohmann::json& coder) const override;
  static std::shared_ptr<JQTimeTableSuspend> initWithCoder(const nlohmann::json& coder);

 private:
  uint64_t stockID_ = 0;
};
