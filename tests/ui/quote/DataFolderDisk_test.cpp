#include "ui/quote/DataFolderDisk.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/DataParts.h"
#include "tests/support/RefusingDisk.h"

namespace {

TEST(DataFolderDiskTest, TheScreensWriteThroughTheCurrentEnginesDisk) {
  auto disk = std::make_shared<testsupport::RefusingDisk>();
  {
    testengine::DataParts parts(disk);
    EXPECT_EQ(&dataFolderDisk(), disk.get());
  }
  // A screen opened without an engine writes through the system's.
  EXPECT_EQ(&dataFolderDisk(), platform::Disk::system().get());
}

}  // namespace
