#pragma once

#include "engine/chart/JQIndicatorItem.h"

// Moving averages of the close, one line per period.
JQ_INDICATOR_ITEM_CLASS(JQIndicatorItemMA)
