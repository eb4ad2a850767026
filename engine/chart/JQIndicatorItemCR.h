#pragma once

#include "engine/chart/JQIndicatorItem.h"

// CR and its three shifted moving averages.
JQ_INDICATOR_ITEM_CLASS(JQIndicatorItemCR)
