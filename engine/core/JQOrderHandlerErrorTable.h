#pragma once

// The parsed error-text table, apart from the handler's header so that only
// the files that read it carry the JSON library.

#include "engine/core/JQOrderHandler.h"

#include <nlohmann/json.hpp>

#include <cstdint>

// A dictionary code -> {"zh","hk","en"}, and its version.
struct JQOrderHandler::ErrorTable {
  uint32_t version = 0;
  nlohmann::json codes;
};
