#pragma once

// The engine parts a benchmark reads through the shared accessors: the
// stores of the process's data root and the application data over them,
// made current for the rest of the process as an engine makes its own
// (engine/core/JQCurrentEngine.h). Made on first use, once the benchmark
// has chosen its data root (QUELMO_HOME) and main queue.

#include "tests/support/DataParts.h"

namespace benchdata {

// The process's parts; they stay current until it exits.
inline testengine::DataParts& parts() {
  static testengine::DataParts p;
  return p;
}

}  // namespace benchdata
