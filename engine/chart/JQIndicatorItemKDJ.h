#pragma once

#include "engine/chart/JQIndicatorItem.h"

// The stochastic K, D and J.
JQ_INDICATOR_ITEM_CLASS(JQIndicatorItemKDJ)
