#pragma once

#include "engine/chart/JQIndicatorItem.h"

// Ease of movement (EMV) and its average (EMVA).
JQ_INDICATOR_ITEM_CLASS(JQIndicatorItemEMV)
