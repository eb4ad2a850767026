#include <gtest/gtest.h>

#include "platform/Shutdown.h"

namespace testsupport {
void makeTestHome();
void removeTestHome();
void useClosedDefaultServers();
}  // namespace testsupport

// Every test process gets its own empty data root, so no test reads a file
// another test (or a real installation) left behind, and default server
// settings that lead nowhere, so no test reaches a broker the user runs.
// After the suites the background work stops before statics go away.
int main(int argc, char** argv) {
  testsupport::makeTestHome();
  testsupport::useClosedDefaultServers();
  ::testing::InitGoogleTest(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  platform::shutdown();
  testsupport::removeTestHome();
  return rc;
}
