/*
 * Each function writes the decoder name it is given to the verbose log, worded for its market.
 */
#include "engine/core/JQTradeManagerInterfaces.h"

#include "platform/Log.h"

void JQHTradeManangerInterface::unhandled(std::string_view decoder) {
  LOG_VERBOSE("Hong Kong trade manager: {} not decoded", decoder);
}

void JQUTradeManangerInterface::unhandled(std::string_view decoder) {
  LOG_VERBOSE("US trade manager: {} not decoded", decoder);
}
