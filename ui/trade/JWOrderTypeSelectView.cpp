/*
 * Gives the base list its titles, each with a number unrelated to its position.
 */
#include "ui/trade/JWOrderTypeSelectView.h"

JWOrderTypeSelectView::JWOrderTypeSelectView()
    : JWTypeListFor(240, {{"普通交易", 0}, {"条件交易", 5}, {"竞价交易", 1}, {"竞价限价交易", 3}}, 0) {}
