#pragma once

#include "engine/chart/JQIndicatorItem.h"

// DIF, DEA and MACD; runs over every input item, placeholders included.
JQ_INDICATOR_ITEM_CLASS(JQIndicatorItemMACD)
