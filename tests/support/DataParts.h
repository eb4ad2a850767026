#pragma once

// Stores of the running case's (or benchmark's) data root and the
// application data over them, made current as an engine's are
// (JQCurrentEngine.h) while they live; the server settings and the news
// registry current before (a case's own, or none) stay. Needs the main queue.

#include <memory>

#include "engine/core/DataFolderStores.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQCurrentEngine.h"

namespace testengine {

class DataParts {
 public:
  // `disk`: where the stores write (the system's when null).
  explicit DataParts(std::shared_ptr<const platform::Disk> disk = nullptr)
      : stores_(DataFolderStores::create(std::move(disk))),
        data_(JQAppData::create(stores_)),
        current_(JQCurrentEngineParts{nullptr, data_.get(), nullptr, nullptr, nullptr, stores_.get(),
                                      JQCurrentEngine::serverSettings(), JQCurrentEngine::stockInfo()}) {}

  JQAppData& data() const { return *data_; }
  const std::shared_ptr<JQAppData>& sharedData() const { return data_; }
  DataFolderStores& stores() const { return *stores_; }
  const std::shared_ptr<DataFolderStores>& sharedStores() const { return stores_; }

 private:
  std::shared_ptr<DataFolderStores> stores_;
  std::shared_ptr<JQAppData> data_;
  JQCurrentEngine::Scope current_;
};

}  // namespace testengine
