#include "engine/core/JQPlateSimple.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQStock.h"

std::shared_ptr<JQStock> JQPlateSimple::leaderStock() const {
  return JQAppData::shareInstance()->stockByID(leaderStockID_);
}
