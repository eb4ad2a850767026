#pragma once

#include "engine/chart/JQIndicatorItem.h"

// Moving averages of volume, one line per period.
JQ_INDICATOR_ITEM_CLASS(JQIndicatorItemVOL)
