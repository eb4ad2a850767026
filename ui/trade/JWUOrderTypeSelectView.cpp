/*
 * Sets up the US list, 170 points high, with type 2 chosen.
 */
#include "ui/trade/JWUOrderTypeSelectView.h"

JWUOrderTypeSelectView::JWUOrderTypeSelectView() : JWTypeListFor(170, {{"市价交易", 1}, {"普通交易", 2}}, 2) {}
