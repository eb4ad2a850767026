#pragma once

#include "engine/chart/JQIndicatorItem.h"

// Popularity (AR) and willingness (BR) ratios.
JQ_INDICATOR_ITEM_CLASS(JQIndicatorItemARBR)
