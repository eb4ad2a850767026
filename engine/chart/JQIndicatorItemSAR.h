#pragma once

#include "engine/chart/JQIndicatorItem.h"

// Parabolic stop-and-reverse: the SAR price and the trend state (0 before the
// first value, 1 first bar of a trend, 2 rising, 3 falling).
JQ_INDICATOR_ITEM_CLASS(JQIndicatorItemSAR)
