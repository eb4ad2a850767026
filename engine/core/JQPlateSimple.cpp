/*
 * Finds the leading stock by its ID on each call.
 */
#include "engine/core/JQPlateSimple.h"

#include "engine/core/JQAppStore.h"
#include "engine/core/JQStock.h"

std::shared_ptr<JQStock> JQPlateSimple::leaderStock(JQAppStore& store) const { return store.stockByID(leaderStockID_); }
