#pragma once

#include "engine/chart/JQIndicatorItem.h"

// Relative strength index, one line per period.
JQ_INDICATOR_ITEM_CLASS(JQIndicatorItemRSI)
