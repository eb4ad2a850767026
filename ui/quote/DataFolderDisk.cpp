/*
 * Looks the engine up anew on each call, so the answer may change.
 */
#include "ui/quote/DataFolderDisk.h"

#include "engine/core/DataFolderStores.h"
#include "engine/core/JQAppData.h"

const platform::Disk& dataFolderDisk() {
  auto* data = JQAppData::shareInstance();
  return data ? data->dataFolderStores().disk() : *platform::Disk::system();
}
