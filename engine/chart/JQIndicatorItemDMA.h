#pragma once

#include "engine/chart/JQIndicatorItem.h"

// Difference of a short and a long average (DDD) and its average (AMA).
JQ_INDICATOR_ITEM_CLASS(JQIndicatorItemDMA)
