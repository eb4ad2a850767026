#pragma once

// The engine parts a benchmark reads through the shared accessors: the
// stores of the process's data root and the application data over them,
// made current for the rest of the process as an engine makes its own
// (engine/core/JQCurrentEngine.h). Made on first use, once the benchmark
// has chosen its data root (QUELMO_HOME) and main queue.

#include <memory>

#include "engine/core/DataFolderStores.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQCurrentEngine.h"

namespace benchdata {

class Parts {
 public:
  Parts()
      : stores_(DataFolderStores::create()),
        data_(JQAppData::create(stores_)),
        current_(JQCurrentEngineParts{nullptr, data_.get(), nullptr, nullptr, nullptr, stores_.get()}) {}

  JQAppData& data() const { return *data_; }
  DataFolderStores& stores() const { return *stores_; }

 private:
  std::shared_ptr<DataFolderStores> stores_;
  std::shared_ptr<JQAppData> data_;
  JQCurrentEngine::Scope current_;
};

// The process's parts; they stay current until it exits.
inline Parts& parts() {
  static Parts p;
  return p;
}

}  // namespace benchdata
